#pragma once
// The --dump-state report: one JSON object describing the run at its end.
#include <string>

namespace bv {

// Returns the state as one line of JSON.
std::string DumpState();

}  // namespace bv
