// Model fixtures: QM text written to this test process's private folder and
// read back, and our writer's text of a model.
#pragma once
#include "files/files.h"
#include "gfx/model.h"
#include "gfx/tests/image_fixtures.h"
#include "testsupport/rvtest.h"

#include <string>
#include <vector>

// Writes text as a file of that name and reads it as a model (null when it
// does not load).
inline Model *fixture_qm(const std::string &name, const std::string &text)
{
    if (!rvtest_write_file(fixture_path(name), text))
        return nullptr;
    return model_read(fixture_path(name).c_str());
}

// The QM text our writer makes of m ("" when it refuses).
inline std::string fixture_qm_text(const Model *m, const char *skeleton = nullptr)
{
    const std::string path = fixture_path("written.qm");
    Stream *s = stream_open(path.c_str(), "wb");
    if (!s)
        return "";
    const int ok = model_write_qm(m, s, skeleton);
    stream_close(s);
    if (!ok)
        return "";
    std::vector<uint8_t> bytes = rvtest_read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

inline int fixture_part_count(const Model *m)
{
    int n = 0;
    for (; m; m = m->next)
        n++;
    return n;
}
