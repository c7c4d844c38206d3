#pragma once
// A console reporter that also remembers each run's time per iteration, so a
// benchmark program can print "ours / raw" ratios at the end of the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Prints ours/raw for every argument suffix both families share.
    void PrintRatios(const std::string& ours, const std::string& raw, const char* label) const {
        std::printf("\n%s\n", label);
        for (const auto& [name, t] : times) {
            if (name.rfind(ours + "/", 0) != 0) continue;
            std::string arg = name.substr(ours.size());
            auto it = times.find(raw + arg);
            if (it == times.end() || it->second <= 0) continue;
            // Both times are in the benchmarks' own time unit.
            std::printf("  %-12s ours %10.2f  raw %10.2f  ratio %.3f\n", arg.c_str() + 1, t, it->second,
                        t / it->second);
        }
    }
    std::map<std::string, double> times;
};

}  // namespace bench
