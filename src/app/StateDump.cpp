/*
 * Gathers the state of the running game into one JSON object and serialises it. DumpState drives
 * the work: it writes the clock, scene and screen itself, then puts the result of each helper
 * under its own key. The helpers take no arguments and share nothing with each other; they read
 * singletons, static members and named objects. Several of those pointers are null outside the
 * play screen, so the helpers test them and answer with an empty array, a null or fewer keys.
 */
#include "app/StateDump.h"

#include <nlohmann/json.hpp>

#include "actors/BallControll.h"
#include "actors/Item.h"
#include "app/Autoplay.h"
#include "app/HomeStateDump.h"
#include "actors/ItemLaser.h"
#include "actors/ItemPlusBall.h"
#include "actors/ItemXoay.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/net/WebClient.h"
#include "services/CloudBackup.h"
#include "services/MoreAppController.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/UISystem.h"
#include "profile/AppInitInfo.h"
#include "turn/EndPanels.h"
#include "turn/EndlessRun.h"

namespace bv {
namespace {

nlohmann::json PrefsJson() {
    // Starts as an explicit object so that an empty store prints as {}; a default-constructed
    // value would print as null.
    nlohmann::json out = nlohmann::json::object();
    for (const PrefEntry& e : PlayerPrefs::Instance().AllEntries()) {
        // The stored type picks the getter, so a number stays a number in the report and a text
        // stays a text.
        switch (e.type) {
            case PrefType::Int: out[e.key] = PlayerPrefs::Instance().GetInt(e.key); break;
            case PrefType::Float: out[e.key] = PlayerPrefs::Instance().GetFloat(e.key); break;
            case PrefType::String: out[e.key] = PlayerPrefs::Instance().GetString(e.key); break;
        }
    }
    return out;
}

// Reads static members alone, so it needs no controller and gives the same keys on every screen.
nlohmann::json ProfileJson() {
    return {{"isFirstOpenApp", AppInitInfo::isFirstOpenApp}, {"bricks", AppInitInfo::bricks},
            {"rocketNum", AppInitInfo::rocketNum}, {"tempAddBallNum", AppInitInfo::tempAddBallNum},
            {"destoryOne", AppInitInfo::destoryOne}, {"moveUpOne", AppInitInfo::moveUpOne},
            {"destoryTwo", AppInitInfo::destoryTwo}, {"skin", AppInitInfo::skin},
            {"have_skin", AppInitInfo::have_skin}, {"SignDays", AppInitInfo::SignDays},
            {"AdClicks", AppInitInfo::AdClicks}};
}

// Works in two tiers: static members are written on any screen, while the members of the instance
// are added only when a controller exists. A reader of the report must therefore accept that
// score, star and the like can be missing.
nlohmann::json ControllerJson() {
    using C = PlayGameControll;
    nlohmann::json j = {{"levelPlaying", C::levelPlaying}, {"totalBall", C::totalBall},
                        {"brickNumMax", C::brickNumMax}, {"StarNum", C::StarNum}, {"isRocket", C::isRocket},
                        {"firstLoaded", C::firstLoaded}};
    // A null list becomes an empty array. The positions in it are the cell indexes that SpawnCell
    // stores in stt, so a board entry with stt 12 belongs to keysDim[12].
    j["keysDim"] = C::keysDim ? *C::keysDim : std::vector<int>{};
    j["valuesDim"] = C::valuesDim ? *C::valuesDim : std::vector<int>{};
    if (C* c = C::instane) {
        j["totalBricks"] = c->totalBricks;
        j["loaded"] = c->loaded;
        j["score"] = c->score;
        j["star"] = c->star;
        j["maxScore"] = c->maxScore;
        j["slAdvance"] = c->slAdvance;
        j["endTurn"] = c->endTurn;
        j["placementIntersAds"] = c->placementIntersAds == C::PlacementIntersAds::AFTER ? "AFTER" : "BEFORE";
        // Two bare numbers become a JSON array. The library makes an object only when every
        // element is a pair that starts with a string, as in the lists of names above.
        j["posBallFirst"] = {c->posBallFirst.x, c->posBallFirst.y};
    }
    return j;
}

// Every active brick and pickup, by the pool it came from.
nlohmann::json BoardJson() {
    nlohmann::json out = nlohmann::json::array();
    PoolerManager* pools = PoolerManager::Instance;
    if (!pools) return out;
    // The pools are found as children of the pooler manager's object, not through its named
    // members, so a pool added to the scene is reported without a change here. Children without an
    // ObjectPooler are passed over.
    for (Transform* child : pools->transform().children()) {
        auto* pool = child->gameObject().GetComponent<ObjectPooler>();
        if (!pool) continue;
        for (GameObject* go : pool->PooledObjects) {
            // A pool keeps its unused copies in the same list, and those are inactive; without
            // this test they would appear as cells at stale positions.
            if (!go->activeInHierarchy()) continue;
            nlohmann::json e;
            // The first component found decides the entry's shape, and only an Item has a value.
            // That value already includes the doubling done at spawn: a code 2 cell with number 15
            // starts at 30.
            if (auto* item = go->GetComponent<Item>()) {
                e["stt"] = item->stt;
                e["value"] = item->value;
            } else if (auto* laser = go->GetComponent<ItemLaser>()) {
                e["stt"] = laser->stt;
            } else if (auto* plus = go->GetComponent<ItemPlusBall>()) {
                e["stt"] = plus->stt;
            } else if (auto* xoay = go->GetComponent<ItemXoay>()) {
                e["stt"] = xoay->stt;
            } else {
                continue;  // balls and effects are not board cells
            }
            std::string kind = child->gameObject().name();
            // Cuts the six letters of the suffix, so squarePooler gives "square"; a name that is
            // nothing but the suffix is kept whole. Plain and doubled squares share a pool and
            // therefore a kind; keysDim tells them apart.
            if (kind.size() > 6 && kind.ends_with("Pooler")) kind.resize(kind.size() - 6);
            e["kind"] = kind;
            Vector3 p = go->transform().position();
            e["x"] = p.x;
            e["y"] = p.y;
            out.push_back(std::move(e));
        }
    }
    return out;
}

// Panels of the play screen that are showing.
nlohmann::json PanelsJson() {
    // Joins two sources: panels the controller points to, which must be set and active, and panels
    // looked up by name, which count as soon as Find returns one. With no controller only the
    // second source is used.
    nlohmann::json out = nlohmann::json::array();
    if (PlayGameControll* c = PlayGameControll::instane) {
        const std::pair<const char*, GameObject*> panels[] = {
            {"panelPause", c->panelPause},   {"panelEndgame", c->panelEndgame}, {"panelContinue", c->panelContinue},
            {"panelGrade", c->panelGrade},   {"buyBall", c->buyBall},           {"tutorial", c->tutorial},
            {"AddBrick", c->AddBrick}};
        for (auto& [name, go] : panels)
            if (go && go->activeInHierarchy()) out.push_back(name);
    }
    // Panels found by name: the pause menu's own, and the home screen's.
    for (const char* name : {"panelHowtoPlay", "panelBackToRetry", "panelBackToMenu", "panelSetting", "panelOutGame",
                             "homeBuyBall", "panelLoading", "panelSignIn", "panelTransfer", "panelRestore"})
        if (GameObject::Find(name)) out.push_back(name);
    return out;
}

// The trajectory preview while the player aims: where the aim line ends and
// where the ghost ball stands, in world units; null when no aim is held.
nlohmann::json AimJson() {
    const PlayGameControll* c = PlayGameControll::instane;
    // The end of the line is read from positions[1] below, so a line with fewer than two points
    // must leave here. The slider counts as aiming just as a held pointer does.
    if (!c || !(c->down || c->shootBySlider) || !c->lineRenderer1 || c->lineRenderer1->positionCount() < 2)
        return nullptr;
    const Vector2 end = c->lineRenderer1->positions[1];
    // The ghost starts as null and is filled in only while its object is active, so the key is
    // there in both cases.
    nlohmann::json aim = {{"end", {end.x, end.y}}, {"ghost", nullptr}};
    if (c->ballDim && c->ballDim->activeInHierarchy()) {
        const Vector3 ghost = c->ballDim->transform().position();
        aim["ghost"] = {ghost.x, ghost.y};
    }
    return aim;
}

// The web services as the game saw them: every answer's address and frame,
// the cross-promotion and the update offer.
nlohmann::json ServicesJson() {
    nlohmann::json web = nlohmann::json::array();
    for (const auto& d : WebClient::Instance().recentDeliveries())
        web.push_back({{"address", d.address}, {"frame", d.frame}, {"ok", d.ok}});
    const MoreAppController* more = MoreAppController::instance;
    // The && keeps a missing controller from being dereferenced and reports it as false.
    return {{"web", web},
            {"moreAppLoaded", more && more->isLoaded},
            {"moreAppShowing", MoreAppController::isShowing},
            {"updatePanel", GameObject::Find("panelUpdate") != nullptr}};
}

// The cloud backup as the game sees it; never the secret.
nlohmann::json CloudJson() {
    const CloudBackup& c = CloudBackup::Instance();
    const auto phase = [](CloudBackup::Phase p) {
        switch (p) {
            case CloudBackup::Phase::Idle: return "idle";
            case CloudBackup::Phase::Waiting: return "waiting";
            case CloudBackup::Phase::Done: return "done";
            case CloudBackup::Phase::Failed: return "failed";
        }
        // Reached only by a value outside the four named phases, which is reported as idle.
        return "idle";
    };
    const auto& p = c.peek();
    // The fields of each part are written in every phase, so the phase beside them tells whether
    // the numbers and messages mean anything yet. For the account only its presence is given.
    return {{"started", c.started()}, {"enabled", c.enabled()}, {"account", c.hasAccount()},
            {"version", c.version()}, {"pending", c.pending()}, {"note", c.note()},
            {"code", {{"phase", phase(c.code().phase)}, {"code", c.code().code}, {"expiresAt", c.code().expiresAt},
                      {"message", c.code().message}}},
            {"peek", {{"phase", phase(p.phase)}, {"level", p.summary.level}, {"stars", p.summary.stars},
                      {"bricks", p.summary.bricks}, {"skins", p.summary.skins}, {"message", p.message}}},
            {"restore", {{"phase", phase(c.restore().phase)}, {"message", c.restore().message}}},
            {"delete", {{"phase", phase(c.deletion().phase)}, {"message", c.deletion().message}}}};
}

}  // namespace

std::string DumpState() {
    // Starts as null and becomes an object at the first key. The library keeps keys sorted by
    // name, so the order of the assignments below does not show in the output.
    nlohmann::json j;
    Runtime& rt = Runtime::Get();
    j["frame"] = Time::frameCount();
    j["time"] = Time::time();
    j["timeScale"] = Time::timeScale();
    j["scene"] = {{"index", SceneManager::activeSceneIndex()}, {"name", SceneManager::activeSceneName()}};
    // Replaces the whole screen object, so it has to come before the camera's size is added to it;
    // the other way round that size would be lost.
    j["screen"] = {{"width", Screen::width()}, {"height", Screen::height()}};
    j["assetsDir"] = Resources::assetsDir().string();
    if (const Camera* cam = Camera::main()) j["screen"]["orthographicSize"] = cam->orthographicSize;
    int active = 0;
    for (auto& go : rt.objects()) active += go->activeInHierarchy() ? 1 : 0;
    j["objects"] = {{"total", rt.liveObjectCount()}, {"active", active}};
    j["prefs"] = PrefsJson();
    j["profile"] = ProfileJson();
    j["controller"] = ControllerJson();
    j["board"] = BoardJson();
    j["panels"] = PanelsJson();
    j["aim"] = AimJson();
    // The button holding the keyboard and controller focus ring, or null.
    if (const Button* f = UISystem::Get().focused()) j["focus"] = f->gameObject().name();
    else j["focus"] = nullptr;
    j["outcome"] = EndPanels::OutcomeName();
    j["endless"] = {{"active", EndlessRun::Active()},         {"over", EndlessRun::Over()},
                    {"turn", EndlessRun::Turn()},             {"lastScore", EndlessRun::LastScore()},
                    {"bestScore", EndlessRun::BestScore()},   {"bestTurn", EndlessRun::BestTurn()}};
    j["services"] = ServicesJson();
    j["cloudBackup"] = CloudJson();
    // HomeStateJson answers null when it has nothing to report, and the key is then left out,
    // unlike aim and focus, which stay as null.
    if (nlohmann::json home = HomeStateJson(); !home.is_null()) j["home"] = std::move(home);
    const AutoplayStats& a = GetAutoplayStats();
    j["autoplay"] = {{"volleysFired", a.volleysFired},   {"volleysEnded", a.volleysEnded},
                     {"longestVolleyFrames", a.longestVolleyFrames}, {"volleysTooLong", a.volleysTooLong},
                     {"levelsWon", a.levelsWon},         {"levelsLost", a.levelsLost},
                     {"continuesTaken", a.continuesTaken}, {"continuesDeclined", a.continuesDeclined},
                     {"skillsUsed", a.skillsUsed},       {"closestRows", a.closestRows},
                     {"brinkTurns", a.brinkTurns},
                     {"volleysRecalled", a.volleysRecalled}, {"endlessRuns", a.endlessRuns},
                     {"ballsRescued", BallControll::rescued}};
    // Present only after a non-zero exit code, so a missing key means the code was 0.
    if (rt.exitCode() != 0) j["exit"] = {{"code", rt.exitCode()}, {"reason", rt.exitReason()}};
    // dump() would throw on invalid UTF-8 in a stored text; replace instead.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace bv
