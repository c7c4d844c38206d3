#include "scenes/PlayHud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "actors/AutoHide.h"
#include "actors/BallControll.h"
#include "actors/Item.h"
#include "platform/engine/Runtime.h"
#include "platform/render/TextRenderer.h"
#include "profile/PlayerOptions.h"
#include "actors/EffectStar.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "scenes/PausePanel.h"
#include "scenes/ShopPanel.h"
#include "scenes/SkillBar.h"
#include "services/AppUtil.h"
#include "services/GotoGoolePlayStar.h"
#include "scenes/UiBuild.h"
#include "screens/ControlSound.h"
#include "screens/NoticeLine.h"
#include "turn/ControlContinue.h"
#include "turn/ControlEndgame.h"
#include "turn/EndPanels.h"
#include "turn/EndlessRun.h"
#include "scenes/EndlessPanel.h"

namespace bv {
namespace {

// Layout on the 1080 x 1920 reference (centre origin, y up): the board takes
// the middle; the top strip holds the caption and stars, the bottom strip the
// shooting controls.
constexpr float kTopY = 860;
constexpr float kBarY = 770;
constexpr float kX2BadgeSeconds = 1.5f;
constexpr float kBottomY = -700;
constexpr float kSpeedTagY = 700;

EffectStar* MakeStar(const char* name, Transform* parent, Vector2 at) {
    Image* img = ui::MakeImage(name, parent, "ui/star_off", at, {72, 72});
    img->raycastTarget = false;
    return img->gameObject().AddComponent<EffectStar>();
}

// Points the end-of-level hand-over at this screen's panels while it lives.
class EndPanelsBinder : public Behaviour {
public:
    GameObject* endgame = nullptr;
    GameObject* continuePanel = nullptr;
    std::string_view TypeName() const override { return "EndPanelsBinder"; }

protected:
    void Awake() override {
        // The panels are read at call time: they are set after the binder wakes.
        EndPanels::Hooks hooks;
        hooks.showEndgame = [this](bool win) {
            ControlEndgame::win = win;
            if (endgame) endgame->SetActive(true);
        };
        hooks.showContinue = [this] {
            if (continuePanel) continuePanel->SetActive(true);
        };
        hooks.setEndGame = [](bool win) {
            ControlEndgame::win = win;
            if (win) ControlEndgame::SetEndGame();
        };
        hooks.rewardScore = [] { return ControlEndgame::score; };
        EndPanels::SetHooks(std::move(hooks));
    }
    void OnDestroy() override { EndPanels::ClearHooks(); }
};

// Keeps the top strip and the speed-up tag right for what is on screen: an
// endless run shows its score where a level shows its star bar (a run earns
// no stars), and the speed-up tag never shows over a panel.
class HudWatch : public Behaviour {
public:
    PlayGameControll* c = nullptr;
    GameObject* starBar = nullptr;
    Text* runScore = nullptr;
    Text* speedText = nullptr;
    std::string_view TypeName() const override { return "HudWatch"; }

private:
    unsigned optionsFor_ = static_cast<unsigned>(-1);
    float ballCountSize_ = 0;

protected:

    void Update() override {
        if (!c) return;
        // A changed option is drawn on every brick now on the board.
        if (optionsFor_ != PlayerOptions::changes()) {
            optionsFor_ = PlayerOptions::changes();
            for (const auto& go : Runtime::Get().objects())
                if (go->activeInHierarchy())
                    if (Item* item = go->GetComponent<Item>()) item->ApplyOptions();
            for (WorldText* t : {c->txtSllBallStart, c->txtSllBallEnd}) {
                if (!t) continue;
                if (ballCountSize_ <= 0) ballCountSize_ = t->fontSize;
                t->fontSize = ballCountSize_ * (PlayerOptions::largeNumbers() ? PlayerOptions::kLargeNumberScale : 1.0f);
            }
        }
        const bool endless = EndlessRun::Active();
        if (starBar && starBar->activeSelf() == endless) starBar->SetActive(!endless);
        if (runScore) {
            if (runScore->gameObject().activeSelf() != endless) runScore->gameObject().SetActive(endless);
            if (endless) {
                // Made on the stack each frame: the text is only touched when it changes.
                char line[64];
                const int n = std::snprintf(line, sizeof line, "Score %d   Best %d", c->score,
                                            std::max(c->score, EndlessRun::BestScore()));
                const std::string_view shown(line, static_cast<size_t>(std::clamp(n, 0, int(sizeof line) - 1)));
                if (runScore->text != shown) runScore->text.assign(shown);
            }
        }
        if (c->x2 && c->x2->activeSelf()) {
            bool covered = false;
            for (GameObject* p : {c->panelPause, c->panelEndgame, c->panelContinue, c->panelGrade, c->buyBall,
                                  EndlessRun::panel})
                covered = covered || (p && p->activeInHierarchy());
            if (covered || c->endTurn) c->x2->SetActive(false);
            if (speedText) {
                const int times = static_cast<int>(std::lround(BallControll::duplicate / BallControll::DEFAULT_));
                char line[32];
                const int n = std::snprintf(line, sizeof line, "Speed x%d", std::max(times, 2));
                const std::string_view shown(line, static_cast<size_t>(std::clamp(n, 0, int(sizeof line) - 1)));
                if (speedText->text != shown) speedText->text.assign(shown);
            }
        }
    }
};

// Button pairs stand side by side, centred; labels shrink to fit.
constexpr Vector2 kPairButton{300, 120};
constexpr float kPairGap = 40;

void NoHits(Text* t) { t->raycastTarget = false; }

// Cleared form: title, stage line, the stars, the reward with its coin, the
// video bonus ("+90" beside a coin), then the buttons. The lost form hides
// the cleared block and the panel closes up around what is left.
void BuildEndgamePanel(GameObject* root, GameObject* box) {
    auto* ce = root->AddComponent<ControlEndgame>();
    Transform* b = &box->transform();
    ce->imgStatus = ui::MakeImage("imgStatus", b, "ui/complete", {0, 0}, {640, 120});
    ce->spriteComplete = Resources::LoadSprite("ui/complete");
    ce->spriteFail = Resources::LoadSprite("ui/fail");
    ce->txtStage = ui::MakeText("txtStageEnd", b, "Stage - 1", {0, 0}, {600, 70}, 56);
    NoHits(ce->txtStage);
    GameObject* winGroup = ui::MakeColumn("Win", b, 760, 24);
    ce->Win = winGroup;
    GameObject* stars = ui::MakeRow("endStars", &winGroup->transform(), 170, 36);
    for (int i = 0; i < 3; ++i) {
        Image* img = ui::MakeImage("endStar" + std::to_string(i + 1), &stars->transform(), "ui/star_off", {0, 0},
                                   {170, 170});
        img->raycastTarget = false;
        ce->effectStar[static_cast<size_t>(i)] = img->gameObject().AddComponent<EffectStar>();
    }
    GameObject* reward = ui::MakeRow("rewardRow", &winGroup->transform(), 96, 16);
    ui::MakeImage("rewardCoin", &reward->transform(), "ui/brick_coin", {0, 0}, {96, 96})->raycastTarget = false;
    ce->Number_ = ui::MakeText("Number_", &reward->transform(), "+10", {0, 0}, {170, 90}, 64);
    ce->Number_->alignment = TextAlign::Left;
    NoHits(ce->Number_);
    Button* video = ui::MakeButton("WatchVideo", &winGroup->transform(), "ui/button_blue", {0, 0}, {440, 116},
                                   [ce] { ce->WatchVideoAddBrick(); });
    ui::MakeImage("videoIcon", &video->transform(), "ui/video", {-140, 0}, {76, 76})->raycastTarget = false;
    ce->WatchNumber = ui::MakeText("WatchNumber", &video->transform(), "+30", {10, 0}, {150, 80}, 54);
    NoHits(ce->WatchNumber);
    ui::MakeImage("videoCoin", &video->transform(), "ui/brick_coin", {130, 0}, {72, 72})->raycastTarget = false;
    ce->WatchVideo = &video->gameObject();
    GameObject* buttons = ui::MakeRow("endButtons", b, kPairButton.y, kPairGap);
    ui::MakeButton("ButtonClose", &buttons->transform(), "ui/button_red", {0, 0}, kPairButton,
                   [ce] { ce->ButtonClose(); }, "Home", 54);
    ce->butNext = &ui::MakeButton("ButtonNext", &buttons->transform(), "ui/button_green", {0, 0}, kPairButton,
                                  [ce] { ce->ButtonNext(); }, "Next", 54)->gameObject();
    ce->butReplay = &ui::MakeButton("ButtonRetry", &buttons->transform(), "ui/button_green", {0, 0}, kPairButton,
                                    [ce] { ce->ButtonRetry(); }, "Replay", 54)->gameObject();
}

// Title, the countdown (the fill with the whole seconds beside it), the
// video offer, and the way out.
void BuildContinuePanel(GameObject* root, GameObject* box, GameObject* endgame) {
    auto* cc = root->AddComponent<ControlContinue>();
    cc->panelEndgame = endgame;
    Transform* b = &box->transform();
    NoHits(ui::MakeText("continueTitle", b, "Out of space!", {0, 0}, {640, 90}, 64));
    GameObject* timer = ui::MakeRow("timerRow", b, 240, 36);
    Image* ring = ui::MakeImage("timeRing", &timer->transform(), "ui/circle", {0, 0}, {240, 240},
                                Color{0.15f, 0.18f, 0.35f, 1});
    ring->raycastTarget = false;
    cc->imgTimeRun = ui::MakeImage("imgTimeRun", &ring->transform(), "ui/circle", {0, 0}, {240, 240},
                                   Color::FromBytes(255, 200, 60));
    cc->imgTimeRun->type = ImageType::Filled;
    cc->imgTimeRun->fillMethod = FillMethod::Radial360;
    cc->imgTimeRun->raycastTarget = false;
    ui::MakeImage("continueVideo", &ring->transform(), "ui/video", {0, 0}, {110, 110})->raycastTarget = false;
    cc->txtTimeLeft = ui::MakeText("txtTimeLeft", &timer->transform(), "5", {0, 0}, {130, 160}, 120,
                                   Color::FromBytes(255, 200, 60));
    NoHits(cc->txtTimeLeft);
    ui::MakeButton("ButtonContinue", b, "ui/button_green", {0, 0}, {460, 120}, [cc] { cc->ButtonContinue(); },
                   "Continue", 54);
    ui::MakeButton("ButtonCloseContinue", b, "ui/button_grey", {0, 0}, {320, 100}, [cc] { cc->ButtonClose(); },
                   "No thanks", 44);
}

}  // namespace

void BuildPlayHud(PlayGameControll& c) {
    Canvas* canvas = ui::MakeCanvas("Canvas", 0);
    Transform* root = &canvas->transform();

    // Top strip.
    c.txtStage = ui::MakeText("txtStage", root, "Stage - 1", {0, kTopY}, {600, 80}, 56);
    c.txtStage->raycastTarget = false;
    ui::MakeButton("ButtonPause", root, "ui/pause", {-470, kTopY}, {96, 96}, [&c] { c.ButtonPause(); });
    c.buyBallBtn = ui::MakeButton("ButtonShop", root, "ui/shop", {470, kTopY}, {96, 96}, [&c] {
        ControlSound::Play(&ControlSound::PlaySoundButton);
        c.OpenShopSkin();
    });
    Image* barBack = ui::MakeImage("StarBar", root, "ui/bar_bg", {0, kBarY}, {640, 44});
    barBack->raycastTarget = false;
    c.imgRunStar = ui::MakeImage("imgRunStar", &barBack->transform(), "ui/bar_fill", {0, 0}, {640, 44});
    c.imgRunStar->type = ImageType::Filled;
    c.imgRunStar->fillMethod = FillMethod::Horizontal;
    c.imgRunStar->fillAmount = 0;
    c.imgRunStar->raycastTarget = false;
    // An endless run's score, in the star bar's place.
    Text* runScore = ui::MakeText("txtRunScore", root, "Score 0", {0, kBarY}, {760, 64}, 48,
                                  Color::FromBytes(255, 214, 90));
    runScore->gameObject().SetActive(false);
    // Star marks at the thresholds: one star early, two at 70 %, three at the end.
    c.effectStar1 = MakeStar("effectStar1", &barBack->transform(), {-320 + 640 * 0.05f, 0});
    c.effectStar2 = MakeStar("effectStar2", &barBack->transform(), {-320 + 640 * 0.7f, 0});
    c.effectStar3 = MakeStar("effectStar3", &barBack->transform(), {300, 0});

    // Bottom strip: the add-balls button, the shooting and recall groups, the slider.
    Button* addBalls = ui::MakeButton("addBall", root, "ui/add_balls", {-430, kBottomY}, {120, 120}, nullptr);
    c.addBall = &addBalls->gameObject();
    // The aiming controls (the skill bar among them) show between volleys only:
    // a skill fired mid-volley would cut the volley short.
    c.groupShootBall = ui::MakeGroup("groupShootBall", root, {0, 0}, {1080, 1920});
    c.groupShootBall->GetComponent<UIRect>()->Stretch();
    BuildSkillBar(&c.groupShootBall->transform());
    // The speed-up tag sits in the top strip under the star bar, away from the
    // skill bar's stock badges (which also read "x2"), as words on a dark pill.
    Image* speedPill = ui::MakeImage("x2", root, "ui/pill", {0, kSpeedTagY}, {300, 70}, Color::FromBytes(20, 26, 60));
    speedPill->raycastTarget = false;
    Text* speedText = ui::MakeText("x2Text", &speedPill->transform(), "Speed x2", {0, 0}, {280, 60}, 40,
                                   Color::FromBytes(255, 200, 90));
    c.x2 = &speedPill->gameObject();
    // The speed-up badge flashes for a moment at each speed-up, then hides itself.
    auto* x2Hide = c.x2->AddComponent<AutoHide>();
    x2Hide->offTime = true;
    x2Hide->timeOff = kX2BadgeSeconds;
    c.x2->SetActive(false);
    c.groupBallComeBack = ui::MakeGroup("groupBallComeBack", root, {430, kBottomY}, {140, 140});
    ui::MakeButton("ButtonBallComeBack", &c.groupBallComeBack->transform(), "ui/recall", {0, 0}, {110, 110},
                   [&c] { c.ButtonBallComeBack(); });
    c.groupBallComeBack->SetActive(false);

    Image* track = ui::MakeImage("Slider", root, "ui/bar_bg", {0, -860}, {760, 40});
    c.slider = track->gameObject().AddComponent<Slider>();
    Image* handle = ui::MakeImage("SliderHandle", &track->transform(), "ui/circle", {0, 0}, {70, 70});
    handle->raycastTarget = false;
    c.slider->handle = handle->gameObject().GetComponent<UIRect>();
    c.slider->SetValueWithoutNotify(0.5f);
    c.slider->onPointerDown.Subscribe([&c] { c.OnPointerDown(); });
    c.slider->onValueChanged.Subscribe([&c](float) { c.ShootBallBySlider(); });
    c.slider->onPointerUp.Subscribe([&c] { c.OnPointerUp(); });

    // Level-1 hint, hidden as soon as the player aims: at the foot of the
    // screen, under the slider, clear of every row of the board.
    Text* hint = ui::MakeText("tutorial", root, "Drag up to aim, let go to fire", {0, -925}, {900, 60}, 38,
                              Color::FromBytes(255, 230, 140));
    hint->raycastTarget = false;
    c.tutorial = &hint->gameObject();
    c.tutorial->SetActive(false);

    // The bricks-earned popup.
    Image* popup = ui::MakeImage("AddBrick", root, "ui/brick_coin", {0, 300}, {160, 160});
    popup->raycastTarget = false;
    c.AddBrickNumber = ui::MakeText("AddBrickNumber", &popup->transform(), "+0", {0, -120}, {300, 80}, 60);
    c.AddBrick = &popup->gameObject();
    c.AddBrick->SetActive(false);

    // Panels that the end of level, pause, rating and shop screens fill.
    Canvas* panels = ui::MakeCanvas("PanelCanvas", 10);
    Transform* proot = &panels->transform();
    // Panels are built hidden: their behaviours act when a screen opens them.
    GameObject* root_ = nullptr;
    auto panel = [&](const char* name, Vector2 size) {
        GameObject* box = ui::MakePanel(name, proot, size, &root_);
        root_->SetActive(false);
        return box;
    };
    // A panel as tall as its content.
    auto fitted = [&](const char* name, float width) {
        GameObject* box = ui::MakeStackPanel(name, proot, width, &root_);
        root_->SetActive(false);
        return box;
    };
    fitted("panelPause", 760);
    c.panelPause = root_;
    GameObject* endBox = fitted("panelEndgame", 860);
    c.panelEndgame = root_;
    BuildEndgamePanel(c.panelEndgame, endBox);
    GameObject* contBox = fitted("panelContinue", 780);
    c.panelContinue = root_;
    BuildContinuePanel(c.panelContinue, contBox, c.panelEndgame);
    GameObject* endlessBox = panel("panelEndless", {820, 800});
    BuildEndlessPanel(root_, endlessBox);
    GameObject* gradeBox = fitted("panelGrade", 800);
    c.panelGrade = root_;
    auto* grade = c.panelGrade->AddComponent<GotoGoolePlayStar>();
    NoHits(ui::MakeText("gradeTitle", &gradeBox->transform(), "Enjoying Brick Volley?", {0, 0}, {680, 90}, 56));
    GameObject* gradeStars = ui::MakeRow("gradeStars", &gradeBox->transform(), 100, 20);
    for (int i = 0; i < 5; ++i)
        ui::MakeImage("gradeStar" + std::to_string(i), &gradeStars->transform(), "ui/star_on", {0, 0}, {100, 100})
            ->raycastTarget = false;
    // Rating first and wide; the other two side by side under it, each wide
    // enough for its word at full size.
    ui::MakeButton("ButtonRate", &gradeBox->transform(), "ui/button_green", {0, 0}, {520, 116},
                   [grade] { grade->GoToGrade(); }, "Rate", 54);
    constexpr Vector2 kGradeButton{320, 110};
    GameObject* gradeButtons = ui::MakeRow("gradeButtons", &gradeBox->transform(), kGradeButton.y, 24);
    ui::MakeButton("ButtonCloseStar", &gradeButtons->transform(), "ui/button_grey", {0, 0}, kGradeButton,
                   [grade] { grade->CloseStar(); }, "Later", 46);
    Button* feedback = ui::MakeButton("ButtonFeedback", &gradeButtons->transform(), "ui/button_blue", {0, 0},
                                      kGradeButton, [grade] { grade->GoToFeedback(); }, "Feedback", 46);
    // Without the maker's service there is no feedback page to open.
    if (AppUtil::ServiceHost().empty()) feedback->gameObject().SetActive(false);
    GameObject* buyBox = panel("buyBall", {900, 1400});
    c.buyBall = root_;
    BuildShopPanel(c.buyBall, buyBox);
    auto* binder = panels->gameObject().AddComponent<EndPanelsBinder>();
    binder->endgame = c.panelEndgame;
    binder->continuePanel = c.panelContinue;
    BuildPausePanel(c);
    BuildNoticeLine();
    auto* watch = canvas->gameObject().AddComponent<HudWatch>();
    watch->c = &c;
    watch->starBar = &barBack->gameObject();
    watch->runScore = runScore;
    watch->speedText = speedText;
}

}  // namespace bv
