// rvsound: writes the engine sounds of the five bike classes, one folder of
// starter data: "default<class>.braap" (the class default each bike falls
// back to), its sound table "sounds/engine<class>.table" and the raw
// signed 16-bit little-endian waves the table names.
//
// How a wave is made. Each table cell holds a few recorded engine cycles
// (firings) at the row's rpm and the column's load, one after another; the
// synthesis plays one of them per engine cycle, stretched to the cycle's
// length. One cycle here is:
//   - the exhaust pulse: a sharp rise and an exponential decay carrying the
//     pipe's resonances (two damped sines at fixed frequencies, so their
//     pitch follows the engine only between rows);
//   - a harmonic series on the cycle frequency (the "note" of the engine),
//     bright for two-strokes (slow roll-off, odd harmonics strong) and
//     round for four-strokes (fast roll-off, a strong fundamental);
//   - a burst of filtered noise at the firing (the crack of combustion),
//     louder with load;
// with per-cycle variation from a fixed seed: amplitude, a little timing
// jitter, the noise itself, and at closed throttle the four-strokes' odd
// pops and the two-strokes' skipped firings. The end of each cycle fades to
// zero so that cycles join without clicks.
//
// Everything is computed in double from a fixed seed: the same bytes on
// every build.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

static constexpr double RATE = 44100;
static constexpr double PI = 3.14159265358979323846;

struct EngineClass {
    const char *name;          // "450f"
    int four_stroke;
    std::vector<double> rpms;  // row keys
    double lowtorque, hightorque, minrpm;
    double pipe_length, pipe_spread, pipe_gain;
    double resonance[2];       // Hz of the pipe's two resonances
    double brightness;         // harmonic roll-off exponent (lower is brighter)
    double crack;              // noise level at full load
    double level;              // overall level
};

static const EngineClass CLASSES[] = {
    {"50", 0, {2500, 6000, 9500, 13000}, -1.0, 3.0, 1800, 1.2, 0.35, -0.35, {1900, 3400}, 0.85, 0.45, 0.55},
    {"125", 0, {2000, 5000, 8000, 11000, 14000}, -3.0, 14.0, 1600, 1.9, 0.55, -0.45, {1350, 2600}, 0.9, 0.5, 0.6},
    {"250", 0, {1800, 4500, 7500, 10000, 12000}, -4.0, 27.0, 1400, 2.3, 0.6, -0.45, {950, 2100}, 0.95, 0.5, 0.62},
    {"250f", 1, {1700, 4500, 7500, 10500, 13500}, -4.0, 17.0, 1500, 3.4, 0.9, -0.5, {620, 1500}, 1.35, 0.4, 0.6},
    {"450f", 1, {1500, 4000, 7000, 9500, 12000}, -6.0, 28.0, 1300, 4.0, 0.9, -0.55, {430, 1150}, 1.5, 0.4, 0.62},
};
static constexpr double LOADS[] = {0, 1};

// A small, fixed generator (xorshift64*): the bytes must not depend on the C library.
struct Random {
    uint64_t s;
    double uniform()  // -1..1
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        uint64_t v = s * 2685821657736338717ull;
        return (double)(v >> 11) / (double)(1ull << 52) - 1.0;
    }
};

// One engine cycle of spc samples into out.
static void make_cycle(const EngineClass &c, double rpm, double load, int index, Random &rnd, std::vector<double> &out,
                       int spc)
{
    double f0 = RATE / spc;
    double amp = 1 + 0.12 * rnd.uniform();
    double jitter = 0.004 * rnd.uniform() * spc;
    int misfire = 0, pop = 0;
    if (load < 0.5) {
        if (!c.four_stroke)
            misfire = (index % 2 == 1) && rnd.uniform() > -0.3;  // the two-stroke's four-stroking
        else
            pop = rnd.uniform() > 0.55;                          // a pop on the overrun
    }
    double body = misfire ? 0.25 : 1.0;
    double crack = c.crack * (0.25 + 0.75 * load) * (pop ? 2.2 : 1.0) * (misfire ? 0.2 : 1.0);
    double decay = c.four_stroke ? 0.006 + 0.012 * (1500 / rpm) : 0.004 + 0.006 * (2000 / rpm);
    double lp = 0, noise_state = 0;
    int harmonics = (int)std::fmin(40, std::floor(5000 / f0));
    double phase_off[40];
    for (int k = 0; k < harmonics; k++)
        phase_off[k] = PI * (0.5 + 0.2 * rnd.uniform()) * k;
    for (int i = 0; i < spc; i++) {
        double t = (i - jitter) / RATE;
        if (t < 0)
            t = 0;
        double x = (double)i / spc;
        // The note: harmonics of the firing frequency.
        double note = 0;
        for (int k = 1; k <= harmonics; k++) {
            double a = 1.0 / std::pow((double)k, c.brightness);
            if (!c.four_stroke && (k % 2) == 1)
                a *= 1.35;
            note += a * std::sin(2 * PI * k * f0 * i / RATE + phase_off[k - 1]);
        }
        note *= 0.35 * (0.55 + 0.45 * load);
        // The pulse and the pipe's ringing after it.
        double env = std::exp(-t / decay);
        double pulse = env * (std::sin(2 * PI * c.resonance[0] * t) + 0.45 * std::sin(2 * PI * c.resonance[1] * t + 0.7));
        pulse *= 0.8 * (0.5 + 0.5 * load);
        // The crack: noise through a one-pole low-pass, fast decay.
        noise_state = rnd.uniform();
        lp += 0.35 * (noise_state - lp);
        double burst = lp * std::exp(-t / 0.0025) * crack;
        double v = (note * (0.6 + 0.4 * env) + pulse) * body + burst;
        // Fade the last tenth of the cycle so that cycles join cleanly.
        if (x > 0.9)
            v *= 0.5 + 0.5 * std::cos(PI * (x - 0.9) / 0.1);
        out.push_back(v * amp * c.level);
    }
}

static int write_wave(const std::string &path, const std::vector<double> &samples, double peak)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    for (double s : samples) {
        double v = std::round(s / peak * 0.7 * 32767);
        v = std::fmax(-32768, std::fmin(32767, v));
        int16_t q = (int16_t)v;
        uint8_t b[2] = {(uint8_t)(q & 0xff), (uint8_t)((uint16_t)q >> 8)};
        fwrite(b, 1, 2, f);
    }
    return fclose(f) == 0;
}

static int write_class(const std::string &dir, const EngineClass &c, uint64_t seed)
{
    std::string stem = std::string("engine") + c.name;
    std::string table_path = dir + "sounds/" + stem + ".table";
    FILE *t = fopen(table_path.c_str(), "wb");
    if (!t)
        return 0;
    fprintf(t, "SOUNDTABLE %d %d\n", (int)c.rpms.size(), (int)(sizeof LOADS / sizeof LOADS[0]));
    for (double r : c.rpms)
        fprintf(t, "%.1f\n", r);
    for (double l : LOADS)
        fprintf(t, "%.2f\n", l);
    Random rnd{seed};
    // One peak for the whole class keeps the rows' levels in proportion.
    std::vector<std::vector<double>> waves;
    double peak = 1e-9;
    for (double rpm : c.rpms)
        for (double load : LOADS) {
            double fires = c.four_stroke ? 0.5 : 1.0;
            int spc = (int)std::lround(RATE / (rpm * fires / 60));
            int cycles = spc > 2000 ? 4 : 8;
            std::vector<double> w;
            for (int k = 0; k < cycles; k++)
                make_cycle(c, rpm, load, k, rnd, w, spc);
            for (double s : w)
                peak = std::fmax(peak, std::fabs(s));
            waves.push_back(w);
        }
    int i = 0;
    for (size_t r = 0; r < c.rpms.size(); r++)
        for (size_t l = 0; l < sizeof LOADS / sizeof LOADS[0]; l++, i++) {
            char name[64];
            snprintf(name, sizeof name, "%s_%d_%d.raw", stem.c_str(), (int)r, (int)l);
            int cycles = (int)(waves[i].size() / (size_t)std::lround(RATE / (c.rpms[r] * (c.four_stroke ? 0.5 : 1.0) / 60)));
            fprintf(t, "-1 %d @sounds/%s\n", cycles, name);
            if (!write_wave(dir + "sounds/" + name, waves[i], peak))
                return 0;
        }
    if (fclose(t))
        return 0;
    std::string braap = dir + "default" + c.name + ".braap";
    FILE *b = fopen(braap.c_str(), "wb");
    if (!b)
        return 0;
    fprintf(b, "# %s engine: made by rvsound\n", c.name);
    fprintf(b, "soundtable @sounds/%s.table\n", stem.c_str());
    fprintf(b, "minrpm %.1f\n", c.minrpm);
    fprintf(b, "lowtorque %.2f\n", c.lowtorque);
    fprintf(b, "hightorque %.2f\n", c.hightorque);
    fprintf(b, "pipe %.3f %.3f %.3f 0 15\n", c.pipe_length, c.pipe_spread, c.pipe_gain);
    if (c.four_stroke)
        fprintf(b, "bias 0 40 -25 10 -35 20\n");
    else
        fprintf(b, "bias 0 15 -10 5\n");
    return fclose(b) == 0;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: rvsound <output folder>\n");
        return 2;
    }
    std::string dir = argv[1];
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    std::error_code err;
    std::filesystem::create_directories(dir + "sounds", err);
    uint64_t seed = 0x5eed0001u;
    for (const EngineClass &c : CLASSES) {
        if (!write_class(dir, c, seed++)) {
            fprintf(stderr, "rvsound: cannot write the %s engine into %s\n", c.name, dir.c_str());
            return 1;
        }
    }
    return 0;
}
