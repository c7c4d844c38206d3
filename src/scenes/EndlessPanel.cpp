/*
 * Shows the result of a finished endless run and leads on to a new run or to the home screen.
 * BuildEndlessPanel fills the box with texts and buttons, hands the texts to the component on the
 * root and registers that root with EndlessRun. Enabling the root refreshes the texts, and the
 * buttons call PlayAgain or Home, which both reset the board before they go on.
 */
#include "scenes/EndlessPanel.h"

#include <string>

#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "scenes/SceneIndex.h"
#include "scenes/UiBuild.h"
#include "screens/BackDeviceGame.h"
#include "screens/ControlSound.h"
#include "turn/EndlessRun.h"

namespace bv {
namespace {

class EndlessPanel : public Behaviour {
public:
    Text* txtScore = nullptr;
    Text* txtBest = nullptr;
    Text* txtTurn = nullptr;
    std::string_view TypeName() const override { return "EndlessPanel"; }

    void PlayAgain() {
        ControlSound::Play(&ControlSound::PlaySoundButton);
        if (PoolerManager* pools = PoolerManager::Instance) pools->ResetBoard();
        // A new run draws new rows: the next seed.
        EndlessRun::Begin(EndlessRun::Seed() + 1);
        // Set before StartPlay, like the seed above, so that both values are in place when play
        // begins.
        PlayGameControll::totalBall = EndlessRun::kStartBalls;
        if (PlayGameControll* c = PlayGameControll::instane) c->StartPlay();
        BackDeviceGame::status = 0;
        // Hiding the panel also ends its Update, so the back key stops meaning Home once play is
        // on.
        gameObject().SetActive(false);
    }

    void Home() {
        ControlSound::Play(&ControlSound::PlaySoundButton);
        if (PoolerManager* pools = PoolerManager::Instance) pools->ResetBoard();
        SceneManager::LoadScene(scenes::kHome);
    }

protected:
    void OnEnable() override {
        ControlSound::Play(&ControlSound::PlaySoundEndGameFail);
        // The component is added to the root before its texts are made, so an enable in between
        // finds null pointers here.
        if (txtScore) txtScore->text = "Score " + std::to_string(EndlessRun::LastScore());
        if (txtBest)
            txtBest->text = "Best " + std::to_string(EndlessRun::BestScore()) + "  (turn " +
                            std::to_string(EndlessRun::BestTurn()) + ")";
        if (txtTurn) txtTurn->text = "Turn " + std::to_string(EndlessRun::Turn());
    }
    void Update() override {
        if (Input::GetBackKeyDown()) Home();
    }
};

}  // namespace

void BuildEndlessPanel(GameObject* root, GameObject* box) {
    auto* p = root->AddComponent<EndlessPanel>();
    Transform* b = &box->transform();
    ui::MakeText("endlessTitle", b, "Game over", {0, 300}, {700, 100}, 68)->raycastTarget = false;
    p->txtTurn = ui::MakeText("txtEndlessTurn", b, "Turn 1", {0, 170}, {700, 80}, 52);
    p->txtScore = ui::MakeText("txtEndlessScore", b, "Score 0", {0, 50}, {700, 100}, 72);
    p->txtBest = ui::MakeText("txtEndlessBest", b, "Best 0", {0, -70}, {760, 80}, 50);
    for (Text* t : {p->txtTurn, p->txtScore, p->txtBest}) t->raycastTarget = false;
    ui::MakeButton("ButtonEndlessAgain", b, "ui/button_green", {170, -260}, {320, 120}, [p] { p->PlayAgain(); },
                   "Play again", 48);
    ui::MakeButton("ButtonEndlessHome", b, "ui/button_red", {-190, -260}, {280, 120}, [p] { p->Home(); }, "Home", 54);
    EndlessRun::panel = root;
}

}  // namespace bv
