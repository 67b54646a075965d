// The input tests' view of a window's events: each popped event as a
// (code, pressed) pair that compares and prints in assertions.
#pragma once
#include "loam/window_local.h"

#include <ostream>
#include <vector>

struct Ev {
    int32_t code, pressed;
    bool operator==(const Ev &o) const { return code == o.code && pressed == o.pressed; }
};

inline std::ostream &operator<<(std::ostream &os, const Ev &e)
{
    return os << "{0x" << std::hex << e.code << std::dec << "," << e.pressed << "}";
}

// Pops every pending event, in the order they come out.
inline std::vector<Ev> drain(LoamWindow *w)
{
    std::vector<Ev> out;
    Ev e;
    while (loam_event_next(w, &e.code, &e.pressed))
        out.push_back(e);
    return out;
}
