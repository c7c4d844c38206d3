#pragma once
// The --dump-state report: one JSON object describing the run at its end.
#include <string>

namespace bv {

// Returns the state as one line of JSON.
std::string DumpState();

// The --summary report: a few indented lines a person reads at a glance
// (level and result, score and stars, turns and balls, time, the picture).
// pictureWritten: 0 written, anything else not.
std::string RunSummary(const std::string& picture, int pictureWritten);

}  // namespace bv
