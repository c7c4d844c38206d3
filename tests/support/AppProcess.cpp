/*
 * Runs the command through popen, so the shell splits and expands args, and reads the output to
 * its end before pclose collects the exit status.
 */
#include "support/AppProcess.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace bv::test {

ProcessResult RunApp(const std::string& args) {
    ProcessResult r;
    const std::string cmd = std::string(BV_EXE_PATH) + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 65536> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace bv::test
