#pragma once
// Reads a whole file the game was pointed at (a level text, an input script,
// settings): only a regular file, and at most a cap of bytes. A pipe would
// block the game, /dev/zero never ends and a folder reads as nothing, so each
// is refused with the reason instead.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace bv {

struct FileReadError {
    bool missing = false;  // nothing at that path (callers may stay quiet about it)
    std::string what;      // "<path> is a folder, not a file", "<path>: 3000000 bytes, over the 1048576-byte limit"
};

// The file's bytes, or nothing with `error` filled in. Never throws.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                                           FileReadError& error);

// Opens `file` for writing (creating it; appending, or emptying it first) only
// when it is a regular file or does not exist yet. A pipe would hang the game
// until someone reads it and a device is no place for the game's files, so
// each is refused without blocking, with the reason in `why`. Never throws.
// `mode` is the permission of a file it creates.
std::FILE* OpenRegularFileForWrite(const std::filesystem::path& file, bool append, std::string& why,
                                   unsigned mode = 0644);

// Empty when `file` is a regular file or missing; else why it may not be opened
// ("<path> is a pipe, not a file"). For reads that stream from the file.
std::string NotARegularFile(const std::filesystem::path& file);

}  // namespace bv
