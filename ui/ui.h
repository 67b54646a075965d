// The widget kit: a small immediate-mode kit for the 2D screens drawn inside
// the 3D projection (menus, HUD pages, console, editor panel).
//
// Sections: units and layout records; the control records; theme; frames;
// drawing; values; hit tests and input; bindings.
//
// A screen is drawn every frame: begin a page, draw each row's control at the
// layout cursor and move the cursor down, end the page. Each draw stores
// where its control landed as a ControlRect in window pixels, and the input
// of the same screen tests the mouse against the rectangles of the last
// drawing. The rectangles are computed without GL, so layout and input work
// with no window (tests, headless runs); only the drawing itself needs the
// GL context, and without one it draws nothing.
//
// The kit keeps no state of its own: cursors, scales and rectangles belong to
// the caller and the records. It reads the game's window size, mouse
// position, menu keys and view extents (all in ui_inputs.cpp).
#pragma once
#include <cstdint>

struct LoamAxis;

// ================================================================ units and layout records

// A page of height H is 4/3 H wide; x grows right, y up; its top-left corner
// is (0, 0), so rows below the top have negative y. A control row is 1 unit
// (one line of text) high. The menus use pages 32 units high.

// The drawing origin in page units, measured from the window's top-left
// corner (x right, y up).
struct UiCursor {
    float x, y;
};

// Window pixels per page unit: x positive, y negative (pixels grow downwards).
struct UiScale {
    float x, y;
};

// Window pixels, y down. All -1 while the control is not on screen. Hit tests
// are strict: x0 < mouse x < x1 and y0 < mouse y < y1.
struct ControlRect {
    int32_t x0, y0, x1, y1;
};

// ================================================================ the control records

// Static records owned by the screens that show them; every kind starts with
// its label. The configuration reads and writes their values.

struct ButtonControl {
    const char *label;
    ControlRect rect;
};

struct ChoiceControl {
    const char *label;
    const char **options;  // count texts
    int32_t count;         // a choice with none shows an empty box and takes no input
    int32_t current;       // index into options; input repairs one out of range
    ControlRect rect;
};

struct NumberControl {
    const char *label;
    double value, step, min, max;  // value is kept within [min, max] in single precision
    ControlRect rect;
    int32_t bar_x0, bar_x1;        // window pixels of the slider's inner bar, written when drawn
};

// buffer holds max_len + 1 bytes, and every byte after the text up to and
// including byte max_len is 0 (a static buffer holds its default text and
// zeros; the kit keeps it so), so overwriting past the end of the text still
// leaves it terminated.
struct TextControl {
    const char *label;
    int32_t max_len;
    char *buffer;
    int32_t cursor;   // caret index, 0..text length
    int32_t insert;   // 1 insert mode, any other value overwrite
    ControlRect rect;
};

// One control or action bound to a key or to an axis. The configuration
// stores it as "(k)" + key name or "(lo,hi)" + axis name; start-up resolves
// key_name to key_code and opens axis_name as axis.
struct ControlBinding {
    const char *label;
    const char *key_name;   // the static record holds the default key's name
    int32_t key_code;       // input code, 0 when unbound
    const char *axis_name;  // null when none
    LoamAxis *axis;         // open axis of axis_name, or null
    float axis_start, axis_end;  // normalised axis values that map to 0 and to 1
    ControlRect rect;       // its row on the controls screen
};

// ================================================================ theme

inline constexpr float g_ui_border = 0.125f;  // frame width of every box, and the gap between a control's parts
constexpr float UI_COLUMN_WIDTH = 15.0f;      // the menu screens' standard button width and column margin
constexpr int32_t UI_SLIDER_REACH = 15;       // pixels beside a slider's bar that still take a click

struct UiColours {
    float box[4];   // RGBA
    float text[4];  // RGBA
};
struct UiTheme {
    UiColours toggle_on, toggle_off, normal;
    UiColours highlighted;        // the cursor is on it, or it has focus
    UiColours green, green_highlighted;  // menu screens
    UiColours label;
};
extern const UiTheme g_ui_theme;

// ================================================================ frames

// Layout only: while on, every function below still moves the cursor and
// writes the rects but makes no GL call and draws no text, with or without
// a context. A screen runs its drawing code in this mode to lay out its
// controls for input before (or without) drawing a frame. Off at start.
void ui_set_layout_only(int on);
int ui_layout_only();

// Each begin pushes the modelview; ui_end pops it.
// A 4:3 page of page_height units fitted into the window (the full height in
// windows wider than 4:3, centred; else the full width), its origin moved to
// (x, y). *cursor: that origin from the window's top-left corner; *scale:
// window pixels per unit.
void ui_begin_page(float page_height, float x, float y, UiCursor *cursor, UiScale *scale);
// A text page on which the window height holds `lines` lines: one unit is one
// line, the first line (y 0 to 1) at the top edge, x = 0 at the left edge.
void ui_begin_overlay(float lines);
void ui_end();
// Moves the drawing origin and the cursor by (dx, dy) page units.
void ui_move(UiCursor *cursor, const UiScale *scale, float dx, float dy);

// ================================================================ drawing

// At the current origin; widths in page units, align 0 left .. 1 right.
// Colours are RGBA.

// A blended untextured quad between two corners.
void ui_fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1);
// A framed box at least as wide as the text, the text placed by align.
void ui_draw_box_text(const char *text, const float text_colour[4], const float box_colour[4], float width,
                      float align);
// Each sets the record's rect from the cursor, the scale and the width, then draws.
void ui_draw_label(ButtonControl *label, int highlighted_ignored, const UiCursor *cursor, const UiScale *scale,
                   float width, float align, const float text_colour[4], const float box_colour[4]);
void ui_draw_button(ButtonControl *button, int highlighted, const UiCursor *cursor, const UiScale *scale,
                    float width, float align);
// Bit 0 of state: on.
void ui_draw_toggle(ButtonControl *toggle, int highlighted, const UiCursor *cursor, const UiScale *scale,
                    float width, float align, int32_t state);
// The label over label_fraction of the width, the value in the rest.
void ui_draw_choice(ChoiceControl *choice, int highlighted, const UiCursor *cursor, const UiScale *scale,
                    float width, float align, float label_fraction);
// Also writes bar_x0 and bar_x1.
// The text a number control shows: a whole number for a control that
// steps by whole numbers and holds one ("5"), else two decimals ("0.03").
void ui_number_text(const NumberControl *number, char *out, int32_t size);
void ui_draw_number(NumberControl *number, int highlighted, const UiCursor *cursor, const UiScale *scale,
                    float width, float align, float label_fraction);
// focused: highlighted colours and a caret.
void ui_draw_text_field(TextControl *text, int focused, const UiCursor *cursor, const UiScale *scale, float width,
                        float align, float label_fraction);
// An opaque block under the character at position (a space wide at the end
// of the text); nothing beyond the text.
void ui_draw_caret(const TextControl *text, float r, float g, float b, int32_t position);
void ui_rect_clear(ControlRect *rect);

// ---------------------------------------------------------------- placement (no GL)

// The rect of a control of the given width at the cursor, truncated toward
// zero: x0 = cx sx, y0 = (cy + 1) sy, x1 = (cx + width) sx, y1 = cy sy.
ControlRect ui_place(const UiCursor *cursor, const UiScale *scale, float width);

// ================================================================ values

// 1 when an option equals text exactly (it becomes current), else 0 and no change.
int ui_choice_set_by_name(ChoiceControl *choice, const char *text);
// 1 with the first number of text ("%f") stored clamped to [min, max] in
// single precision; 0 and no change when none reads, or when it is not a
// finite number ("nan", "inf", "1e999").
int ui_number_parse(NumberControl *number, const char *text);
// Copies at most max_len characters, zeros the rest of the buffer and keeps
// the caret within the new text. 1.
int ui_text_set(TextControl *text, const char *value);

// ================================================================ hit tests and input

// Key codes are input event codes: keys as 0x1000 plus the scan code, typed
// characters 0..255, mouse buttons; the menu keys are those the game
// resolved at start-up, and UI_KEY_DRAG is sent while the mouse moves with
// the button held.
constexpr int32_t UI_KEY_DRAG = 16;

int ui_mouse_in_rect(const ControlRect *rect);
// Index of the first rect that holds the mouse in a null-terminated list, else -1.
int ui_rect_under_mouse(ControlRect *const *rects);
// 1 for the menu Enter keys or a typed space wherever the mouse is, and for a
// click inside the button; a drag never activates.
int ui_button_activated(const ButtonControl *button, int32_t key);
// Next option: Enter, space, Right or a click inside; previous: Left; wraps.
void ui_choice_input(ChoiceControl *choice, int32_t key);
// Left and Right step by step (no wrap); a click or drag inside the control
// and within UI_SLIDER_REACH pixels of the bar snaps to the step under the
// mouse. The result is clamped as ui_number_parse does.
void ui_number_input(NumberControl *number, int32_t key);
// Left and Right move the caret; Backspace (8) deletes before it; Delete
// (127, or the Delete key) at it; a printable character or tab is inserted
// or overwrites while the caret is below max_len.
void ui_text_input(TextControl *text, int32_t key);

// ================================================================ items

// One control of a page, by kind: a screen walks a list of items (ended by
// a null record) to draw its rows, take their keys and give its hover list.
enum UiItemKind : int32_t {
    UI_ITEM_BUTTON,
    UI_ITEM_CHOICE,
    UI_ITEM_NUMBER,
    UI_ITEM_TEXT,
    UI_ITEM_BINDING,  // drawn and bound by its screen
};
struct UiItem {
    UiItemKind kind;
    void *record;
};
constexpr UiItem ui_item(ButtonControl *b) { return {UI_ITEM_BUTTON, b}; }
constexpr UiItem ui_item(ChoiceControl *c) { return {UI_ITEM_CHOICE, c}; }
constexpr UiItem ui_item(NumberControl *n) { return {UI_ITEM_NUMBER, n}; }
constexpr UiItem ui_item(TextControl *t) { return {UI_ITEM_TEXT, t}; }
constexpr UiItem ui_item(ControlBinding *b) { return {UI_ITEM_BINDING, b}; }

// The items before the null record.
int32_t ui_item_count(const UiItem *items);
ControlRect *ui_item_rect(const UiItem *item);
const char *ui_item_label(const UiItem *item);
// The kind's draw (label_fraction unused by a button); a binding draws nothing.
void ui_draw_item(const UiItem *item, int highlighted, const UiCursor *cursor, const UiScale *scale, float width,
                  float align, float label_fraction);
// The kind's input for a choice, a number or a text; a button or a binding
// takes nothing here (its screen says what activating it does).
void ui_item_input(const UiItem *item, int32_t key);

// ================================================================ bindings

// The 0..1 value of an axis binding for a raw axis reading (-32768..32767):
// clamp((raw / 32768 - start) / (end - start), 0, 1); 0 when the two ends
// are equal or not finite.
float ui_binding_axis_value(const ControlBinding *binding, int32_t raw);
