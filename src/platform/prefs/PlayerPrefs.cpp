/*
 * Sends each preference call to one of two SQLite connections: the file's after a successful Open,
 * otherwise an in-memory one that Active makes on demand. A read fetches the typed row and gives
 * the caller's fallback when there is no row or its type differs. A write goes to the connection
 * first and then to the listener, so a listener that reads the key back sees the finished write.
 * Open, Close and Active are where the connections change, and they raise the generation when they
 * do.
 */
#include "platform/prefs/PlayerPrefs.h"

#include <cmath>
#include <limits>
#include <set>

#include "platform/engine/Log.h"
#include "platform/prefs/PrefsConnection.h"
#include "platform/prefs/PrefsRecovery.h"

namespace bv {
namespace {

constexpr std::string_view kTag = "PREFS";

}  // namespace

const char* PrefTypeName(PrefType type) {
    switch (type) {
        case PrefType::Int: return "int";
        case PrefType::Float: return "float";
        case PrefType::String: return "string";
    }
    return "?";
}

// Active and NoteOnce are const yet change memory, memoryFailed, generation and noted. That
// compiles because the constness of PlayerPrefs stops at the impl_ pointer.
struct PlayerPrefs::Impl {
    std::unique_ptr<PrefsConnection> file;
    std::unique_ptr<PrefsConnection> memory;  // made on first use while no file is open
    std::filesystem::path path;
    std::uint64_t generation = 1;
    bool memoryFailed = false;
    std::set<std::string, std::less<>> noted;  // NoteOnce, since the last Open
    WriteListener onWrite;
};

PlayerPrefs::PlayerPrefs() : impl_(std::make_unique<Impl>()) {}
// Defaulted here and not in the header, because unique_ptr needs the complete Impl to delete it.
PlayerPrefs::~PlayerPrefs() = default;

PlayerPrefs& PlayerPrefs::Instance() {
    static PlayerPrefs instance;
    return instance;
}

bool PlayerPrefs::Open(const std::filesystem::path& dataDir) {
    // Drops both connections and clears memoryFailed, so each early return below leaves a closed
    // store for which Active can make a new fallback.
    Close();
    impl_->noted.clear();
    impl_->memory.reset();
    ++impl_->generation;

    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        Log::Error(kTag, "cannot create data folder '" + dataDir.string() + "': " + ec.message() +
                             "; preferences are kept in memory only");
        return false;
    }
    const std::filesystem::path file = dataDir / kFileName;

    // Anything but a plain file (a folder, a pipe) cannot be our database; a pipe
    // would even block the open.
    const auto kind = std::filesystem::status(file, ec).type();
    bool movedAside = false;
    // status follows symbolic links, so a link to a regular file passes as one. A missing file
    // passes too, since OpenFile creates it.
    if (kind != std::filesystem::file_type::not_found && kind != std::filesystem::file_type::regular) {
        auto aside = MovePrefsFileAside(file);
        if (!aside) return false;
        Log::Error(kTag, "'" + file.string() + "' is not a file; moved it to '" + aside->string() +
                             "' and started fresh preferences");
        movedAside = true;
    }

    auto opened = PrefsConnection::OpenFile(file);
    // At most one move per Open: if something was already moved aside above, a Corrupt result
    // falls through to the failure return below.
    if (opened.status == PrefsOpenStatus::Corrupt && !movedAside) {
        auto aside = MovePrefsFileAside(file);
        if (!aside) return false;
        Log::Error(kTag, "'" + file.string() + "' is unreadable (" + opened.error + "); moved it to '" +
                             aside->string() + "' and started fresh preferences");
        opened = PrefsConnection::OpenFile(file);
    }
    // Busy and Failed end here with the file left in place; only Corrupt gets it moved.
    if (opened.status != PrefsOpenStatus::Ok) {
        Log::Error(kTag, "cannot open '" + file.string() + "': " + opened.error +
                             "; preferences are kept in memory only");
        return false;
    }
    impl_->file = std::move(opened.connection);
    impl_->path = file;
    Log::Info(kTag, "opened '" + file.string() + "'");
    return true;
}

void PlayerPrefs::Close() {
    for (auto* connection : {impl_->file.get(), impl_->memory.get()}) {
        if (connection && connection->Depth() > 0) {
            Log::Warning(kTag, "closing with a transaction open; its writes are rolled back");
            connection->RollbackAll();
        }
    }
    // Closing a store that has no connection changes nothing a transaction could depend on, so the
    // count stays.
    if (impl_->file || impl_->memory) ++impl_->generation;
    impl_->file.reset();
    impl_->memory.reset();
    impl_->memoryFailed = false;
    impl_->path.clear();
}

bool PlayerPrefs::IsOpen() const { return impl_->file != nullptr; }
std::filesystem::path PlayerPrefs::FilePath() const { return impl_->path; }
std::uint64_t PlayerPrefs::Generation() const { return impl_->generation; }

// The file wins whenever it is open. The fallback is tried once: after a failure memoryFailed
// makes later calls return null at once, without another attempt or log line, until Close clears
// it.
PrefsConnection* PlayerPrefs::Active() const {
    if (impl_->file) return impl_->file.get();
    if (!impl_->memory && !impl_->memoryFailed) {
        Log::Warning(kTag, "no preferences file is open; keeping preferences in memory only");
        impl_->memory = PrefsConnection::OpenMemory();
        impl_->memoryFailed = impl_->memory == nullptr;
        ++impl_->generation;
    }
    return impl_->memory.get();
}

void PlayerPrefs::SetInt(std::string_view key, std::int32_t value) {
    if (auto* db = Active()) db->SetInt(key, value);
    if (impl_->onWrite) impl_->onWrite(key);
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
    if (auto* db = Active()) db->SetFloat(key, value);
    if (impl_->onWrite) impl_->onWrite(key);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    if (auto* db = Active()) db->SetText(key, value);
    if (impl_->onWrite) impl_->onWrite(key);
}

PlayerPrefs::WriteListener PlayerPrefs::SetWriteListener(WriteListener listener) {
    // After the swap the parameter holds the former listener, which is what gets returned.
    std::swap(impl_->onWrite, listener);
    return listener;
}

std::int32_t PlayerPrefs::GetInt(std::string_view key, std::int32_t fallback) const {
    auto* db = Active();
    auto value = db ? db->Get(key) : std::nullopt;
    // The cast loses nothing: Get treats a stored integer outside the 32-bit range, such as
    // 2147483648, as malformed and returns no value.
    return value && value->type == PrefType::Int ? static_cast<std::int32_t>(value->intValue) : fallback;
}

// The range test is a negated <= so that NaN, which fails every ordered comparison, is caught
// along with 1e300 and infinity. It must come before the cast, which is undefined for a finite
// double beyond float's range.
float PlayerPrefs::GetFloat(std::string_view key, float fallback) const {
    auto* db = Active();
    auto value = db ? db->Get(key) : std::nullopt;
    if (!value || value->type != PrefType::Float) return fallback;
    // A hand-edited row may hold a double no float can carry (1e300, inf, NaN).
    if (!(std::fabs(value->floatValue) <= std::numeric_limits<float>::max())) {
        if (NoteOnce("float range " + std::string(key)))
            Log::Warning(kTag, "key '" + std::string(key) + "' holds " + std::to_string(value->floatValue) +
                                   ", not a finite float; reading the default");
        return fallback;
    }
    return static_cast<float>(value->floatValue);
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view fallback) const {
    auto* db = Active();
    auto value = db ? db->Get(key) : std::nullopt;
    return value && value->type == PrefType::String ? std::move(value->text) : std::string(fallback);
}

std::optional<PrefType> PlayerPrefs::TypeOf(std::string_view key) const {
    auto* db = Active();
    auto value = db ? db->Get(key) : std::nullopt;
    if (!value) return std::nullopt;
    return value->type;
}

// The set's transparent comparator lets find take the string_view directly, so a repeated report
// builds no string. Close keeps the notes; Open clears them.
bool PlayerPrefs::NoteOnce(std::string_view report) const {
    if (impl_->noted.find(report) != impl_->noted.end()) return false;
    impl_->noted.emplace(report);
    return true;
}

// Looks only for the row, so a key with a malformed value exists here although TypeOf gives
// nothing for it.
bool PlayerPrefs::HasKey(std::string_view key) const {
    auto* db = Active();
    return db && db->Has(key);
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    if (auto* db = Active()) db->Delete(key);
    if (impl_->onWrite) impl_->onWrite(key);
}

void PlayerPrefs::DeleteAll() {
    if (auto* db = Active()) db->DeleteAll();
    if (impl_->onWrite) impl_->onWrite("");
}

std::vector<PrefEntry> PlayerPrefs::AllEntries() const {
    auto* db = Active();
    return db ? db->All() : std::vector<PrefEntry>{};
}

}  // namespace bv
