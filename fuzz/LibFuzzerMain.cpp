// One libFuzzer program per target: BV_FUZZ_TARGET names the entry. A broken
// outcome aborts, so libFuzzer keeps the input as a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzTargets.h"

namespace {
const bv::fuzz::Target* target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    target = bv::fuzz::FindTarget(BV_FUZZ_TARGET);
    if (!target) {
        std::fprintf(stderr, "no fuzz target named %s\n", BV_FUZZ_TARGET);
        std::abort();
    }
    bv::fuzz::Prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken = target->entry({reinterpret_cast<const char*>(data), size});
    if (!broken.empty()) {
        std::fprintf(stderr, "%s: %s\n", BV_FUZZ_TARGET, broken.c_str());
        std::abort();
    }
    return 0;
}
