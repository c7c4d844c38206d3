#pragma once
// The settings the game-facing addresses answer with, read from the numbered
// versions in the store: the base version for every install, the trial
// version for the installs of the rollout's share. Saves in this process
// reload at once; a version saved by another service process on the same
// database is picked up within a second (the next request after that reloads).
#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>

#include "app/ServiceConfig.h"
#include "console/SettingsDoc.h"
#include "storage/ConsoleStore.h"

namespace bv::service {

class LiveSettings {
public:
    LiveSettings(ConsoleStore& store, ServiceConfig fileConfig);

    // Version 1 from service.json when the store has none yet. False when the store failed.
    bool SeedFromFile();
    void Reload();

    // What an install gets (an empty id: the base version).
    std::shared_ptr<const ServiceConfig> For(std::string_view installId);
    const ServiceConfig& fileConfig() const { return file_; }

private:
    void ReloadLocked();

    ConsoleStore& store_;
    const ServiceConfig file_;
    std::mutex mutex_;
    RolloutState rollout_;
    std::shared_ptr<const ServiceConfig> base_, trial_;
    std::chrono::steady_clock::time_point loaded_{};
};

}  // namespace bv::service
