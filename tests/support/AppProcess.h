#pragma once
// Runs the game's executable with arguments and collects what it prints on
// standard output (standard error is dropped) and its exit code.
#include <string>

namespace bv::test {

struct ProcessResult {
    int code = -1;  // the exit code, or -1 when the process did not exit normally
    std::string out;
};

ProcessResult RunApp(const std::string& args);

}  // namespace bv::test
