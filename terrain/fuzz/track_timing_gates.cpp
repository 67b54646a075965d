// The "timing_gates" file of a track from arbitrary bytes: start slots with
// their gate pieces, gates and lap sequences; every lap entry must then name
// a gate that exists.
#include "terrain/fuzz/track_fuzz.h"
#include "terrain/track_files.h"
#include "terrain/track_gates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *name = track_fuzz::write_input("timing_gates", data, size);
    if (!name)
        return 0;
    track_timing_gates_load(name);
    for (int32_t i = 0; i < g_first_lap_gate_count + g_normal_lap_gate_count; i++)
        if (g_lap_gates[i] % AI_SWITCH_OFF >= g_timing_gate_count || g_lap_gates[i] < 0)
            abort();
    if (g_start_slot_count > MAX_START_SLOTS || g_timing_gate_count > MAX_TIMING_GATES)
        abort();
    track_release_objects();
    return 0;
}
