#pragma once
// One line of text at the foot of the screen, clear of the panels, that says why a press did
// nothing the player can see (no browser to open a page, too few bricks) and
// fades after a few seconds. Each screen builds one; Show() finds it.
#include <string>
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class Text;

class NoticeLine : public Behaviour {
public:
    static constexpr float kSeconds = 3.0f;  // unscaled: it reads the same while paused

    Text* text = nullptr;

    // Shows `line` on the live notice (a line is also logged); false when
    // this screen has none.
    static bool Show(std::string_view line);
    // What the notice shows now, or empty when hidden.
    static std::string Current();

    std::string_view TypeName() const override { return "NoticeLine"; }

protected:
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    static inline NoticeLine* live_ = nullptr;
    float left_ = 0;
};

// Builds the notice on a canvas of its own, above every panel.
NoticeLine* BuildNoticeLine();

}  // namespace bv
