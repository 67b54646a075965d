// Scanning a large text of floats through the stream scanner: plain and
// gzip, one "%f" at a time and as the track files' five-number lines.
#include "files/files.h"

#include "bench/common/bench_dir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <zlib.h>

constexpr int LINES = 200000;  // five numbers a line, about 8 MB

static int64_t g_text_bytes;  // decompressed size of the text

// The text, written once as path and as path + "z.gz" in the private folder.
static const std::string &bench_text_path()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = bench_temp_dir() + "/text";
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
    std::string text;
    char line[160];
    for (int i = 0; i < LINES; i++) {
        snprintf(line, sizeof line, " [ %f %f %f ] %f %g \n", u(rng), u(rng), u(rng), u(rng), u(rng) * 1e-5f);
        text += line;
    }
    g_text_bytes = static_cast<int64_t>(text.size());
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    gzFile gz = gzopen((path + "z.gz").c_str(), "wb6");
    gzwrite(gz, text.data(), static_cast<unsigned>(text.size()));
    gzclose(gz);
    return path;
}

static void scan_lines(benchmark::State &state, const std::string &path)
{
    int64_t bytes = 0;
    for (auto _ : state) {
        Stream *s = stream_open(path.c_str(), "rb");
        if (!s) {
            state.SkipWithError("open failed");
            return;
        }
        float v[5];
        int lines = 0;
        while (stream_scanf(s, " [ %f %f %f ] %f %f ", &v[0], &v[1], &v[2], &v[3], &v[4]) == 5)
            lines++;
        if (lines != LINES)
            state.SkipWithError("short scan");
        bytes += g_text_bytes;
        stream_close(s);
    }
    state.SetBytesProcessed(bytes);
}

static void BM_ScanLinesPlain(benchmark::State &state) { scan_lines(state, bench_text_path()); }
// The ".gz" variant of a name that has no plain file.
static void BM_ScanLinesGzip(benchmark::State &state) { scan_lines(state, bench_text_path() + "z"); }

static void BM_ScanSingleFloats(benchmark::State &state)
{
    int64_t bytes = 0;
    for (auto _ : state) {
        Stream *s = stream_open(bench_text_path().c_str(), "rb");
        float v, sum = 0;
        char skip[2];
        for (;;) {
            int r = stream_scanf(s, " %f", &v);
            if (r == 1)
                sum += v;
            else if (stream_scanf(s, " %1[][]", skip) != 1)
                break;
        }
        benchmark::DoNotOptimize(sum);
        stream_close(s);
        bytes += g_text_bytes;
    }
    state.SetBytesProcessed(bytes);
}

BENCHMARK(BM_ScanLinesPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanLinesGzip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanSingleFloats)->Unit(benchmark::kMillisecond);
