#pragma once
#include "app/CommandLine.h"

namespace bv {

// Runs the game as the command line asks and returns the process exit code:
// 0 on a normal end, 2 on a usage error, 3 on a content error.
int RunApp(const CommandLine& options);

}  // namespace bv
