// Font sheets and text: the sheets, text drawing and its GL-free layout,
// and number plates rendered from the digit sheets.
#pragma once
#include <cstdint>

// ================================================================ font sheets and text

// All text is drawn from one font sheet: a picture whose glyphs sit in cells
// marked off by a separator colour. Two more sheets hold digits only; they
// stay in memory as pixels (no texture) so number plates are rendered into
// textures on the processor.
//
// Sheet picture (RGBA, any size): the colour of pixel (0, 0) is the
// separator colour. Bands of rows begin at row 0 and at every row whose
// column-0 pixel has that colour; within a band the separator pixels of its
// first row begin the cells. The characters of the sheet's string take the
// cells left to right, bands top to bottom; a band is used up when its cell
// ends at the right edge, and after the last band the walk starts again at
// the first. Separators become transparent white once cut.
//
// Text units: one line of text is 1 unit high and each glyph is as wide as
// its advance; the caller places and scales the modelview. Colours change
// inside a string with the escape sequences the message log writes: ESC "["
// n;n... "m" with 0 reset, 1 bold, 22 not bold, 30-37 foreground, 40-47
// shadow colour. Every byte 0..255 has a glyph slot, so text from the
// network (names, chat) never indexes outside the tables.

// A glyph's cell as fractions of the sheet's width and height; all 0 for a
// character not on the sheet.
struct FontGlyph {
    float left, top, right, bottom;
};

struct FontSheet {
    uint32_t texture;     // texture name; 0 for the digit sheets and while not loaded
    uint8_t *pixels;      // RGBA with mip chain (owned); kept for the digit sheets, null for the uploaded main sheet
    int32_t width, height;  // pixels; 0 while not loaded
    FontGlyph glyphs[256];  // by character code (unsigned byte)
    float advances[256];    // line heights; FONT_MISSING_ADVANCE for a character not on the sheet
};

constexpr float FONT_MISSING_ADVANCE = 2.0f / 3.0f;

extern FontSheet g_font_main;                // "@font.png": "!" to "~", 94 cells
extern FontSheet g_font_numbers;             // "@numbers.png": "0123456789"
extern FontSheet g_font_numbers_condensed;   // "@numbers-condensed.png": "0123456789"

// Escape-sequence colours, RGBA: 0..7 black, red, green, yellow, blue,
// magenta, cyan, white at 0.75; 8..15 the same at 1.0.
extern const float g_text_palette[16][4];

// Text flags.
constexpr int32_t TEXT_PALETTE_MASK = 7;    // palette colour 0..7
constexpr int32_t TEXT_BOLD = 8;            // bright palette half, or the caller's colour lighter
constexpr int32_t TEXT_CALLER_COLOUR = 16;  // the caller's colour instead of the palette
constexpr int32_t TEXT_SHADOW = 32;         // shadow pass: 30-37 ignored, 40-47 colour the shadow

constexpr int32_t TEXT_BATCH_QUADS = 256;       // quads per draw call
constexpr int32_t TEXT_MAX_ESCAPE_PARAMS = 64;  // later parameters of one sequence are dropped

// Loads the three sheets (after the GL context exists): the main sheet is
// uploaded and its pixels freed, the digit sheets keep theirs.
void font_load_all();
// Fills one sheet from a picture file (no texture). 1, or 0 after "Can't
// open font '%.512s'" with the sheet left empty (every glyph 0, every
// advance FONT_MISSING_ADVANCE).
int font_load(FontSheet *f, const char *name, const char *chars);
// The cutting step of font_load, on a picture already read: takes over
// pixels (RGBA with room for the mip chain, sides at least 1), cuts the
// cells for chars, clears the separators and rebuilds the chain.
void font_cut_sheet(FontSheet *f, uint8_t *pixels, int32_t width, int32_t height, const char *chars);
// Frees the pixels and deletes the texture; the sheet is left empty.
void font_free(FontSheet *f);

// Drawing at the current GL origin with the main sheet (nothing without a
// context or a main-sheet texture). Leading white space is skipped.
// Blending (source alpha) and texturing stay enabled afterwards.
void text_draw_ex(float r, float g, float b, float a, const char *text, int32_t flags);
void text_draw(float r, float g, float b, float a, const char *text);  // TEXT_CALLER_COLOUR
void text_draw_white(const char *text);
// A black shadow at half the alpha, offset (+1/16, -1/16), then the text.
void text_draw_shadowed(float r, float g, float b, float a, const char *text);
void text_draw_shadowed_grey(const char *text);  // shadow at 0.5, text (0.75, 0.75, 0.75, 1)
void text_draw_centered(float r, float g, float b, float a, float x0, float x1, const char *text);
void text_draw_centered_shadowed(float r, float g, float b, float a, float x0, float x1, const char *text);
void text_draw_right_shadowed(float r, float g, float b, float a, float x, const char *text);  // ends at x

// Width in line heights of the text after its last line break, with the main
// sheet; escape sequences count nothing, leading white space counts.
double text_width(const char *text);
// The same with any sheet.
double text_width_with(const FontSheet *f, const char *text);

// One batch of quads: count quads of 4 corners (lower left, lower right,
// upper right, upper left: counter-clockwise), positions x, y; texture
// coordinates s, t; colours RGBA; indices 6 per quad (two triangles).
void text_flush_quads(int32_t count, const float *positions, const float *texcoords, const uint32_t *indices,
                      const float *colours);

// ---------------------------------------------------------------- text layout (no GL)

// Text is laid out into batches of at most TEXT_BATCH_QUADS quads that the
// drawing hands to text_flush_quads; the layout itself touches no GL, so
// tests see what would be drawn.
struct TextBatch {
    int32_t count;
    float positions[TEXT_BATCH_QUADS * 8];
    float texcoords[TEXT_BATCH_QUADS * 8];
    float colours[TEXT_BATCH_QUADS * 16];
};
extern const uint32_t *const g_text_quad_indices;  // TEXT_BATCH_QUADS x 6: 0,1,2, 0,2,3, 4,5,6, ...

// Called with each full batch and the last one (never with an empty one).
using TextBatchFn = void (*)(const TextBatch *batch, void *context);
// Lays out text with sheet f as text_draw_ex draws it.
void text_layout(const FontSheet *f, float r, float g, float b, float a, const char *text, int32_t flags,
                 TextBatchFn fn, void *context);
// p points at an ESC: applies the sequence to *flags when it is a colour
// sequence and returns the first byte after it (the string's NUL when the
// string ends inside it).
const char *text_escape(const char *p, int32_t *flags);
// The next character of a text after any escape sequences at *p (applied to
// *flags), with *p moved past it; 0 at the end of the text.
unsigned text_next_char(const char **p, int32_t *flags);

// ---------------------------------------------------------------- number plates

// Renders the digits of text with g_font_numbers (g_font_numbers_condensed
// when they are wider than 9/8 of the buffer) pixel for pixel into the
// middle of an RGBA buffer of width x height (level 0 only), blended in the
// given colour (1, 1, 1, 1: the sheet's own colours); clipped at the edges.
// Nothing without digit pixels.
void font_render_digits(uint8_t *rgba, int32_t width, int32_t height, float r, float g, float b, float a,
                        const char *text);
// The rider number plate texture: the digits on the background colour,
// black parts of the digits in the foreground colour, a transparent border
// on every mip level. RGB bytes; 0 when no texture can be made.
uint32_t tex_make_number_plate(const char *digits, int32_t width, int32_t height, const uint8_t background[3],
                               const uint8_t foreground[3]);
// The plate's picture without the texture (for tests and tools): a new RGBA
// chain the caller frees, or null for sides outside the image caps.
uint8_t *tex_number_plate_pixels(const char *digits, int32_t width, int32_t height, const uint8_t background[3],
                                 const uint8_t foreground[3]);
