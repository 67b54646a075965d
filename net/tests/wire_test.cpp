// The datagrams byte by byte, the parser's bounds, the texts and the
// reliable receive window.
#include "net/net.h"
#include "files/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Checks the protocol code against datagrams written out by hand: the builders by exact length and
// byte offset, the parsers by lengths and counts just inside and just outside their bounds. The
// reliable tests go through receive, which packs a message, parses it and passes it to the window,
// while collect records what the window delivers, so both the return value and the delivery order
// can be compared.
static std::vector<uint8_t> bytes(std::initializer_list<int> v)
{
    std::vector<uint8_t> out;
    for (int b : v)
        out.push_back(uint8_t(b));
    return out;
}

TEST(NetWire, ClientDatagramsAreLaidOutLittleEndian)
{
    uint8_t c[13];
    ASSERT_EQ(net_build_contact(c, 0), 13);
    EXPECT_EQ(c[0], PKT_CONTACT);
    EXPECT_EQ(c[1], 0);
    // Bytes 9 to 12, the last four of the thirteen, carry the protocol number.
    EXPECT_EQ(net_get_u32(c + 9), CLIENT_PROTOCOL);
    net_build_contact(c, 1);
    EXPECT_EQ(c[1], 1);

    uint8_t w[21];
    const uint32_t words[2] = {7, 0x01020304};
    // 9 fixed bytes and two words make 17. The session fills bytes 5 to 8 and the second word
    // bytes 13 to 16, so checking the first and last byte of each shows the low byte goes first.
    ASSERT_EQ(net_build_words(w, PKT_BIKE_ACK, 3, 0xdeadbeef, words, 2), 17);
    EXPECT_EQ(w[0], PKT_BIKE_ACK);
    EXPECT_EQ(w[1], 3);
    EXPECT_EQ(w[5], 0xef);
    EXPECT_EQ(w[8], 0xde);
    EXPECT_EQ(w[13], 4);
    EXPECT_EQ(w[16], 1);

    uint8_t info[NET_MAX_SEND];
    // 41 fixed bytes, then the 19 characters of the text with no terminator.
    ASSERT_EQ(net_build_client_info(info, 1, 2, 0, "bike|a|b|c|d\n12\nAnn"), 41 + 19);
    EXPECT_EQ(net_get_u32(info + 9), 0u);  // no password: no proof
    const std::string huge(5000, 'x');
    // Cut to 1022 bytes in all, which leaves 981 for the text.
    EXPECT_EQ(net_build_client_info(info, 1, 2, 0, huge.c_str()), NET_MAX_SEND);

    uint8_t state[PACKED_STATE_SIZE];
    memset(state, 0x5a, sizeof state);
    uint8_t s[60];
    // 21 bytes of kind and five words, then the 39-byte state. The words are all different, so two
    // swapped fields would show.
    ASSERT_EQ(net_build_state(s, 1, 2, 3, 4, 5, state), 60);
    EXPECT_EQ(net_get_u32(s + 13), 4u);
    EXPECT_EQ(net_get_u32(s + 17), 5u);
    EXPECT_EQ(s[59], 0x5a);

    uint8_t r[NET_RELIABLE_HEADER + NET_RELIABLE_MAX_DATA];
    // The 5000 bytes offered are cut to 466 after the 14-byte header, 480 in all; the sequence
    // sits at byte 9 and the sub-type at 13.
    EXPECT_EQ(net_build_reliable(r, 1, 2, 9, RMSG_TEXT, huge.data(), 5000), NET_RELIABLE_HEADER + 466);
    EXPECT_EQ(r[13], RMSG_TEXT);
    EXPECT_EQ(net_get_u32(r + 9), 9u);
}

TEST(NetWire, PasswordProofIsTheDigestsFirstFourBytesMostSignificantFirst)
{
    // The password without its terminator, then the session 0x12345678 low byte first, as the
    // proof hashes them.
    uint8_t input[7] = {'a', 'b', 'c', 0x78, 0x56, 0x34, 0x12};
    uint8_t d[20];
    rmd160_digest(input, sizeof input, d);
    const uint32_t want = uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3];
    EXPECT_EQ(net_password_proof("abc", 0x12345678), want);
    // The next session number gives another proof for the same password, so a proof belongs to one
    // session.
    EXPECT_NE(net_password_proof("abc", 0x12345679), want);
    EXPECT_EQ(net_password_proof(nullptr, 5), 0u);
}

TEST(NetWire, EveryKindNeedsItsFixedFields)
{
    struct Case {
        int kind, minimum;
    };
    // The minimum is the kind byte plus the fixed fields: PKT_TRACK has four words and a 20-byte
    // digest, 1 + 16 + 20 = 37; PKT_RELIABLE has a sequence and a sub-type, 1 + 4 + 1 = 6.
    const Case cases[] = {{PKT_SERVER_FULL, 1}, {PKT_ACCEPT, 13}, {PKT_TRACK, 37},     {PKT_RIDER_INFO, 9},
                          {PKT_RACE_START, 9},  {PKT_CLOCK, 13},  {PKT_STATE, 17},     {PKT_SERVER_WORD, 5},
                          {PKT_RESTART, 5},     {PKT_DISCONNECT, 1}, {PKT_REFUSE, 1}, {PKT_RELIABLE, 6},
                          {PKT_ACK, 5}};
    // One byte larger than the limit, so the over-long case below still has real bytes behind its
    // length.
    uint8_t buf[NET_MAX_RECEIVE + 1] = {};
    ServerDatagram d;
    for (const Case &c : cases) {
        buf[0] = uint8_t(c.kind);
        EXPECT_EQ(net_parse_server(buf, c.minimum - 1, &d), 0) << c.kind;
        EXPECT_EQ(net_parse_server(buf, c.minimum, &d), 1) << c.kind;
        EXPECT_EQ(net_parse_server(buf, NET_MAX_RECEIVE, &d), 1) << c.kind;
        EXPECT_EQ(net_parse_server(buf, NET_MAX_RECEIVE + 1, &d), 0) << c.kind;
    }
    // 0, 3, 5, 7 and 9 are kinds the client sends, and 12, 19 and 200 are no kind at all. 100
    // bytes is more than any fixed part needs, so the kind alone must cause the refusal.
    for (int kind : {0, 3, 5, 7, 9, 12, 19, 200}) {
        buf[0] = uint8_t(kind);
        EXPECT_EQ(net_parse_server(buf, 100, &d), 0) << kind;
    }
}

TEST(NetWire, TrackTextRunsToTheDatagramsEnd)
{
    std::vector<uint8_t> t(37, 0);
    t[0] = PKT_TRACK;
    net_put_u32(t.data() + 1, 4);
    net_put_u32(t.data() + 5, 1000);
    net_put_u32(t.data() + 9, 3);
    net_put_u32(t.data() + 13, 1792);
    t[17] = 0xab;
    // 986 characters, which makes the datagram exactly as long as the client accepts.
    const std::string name(NET_MAX_RECEIVE - 37, 'c');  // ends exactly at byte 1023
    t.insert(t.end(), name.begin(), name.end());
    ServerDatagram d;
    ASSERT_EQ(net_parse_server(t.data(), int32_t(t.size()), &d), 1);
    EXPECT_EQ(d.word[0], 4u);
    EXPECT_EQ(d.word[1], 1000u);
    EXPECT_EQ(d.word[2], 3u);
    EXPECT_EQ(d.word[3], 1792u);
    EXPECT_EQ(d.digest[0], 0xab);
    // Built from pointer and length, because the text has no terminator in the datagram.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(d.text), size_t(d.text_length)), name);
}

TEST(NetWire, StateEntriesAreBoundedByTheDatagramNotTheCount)
{
    // Room for two whole entries and a tail of 10 bytes, too short for a third of 47.
    std::vector<uint8_t> s(17 + 2 * NET_STATE_ENTRY_SIZE + 10, 0);
    s[0] = PKT_STATE;
    net_put_u32(s.data() + 13, 0xffffffffu);  // a count far past the bytes
    // The first entry starts at byte 17: slot in 17 and 18, ping in 19 and 20, tick from 21.
    // Setting the low bytes is enough for small values.
    s[17] = 9, s[19] = 3;
    net_put_u32(s.data() + 21, 77);
    ServerDatagram d;
    ASSERT_EQ(net_parse_server(s.data(), int32_t(s.size()), &d), 1);
    StateEntry e;
    ASSERT_EQ(net_state_entry(&d, 0, &e), 1);
    EXPECT_EQ(e.slot, 9);
    EXPECT_EQ(e.ping, 3);
    EXPECT_EQ(e.tick, 77u);
    EXPECT_EQ(net_state_entry(&d, 1, &e), 1);
    EXPECT_EQ(net_state_entry(&d, 2, &e), 0);
    // In 32-bit arithmetic the end of this entry, (i + 1) * 47, wraps to 0 and would seem to lie
    // inside, so the bounds check must not wrap.
    EXPECT_EQ(net_state_entry(&d, 0xffffffffu, &e), 0);
}

TEST(NetWire, TimingRecordsAreCountedWithinTheMessage)
{
    // Serial and count take 8 bytes, then come two records of 12 and 5 spare bytes: 29 / 12 gives
    // 2 usable, whatever the count claims.
    uint8_t m[8 + 2 * 12 + 5] = {};
    net_put_u32(m, 3);
    net_put_u32(m + 4, 1000000);
    // The slot of record 1, the second one, at byte 20.
    net_put_u32(m + 8 + 12, 6);
    uint32_t serial, usable, slot, index, tick;
    ASSERT_EQ(net_timing_parse(m, sizeof m, &serial, &usable), 1);
    EXPECT_EQ(serial, 3u);
    EXPECT_EQ(usable, 2u);
    net_timing_record(m, 1, &slot, &index, &tick);
    EXPECT_EQ(slot, 6u);
    EXPECT_EQ(net_timing_parse(m, 7, &serial, &usable), 0);
}

TEST(NetTexts, ControlBytesAreDroppedAndLengthCapped)
{
    const auto in = bytes({'h', 0x1b, '[', '2', 'J', 'i', '\n', 0x7f, 0, 'x'});
    char out[NET_TEXT_MAX + 1];
    // The escape, newline, DEL and zero bytes go, and 6 of the 10 remain. A zero does not end the
    // text here, unlike in a rider info text.
    EXPECT_EQ(net_clean_text(in.data(), int32_t(in.size()), out), 6);
    EXPECT_STREQ(out, "h[2Jix");
    const std::string huge(4000, 'a');
    // The returned length leaves out the terminator, so 255 fills the buffer of 256.
    EXPECT_EQ(net_clean_text(reinterpret_cast<const uint8_t *>(huge.data()), 4000, out), NET_TEXT_MAX);
}

TEST(NetTexts, RiderInfoLongFormOnlyWhenItFits)
{
    const RiderInfoTexts t = {"Bike 250", "gear", "", "wheels", "lid", "12", "Ann"};
    char out[NET_RIDER_INFO_ROOM];
    net_build_rider_info(out, sizeof out, &t);
    // An empty text keeps its separator, so the fields after it hold their places.
    EXPECT_STREQ(out, "Bike 250|gear||wheels|lid\n12\nAnn");
    // 8+4+0+6+3+2+3 = 26, + 6 = 32: room 33 fits, 32 does not.
    char small[33];
    net_build_rider_info(small, 33, &t);
    EXPECT_STREQ(small, "Bike 250|gear||wheels|lid\n12\nAnn");
    net_build_rider_info(small, 32, &t);
    EXPECT_STREQ(small, "Bike 250\n12\nAnn");
}

TEST(NetTexts, RiderInfoFieldsAsFarAsPresent)
{
    struct Case {
        const char *text;
        int fields;  // present fields among the first five
        int number, name;
        const char *bike, *helmet, *number_text, *name_text;
    };
    // The first case shows the number cut to three characters and a fourth line ignored; the
    // second, a sixth part ignored without spilling into the helmet. In the last, the literal is
    // split after \x02 because the 9 would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"B|g|bg|wg|h\n1234\nAnn\nmore", 5, 1, 1, "B", "h", "123", "Ann"},
        {"B|g|bg|wg|h|extra", 5, 0, 0, "B", "h", "", ""},
        {"B", 1, 0, 0, "B", "", "", ""},
        {"B|g\n7", 2, 1, 0, "B", "", "7", ""},
        {"B\x01\x1b|g\n\x02" "9\n\x07Zed", 2, 1, 1, "B", "", "9", "Zed"},
    };
    // A zero byte ends the text, whatever follows it.
    const uint8_t zero[] = {'*', 8, '*', 0, '\n', 'x', '\n', 'y'};
    RiderInfoParsed z;
    // The length passed covers all eight bytes, so it is the zero that must stop the parse before
    // the newlines.
    net_parse_rider_info(zero, sizeof zero, &z);
    EXPECT_STREQ(z.field[INFO_BIKE], "**");
    EXPECT_EQ(z.present[INFO_NUMBER], 0);
    for (const Case &c : cases) {
        RiderInfoParsed p;
        net_parse_rider_info(reinterpret_cast<const uint8_t *>(c.text), int32_t(strlen(c.text)), &p);
        int n = 0;
        // Relies on the first five fields being consecutive in the enum and on present holding
        // just 0 or 1.
        for (int f = INFO_BIKE; f <= INFO_HELMET; f++)
            n += p.present[f];
        EXPECT_EQ(n, c.fields) << c.text;
        EXPECT_EQ(p.present[INFO_NUMBER], c.number) << c.text;
        EXPECT_EQ(p.present[INFO_NAME], c.name) << c.text;
        // Fields that are not present are compared too: they must read as empty strings.
        EXPECT_STREQ(p.field[INFO_BIKE], c.bike);
        EXPECT_STREQ(p.field[INFO_HELMET], c.helmet);
        EXPECT_STREQ(p.field[INFO_NUMBER], c.number_text);
        EXPECT_STREQ(p.field[INFO_NAME], c.name_text);
    }
}

struct Delivered {
    std::vector<std::string> texts;
};

// Copies the bytes, since a held message is delivered from a buffer that lives only inside
// net_reliable_receive.
static void collect(void *context, uint8_t, const uint8_t *data, int32_t length)
{
    static_cast<Delivered *>(context)->texts.emplace_back(reinterpret_cast<const char *>(data), size_t(length));
}

// Returns what the window says about acknowledging. The check inside is an EXPECT because gtest's
// ASSERT macros need a function that returns void.
static int receive(ReliableReceiver *r, Delivered *out, uint32_t seq, const std::string &text)
{
    // A server message has a 6-byte header, the sequence at 1 and the sub-type at 5, without the
    // slot and session of the client's 14-byte one.
    std::vector<uint8_t> m(6, 0);
    m[0] = PKT_RELIABLE;
    net_put_u32(m.data() + 1, seq);
    m[5] = RMSG_TEXT;
    m.insert(m.end(), text.begin(), text.end());
    ServerDatagram d;
    EXPECT_EQ(net_parse_server(m.data(), int32_t(m.size()), &d), 1);
    return net_reliable_receive(r, &d, m.data(), int32_t(m.size()), collect, out);
}

TEST(NetReliable, InOrderOnceWithEarlyOnesHeldInTheWindow)
{
    // Static, as the 64 held messages take about 66 KB; the clear below matters when the test is
    // repeated in one process.
    static ReliableReceiver r;
    net_reliable_clear(&r);
    Delivered got;
    EXPECT_EQ(receive(&r, &got, 2, "c"), 1);
    EXPECT_EQ(receive(&r, &got, 2, "c again"), 1);  // a held duplicate
    EXPECT_EQ(receive(&r, &got, 1, "b"), 1);
    EXPECT_TRUE(got.texts.empty());
    // Number 0 closes the gap, so this one call delivers it and then the held 1 and 2. The "c"
    // below shows that the first copy of 2 was kept.
    EXPECT_EQ(receive(&r, &got, 0, "a"), 1);
    EXPECT_EQ(got.texts, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(receive(&r, &got, 1, "b"), 1);  // old: acknowledged, not delivered
    EXPECT_EQ(got.texts.size(), 3u);
    EXPECT_EQ(r.expected, 3u);
    // A flood of far numbers holds nothing and is not acknowledged.
    for (uint32_t s = 3 + NET_HELD_WINDOW; s < 3 + NET_HELD_WINDOW + 1000; s++)
        EXPECT_EQ(receive(&r, &got, s, "flood"), 0);
    // Shares its place in the window with 68 from the flood, as 68 % 64 = 4, so holding and later
    // delivering "e" shows the flood left nothing there.
    EXPECT_EQ(receive(&r, &got, 4, "e"), 1);
    EXPECT_EQ(receive(&r, &got, 3, "d"), 1);
    EXPECT_EQ(got.texts, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // Half the number space and more ahead is still ahead: beyond the
    // window, so neither delivered nor acknowledged as an old one.
    for (uint32_t far : {r.expected + 0x80000000u, r.expected + 0x80000001u, 0xffffffffu})
        EXPECT_EQ(receive(&r, &got, far, "far"), 0) << far;
    EXPECT_EQ(got.texts.size(), 5u);
}
