// Firing the volley: the two release paths, the launcher, the two speed-ups,
// the landing marker and the recall.
#include "actors/BallControll.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/ui/Button.h"
#include "screens/ControlSound.h"

namespace bv {
namespace {

// Balls leave at least this far apart in game time.
constexpr double kLaunchSpacing = 0.02;
constexpr float kLauncherPass = 0.01f;
constexpr float kFirstSpeedUp = 5.0f;
constexpr float kSecondSpeedUp = 7.0f;

void Show(GameObject* go, bool on) {
    if (go) go->SetActive(on);
}

void HideLines(PlayGameControll& c) {
    if (c.lineRenderer1) c.lineRenderer1->gameObject().SetActive(false);
    if (c.lineRenderer2) c.lineRenderer2->gameObject().SetActive(false);
}

// A volley needs a ball; with none the aim is dropped so play can go on
// (a skill or the add-balls reward can still give balls).
bool HasBallsToFire(PlayGameControll& c) {
    if (PlayGameControll::totalBall > 0) return true;
    Log::Warning("AIM", "no balls to fire (" + std::to_string(PlayGameControll::totalBall) + "); aim dropped");
    HideLines(c);
    Show(c.ballDim, false);
    return false;
}

// What both release paths do: hide the aim, swap the shooting controls for
// the recall button, reset the volley counters and start the launcher.
void LaunchVolley(PlayGameControll& c) {
    HideLines(c);
    c.endTurn = false;
    Show(c.groupBallComeBack, true);
    Show(c.groupShootBall, false);
    if (c.txtSllBallStart) c.txtSllBallStart->gameObject().SetActive(false);
    Show(c.dangreous, false);
    c.StartRoutine(c.Duplicated());
    c.posSpawnBall = c.posBallFirst;
    c.totalBallNow = PlayGameControll::totalBall;
    c.previousTime = Time::time();
    Show(c.ballDim, false);
    c.ballShooted = 0;
    c.ballEnd = false;
    BallControll::ballEnd = 0;
    BallControll::ballEndShow = 0;
    c.shotBall = true;
    c.StartRoutine(c.ShootBall());
}

}  // namespace

void PlayGameControll::PointerUp() {
    if (!down) return;
    down = false;
    if (!HasBallsToFire(*this)) return;
    hintAddButton();
    if (buyBallBtn) buyBallBtn->interactable = false;
    LaunchVolley(*this);
}

void PlayGameControll::OnPointerUp() {
    if (!shootBySlider) return;
    shootBySlider = false;
    if (!HasBallsToFire(*this)) return;
    // The slider path leaves the add-balls and shop buttons as they are.
    LaunchVolley(*this);
}

Routine PlayGameControll::ShootBall() {
    while (shotBall) {
        if (ballShooted < totalBallNow) {
            if (Time::time() - previousTime > kLaunchSpacing) {
                PoolerManager* pools = PoolerManager::Instance;
                GameObject* ball = pools && pools->ballPooler ? pools->ballPooler->GetPooledObject() : nullptr;
                if (!ball) {
                    // Without balls the volley stops here; the balls already
                    // out still come home and end the turn.
                    Log::Error("AIM", "no ball pool; volley stopped after " + std::to_string(ballShooted) + " balls");
                    shotBall = false;
                    Show(ballImageStart, false);
                    StartRoutine(BallControll::CheckEndTurn());
                    co_return;
                }
                ball->transform().SetPosition({posSpawnBall.x, posSpawnBall.y, 0});
                BallControll::direction = direction;
                ball->SetActive(true);
                ++ballShooted;
                previousTime = Time::time();
            }
            if (ballShooted == totalBallNow) {
                shotBall = false;
                Show(ballImageStart, false);
            }
        }
        co_await WaitSeconds(kLauncherPass);
    }
}

Routine PlayGameControll::Duplicated() {
    co_await WaitSeconds(kFirstSpeedUp);
    if (!ballEnd) {
        eventX2.Raise();
        Show(x2, true);
    }
    BallControll::duplicate = BallControll::DEFAULT_ * 2;
    StartRoutine(Duplicated2());
}

Routine PlayGameControll::Duplicated2() {
    co_await WaitSeconds(kSecondSpeedUp);
    if (!ballEnd) {
        eventX2.Raise();
        Show(x2, true);
    }
    BallControll::duplicate = BallControll::DEFAULT_ * 4;
}

void PlayGameControll::SetPosBallFirst(Vector2 pos) {
    posBallFirst = pos;
    if (ballImageEnd) {
        ballImageEnd->transform().SetPosition({pos.x, pos.y, 0});
        ballImageEnd->SetActive(true);
    }
}

void PlayGameControll::SetTextBall() {
    if (txtSllBallEnd) txtSllBallEnd->text = "x" + std::to_string(BallControll::ballEndShow);
}

void PlayGameControll::ButtonBallComeBack() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    // Only a volley in the air can be recalled; stopping the routines at any
    // other time would cut the board advance short and lock the aim.
    if (endTurn || ballEnd) {
        Log::Info("AIM", "recall ignored: no volley in the air");
        return;
    }
    shotBall = false;
    if (ballImageEnd) {
        ballImageEnd->transform().SetPosition({BallControll::posEnd.x, BallControll::posEnd.y, 0});
        ballImageEnd->SetActive(true);
    }
    // The count the balls will start from; shown even if none is in the air.
    BallControll::ballEndShow = (totalBall - ballShooted) + BallControll::ballEnd;
    SetTextBall();
    if (txtSllBallEnd) txtSllBallEnd->gameObject().SetActive(true);
    Show(ballImageStart, false);
    StopAllRoutines();
    eventBallComeBack.Raise();
    StartRoutine(BallControll::CheckEndTurn());
}

}  // namespace bv
