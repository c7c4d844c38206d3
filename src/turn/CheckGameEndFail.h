#pragma once
// The losing line: a trigger across the bottom of the board, below the lowest
// grid row. A brick entering it ends the level as lost, or offers the continue
// once per level when a rewarded video is ready.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Routine.h"

namespace bv {

class GameObject;

class CheckGameEndFail : public Behaviour {
public:
    // The continue offer of this level has been used; every level start clears it.
    static inline bool checkWatchedVideos = false;

    // Scene references; any left null falls back to the live controller's.
    GameObject* panelContinue = nullptr;
    GameObject* panelEndgame = nullptr;
    GameObject* dangreous = nullptr;

    // Waits `delay` seconds (the next frame when 0), then opens the end panel
    // in its lost form.
    Routine ShowEndgame(float delay);

    std::string_view TypeName() const override { return "CheckGameEndFail"; }

protected:
    void OnTriggerEnter2D(Collider2D& other) override;

private:
    // The bricks of one row cross together; one loss is one level end, so the
    // ones that follow in the same frame, or while the panel is on its way or
    // up, change nothing (no second interstitial, no second flip of isShowAd).
    bool AlreadyHandled() const;

    long long handledFrame_ = -1;
    RoutineHandle pending_;
};

}  // namespace bv
