// Putting the setting records into effect: each row of the configuration's
// key table feeds its runtime value or calls its apply function.
#include "game/settings_local.h"

#include "gfx/shader.h"
#include "state/graphics.h"

int32_t g_shader_capable = -1;

static int32_t g_shaders_built = -1;  // shader_build_all's result in this context, -1 untried

// Reads the record as both a double and an int, so a row may pair a number or choice with a target
// of either type. Text, bindings and gates leave both at 0, so such a row must not use a numeric
// feed.
void setting_feed(const SettingKey *k)
{
    double number = 0;
    int32_t whole = 0;
    switch (k->kind) {
    case SETTING_INT: whole = *static_cast<const int32_t *>(k->control), number = whole; break;
    case SETTING_NUMBER:
        number = static_cast<const NumberControl *>(k->control)->value;
        // The conversion drops the fraction: 9.75 feeds an int target 9.
        whole = int32_t(number);  // the records' ranges keep it within int
        break;
    case SETTING_CHOICE: whole = static_cast<const ChoiceControl *>(k->control)->current, number = whole; break;
    default: break;
    }
    switch (k->feed) {
    case FEED_INT: *static_cast<int32_t *>(k->target) = whole; break;
    case FEED_FLOAT: *static_cast<float *>(k->target) = float(number); break;
    case FEED_DOUBLE: *static_cast<double *>(k->target) = number; break;
    case FEED_APPLY: k->apply(); break;
    // FEED_START has no case, so applying the settings leaves such a row's runtime value alone.
    default: break;
    }
}

void settings_apply()
{
    for (int32_t i = 0; i < g_config_key_count; i++)
        setting_feed(&g_config_keys[i]);
}

int settings_wait_for_restart(const void *record)
{
    // The first row with this address decides. A record without a row here, such as one found only
    // in g_setup_keys, gives 0.
    for (int32_t i = 0; i < g_config_key_count; i++)
        if (g_config_keys[i].control == record)
            return g_config_keys[i].feed == FEED_START;
    return 0;
}

int settings_has_record(const void *record)
{
    for (int32_t i = 0; i < g_config_key_count; i++) {
        const SettingKey &k = g_config_keys[i];
        // The test for null keeps a null record from matching a row that has no control.
        if (record && k.control == record)
            return 1;
        for (const ChoiceControl &gate : g_set_gates)  // the "slot" row's forty records
            if (k.kind == SETTING_GATES && record == &gate)
                return 1;
    }
    for (const SettingKey &k : g_setup_keys)
        if (record && k.control == record)
            return 1;
    return 0;
}

void settings_apply_startup()
{
    const GraphicsSettings graphics = settings_graphics();
    // Derived first, so that where a live row feeds the same value, settings_apply has the last
    // word.
    startup_derive_settings(&graphics);
    settings_apply();
}

void settings_apply_shaders()
{
    if (g_set_use_shader.current != 1) {
        g_use_shaders = 0;
        return;
    }
    if (g_shader_capable < 0)
        return;  // start-up decides once the card is known
    // Built at most once per context when the result is 0 or more: a 0 is remembered as a failure
    // and not tried again, and switching the setting off and on reuses the programs.
    if (g_shader_capable && g_shaders_built < 0)
        g_shaders_built = shader_build_all();
    g_use_shaders = g_shader_capable && g_shaders_built > 0 ? 1 : 0;
}

void settings_graphics_context(int shader_capable)
{
    g_shader_capable = shader_capable ? 1 : 0;
    // Programs built for an earlier context do not count in this one. Both values have to be set
    // before settings_apply, which leads to the shader decision.
    g_shaders_built = -1;
    settings_apply();
}
