/*
 * Checks what kind of thing a path names before its bytes are read or overwritten. Reading
 * inspects the path first and then opens it, with the size cap enforced again on the bytes that
 * arrive. Writing works the other way round: it opens first and inspects the open descriptor,
 * emptying the file only after that check. Failures come back as an empty optional or a null
 * pointer, with the reason in the caller's string.
 */
#include "platform/engine/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace bv {
namespace {

const char* KindName(std::filesystem::file_type type) {
    switch (type) {
        case std::filesystem::file_type::directory: return "a folder";
        case std::filesystem::file_type::fifo: return "a pipe";
        case std::filesystem::file_type::character:
        case std::filesystem::file_type::block: return "a device";
        case std::filesystem::file_type::socket: return "a socket";
        default: return "not a plain file";
    }
}

}  // namespace

std::optional<std::string> ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                                           FileReadError& error) {
    // Clears what an earlier call left, so a reused error object can't still say the file is
    // missing.
    error = {};
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    // Tested before ec, since a missing path can set ec as well and would then lose its `missing`
    // flag.
    if (status.type() == std::filesystem::file_type::not_found) {
        error.missing = true;
        error.what = file.string() + " does not exist";
        return std::nullopt;
    }
    if (ec) {
        error.what = file.string() + ": " + ec.message();
        return std::nullopt;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        error.what = file.string() + " is " + KindName(status.type()) + ", not a file";
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // A failed size query is not fatal: the read below then starts with room for the whole cap.
    if (!ec && size > maxBytes) {
        error.what = file.string() + ": " + std::to_string(size) + " bytes, over the " + std::to_string(maxBytes) +
                     "-byte limit";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error.what = file.string() + ": cannot be read";
        return std::nullopt;
    }
    // The size may change between the look and the read: never take more than
    // the cap. Room for what the look found and a byte more (to see it grew),
    // growing only if the file did: a buffer of the whole cap, zeroed for
    // every small file, was most of a level's read.
    std::string text;
    std::size_t got = 0;
    // For a 100-byte file room is 101: reading 100 leaves it unfilled, which proves the end was
    // reached. Had the file grown, room would go to 202, and so on up to maxBytes + 1.
    std::size_t room = ec ? maxBytes + 1 : static_cast<std::size_t>(std::min<std::uintmax_t>(size, maxBytes)) + 1;
    for (;;) {
        text.resize(room);
        in.read(text.data() + got, static_cast<std::streamsize>(room - got));
        got += static_cast<std::size_t>(in.gcount());
        // A short read means end of file or an error; room above maxBytes means the one byte past
        // the cap was already asked for.
        if (got < room || room > maxBytes) break;
        room = std::min(maxBytes + 1, room * 2);
    }
    if (got > maxBytes) {
        error.what = file.string() + ": over the " + std::to_string(maxBytes) + "-byte limit";
        return std::nullopt;
    }
    // Reaching the end sets eof and fail but not bad, so only a real I/O error lands here.
    if (in.bad()) {
        error.what = file.string() + ": read failed";
        return std::nullopt;
    }
    text.resize(got);
    return text;
}

std::string NotARegularFile(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found ||
        status.type() == std::filesystem::file_type::regular)
        return {};
    if (ec) return file.string() + ": " + ec.message();
    return file.string() + " is " + KindName(status.type()) + ", not a file";
}

std::FILE* OpenRegularFileForWrite(const std::filesystem::path& file, bool append, std::string& why, unsigned mode) {
    // Non-blocking, so a pipe with no reader fails at once instead of waiting;
    // no truncation before the kind is known.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, static_cast<mode_t>(mode));
    if (fd < 0) {
        // Saved first, because the calls inside NotARegularFile may overwrite errno.
        const int err = errno;
        why = NotARegularFile(file);
        if (why.empty()) why = file.string() + ": " + std::strerror(err);
        return nullptr;
    }
    struct stat st {};
    // Asks about the descriptor, not the path, so the answer holds even if the path is replaced
    // meanwhile. A pipe that has a reader opens without error and is turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = NotARegularFile(file);
        if (why.empty()) why = file.string() + " is not a plain file";
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking mode was needed only for the open; O_APPEND makes each write land at the
    // current end.
    if (flags >= 0) ::fcntl(fd, F_SETFL, (flags & ~O_NONBLOCK) | (append ? O_APPEND : 0));
    if (!append && ::ftruncate(fd, 0) != 0) {
        why = file.string() + ": cannot empty it: " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    // fdopen does not truncate on "wb", hence the ftruncate above. On success the stream owns fd
    // and fclose closes it; on failure fd must be closed here.
    std::FILE* out = ::fdopen(fd, append ? "ab" : "wb");
    if (!out) {
        why = file.string() + ": " + std::strerror(errno);
        ::close(fd);
    }
    return out;
}

}  // namespace bv
