#pragma once
// The player's key-value preferences: integers, floats and texts by key, kept in one
// SQLite file, "prefs.sqlite", in the player's data folder.
//
// Every Set is committed before it returns (WAL journal), so an acknowledged write
// survives the process being killed. Writes that must land together (the saved game)
// go through a PrefsTransaction (PrefsTransaction.h).
//
// Reading a key with the wrong type returns the default, as the game's engine always
// did: a key written as text is not an int.
//
// Not thread-safe: the game touches preferences from the main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bv {

enum class PrefType { Int, Float, String };

// One stored key, for state dumps. `value` is the value as text (floats in their
// shortest form that reads back to the same float).
struct PrefEntry {
    std::string key;
    PrefType type = PrefType::Int;
    std::string value;
};

const char* PrefTypeName(PrefType type);  // "int", "float", "string"

class PrefsConnection;

class PlayerPrefs {
public:
    static constexpr std::string_view kFileName = "prefs.sqlite";

    // A closed store. Until Open succeeds every call works on an in-memory
    // fallback (logged once), so nothing crashes and reads see earlier writes.
    PlayerPrefs();
    ~PlayerPrefs();
    PlayerPrefs(const PlayerPrefs&) = delete;
    PlayerPrefs& operator=(const PlayerPrefs&) = delete;

    // The process-wide store the game uses. It starts closed; the app opens it on
    // the data folder at start-up. Lives until the process ends.
    static PlayerPrefs& Instance();

    // Opens (creating if needed) dataDir/prefs.sqlite; closes whatever was open
    // first, dropping the in-memory fallback's contents. A file that is not a
    // readable database (garbage, truncated, a folder in its place) is moved aside
    // as prefs.sqlite.corrupt-<UTC time> with one log line, and a fresh store starts.
    // Returns false only when no file store could be opened at all; the store then
    // keeps working in memory. Do not call while a PrefsTransaction is alive.
    bool Open(const std::filesystem::path& dataDir);
    // Closes the file (an open transaction is rolled back, with a log line).
    void Close();
    bool IsOpen() const;
    // The database file while open, else empty.
    std::filesystem::path FilePath() const;

    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    // The stored value, or `fallback` when the key is missing or holds another type.
    std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.f) const;
    std::string GetString(std::string_view key, std::string_view fallback = "") const;

    bool HasKey(std::string_view key) const;
    // The type the key is stored with; nothing when it is missing (or its row is
    // damaged, which the store logs).
    std::optional<PrefType> TypeOf(std::string_view key) const;
    // True the first time `report` is noted since the store was opened: lets a
    // checked read log a damaged value once however often it is read.
    bool NoteOnce(std::string_view report) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Every key, sorted by key.
    std::vector<PrefEntry> AllEntries() const;

    // Called after every Set and DeleteKey with its key (DeleteAll: an empty
    // key), so a watcher (the cloud backup) hears of changes without reading
    // the store. One listener; an empty function removes it. Returns the previous.
    using WriteListener = std::function<void(std::string_view key)>;
    WriteListener SetWriteListener(WriteListener listener);

private:
    friend class PrefsTransaction;
    struct Impl;

    // The database to use now: the file, or the in-memory fallback when closed.
    // Null only if not even the fallback could be made (reads then give defaults).
    PrefsConnection* Active() const;
    // Bumped whenever the active database changes, so a transaction can tell that
    // the store it began on has gone.
    std::uint64_t Generation() const;

    std::unique_ptr<Impl> impl_;
};

}  // namespace bv
