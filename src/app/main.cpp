// Brick Volley: command line in, game loop, exit code out.
#include <cstdio>

#include "app/App.h"
#include "app/CommandLine.h"

int main(int argc, char** argv) {
    bv::CommandLineResult parsed = bv::ParseCommandLine({argv, static_cast<size_t>(argc)});
    // Checked before help and version, so a faulty command line ends with 2 and its message on
    // stderr even when help was also asked for.
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "brickvolley: %s\n%s\n", parsed.error.c_str(), bv::CommandLineUsage());
        return 2;
    }
    if (parsed.options.help) {
        std::printf("%s\n\n%s", bv::CommandLineUsage(), bv::CommandLineHelp());
        return 0;
    }
    // With both options given, help has already returned.
    if (parsed.options.version) {
        std::printf("brickvolley %s\n", BV_VERSION_TEXT);
        return 0;
    }
    return bv::RunApp(parsed.options);
}
