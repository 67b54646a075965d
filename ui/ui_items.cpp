// Items: a control record by kind, so a screen walks one list to draw,
// take keys and hover.
#include "ui/ui_local.h"

// The list ends at the first entry whose record is null, whatever its kind, so records A, B, null
// count as 2 and a null list as 0. An array without that end entry would be read past its end.
int32_t ui_item_count(const UiItem *items)
{
    int32_t n = 0;
    while (items && items[n].record)
        n++;
    return n;
}

// The record is an untyped pointer, so kind must name its real type or the cast reads the wrong
// layout. The result points into the control itself, not to a copy.
ControlRect *ui_item_rect(const UiItem *item)
{
    switch (item->kind) {
    case UI_ITEM_BUTTON: return &static_cast<ButtonControl *>(item->record)->rect;
    case UI_ITEM_CHOICE: return &static_cast<ChoiceControl *>(item->record)->rect;
    case UI_ITEM_NUMBER: return &static_cast<NumberControl *>(item->record)->rect;
    case UI_ITEM_TEXT: return &static_cast<TextControl *>(item->record)->rect;
    case UI_ITEM_BINDING: return &static_cast<ControlBinding *>(item->record)->rect;
    }
    // Reached only when kind is none of the five above, so callers may get null.
    return nullptr;
}

const char *ui_item_label(const UiItem *item)
{
    switch (item->kind) {
    case UI_ITEM_BUTTON: return static_cast<ButtonControl *>(item->record)->label;
    case UI_ITEM_CHOICE: return static_cast<ChoiceControl *>(item->record)->label;
    case UI_ITEM_NUMBER: return static_cast<NumberControl *>(item->record)->label;
    case UI_ITEM_TEXT: return static_cast<TextControl *>(item->record)->label;
    case UI_ITEM_BINDING: return static_cast<ControlBinding *>(item->record)->label;
    }
    return nullptr;
}

// A button takes no label_fraction; the other drawn kinds do.
void ui_draw_item(const UiItem *item, int highlighted, const UiCursor *cursor, const UiScale *scale, float width,
                  float align, float label_fraction)
{
    void *r = item->record;
    switch (item->kind) {
    case UI_ITEM_BUTTON:
        ui_draw_button(static_cast<ButtonControl *>(r), highlighted, cursor, scale, width, align);
        break;
    case UI_ITEM_CHOICE:
        ui_draw_choice(static_cast<ChoiceControl *>(r), highlighted, cursor, scale, width, align, label_fraction);
        break;
    case UI_ITEM_NUMBER:
        ui_draw_number(static_cast<NumberControl *>(r), highlighted, cursor, scale, width, align, label_fraction);
        break;
    case UI_ITEM_TEXT:
        ui_draw_text_field(static_cast<TextControl *>(r), highlighted, cursor, scale, width, align, label_fraction);
        break;
    // A binding draws nothing here, so this call leaves its rectangle as it was.
    case UI_ITEM_BINDING: break;
    }
}

void ui_item_input(const UiItem *item, int32_t key)
{
    switch (item->kind) {
    case UI_ITEM_CHOICE: ui_choice_input(static_cast<ChoiceControl *>(item->record), key); break;
    case UI_ITEM_NUMBER: ui_number_input(static_cast<NumberControl *>(item->record), key); break;
    case UI_ITEM_TEXT: ui_text_input(static_cast<TextControl *>(item->record), key); break;
    // Keys change nothing in these two; ui_button_activated answers whether a key presses a
    // button.
    case UI_ITEM_BUTTON:
    case UI_ITEM_BINDING: break;
    }
}
