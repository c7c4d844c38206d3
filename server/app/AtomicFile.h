#pragma once
// Every file the service writes goes through here: into a temporary file
// beside it (with its final mode, whatever the umask), synced, then renamed
// over the old one, so a crash leaves the old file or the new one, never half.
//
//     WriteFileAtomic(dataDir / "service.json", text, 0644);
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace bv::service {

bool WriteFileAtomic(const std::filesystem::path& path, const std::string& text, mode_t mode);

}  // namespace bv::service
