// The scene export: identifiers of names, the whole "track.pov" of a
// fixture compared line by line (meshes declared once per model name, the
// statues' texture lines, matrices and positions, the billboards' macro
// calls, the ground scaled by the side and the height range), a track
// without statues, and names that share an identifier.
#include "editor/tests/editor_fixture.h"

#include "gfx/image.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "terrain/tests/terrain_fixture.h"
#include "terrain/track_files.h"
#include "terrain/track_objects.h"

#include <sstream>

// Puts a tiny hand-made scene into the global statue and billboard arrays, exports it with the "p"
// key and compares the text of track.pov. The helpers triangle(), texture(), statue() and
// billboard() fill in the scene first; exported() then presses the key and returns the file as
// lines. The expected mesh and ground blocks are shared constants that fit only the triangle built
// here and the side and heights set in SetUp. The object arrays and the graphics device are
// global, so TearDown releases them after each test.
class PovTest : public EditorTest {
protected:
    // triangle() adds each model it makes here, and TearDown frees them; a statue holds only a
    // bare pointer to its model.
    std::vector<Model *> models;
    void SetUp() override
    {
        EditorTest::SetUp();
        track_free();
        gfx_device_install(&g_recording_device);
        load();
        // Set after load() because the expected ground block depends on them: the height scale is
        // 40 - (-10) = 50 and the ground is then moved to -10.
        t->side = 1024;
        t->min_height = -10;
        t->max_height = 40;
    }
    void TearDown() override
    {
        // The track goes first, while the models its statues point to still exist, and the device
        // is removed only once both are gone.
        track_free();
        for (Model *m : models)
            model_free(m);
        gfx_device_install(nullptr);
        EditorTest::TearDown();
    }
    // A one-triangle model.
    Model *triangle(const char *name)
    {
        Model *m = model_part_alloc(name, 3, 1, 0);
        const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 2, 1}, uv[6] = {0, 0, 1, 0, 0, 1};
        // i % 3 == 1 picks the y component, so all three normals are (0, 1, 0), as the expected
        // mesh has them.
        for (int i = 0; i < 9; i++)
            m->positions[i] = pos[i], m->normals[i] = i % 3 == 1 ? 1 : 0;
        for (int i = 0; i < 6; i++)
            m->uvs[i] = uv[i];
        m->faces[0] = 0, m->faces[1] = 1, m->faces[2] = 2;
        model_part_finish(m);
        models.push_back(m);
        return m;
    }
    uint32_t texture(const std::string &file)
    {
        const std::string path = track_path("edtrack") + file;
        // The size check comes first because size() - 4 is unsigned: for a shorter name it would
        // wrap and substr would throw.
        if (file.size() > 4 && file.substr(file.size() - 4) == ".ppm") {
            // The length is given because the pixel is raw bytes: 11 bytes of header and 3 of
            // colour make 14, without the literal's terminator.
            EXPECT_TRUE(rvtest_write_file(path, std::string("P6\n1 1\n255\n\x40\x50\x60", 14)));
        } else {
            const uint8_t rgb[3] = {1, 2, 3};
            rvtest_write_file(path, std::string());
            EXPECT_EQ(img_write_png_rgb(path.c_str(), rgb, 1, 1), 1);
        }
        // The texture is loaded under a name that starts with "@", but the scene is expected to
        // name it without that sign, as in edtrack/rock.ppm.
        const uint32_t tex = tex_load(("@edtrack/" + file).c_str());
        EXPECT_NE(tex, 0u) << file;
        return tex;
    }
    Statue *statue(float x, float y, float z, Model *m, uint32_t tex)
    {
        const int32_t i = trackobj_statue_add(x, 0, z, 0, nullptr, nullptr, nullptr);
        // The fields are written straight into the array element, so the exported y, model and
        // matrix are exactly the test's values. The pointer leads into the array itself, so
        // callers finish with it before they add another statue.
        Statue *s = static_cast<Statue *>(grow_array_at(&g_statues, i));
        s->model = m;
        s->texture = tex;
        s->y = y;
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, s->orientation);
        return s;
    }
    void billboard(float x, float z, uint32_t tex)
    {
        const int32_t i = trackobj_billboard_add(x, 0, z, 1, 1, nullptr);
        static_cast<Billboard *>(grow_array_at(&g_billboards, i))->texture = tex;
    }
    std::vector<std::string> exported()
    {
        EXPECT_EQ(key("p"), 1);
        EXPECT_STREQ(g_editor.status, "Pov!");
        std::vector<std::string> lines;
        std::istringstream in(file_text(user_track_dir("edtrack") + "track.pov"));
        // getline drops the line ends, so the expected strings carry none and a final newline adds
        // no empty line.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

// The opening "mesh2 {" is an element of its own so that a test can join "#declare name = " to it
// and append the rest unchanged. The last entry of each vector list has no comma.
static const std::vector<std::string> k_mesh = {
    "mesh2 {",
    "\tvertex_vectors {", "\t\t3", "\t\t<0.000000,0.000000,0.000000>,", "\t\t<1.000000,0.000000,0.000000>,",
    "\t\t<0.000000,2.000000,1.000000>", "\t}",
    "\tnormal_vectors {", "\t\t3", "\t\t<0.000000,1.000000,0.000000>,", "\t\t<0.000000,1.000000,0.000000>,",
    "\t\t<0.000000,1.000000,0.000000>", "\t}",
    "\tuv_vectors {", "\t\t3", "\t\t<0.000000,0.000000>,", "\t\t<1.000000,0.000000>,", "\t\t<0.000000,1.000000>",
    "\t}",
    "\tface_indices {", "\t\t1", "\t\t<0,1,2>", "\t}",
    "}",
};

// The scale by -1 and the move by 1 turn z into 1 - z within the unit square, so 0.25 becomes
// 0.75. This must come before the scale to feet, or the move by 1 would be a single foot instead
// of the whole side.
static const std::vector<std::string> k_ground = {
    "#declare ground = height_field {", "\tpng \"terrain.png\"", "\tscale <1, 1, -1>", "\ttranslate <0, 0, 1>",
    "\tscale <1024.000000,50.000000,1024.000000>", "\ttranslate <0,-10.000000,0>", "}",
};

static void append(std::vector<std::string> &out, const std::vector<std::string> &more)
{
    out.insert(out.end(), more.begin(), more.end());
}

TEST(PovIdentifier, Names)
{
    const struct {
        const char *name, *id;
    } cases[] = {
        {"models/tree.qm", "_tree"}, {"3rock.qm", "_3rock"}, {"@a/b.c.d", "_b_c"}, {"noext", "noext"},
        {"a-b.qm", "a_b"},           {"x.y/z", "_z"},        {"@hay.png", "hay"},  {"", ""},
    };
    for (const auto &c : cases) {
        char id[64];
        editor_pov_identifier(c.name, id, sizeof id);
        EXPECT_STREQ(id, c.id) << c.name;
    }
    // Four bytes hold three characters and the terminator, so a long name is cut to "abc".
    char small[4];
    editor_pov_identifier("abcdefgh.qm", small, sizeof small);
    EXPECT_STREQ(small, "abc");
}

// Two statues of one model and one of another (and one with no model, left
// out), textures in both picture types, billboards with and without a
// texture, on a terrain of side 1024 with heights -10..40.
TEST_F(PovTest, WholeFileLineByLine)
{
    Model *tree = triangle("models/tree.qm"), *rock = triangle("3rock.qm");
    const uint32_t ppm = texture("rock.ppm"), png = texture("bark.png"), flag = texture("flag.png");
    // The values 1 to 9 show the order of the matrix, which an identity would hide: the scene
    // lists elements 0, 3, 6, then 1, 4, 7, then 2, 5, 8.
    Statue *a = statue(1, 2, 3, tree, ppm);
    for (int i = 0; i < 9; i++)
        a->orientation[i] = float(i + 1);  // written column by column
    // Texture 0 means no texture: this object is expected to have no texture line.
    statue(4, 5, 6, rock, 0);
    statue(7, 8, 9, nullptr, ppm);
    statue(10, 11, 12, tree, png);
    billboard(20, 30, flag);
    billboard(40, 50, 0);

    // Meshes are expected in the order their models first appear among the statues, ahead of the
    // union that refers to them.
    std::vector<std::string> want = {"#declare _tree = "};
    want.back() += k_mesh[0];
    want.insert(want.end(), k_mesh.begin() + 1, k_mesh.end());
    want.push_back("#declare _3rock = " + k_mesh[0]);
    want.insert(want.end(), k_mesh.begin() + 1, k_mesh.end());
    append(want, {
                     "#declare statues = union {",
                     "\tobject {",
                     "\t\t_tree",
                     "\t\ttexture { uv_mapping pigment { image_map { ppm \"edtrack/rock.ppm\"} } scale <1,-1,1> }",
                     "\t\tmatrix <1.000000,4.000000,7.000000,2.000000,5.000000,8.000000,3.000000,6.000000,"
                     "9.000000,0,0,0>",
                     "\t\ttranslate <1.000000,2.000000,3.000000>",
                     "\t}",
                     "\tobject {",
                     "\t\t_3rock",
                     "\t\tmatrix <1.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,"
                     "1.000000,0,0,0>",
                     "\t\ttranslate <4.000000,5.000000,6.000000>",
                     "\t}",
                     "\tobject {",
                     "\t\t_tree",
                     "\t\ttexture { uv_mapping pigment { image_map { png \"edtrack/bark.png\"} } scale <1,-1,1> }",
                     "\t\tmatrix <1.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,"
                     "1.000000,0,0,0>",
                     "\t\ttranslate <10.000000,11.000000,12.000000>",
                     "\t}",
                     "}",
                     "#declare billboards = union {",
                     "object {",
                     "\t_flag()",
                     "\ttranslate <20.000000,0.000000,30.000000>",
                     "}",
                     "}",
                 });
    append(want, k_ground);
    const std::vector<std::string> got = exported();
    // A fatal check, since the loop below indexes both lists by the expected size.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
}

// No statues: only the billboards union and the ground. Models named a/x.qm
// and b/x.qm both declare _x. A texture name with a quote (which would end
// the scene's string) gets no texture line. A bad folder name writes
// nothing.
TEST_F(PovTest, NoStatuesAndSharedIdentifiers)
{
    std::vector<std::string> want = {"#declare billboards = union {", "}"};
    append(want, k_ground);
    EXPECT_EQ(exported(), want);

    // The two models share the identifier _x but not their full names, and meshes are told apart
    // by full name, so two declarations are expected.
    statue(0, 0, 0, triangle("a/x.qm"), texture("q\"uote.png"));
    statue(0, 0, 0, triangle("b/x.qm"), 0);
    int declared = 0, textured = 0;
    for (const std::string &line : exported()) {
        declared += line == "#declare _x = mesh2 {";
        textured += line.find("image_map") != std::string::npos;
    }
    EXPECT_EQ(declared, 2);
    // Neither statue may have a texture line: one texture's name is refused and the other statue
    // has none.
    EXPECT_EQ(textured, 0);
    EXPECT_TRUE(msg_ring_has("left out of the scene"));

    // The key is still used and the status still reads "Pov!", so only the message ring shows the
    // refusal. exported() would not do here, as it reads from the edtrack folder.
    g_track_dir = "../elsewhere";
    EXPECT_EQ(key("p"), 1);
    EXPECT_STREQ(g_editor.status, "Pov!");
    EXPECT_TRUE(msg_ring_has("Refused to export"));
}
