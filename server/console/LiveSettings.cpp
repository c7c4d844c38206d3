/*
 * Keeps parsed settings in memory and picks the base or trial configuration for an install.
 * SeedFromFile fills an empty store and does the first load; after that For rereads the rollout
 * when the last load is over a second old. mutex_ guards the rollout, both configurations and the
 * load time. Callers get a shared_ptr, so a configuration they hold stays valid when a reload
 * replaces it.
 */
#include "console/LiveSettings.h"

#include "app/ServiceLog.h"

namespace bv::service {
namespace {

constexpr auto kStaleAfter = std::chrono::seconds(1);

}  // namespace

LiveSettings::LiveSettings(ConsoleStore& store, ServiceConfig fileConfig)
    : store_(store), file_(std::move(fileConfig)), base_(std::make_shared<ServiceConfig>(file_)) {}

bool LiveSettings::SeedFromFile() {
    const std::int64_t head = store_.HeadVersion();
    // A negative head means the store could not be read; zero means it holds no version yet.
    if (head < 0) return false;
    if (head == 0) {
        SettingsVersion v;
        v.savedBy = "service.json";
        v.note = "first version, from service.json";
        v.doc = SeedDocument(file_).dump();
        const SaveOutcome saved = store_.SaveVersion(0, v);
        // Another service on the same database may have seeded it first.
        if (saved == SaveOutcome::Failed) return false;
        if (saved == SaveOutcome::Saved) {
            if (!store_.SetRollout(v.number, 0, 0)) return false;
            LogInfo("CONSOLE", "settings version 1 seeded from service.json");
        }
    } else if (const auto first = store_.GetVersion(1);
               first && SettingsJson::parse(first->doc, nullptr, false) != SeedDocument(file_)) {
        LogInfo("CONSOLE", "service.json differs from the version it seeded; the console's versions serve (edit them there)");
    }
    Reload();
    return true;
}

void LiveSettings::Reload() {
    std::lock_guard lock(mutex_);
    ReloadLocked();
}

// The caller must hold mutex_; For already has it when it calls, and locking again would deadlock.
void LiveSettings::ReloadLocked() {
    loaded_ = std::chrono::steady_clock::now();
    const RolloutState r = store_.Rollout();
    auto load = [&](std::int64_t number) -> std::shared_ptr<const ServiceConfig> {
        // Zero stands for no version, as with the trial number set at seeding.
        if (number <= 0) return nullptr;
        const auto v = store_.GetVersion(number);
        if (!v) return nullptr;
        const SettingsJson doc = SettingsJson::parse(v->doc, nullptr, false);
        if (doc.is_discarded()) {
            LogError("CONSOLE", "settings version " + std::to_string(number) + " is not JSON; not served");
            return nullptr;
        }
        return std::make_shared<ServiceConfig>(ConfigFromDocument(file_, doc));
    };
    // Parsing is skipped while the number stays the same, so a reload without changes costs only
    // the rollout read.
    if (r.base != rollout_.base || !base_) {
        auto b = load(r.base);
        base_ = b ? b : std::make_shared<ServiceConfig>(file_);
    }
    // A trial that is set but failed to load is tried again at the next reload; until then its
    // installs get the base version.
    if (r.trial != rollout_.trial || (r.trial && !trial_)) trial_ = load(r.trial);
    rollout_ = r;
}

std::shared_ptr<const ServiceConfig> LiveSettings::For(std::string_view installId) {
    std::lock_guard lock(mutex_);
    if (std::chrono::steady_clock::now() - loaded_ > kStaleAfter) ReloadLocked();
    // With a share of 10, buckets below 10 get the trial and bucket 10 gets the base.
    if (trial_ && rollout_.share > 0 && !installId.empty() && InstallBucket(installId) < rollout_.share) return trial_;
    return base_;
}

}  // namespace bv::service
