#pragma once
// Side-by-side timing for "ours against raw Box2D" on a shared machine: the
// two sides run in turns within one process (which side goes first alternates
// each repetition), each repetition yields one ratio, and the result is the
// median of those ratios with their spread.
//
// Each side is timed in CPU time of the calling thread (the runtime and Box2D
// run on it alone), not by the wall clock: on a loaded machine the wall clock
// also counts the time spent waiting for a core, which lands on whichever side
// happened to be running and moves the ratio. Cache and memory-bus contention
// from other processes still shows, much less.
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ThreadCpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline double ProcessCpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// CPU seconds this thread spent in `fn`.
template <class Fn>
double Seconds(Fn&& fn) {
    const double t0 = ThreadCpuNow();
    fn();
    return ThreadCpuNow() - t0;
}

// Wall-clock seconds `fn` took (for "times faster than real time").
template <class Fn>
double WallSeconds(Fn&& fn) {
    const auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Spread {
    double median = 0, p25 = 0, p75 = 0, min = 0, max = 0;
    int n = 0;
};

inline double Quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    const double pos = q * static_cast<double>(sorted.size() - 1);
    const size_t lo = static_cast<size_t>(pos);
    const size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (pos - static_cast<double>(lo));
}

inline Spread Summarise(std::vector<double> v) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.n = static_cast<int>(v.size());
    s.median = Quantile(v, 0.5);
    s.p25 = Quantile(v, 0.25);
    s.p75 = Quantile(v, 0.75);
    s.min = v.front();
    s.max = v.back();
    return s;
}

struct Interleaved {
    std::vector<double> ours, raw, ratios;  // seconds per repetition, ours / raw
    Spread ratio() const { return Summarise(ratios); }
    Spread oursTimes() const { return Summarise(ours); }
    Spread rawTimes() const { return Summarise(raw); }
};

// Runs `reps` repetitions; `ours()` and `raw()` each do one repetition's work
// and return its time in seconds (so each side may exclude its own set-up).
template <class Ours, class Raw>
Interleaved RunInterleaved(int reps, Ours&& ours, Raw&& raw) {
    Interleaved out;
    for (int r = 0; r < reps; ++r) {
        double o, w;
        if (r % 2 == 0) {
            o = ours();
            w = raw();
        } else {
            w = raw();
            o = ours();
        }
        out.ours.push_back(o);
        out.raw.push_back(w);
        out.ratios.push_back(w > 0 ? o / w : 0);
    }
    return out;
}

inline void PrintRatioLine(const char* label, const Interleaved& run, double perRepUnits, const char* unit) {
    const Spread r = run.ratio(), o = run.oursTimes(), w = run.rawTimes();
    std::printf("  %-22s ours %9.1f %s  raw %9.1f %s  ratio median %.3f  (p25 %.3f, p75 %.3f, min %.3f, max %.3f; %d reps)\n",
                label, o.median / perRepUnits * 1e6, unit, w.median / perRepUnits * 1e6, unit, r.median, r.p25,
                r.p75, r.min, r.max, r.n);
}

// The machine a run saw: the cores this process may use and the load
// average, printed at the top of a benchmark so a figure travels with them.
inline void PrintMachine(const char* clock) {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    double load[3] = {0, 0, 0};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = load[1] = load[2] = 0;
        std::fclose(f);
    }
    std::printf("machine: %d cores usable, load average %.2f %.2f %.2f; timed in %s\n", cores, load[0], load[1],
                load[2], clock);
}

// The lines a reader (or a script) takes the goal figures from.
inline void Figure(const char* name, double value) { std::printf("FIGURE %s %.3f\n", name, value); }

}  // namespace bench
