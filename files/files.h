// Files and common services: the core services every module leans on
// (growable arrays, fatal allocation, the message log, the string pool, the
// heap sort), digests and random numbers, scrambled files, the data folders
// and file index with ".saf" archives, file streams over plain, gzip and
// scrambled files, the stream scanner, and UDP sockets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// ================================================================ core services

// A growable array: elements back to back, copied in and out by value.
// Starts with room for 16 and doubles when full.
struct GrowArray {
    void *data;
    int32_t capacity;   // elements data has room for
    int32_t count;      // elements in use
    int32_t elem_size;  // bytes per element
};
void grow_array_init(GrowArray *a, int32_t elem_size);
void *grow_array_at(const GrowArray *a, int32_t i);            // null when i is out of range
int grow_array_append(GrowArray *a, const void *element);     // 1; growth failure is fatal
// Puts a copy of element (not one of the array's own) at index i (0..count),
// the rest moved up; 0 for an index outside that. Growth as append.
int grow_array_insert(GrowArray *a, int32_t i, const void *element);
void grow_array_remove(GrowArray *a, int32_t i);               // keeps the order of the rest
void grow_array_free(GrowArray *a);                            // back to all zero

// Never returns null: out of memory closes audio and the window, shows
// "Error" / "Out of virtual memory" and exits with status 1.
void *mem_alloc_or_die(size_t size);
void *mem_realloc_or_die(void *block, size_t size);
char *mem_strdup_or_die(const char *text);
[[noreturn]] void mem_fatal_out_of_memory();

// The message log: every user-visible status line goes through msg_print,
// which writes it to the platform log and keeps it in a ring for the HUD and
// the console.
constexpr int MSG_LOG_LINES = 1000;
constexpr int MSG_LINE_SIZE = 128;
extern char g_msg_lines[MSG_LOG_LINES][MSG_LINE_SIZE];
extern int32_t g_msg_head;        // line the next message overwrites
extern int32_t g_msg_visible;     // newest lines shown on screen
extern double g_msg_hide_time;    // game time at which the oldest shown line goes
void msg_print(const char *text);
void msg_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));  // formats, then msg_print
// A failure the player must hear of even where the log cannot be written
// (a save into a full or read-only per-user folder, at exit when nothing is
// drawn any more): the message log as above, and standard error as well.
void msg_print_loud(const char *text);
void msg_printf_loud(const char *format, ...) __attribute__((format(printf, 1, 2)));
void msg_clear();                 // start-up: empties every line

// Long-lived strings: one copy per distinct text, never changed or freed.
const char *str_pool_intern(const char *text);

// In-place heap sort, ascending; compare(a, b) > 0 when a sorts after b.
void sort_heap(void *base, int32_t count, int32_t elem_size, int (*compare)(const void *a, const void *b));

// A decimal number read as "%d" reads it (blanks, an optional sign, at
// least one digit; what follows is left), but one beyond int32 is refused
// rather than wrapped: 1 with *out set, 0 when no number begins there, -1
// when it does not fit (*out untouched). *end, when given, points past the
// digits (at text when there were none).
int str_scan_int32(const char *text, int32_t *out, const char **end);

// name without its final suffix, followed by replacement (caller frees);
// null when name does not end in suffix.
char *str_replace_suffix(const char *name, const char *suffix, const char *replacement);

// ================================================================ digests and random numbers

struct Rmd160Context {
    uint32_t state[5];
    uint8_t digest[20];          // written by rmd160_final
    uint32_t count_low, count_high;
    uint8_t block[64];
    int32_t fill;
};
void rmd160_init(Rmd160Context *ctx);
void rmd160_update(Rmd160Context *ctx, const void *bytes, int32_t n);  // n <= 0 adds nothing
void rmd160_final(Rmd160Context *ctx);
int rmd160_hex_equals(const char *hex40, const uint8_t digest[20]);      // either case
void rmd160_digest(const void *bytes, size_t n, uint8_t out[20]);       // one call
void rmd160_hex(const uint8_t digest[20], char out[41]);                 // lower case

struct MtState {
    uint32_t words[624];
    int32_t index;
};
extern MtState g_mt;               // all zero before the first mt_seed
void mt_seed(uint32_t seed);
uint32_t mt_next();

// The 15-bit generator: draws 0..RAND15_MAX, the same sequence for the same
// seed (RAND15_DEFAULT_SEED before any rand15_seed). Separate from g_mt.
constexpr int32_t RAND15_MAX = 32767;
constexpr uint32_t RAND15_DEFAULT_SEED = 1;
extern uint32_t g_rand15_state;
void rand15_seed(uint32_t seed);
int32_t rand15_next();

// ================================================================ scrambled files

struct Aes256Context {
    uint8_t key[32];       // working key, expanded on the fly
    uint8_t enckey[32];    // the cipher key
    uint8_t deckey[32];    // last 32 bytes of the key schedule
};
void aes_init(Aes256Context *ctx, const uint8_t key[32]);
void aes_encrypt_block(Aes256Context *ctx, uint8_t block[16]);
void aes_decrypt_block(Aes256Context *ctx, uint8_t block[16]);
void aes_done(Aes256Context *ctx);     // wipes all of it

// Reads the plain bytes of a ".scram" file (obfuscation only: the format
// and its key material are described in files/scram.cpp).
// scram_open reads the 64-byte header at the file's current position.
// `available` is how many bytes from there belong to the scrambled file: an
// archive member passes its size, a loose file SCRAM_WHOLE_FILE (any value
// past the file's end means "up to the end"; a negative one means none). The
// reader never reads the file beyond that window. Null for a file that is
// not ours (no message), a payload length above INT32_MAX, or fewer than 64
// header bytes (one log line naming the file: name, when given). A body cut
// short ends the payload at its last whole block, and scram_cut_short then
// says so.
constexpr int64_t SCRAM_WHOLE_FILE = INT64_MAX;
struct ScramReader;
[[nodiscard]] ScramReader *scram_open(FILE *file, int64_t available, const char *name = nullptr);
int32_t scram_read(ScramReader *r, void *buffer, int32_t n);  // bytes delivered; 0 at the end
int scram_cut_short(const ScramReader *r);  // 1 once the body ended before the payload length
void scram_close(ScramReader *r);  // wipes the cipher state; does not close the file; null is fine
// Writes payload (at most INT32_MAX bytes) as a scrambled file at the file's
// position (our data tool and tests); 1, or 0 when a write fails.
int scram_write(FILE *out, const void *payload, size_t n);

// ================================================================ data folders and file index

// One known file: a loose file below a search folder or a ".saf" member.
struct FileIndexEntry {
    char *path;      // file to open (the archive, for a member)
    char *name;      // name relative to its search folder, or the member name
    int32_t offset;  // data offset in the file (0 for a loose file)
    int32_t size;    // bytes of data
    int32_t source;  // 0, 1 for the search folders; then one per archive
};
extern GrowArray g_file_index;         // of FileIndexEntry, sorted by file_index_compare
extern int32_t g_file_index_built;
extern const char **g_file_names;      // distinct names, null-terminated

const char *file_search_folder(int i);               // ends in '/'; null when i is out of range
// The per-user folder, where everything the game writes goes: search folder
// 0 when the environment names one (XDG_DATA_HOME or HOME), else null.
const char *file_user_folder();
char *file_path_join(const char *a, const char *b);  // caller frees; null when either is null
int file_make_folders(const char *path);             // every folder before each '/'
int file_index_build();
// Forgets the index and the search folders (their texts are freed); the next
// open forms the folders from the environment again and rebuilds the index.
// Names from file_list_names and index entries die with it.
void file_index_reset();
int file_index_compare(const void *a, const void *b);
int32_t file_index_find(const GrowArray *index, const char *key);  // first equal name, or -1
void file_index_scan_folder(const char *folder, int prefix_length, int source);
int file_rename(const char *from, const char *to);
// As file_rename, but 0 (from kept) when to exists already: never replaces.
int file_rename_no_replace(const char *from, const char *to);
const char *const *file_list_names();
int file_index_entry_text(int32_t i, char *buffer, size_t size);
int file_find_game_data();           // 1 when a search folder holds the expected "zzzz.saf"
void file_open_home_folder();
void mem_tune_working_set();
// 1 when a data name from outside the program is safe to look up: no ".."
// component, not absolute, no backslash. Logs a line when it refuses.
int file_name_is_safe(const char *name);
// The one judge of a name read from a data file (a texture a tileinfo or a
// decals line names, a LINK target, a ".seq" frame, any name in a track
// file): 1 when it is an '@' data name that passes file_name_is_safe. Logs a
// line when it refuses. A caller with a prefix of its own (the texture
// manager's '!') takes it off first and asks about the rest.
int file_data_ref_is_safe(const char *name);
// The expected digest of the first MiB of "zzzz.saf", as 40 hex digits.
extern const char g_game_data_digest[41];

// ================================================================ file streams

// One open file: plain, a member of a ".saf" archive, gzip or scrambled.
// Reads never pass the entry's end. Gzip and scrambled streams are read-only.
struct Stream;
// "rb" or "wb"; '@' for data names. Reads search every folder; a write of an
// '@' name goes to the per-user folder only (see stream_open_replace).
[[nodiscard]] Stream *stream_open(const char *name, const char *mode);
// Opens a name read from a data file for reading: only when
// file_data_ref_is_safe, only through the search folders and the archives
// (with the ".gz", ".scram" and ".gz.scram" variants), only a regular file
// (a FIFO never blocks the game), and only a file that lies below a search
// folder with its links resolved. Never a path relative to the working
// folder. Null when refused (with a log line) or not found (no message).
[[nodiscard]] Stream *stream_open_data_ref(const char *name);
int stream_close(Stream *s);     // 0 when a write or the close failed
int stream_getc(Stream *s);      // 0..255, or -1 at the end
// Like fgets: null when the end came before any byte; a size below 2 stores "".
char *stream_gets(Stream *s, char *buffer, int size);
int32_t stream_read(Stream *s, void *buffer, int32_t n);  // bytes stored, a pushed-back one included
// Plain streams only; 0 for offsets outside the entry. 64-bit, so an offset
// computed past 2 GiB is refused, never wrapped to another place.
int stream_seek(Stream *s, int64_t offset);
int stream_putc(Stream *s, int byte);        // 1 when written
int stream_puts(Stream *s, const char *text);                // as fputs
size_t stream_write(Stream *s, const void *buffer, size_t n);  // as fwrite
int stream_printf(Stream *s, const char *format, ...) __attribute__((format(printf, 2, 3)));
int stream_flush(Stream *s);     // as fflush
FILE *stream_file(Stream *s);
// 1 once a read found damaged data or a write failed. A gzip member that is
// corrupt, cut short or whose trailer (CRC-32, length) does not match ends
// early: the bytes inflated before the damage are delivered, then the end.
// Readers that reach the end test this and report "Error reading '%.512s'"
// instead of using part of a file.
int stream_error(const Stream *s);
// Why the first write that failed did (an errno value); 0 while none failed.
int stream_write_errno(const Stream *s);

// Rewriting a file safely: writes go to a temporary beside the file, and
// the commit renames it over the old one, so a failed write never leaves a
// half-written file. Every file the game rewrites goes through these. An '@'
// name lands where a "wb" open would put it: in the per-user folder (its
// folders created) or nowhere, after a message naming the file and the
// reason (errno holds it). stream_close on such a stream abandons it and
// returns 0.
[[nodiscard]] Stream *stream_open_replace(const char *name);
// Closes; 1 when the file now holds what was written. 0 after a failed
// write, flush, sync or rename: the old file is kept, the temporary
// removed, and "Error writing '%.512s'" is shown.
int stream_commit_replace(Stream *s);
// Flushes and syncs the temporary without renaming it: 1 when everything
// written is on the disk, so the commit that follows only renames. A writer
// of files that belong together finishes all of them, and commits any only
// when every one finished (else abandons them all). 0 after a failed write,
// flush or sync (no message: the commit or the caller reports it).
int stream_finish_replace(Stream *s);
// Puts the temporary in place now (synced, renamed over the target, the
// folder synced) and keeps the stream open on it: later writes go to the
// target itself, and stream_commit_replace closes it, saying as for any
// save which file failed and why (a write that failed, a failed close).
// 1 when published; 0 after a failed write, sync or rename (no message),
// with the stream still a temporary for a later commit or abandon.
int stream_publish_replace(Stream *s);
// Flushes s and starts the disk writing what it holds of the file, without
// waiting for it: a file that grows as it records reaches the disk within
// a moment instead of when the system gets to it. 1 when started.
int stream_start_write_back(Stream *s);
void stream_abandon_replace(Stream *s); // closes and removes the temporary; the old file stays
// The temporary the helper writes for target in this process: target's
// folder + ".rutvane-" + the process id + "-" + target's name + ".partial".
// 1, or 0 when it does not fit in size.
int file_replace_temp_path(const char *target, char *out, size_t size);
// Commits files that belong together so that a kill at any moment leaves
// either all old files or all new ones (streams from stream_open_replace,
// every target in one folder, at most 32). Each is finished (written and
// synced); then a journal naming the set is written beside them and synced,
// the temporaries are renamed, and the journal is removed. A load of that
// folder calls file_replace_recover first, which completes the renames a
// journal names. Takes every stream, whatever the result. 1 when all were
// replaced. 0 after a message: nothing was replaced when a file or the
// journal failed, and *failed (when given) is that file's index, or -1 for
// the journal; a rename that fails after the journal leaves the journal for
// the next load to finish.
int stream_commit_replace_group(Stream *const *streams, int32_t count, int32_t *failed);
// Test hook: called (when set) after each step of the group commit above:
// 1 once the journal is written, 1 + k after the k-th rename, count + 2
// once the journal is gone.
extern void (*g_replace_group_step)(int32_t step);
// Before a folder's files are read (folder is an '@' data name, whose
// journals live in the per-user folder, or a path): a journal there whose
// writer has ended is rolled forward (its temporaries are whole and synced),
// and the helper's temporaries it does not name, left by games that ended,
// are removed; a demo's (a target ending in ".rvdemo") is moved to its name,
// or to "<name>-N.rvdemo" when that is taken, with a message saying where.
// 1 when the folder is now as the last commit left it; 0 when a journal's
// rename failed (it stays for the next load).
int file_replace_recover(const char *folder);
// Start-up: removes the helper's temporaries that games which have ended
// left in the folders '@' names are written to (the per-user folder and the
// folders in it); never one a journal there names, nor a running process's,
// nor any other file. A demo's is kept as file_replace_recover keeps it.
// Logs each and returns how many were removed.
int32_t file_remove_stale_temporaries();

// ================================================================ stream scanner

// scanf over a stream with the program's own rules: returns the number of
// assignments, or -1 when the input ends before the first one or a literal
// character does not match. The byte that ended a conversion stays pending.
// Conversions: d i o x X f s c [set] n %, with width, '*', 'h' (int16), 'l'
// (double), "ll"/'L'/'q' (long double). Integers have 32 bits; 'l' and "ll"
// store them as long and long long, as the compiler checks them.
// Safety: "%s" and "%[" store at most width bytes plus a terminator, and
// without a width they store nothing and end the scan (suppressed ones still
// skip input). A number that does not fit its destination (int32, 32 bits
// for hex and octal, int16 with 'h'; a float that is not finite) is a
// failed field: the scan ends there with the count.
int stream_scanf(Stream *s, const char *format, ...) __attribute__((format(scanf, 2, 3)));

// ================================================================ UDP sockets

// A peer's address: an IPv4 socket address (family 2, the port in network
// byte order, the 4-byte address, 8 zero bytes), the rest of area zero.
// Compare two with memcmp over the whole record.
struct UdpAddress {
    uint32_t length;     // bytes of area in use: always 16
    uint8_t area[32];
};
typedef int32_t UdpSocket;         // -1 means none
constexpr UdpSocket UDP_NO_SOCKET = -1;

extern int32_t g_udp_started;      // 1 once the socket layer has been started
// The last error's name ("WSAECONNRESET" and the like) or its number; null
// when the last call succeeded or only found nothing waiting. Every call
// below clears it first.
extern const char *g_udp_error;

// "host", "host:port" or "a.b.c.d:port": the number after the last ':' is
// the port (stored into *port) when it scans as a number, else the whole
// text is the host and *port stays. Only the port's low 16 bits are used.
// 1 with *out filled, or 0 when the host cannot be found (no error text).
// A host name lookup may block.
int udp_resolve(UdpAddress *out, const char *text, int32_t *port);
// A non-blocking IPv4 datagram socket; not bound: the system gives it a port
// at the first send. UDP_NO_SOCKET with g_udp_error set on failure.
[[nodiscard]] UdpSocket udp_open();
// Bytes sent, or -1 (g_udp_error null when the send would only have blocked).
int32_t udp_send(UdpSocket s, const void *bytes, int32_t length, const UdpAddress *to);
// One waiting datagram into buffer, with its sender in *from: its length, or
// -1. Nothing waiting leaves g_udp_error null. A datagram longer than size
// is dropped whole, never passed on cut: UDP_OVERSIZED with *from filled
// and g_udp_error "WSAEMSGSIZE", and the next datagram waits behind it.
constexpr int32_t UDP_OVERSIZED = -2;
int32_t udp_recv(UdpSocket s, void *buffer, int32_t size, UdpAddress *from);
void udp_close(UdpSocket s);       // UDP_NO_SOCKET is ignored
void udp_shutdown();               // at exit
// Sets g_udp_error from errno (the system's error of the last socket call).
void udp_set_error();
