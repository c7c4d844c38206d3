#include "app/StateDump.h"

#include <nlohmann/json.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PlayerPrefs.h"

namespace bv {
namespace {

nlohmann::json PrefsJson() {
    nlohmann::json out = nlohmann::json::object();
    for (const PrefEntry& e : PlayerPrefs::Instance().AllEntries()) {
        switch (e.type) {
            case PrefType::Int: out[e.key] = PlayerPrefs::Instance().GetInt(e.key); break;
            case PrefType::Float: out[e.key] = PlayerPrefs::Instance().GetFloat(e.key); break;
            case PrefType::String: out[e.key] = PlayerPrefs::Instance().GetString(e.key); break;
        }
    }
    return out;
}

}  // namespace

std::string DumpState() {
    nlohmann::json j;
    Runtime& rt = Runtime::Get();
    j["frame"] = Time::frameCount();
    j["time"] = Time::time();
    j["timeScale"] = Time::timeScale();
    j["scene"] = {{"index", SceneManager::activeSceneIndex()}, {"name", SceneManager::activeSceneName()}};
    int active = 0;
    for (auto& go : rt.objects()) active += go->activeInHierarchy() ? 1 : 0;
    j["objects"] = {{"total", rt.liveObjectCount()}, {"active", active}};
    j["prefs"] = PrefsJson();
    if (rt.exitCode() != 0) j["exit"] = {{"code", rt.exitCode()}, {"reason", rt.exitReason()}};
    // dump() would throw on invalid UTF-8 in a stored text; replace instead.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace bv
