// Files the game is pointed at are read only when they are plain files under
// their cap; a pipe, a device, a folder or a huge file is refused with the
// reason, never waited on or read without end.
#include "platform/engine/FileRead.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/TempDataDir.h"

namespace bv {
namespace {

TEST(FileRead, OnlyPlainFilesUnderTheCapAreRead) {
    test::TempDataDir dir;
    const auto plain = dir.Path() / "plain";
    std::ofstream(plain, std::ios::binary) << "1,2.3,4";
    const auto big = dir.Path() / "big";
    std::ofstream(big, std::ios::binary) << std::string(2000, 'x');
    const auto full = dir.Path() / "full";
    std::ofstream(full, std::ios::binary) << std::string(1000, 'y');
    const auto empty = dir.Path() / "empty";
    std::ofstream(empty, std::ios::binary);
    const auto pipe = dir.Path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto zero = dir.Path() / "zero";
    std::filesystem::create_symlink("/dev/zero", zero);

    struct Case {
        const char* name;
        std::filesystem::path file;
        bool read;
        bool missing;
        const char* says;  // the reason, or the text read
    };
    const Case cases[] = {
        {"plain file", plain, true, false, "1,2.3,4"},
        {"exactly the cap", full, true, false, nullptr},
        {"empty file", empty, true, false, ""},
        {"missing", dir.Path() / "none", false, true, "does not exist"},
        {"folder", dir.Path(), false, false, "is a folder, not a file"},
        {"pipe", pipe, false, false, "is a pipe, not a file"},
        {"/dev/zero behind a link", zero, false, false, "is a device, not a file"},
        {"over the cap", big, false, false, "2000 bytes, over the 1000-byte limit"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FileReadError error;
        const std::optional<std::string> text = ReadRegularFile(k.file, 1000, error);
        EXPECT_EQ(text.has_value(), k.read);
        EXPECT_EQ(error.missing, k.missing);
        if (k.read) {
            ASSERT_TRUE(text);
            EXPECT_EQ(*text, k.says ? std::string(k.says) : std::string(1000, 'y'));
            EXPECT_TRUE(error.what.empty());
        } else {
            EXPECT_NE(error.what.find(k.says), std::string::npos) << error.what;
            EXPECT_NE(error.what.find(k.file.string()), std::string::npos) << "the line names the file";
        }
    }
}

}  // namespace
}  // namespace bv
