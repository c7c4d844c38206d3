/*
 * Ties a group of preference writes to one savepoint on the store's active connection. The
 * constructor records the savepoint level and the store's generation, and Commit or Rollback
 * spends that level once. The destructor rolls back whatever is still open.
 */
#include "platform/prefs/PrefsTransaction.h"

#include "platform/engine/Log.h"
#include "platform/prefs/PrefsConnection.h"

namespace bv {
namespace {
constexpr std::string_view kTag = "PREFS";
}  // namespace

PrefsTransaction::PrefsTransaction(PlayerPrefs& prefs) : prefs_(prefs) {
    PrefsConnection* connection = prefs_.Active();
    generation_ = prefs_.Generation();
    // With no connection or a failed begin, level_ stays 0: Commit then logs and returns false,
    // and Rollback does nothing.
    if (connection) level_ = connection->BeginSavepoint();
}

PrefsTransaction::~PrefsTransaction() {
    if (level_ > 0) Rollback();
}

PrefsConnection* PrefsTransaction::Connection() const {
    return prefs_.Generation() == generation_ ? prefs_.Active() : nullptr;
}

bool PrefsTransaction::Commit() {
    if (level_ == 0) {
        Log::Error(kTag, "commit of a transaction that is not open");
        return false;
    }
    const int level = level_;
    // Cleared before the release is tried, so the destructor does not roll back this level again,
    // even after a failure.
    level_ = 0;
    PrefsConnection* connection = Connection();
    if (!connection) {
        Log::Error(kTag, "commit after the store was closed; the transaction's writes were rolled back");
        return false;
    }
    return connection->ReleaseSavepoint(level);
}

void PrefsTransaction::Rollback() {
    if (level_ == 0) return;
    const int level = level_;
    level_ = 0;
    if (PrefsConnection* connection = Connection()) connection->RollbackSavepoint(level);
}

}  // namespace bv
