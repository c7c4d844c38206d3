#include "platform/services/OsRandom.h"

// Before <sys/random.h>: emscripten's copy uses size_t without defining it.
#include <cstddef>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include "platform/engine/Log.h"

namespace bv {
namespace {

#ifdef __EMSCRIPTEN__
// The browser build's C library declares getrandom but has only getentropy
// (the browser's crypto.getRandomValues), at most 256 bytes a call.
ssize_t getrandom(void* buffer, std::size_t size, unsigned) {
    if (size > 256) size = 256;
    return getentropy(buffer, size) == 0 ? static_cast<ssize_t>(size) : -1;
}
#endif

std::uint32_t OsRandomWord() {
    std::uint32_t word = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&word);
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal (EINTR). Either
    // way the loop goes on from `got`.
    while (got < sizeof word) {
        const ssize_t n = getrandom(bytes + got, sizeof word - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            // No getrandom: std::random_device reads /dev/urandom on this platform.
            static bool logged = false;
            if (!logged) Log::Warning("RANDOM", std::string("getrandom failed (") + std::strerror(errno) +
                                                    "); using std::random_device");
            logged = true;
            std::random_device device;
            return device();
        }
    }
    return word;
}

}  // namespace

std::uint32_t OsRandomBelow(std::uint32_t bound) {
    if (bound == 0) return 0;
    // Rejection keeps every value equally likely (no modulo bias).
    const std::uint32_t limit = std::numeric_limits<std::uint32_t>::max() - std::numeric_limits<std::uint32_t>::max() % bound;
    // For bound 10, `limit` is 4294967295 - 5 = 4294967290, a multiple of 10. The six words from
    // there up are redrawn. At least half of all words pass for every bound, so few draws are
    // needed.
    while (true) {
        const std::uint32_t word = OsRandomWord();
        if (word < limit) return word % bound;
    }
}

}  // namespace bv
