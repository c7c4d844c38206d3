#include "screens/BuyBallControll.h"

#include <algorithm>
#include <string>
#include <vector>

#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/AppInitInfo.h"
#include "screens/BuyBullBrickNum.h"
#include "screens/ControlSound.h"
#include "screens/NoticeLine.h"

namespace bv {
namespace {

constexpr float kRefreshSeconds = 2.0f;
// Dark ink on the bright tiles; white on the dimmed tile of a skin the
// balance cannot buy yet (both at least 4.5:1 on their tile).
constexpr Color kInk = Color{11 / 255.0f, 15 / 255.0f, 36 / 255.0f, 1};
constexpr Color kDimmedTile = Color{0.5f, 0.5f, 0.55f, 1};

std::string JoinOwned() {
    std::string text;
    for (int32_t s : AppInitInfo::have_skin) {
        if (!text.empty()) text += ",";
        text += std::to_string(s);
    }
    return text;
}

}  // namespace

int32_t BuyBallControll::Price(int32_t which) {
    if (which >= 1 && which <= 5) return 800;
    if (which >= 6 && which <= 9) return 900;
    if (which >= 10 && which <= 15) return 1000;
    return 0;
}

void BuyBallControll::Start() {
    if (!buyBtn) {
        Log::Warning("SHOP", "item \"" + gameObject().name() + "\" has no button; it stays inert");
        return;
    }
    buyBtn->onClick.Subscribe([this] { BuyBall(); });
    if (Transform* label = buyBtn->transform().Find("Text")) btnName = label->gameObject().GetComponent<Text>();
    if (!btnName) Log::Warning("SHOP", "item \"" + gameObject().name() + "\" has no \"Text\" label");
    started_ = true;
    SetButtonState();
}

void BuyBallControll::OnEnable() {
    // A panel closed while the skins changed draws the requests it missed.
    if (started_ && drawnFor_ != AppInitInfo::updateButton.serial()) SetButtonState();
}

void BuyBallControll::Update() {
    // Each request is drawn once even if another reader cleared the flag first.
    if (drawnFor_ != AppInitInfo::updateButton.serial()) SetButtonState();
    // An unanswered "BUY?" goes back to the price after a while.
    if (shownConfirm_ && !Confirming(whichBall)) SetButtonState();
    if (!AppInitInfo::updateButton) return;
    SetButtonState();
    // One pending clear per item is enough: they all land 2 s after the first sight.
    if (!clearPending_) {
        clearPending_ = true;
        StartRoutine(ClearUpdateButton());
    }
}

Routine BuyBallControll::ClearUpdateButton() {
    co_await WaitSeconds(kRefreshSeconds);
    clearPending_ = false;
    AppInitInfo::updateButton = false;
}

bool BuyBallControll::Confirming(int32_t which) {
    return confirming_ == which && which != 0 && Time::unscaledTime() < confirmUntil_;
}

void BuyBallControll::SetLook(bool dimmed, Color ink) {
    if (!buyBtn) return;
    if (auto* image = buyBtn->gameObject().GetComponent<Image>()) image->color = dimmed ? kDimmedTile : Color::White();
    if (btnName) btnName->color = ink;
}

void BuyBallControll::SetButtonState() {
    drawnFor_ = AppInitInfo::updateButton.serial();
    shownConfirm_ = false;
    if (whichBall == AppInitInfo::skin) {
        if (btnName) btnName->text = "USING";
        SetSprite(Resources::LoadSprite("Skin/using_bg"));
        SetLook(false, kInk);
        return;
    }
    if (whichBall < 1 || whichBall > 15) return;
    if (IsAready(whichBall)) {
        if (btnName) btnName->text = "USE";
        SetSprite(Resources::LoadSprite("Skin/have_ball_bg"));
        SetLook(false, Color::White());
        return;
    }
    // Skin 1 is owned from the first launch: it has no price to show.
    if (whichBall == 1) return;
    const int32_t price = Price(whichBall);
    shownConfirm_ = Confirming(whichBall);
    if (btnName) btnName->text = shownConfirm_ ? "BUY?" : std::to_string(price);
    SetSprite(Resources::LoadSprite("Skin/buy_ball_bg"));
    // A skin the balance cannot reach yet looks it.
    const bool affordable = AppInitInfo::bricks >= price;
    SetLook(!affordable, affordable ? kInk : Color::White());
}

bool BuyBallControll::IsAready(int32_t which) {
    const auto& owned = AppInitInfo::have_skin;
    return std::find(owned.begin(), owned.end(), which) != owned.end();
}

void BuyBallControll::SetSprite(const Sprite* sprite) {
    if (!buyBtn || !sprite) return;
    if (auto* image = buyBtn->gameObject().GetComponent<Image>()) image->sprite = sprite;
}

void BuyBallControll::BuyBall() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    if (whichBall == AppInitInfo::skin) return;
    // Any other press answers a pending question with no.
    if (confirming_ != whichBall) confirming_ = 0;

    PlayerPrefs& prefs = PlayerPrefs::Instance();
    if (whichBall >= 1 && whichBall <= 15) {
        const int32_t price = Price(whichBall);
        if (IsAready(whichBall)) {
            AppInitInfo::skin = whichBall;
            prefs.SetInt(AppInitInfo::BALL_SKIN, AppInitInfo::skin);
        } else if (AppInitInfo::bricks >= price && !Confirming(whichBall)) {
            // Bricks are spent on a second press: the first asks.
            confirming_ = whichBall;
            confirmUntil_ = Time::unscaledTime() + kConfirmSeconds;
            NoticeLine::Show("Press again to buy this ball for " + std::to_string(price) + " bricks");
        } else if (AppInitInfo::bricks >= price) {
            confirming_ = 0;
            AppInitInfo::skin = whichBall;
            prefs.SetInt(AppInitInfo::BALL_SKIN, AppInitInfo::skin);
            AppInitInfo::bricks -= price;
            prefs.SetInt(AppInitInfo::BRICK_NUMBER, AppInitInfo::bricks);
            UpDateBrickNum();
        } else {
            NoticeLine::Show("Need " + std::to_string(price - AppInitInfo::bricks) + " more bricks for this ball");
        }
    } else {
        Log::Warning("SHOP", "item \"" + gameObject().name() + "\" sells skin " + std::to_string(whichBall) +
                                 ", not 1 to 15; nothing bought");
    }

    AppInitInfo::updateButton = true;
    if (PoolerManager* pools = PoolerManager::Instance) {
        // Rebuilding adds ten balls that are never freed: only do it when the
        // pool does not already carry the skin in use.
        const std::string_view path = PoolerManager::SkinPath(AppInitInfo::skin);
        if (path.empty() || PoolerManager::ballSprite != Resources::LoadSprite(path)) pools->ChangeBallSkin();
    }
    if (PlayGameControll* play = PlayGameControll::instane) play->ChangeBallSkin();
}

void BuyBallControll::UpDateBrickNum() {
    BuyBullBrickNum::updateNum = true;
    AppInitInfo::have_skin.push_back(whichBall);
    // Written from the list itself, which always starts with skin 1, so the
    // stored text cannot drift from what the player owns.
    PlayerPrefs::Instance().SetString(AppInitInfo::HAVE_BALL_SKIN, JoinOwned());
}

}  // namespace bv
