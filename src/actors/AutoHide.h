#pragma once
// Puts a pooled effect (blast, beam, burst) away after `timeOff` seconds; a
// laser beam also plays its sound when it appears, if sound is on.
#include "platform/engine/Behaviour.h"

namespace bv {

class AudioSource;

class AutoHide : public Behaviour {
public:
    bool lazer = false;
    AudioSource* audioLazer = nullptr;
    bool offTime = false;
    float timeOff = 0;

    void Off();

    std::string_view TypeName() const override { return "AutoHide"; }

protected:
    void OnEnable() override;
    // The delay runs on the frame clock: blasts and beams show many times a
    // volley, and a routine frame would be a heap allocation each.
    void Update() override;

private:
    bool counting_ = false;
    double offAt_ = 0;
};

}  // namespace bv
