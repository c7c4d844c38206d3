// An unreadable preferences file must never crash the game or be silently
// overwritten: it is moved aside, named in one log line, and a fresh store starts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "platform/engine/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "support/TempDataDir.h"

namespace bv {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A real store of several pages (the saved-board texts are long), closed cleanly.
void WriteHealthyStore(const fs::path& dir) {
    PlayerPrefs prefs;
    ASSERT_TRUE(prefs.Open(dir));
    for (int i = 0; i < 400; ++i) prefs.SetString("key" + std::to_string(i), std::string(300, 'a' + i % 26));
    prefs.Close();
}

void Overwrite(const fs::path& file, std::size_t at, std::string_view bytes) {
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(at));
    io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Garbage(std::size_t size) {
    std::mt19937 random(1234);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xff);
    return bytes;
}

struct Damage {
    const char* name;
    std::function<void(const fs::path& dir, const fs::path& file)> apply;
    bool keepsBytes;  // the moved-aside copy must equal what was there
};

const Damage kDamages[] = {
    {"GarbageBytes", [](const fs::path&, const fs::path& file) { WriteBytes(file, Garbage(8192)); }, true},
    {"PlainText", [](const fs::path&, const fs::path& file) { WriteBytes(file, "brick_number=100\n"); }, true},
    {"ShortHeader", [](const fs::path&, const fs::path& file) { WriteBytes(file, "SQLite format 3"); }, true},
    {"HeaderWiped",
     [](const fs::path& dir, const fs::path& file) {
         WriteHealthyStore(dir);
         Overwrite(file, 0, std::string(100, '\0'));
     },
     true},
    {"Truncated",
     [](const fs::path& dir, const fs::path& file) {
         WriteHealthyStore(dir);
         fs::resize_file(file, fs::file_size(file) / 3);
     },
     true},
    {"DamagedPages",
     [](const fs::path& dir, const fs::path& file) {
         WriteHealthyStore(dir);
         Overwrite(file, 4096 * 2, Garbage(4096 * 3));
     },
     true},
    {"ForeignDatabase",
     [](const fs::path&, const fs::path& file) {
         sqlite3* db = nullptr;
         sqlite3_open(file.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE prefs(name TEXT); INSERT INTO prefs VALUES('x');", nullptr, nullptr, nullptr);
         sqlite3_close(db);
     },
     true},
    {"FolderInItsPlace",
     [](const fs::path&, const fs::path& file) {
         fs::create_directory(file);
         WriteBytes(file / "inside.txt", "keep me");
     },
     false},
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class PrefsCorruption : public ::testing::TestWithParam<Damage> {
protected:
    test::TempDataDir dir;
    fs::path file = dir / "prefs.sqlite";
};

TEST_P(PrefsCorruption, FileIsMovedAsideAndAFreshStoreStarts) {
    GetParam().apply(dir.Path(), file);
    const std::string before = fs::is_regular_file(file) ? ReadBytes(file) : "";

    LogCapture log;
    PlayerPrefs prefs;
    ASSERT_TRUE(prefs.Open(dir.Path()));
    EXPECT_TRUE(prefs.IsOpen());
    EXPECT_TRUE(prefs.AllEntries().empty());
    EXPECT_EQ(log.CountContaining("moved it to"), 1) << log.Text();
    EXPECT_EQ(log.CountContaining("'" + file.string() + "' is"), 1) << log.Text();

    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("prefs.sqlite.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
            aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    if (GetParam().keepsBytes) EXPECT_EQ(ReadBytes(aside[0]), before);
    else EXPECT_EQ(ReadBytes(aside[0] / "inside.txt"), "keep me");

    // The fresh store is a real file store: it keeps what is written now.
    prefs.SetInt("b", 2);
    prefs.Close();
    PlayerPrefs next;
    ASSERT_TRUE(next.Open(dir.Path()));
    EXPECT_EQ(next.GetInt("b"), 2);
}

INSTANTIATE_TEST_SUITE_P(PrefsDamage, PrefsCorruption, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrefsCorruptionJournal, StaleJournalGoesAsideWithItsFile) {
    test::TempDataDir dir;
    const fs::path file = dir / "prefs.sqlite";
    std::string journal;
    {
        // Keep a copy of the live journal, as a crash would leave it.
        PlayerPrefs prefs;
        ASSERT_TRUE(prefs.Open(dir.Path()));
        prefs.SetString("ghost", "from the old file");
        journal = ReadBytes(dir / "prefs.sqlite-wal");
        ASSERT_FALSE(journal.empty());
    }
    // A garbage main file next to a good journal still reads (SQLite takes the pages
    // from the journal), so put something there that can never be opened.
    fs::remove(file);
    fs::create_directory(file);
    WriteBytes(dir / "prefs.sqlite-wal", journal);

    PlayerPrefs prefs;
    ASSERT_TRUE(prefs.Open(dir.Path()));
    // Replaying the old journal into the new file would bring this back.
    EXPECT_FALSE(prefs.HasKey("ghost"));
    bool journalAside = false;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("prefs.sqlite.corrupt-") && name.ends_with("-wal"))
            journalAside = ReadBytes(entry.path()) == journal;
    }
    EXPECT_TRUE(journalAside);
}

TEST(PrefsCorruptionLocked, FileLockedByAnotherProcessIsLeftAlone) {
    test::TempDataDir dir;
    {
        PlayerPrefs prefs;
        ASSERT_TRUE(prefs.Open(dir.Path()));
        prefs.SetInt("brick_number", 500);
    }
    // Another holder with an exclusive lock, as a second copy of the game would be.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; UPDATE prefs SET value = 501 WHERE key = 'brick_number';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    LogCapture log;
    PlayerPrefs prefs;
    EXPECT_FALSE(prefs.Open(dir.Path()));
    EXPECT_EQ(log.CountContaining("moved it to"), 0);
    prefs.SetInt("b", 1);  // carries on in memory
    EXPECT_EQ(prefs.GetInt("b"), 1);
    sqlite3_close(holder);

    PlayerPrefs later;
    ASSERT_TRUE(later.Open(dir.Path()));
    EXPECT_EQ(later.GetInt("brick_number"), 501);
}

}  // namespace
}  // namespace bv
