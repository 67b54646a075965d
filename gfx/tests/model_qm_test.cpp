// QM model files: our writer and the reader agree, the reader's rules for
// materials, texture coordinates and bone weights, the older layout, the
// POV-Ray export, and damaged files refused without reaching outside any
// array (ASan watches the second part of that).
#include "gfx/model_local.h"
#include "gfx/shader.h"
#include "gfx/tests/model_fixtures.h"

#include "state/graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// Every stored value of two parts agrees (the rest pose of skinned ones).
static void expect_same_part(const ModelPart *a, const ModelPart *b)
{
    // ASSERT_ in a helper returns from the helper only, so the calling test goes on and still
    // frees its models. These counts come first because the loops below index b's arrays by a's
    // sizes.
    ASSERT_EQ(a->vertex_count, b->vertex_count);
    ASSERT_EQ(a->face_count, b->face_count);
    ASSERT_EQ(a->bone_count, b->bone_count);
    EXPECT_EQ(a->shininess, b->shininess);
    EXPECT_EQ(a->reflective, b->reflective);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(a->colour[i], b->colour[i]) << i;
    // A skinned part stores its positions, normals and tangents twice, the posed copy first and
    // the rest pose from vertex n on. With two copies the loop below covers 6 * n floats, so both
    // are compared.
    const int32_t n = a->vertex_count, copies = a->bone_count > 0 ? 2 : 1;
    for (int32_t i = 0; i < 3 * n * copies; i++) {
        EXPECT_EQ(a->positions[i], b->positions[i]) << i;
        EXPECT_EQ(a->normals[i], b->normals[i]) << i;
        // The file holds no tangents. The reader works them out again from texture coordinates
        // that have been rounded on the way, so they agree only within a tolerance.
        EXPECT_NEAR(a->tangents[i], b->tangents[i], 1e-5f) << i;
    }
    // Only the first 2 * n values come from the file. The environment-map coordinates that
    // model_env_uvs writes lie after them and are left out.
    for (int32_t i = 0; i < 2 * n; i++)
        EXPECT_NEAR(a->uvs[i], b->uvs[i], 1e-6f) << i;  // v goes through 1 - v twice
    // The indices must match exactly and in the same order, since a face's corner order is part of
    // what the file keeps.
    EXPECT_EQ(0, memcmp(a->faces, b->faces, size_t(a->face_count) * 3 * sizeof(int32_t)));
    for (int32_t i = 0; a->bone_count > 0 && i < n; i++) {
        // The same influence per bone, whatever slot it sits in.
        float wa[MAX_BONE] = {}, wb[MAX_BONE] = {};
        for (int k = 0; k < 4; k++) {
            // The weights are added up because several slots may name the same bone: a vertex
            // without weights, for instance, has four slots of 0.25 that all name bone 0, which
            // makes 1 here.
            wa[a->bone_indices[4 * i + k]] += a->bone_weights[4 * i + k];
            wb[b->bone_indices[4 * i + k]] += b->bone_weights[4 * i + k];
        }
        for (int j = 0; j < a->bone_count; j++)
            EXPECT_NEAR(wa[j], wb[j], 1e-6f) << "vertex " << i << " bone " << j;
    }
}

TEST(ModelQm, OurShapesComeBackFromTheirFilesUnchanged)
{
    // The alpha has to be 1 for the colours to agree afterwards, because the reader makes a part
    // with positive shininess opaque.
    const float size[3] = {2, 1, 0.5f}, red[4] = {1, 0, 0, 1};
    Model *made[] = {model_make_box("box", size, red, 64), model_make_wheel("wheel", 1.25f, 0.4f, 20),
                     model_make_limb("limb", 2, 0.25f, 12)};
    for (Model *m : made) {
        ASSERT_NE(m, nullptr);
        // The second argument is the skeleton name. It shows up only in the header of the skinned
        // limb; the box and the wheel get the plain QM1 header.
        const std::string text = fixture_qm_text(m, "limb");
        ASSERT_FALSE(text.empty()) << m->name;
        // rfind with position 0 can match only at the very start, so this is a prefix test: it
        // gives 0 on a match and npos otherwise.
        EXPECT_EQ(text.rfind(m->bone_count ? "QM2 2 limb\n" : "QM1\n", 0), 0u) << m->name;
        Model *back = fixture_qm(std::string(m->name) + ".qm", text);
        ASSERT_NE(back, nullptr) << m->name;
        EXPECT_EQ(fixture_part_count(back), 1);
        expect_same_part(m, back);
        model_free(back);
        model_free(m);
    }
}

TEST(ModelQm, SeveralPartsWithTheirMaterialsComeBack)
{
    const float size[3] = {1, 1, 1}, blue[4] = {0, 0, 1, 0.5f}, green[4] = {0, 1, 0, 0.25f};
    // The first part goes in with alpha 0.5 and a positive shininess, so it shows the alpha being
    // overridden. The other two share a colour and differ only in their special shininess values.
    Model *m = model_make_box("a", size, blue, 10);
    m->next = model_make_box("a", size, green, MODEL_SHININESS_REFLECTIVE);
    m->next->next = model_make_box("a", size, green, MODEL_SHININESS_GLOWING);
    Model *back = fixture_qm("parts.qm", fixture_qm_text(m));
    ASSERT_NE(back, nullptr);
    // This has to stop the test on a wrong count, because the lines below follow next twice
    // without checking for null.
    ASSERT_EQ(fixture_part_count(back), 3);
    EXPECT_EQ(back->colour[3], 1.0f);          // a shiny part is opaque whatever the file says
    EXPECT_EQ(back->next->colour[3], 0.25f);   // below 0 the alpha is the file's
    EXPECT_EQ(back->next->next->colour[3], 0.25f);
    EXPECT_EQ(back->reflective, 1);            // the first part tells of any reflective one
    EXPECT_EQ(back->next->reflective, 1);
    EXPECT_EQ(back->next->next->reflective, 0);
    // Only the last part is compared in full. The first could not pass, as its alpha changes from
    // 0.5 to 1 on reading.
    expect_same_part(m->next->next, back->next->next);
    model_free(back);
    model_free(m);
}

// A two-part file written by hand: v flipped, display lists only where the
// part never changes on the CPU.
TEST(ModelQm, ReaderRulesOnAHandWrittenFile)
{
    g_use_shaders = 0;
    // After the version come the bone count and the skeleton name. A part starts with shininess,
    // four colour values, the vertex count and the face count. Each vertex then has position,
    // normal, u, v and one weight per bone, so eleven numbers here, and three indices per face
    // follow. The closing words are not a number where a part's shininess would stand, so reading
    // ends there without an error and two parts remain.
    Model *m = fixture_qm("hand.qm", "QM2 3 rig\n"
                                     "-1 0.5 0.1 0.2 0.3 3 1\n"
                                     "0 0 0  0 0 1  0.25 0.125  1 0 0\n"
                                     "1 0 0  0 0 1  1 0  0 0 0\n"
                                     "0 1 0  0 0 1  0 1  -2 3 1\n"
                                     "0 1 2\n"
                                     "4 1 1 1 1 3 1\n"
                                     "0 0 0 0 0 1 0 0 1 0 0  1 0 0 0 0 1 1 0 1 0 0  0 1 0 0 0 1 0 1 1 0 0\n"
                                     "0 1 2\n"
                                     "end of parts\n");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(fixture_part_count(m), 2);
    EXPECT_EQ(m->bone_count, 3);
    EXPECT_FLOAT_EQ(m->uvs[0], 0.25f);
    // The file's v of 0.125 is stored as 1 - 0.125 = 0.875, while u is taken as it is.
    EXPECT_FLOAT_EQ(m->uvs[1], 0.875f);
    // Vertex 1 has no positive weight: it follows bone 0.
    for (int k = 0; k < 4; k++) {
        // All four slots share the weight equally, so the sum is still 1 and skinning does not
        // shrink the vertex towards the origin.
        EXPECT_EQ(m->bone_weights[4 + k], 0.25f);
        EXPECT_EQ(m->bone_indices[4 + k], 0);
    }
    // Vertex 2: -2 is skipped, 3 and 1 are normalised.
    float w[3] = {};
    // Weights are gathered by bone so that the test does not depend on which slot holds which. The
    // kept weights 3 and 1 add up to 4, giving 0.75 and 0.25; had -2 counted, the sum would be 2
    // and bone 1 would get 1.5.
    for (int k = 0; k < 4; k++)
        w[m->bone_indices[8 + k]] += m->bone_weights[8 + k];
    EXPECT_FLOAT_EQ(w[1], 0.75f);
    EXPECT_FLOAT_EQ(w[2], 0.25f);
    // Skinned parts without shader programs are drawn from the arrays.
    EXPECT_EQ(model_part_kept(m), 0);
    EXPECT_EQ(model_part_kept(m->next), 0);
    model_free(m);

    // The setting is a global that outlives the test, so it is set before each read and put back
    // to 0 before the last one.
    g_use_shaders = 1;
    // Everything sits on two lines, with no newline at the end: line breaks mean no more than
    // spaces to the reader, and a number may be ended by the end of the file.
    m = fixture_qm("hand1.qm", "QM1 32 1 1 1 1 3 1 0 0 0 0 0 1 0 0 1 0 0 0 0 1 1 0 0 1 0 0 0 1 0 1 0 1 2\n"
                               "-2 1 1 1 1 3 1 0 0 0 0 0 1 0 0 1 0 0 0 0 1 1 0 0 1 0 0 0 1 0 1 0 1 2");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(model_part_kept(m), 1);
    EXPECT_EQ(model_part_kept(m->next), 1);  // with shader programs every part is
    model_free(m);
    g_use_shaders = 0;
    // A part with no vertices and no faces is valid, and reading goes on to the next header right
    // after it.
    m = fixture_qm("hand2.qm", "QM1 32 1 1 1 1 0 0 -2 1 1 1 1 0 0");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(model_part_kept(m), 1);
    EXPECT_EQ(model_part_kept(m->next), 0);  // a glowing part without them is not
    model_free(m);
}

TEST(ModelQm, TheOlderLayoutIsOneWhitePart)
{
    g_use_shaders = 0;
    // This layout opens with the vertex and face counts alone. Having no version, shininess or
    // colour, it gets 32 and white as defaults.
    Model *m = fixture_qm("old.qm", "3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(fixture_part_count(m), 1);
    EXPECT_EQ(m->bone_count, 0);
    EXPECT_EQ(m->shininess, 32.0f);
    for (float c : m->colour)
        EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(model_part_kept(m), 1);
    // Tangents are made too (their direction: see ModelPose).
    EXPECT_NEAR(fabsf(m->tangents[0]), 1.0f, 1e-6f);
    EXPECT_NEAR(m->tangents[1], 0.0f, 1e-6f);
    model_free(m);
}

// A fifth influence replaces the smallest stored one only when it is
// larger, so the four largest weights stay; the warning comes once per part.
TEST(ModelQm, AVertexKeepsItsFourLargestInfluences)
{
    // The log is shared, so the mark is taken before reading and only what is added afterwards is
    // searched.
    size_t mark = fixture_log_mark();
    std::string verts;
    // All three vertices have five positive weights, so a warning per vertex would appear three
    // times. The comparisons with v only place them at (0, 0), (1, 0) and (0, 1).
    for (int v = 0; v < 3; v++)
        verts += std::to_string(v == 1) + " " + std::to_string(v == 2) + " 0 0 0 1 0 0  0.1 0.4 0.3 0.05 0.2 0 0\n";
    Model *m = fixture_qm("five.qm", "QM2 7 rig\n16 1 1 1 1 3 1\n" + verts + "0 1 2\n");
    ASSERT_NE(m, nullptr);
    // Bones 0 to 3 fill the slots first; then bone 4 with 0.2 takes the place of bone 3 with 0.05.
    // Normalising comes after that, so the sum is over the four kept weights and not over 1.05.
    float w[7] = {};
    for (int k = 0; k < 4; k++)
        w[m->bone_indices[k]] += m->bone_weights[k];
    const float sum = 0.1f + 0.4f + 0.3f + 0.2f;  // 0.05 is the one dropped
    EXPECT_FLOAT_EQ(w[0], 0.1f / sum);
    EXPECT_FLOAT_EQ(w[1], 0.4f / sum);
    EXPECT_FLOAT_EQ(w[2], 0.3f / sum);
    EXPECT_EQ(w[3], 0.0f);
    EXPECT_FLOAT_EQ(w[4], 0.2f / sum);
    std::string log = fixture_log_since(mark);
    const std::string warning = "Warning: vertex with more than 4 bone influences in '" + fixture_path("five.qm") + "'";
    // This must stop the test when nothing is found: npos + 1 wraps to 0 in the next line, which
    // would then search from the start again.
    ASSERT_NE(log.find(warning), std::string::npos) << log;
    EXPECT_EQ(log.find(warning, log.find(warning) + 1), std::string::npos) << "warned twice";
    model_free(m);

    // The slot rule on its own: ties take the first slot; a weight no
    // larger than the smallest leaves the four alone.
    float ws[4] = {};
    // Slots of weight 0 count as free. The four weights of 0.5 fill them and return 0. From then
    // on the result is 1, whether the fifth influence is turned away (0.5, a tie) or stored (0.6,
    // which replaces the first of the equal smallest).
    int32_t js[4] = {};
    EXPECT_EQ(model_add_influence(ws, js, 0.5f, 1), 0);
    EXPECT_EQ(js[0], 1);
    for (int j = 2; j <= 4; j++)
        EXPECT_EQ(model_add_influence(ws, js, 0.5f, j), 0);
    EXPECT_EQ(model_add_influence(ws, js, 0.5f, 9), 1);
    EXPECT_EQ(js[0], 1);
    EXPECT_EQ(model_add_influence(ws, js, 0.6f, 9), 1);
    EXPECT_EQ(js[0], 9);
}

// Damaged files, each refused with nothing left behind and, where we know
// why, one line saying so.
TEST(ModelQm, DamagedFilesAreRefused)
{
    // A vertex without bones is eight numbers: position, normal, u and v.
    const std::string vertex = "0 0 0 0 0 1 0 0\n", tri = vertex + vertex + vertex;
    // The cases separate the checks. 1048577 vertices are refused by their count, whereas 1000000
    // pass that check and fail when the data runs out. An index must lie from 0 to the vertex
    // count - 1, so 3 of 3 is already too large, and 1e39 exceeds the largest float, about 3.4e38.
    // Damage in a second part refuses the whole model, including the good first part.
    const struct {
        const char *what;
        std::string text;
        const char *message;  // expected in the log, or null for none
    } cases[] = {
        {"empty file", "", nullptr},
        {"version 3", "QM3\n32 1 1 1 1 0 0\n", nullptr},
        {"no version", "QMx\n", nullptr},
        {"no part", "QM1\n", nullptr},
        {"bones above the shader limit", "QM2 11 rig\n32 1 1 1 1 0 0\n", "11 bones (at most 10)"},
        {"negative bones", "QM2 -1 rig\n32 1 1 1 1 0 0\n", "-1 bones"},
        {"no skeleton name", "QM2 2", "Error reading"},
        {"negative vertex count", "QM1\n32 1 1 1 1 -3 0\n", "-3 vertices, 0 faces"},
        {"negative face count", "QM1\n32 1 1 1 1 3 -1\n" + tri, "3 vertices, -1 faces"},
        {"vertex count above the cap", "QM1\n32 1 1 1 1 1048577 0\n", "1048577 vertices"},
        {"a huge count in a small file", "QM1\n32 1 1 1 1 1000000 2000000\n" + tri, "Error reading"},
        {"face index past the end", "QM1\n32 1 1 1 1 3 1\n" + tri + "0 1 3\n", "face 0 uses vertex 3 of 3"},
        {"negative face index", "QM1\n32 1 1 1 1 3 2\n" + tri + "0 1 2 2 -1 0\n", "face 1 uses vertex -1 of 3"},
        {"vertex cut short", "QM1\n32 1 1 1 1 3 1\n" + vertex + "0 0 0 0", "Error reading"},
        {"faces cut short", "QM1\n32 1 1 1 1 3 1\n" + tri + "0 1", "Error reading"},
        {"a word among the numbers", "QM1\n32 1 1 1 1 3 1\n" + vertex + "0 0 x 0 0 1 0 0\n" + vertex + "0 1 2",
         "Error reading"},
        {"a number too large for a float", "QM1\n32 1 1 1 1 3 1\n" + vertex + "0 1e39 0 0 0 1 0 0\n" + vertex +
                                               "0 1 2",
         "Error reading"},
        {"second part header cut short", "QM1\n32 1 1 1 1 3 1\n" + tri + "0 1 2\n32 1 1", "Error reading"},
        {"second part body cut short", "QM1\n32 1 1 1 1 3 1\n" + tri + "0 1 2\n32 1 1 1 1 3 1\n" + vertex,
         "Error reading"},
        {"second part index out of range", "QM1\n32 1 1 1 1 3 1\n" + tri + "0 1 2\n32 1 1 1 1 1 1\n" + vertex +
                                               "0 0 1",
         "face 0 uses vertex 1 of 1"},
        {"bone weights cut short", "QM2 2 rig\n32 1 1 1 1 1 0\n0 0 0 0 0 1 0 0 1", "Error reading"},
        {"old layout cut short", "3 1\n" + vertex + vertex, "Error reading"},
        {"old layout with a bad index", "3 1\n" + tri + "0 7 1\n", "face 0 uses vertex 7 of 3"},
    };
    for (const auto &c : cases) {
        // The mark is taken anew for each case, so a message from an earlier one cannot satisfy
        // this one.
        const size_t mark = fixture_log_mark();
        Model *m = fixture_qm("damaged.qm", c.text);
        EXPECT_EQ(m, nullptr) << c.what;
        // In the expected case m is null here, so this relies on model_free accepting null.
        model_free(m);
        const std::string log = fixture_log_since(mark);
        // A null message is a strict demand: nothing at all may be logged for that file.
        if (c.message)
            EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
        else
            EXPECT_EQ(log, "") << c.what;
    }
    EXPECT_EQ(model_read(fixture_path("missing.qm").c_str()), nullptr);
}

TEST(ModelQm, TheWriterRefusesPartsOfDifferentBones)
{
    const float size[3] = {1, 1, 1};
    Model *m = model_make_limb("limb", 2, 0.2f, 8);
    // The box has no bones while the limb has two. The header states one bone count for the whole
    // file, so no single header fits both parts, and the refusal shows as empty text.
    m->next = model_make_box("limb", size, nullptr, 8);
    EXPECT_EQ(fixture_qm_text(m), "");
    model_free(m);
}

TEST(ModelQm, PovMeshOfOneTriangle)
{
    Model *m = fixture_qm("tri.qm", "QM1 32 1 1 1 1 3 1\n"
                                    "0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 2 0.5 0 0 1 0 1\n0 1 2\n");
    ASSERT_NE(m, nullptr);
    const std::string path = fixture_path("tri.pov");
    // Binary mode keeps line ends as they are written, which the byte-for-byte comparison below
    // needs.
    Stream *s = stream_open(path.c_str(), "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(model_write_pov(m, s), 1);
    // The stream is closed before the file is read back, so that the whole output has reached it.
    stream_close(s);
    std::vector<uint8_t> bytes = rvtest_read_file(path);
    // Each list starts with its length, and numbers have six decimals. The export writes v as
    // stored, after the reader's flip: the file's 0, 0 and 1 come out as 1, 1 and 0.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "mesh2 {\n"
                                                       "\tvertex_vectors {\n\t\t3\n"
                                                       "\t\t<0.000000,0.000000,0.000000>,\n"
                                                       "\t\t<1.000000,0.000000,0.000000>,\n"
                                                       "\t\t<0.000000,2.000000,0.500000>\n\t}\n"
                                                       "\tnormal_vectors {\n\t\t3\n"
                                                       "\t\t<0.000000,0.000000,1.000000>,\n"
                                                       "\t\t<0.000000,0.000000,1.000000>,\n"
                                                       "\t\t<0.000000,0.000000,1.000000>\n\t}\n"
                                                       "\tuv_vectors {\n\t\t3\n"
                                                       "\t\t<0.000000,1.000000>,\n"
                                                       "\t\t<1.000000,1.000000>,\n"
                                                       "\t\t<0.000000,0.000000>\n\t}\n"
                                                       "\tface_indices {\n\t\t1\n"
                                                       "\t\t<0,1,2>\n\t}\n"
                                                       "}\n");
    model_free(m);
}
