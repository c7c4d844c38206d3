#pragma once
// Groups preference writes that must land together, such as the saved game:
//
//     PrefsTransaction save;            // on PlayerPrefs::Instance()
//     prefs.SetInt("f", totalBall);
//     prefs.SetString("h", cells);
//     save.Commit();                    // all of them, or (not reached) none
//
// While a transaction is open no Set commits on its own. Destroying it without
// Commit rolls every write back. Transactions nest (inner ones are savepoints: an
// inner Commit lands only when the outermost commits) and must end innermost first,
// which scoped objects do by themselves. Must not outlive its PlayerPrefs.
#include <cstdint>

#include "platform/prefs/PlayerPrefs.h"

namespace bv {

class PrefsTransaction {
public:
    explicit PrefsTransaction(PlayerPrefs& prefs = PlayerPrefs::Instance());
    ~PrefsTransaction();
    PrefsTransaction(const PrefsTransaction&) = delete;
    PrefsTransaction& operator=(const PrefsTransaction&) = delete;

    // Makes the writes land (for the outermost transaction: in the file). Returns
    // false, with a log line, if nothing could be committed; the writes are then
    // rolled back. Calling it twice is a logged no-op returning false.
    bool Commit();
    // Drops the writes now instead of at destruction.
    void Rollback();
    // True from construction until Commit or Rollback.
    bool IsActive() const { return level_ > 0; }

private:
    // The connection this transaction began on, or null if the store was closed
    // or reopened since (its writes are then already gone).
    PrefsConnection* Connection() const;

    PlayerPrefs& prefs_;
    std::uint64_t generation_ = 0;
    int level_ = 0;
};

}  // namespace bv
