/*
 * Builds a column of option buttons, each with an OptionToggle behaviour that flips its option and
 * shows its state. PlayerOptions holds the state; a toggle only remembers the change count it last
 * displayed. When that count moves on, Update redraws the caption, so a change made elsewhere
 * appears here as well.
 */
#include "scenes/OptionToggles.h"

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "profile/PlayerOptions.h"
#include "scenes/UiBuild.h"
#include "screens/ControlSound.h"

namespace bv {
namespace {

// Keeps a toggle's caption on its option's state, whoever changed it.
class OptionToggle : public Behaviour {
public:
    PlayerOptions::Option option = PlayerOptions::Option::ColourBlind;
    Text* caption = nullptr;

    void Toggle() {
        ControlSound::Play(&ControlSound::PlaySoundButton);
        PlayerOptions::Set(option, !PlayerOptions::Get(option));
        Show();
    }
    std::string_view TypeName() const override { return "OptionToggle"; }

protected:
    void OnEnable() override { Show(); }
    void Update() override {
        if (shownFor_ != PlayerOptions::changes()) Show();
    }

private:
    void Show() {
        // Recorded before the caption check, so a toggle without a caption doesn't come back here
        // every frame.
        shownFor_ = PlayerOptions::changes();
        if (!caption) return;
        const std::string line =
            std::string(PlayerOptions::Name(option)) + (PlayerOptions::Get(option) ? ": On" : ": Off");
        // The count moves for any option, so the text is often unchanged and is then left alone.
        if (caption->text != line) caption->text = line;
    }
    unsigned shownFor_ = 0;
};

}  // namespace

void BuildOptionToggles(Transform* parent, Vector2 first, float step, Vector2 size, float fontSize) {
    struct Def {
        const char* name;
        PlayerOptions::Option option;
    };
    static constexpr Def kDefs[] = {{"OptionColourBlind", PlayerOptions::Option::ColourBlind},
                                    {"OptionLargeNumbers", PlayerOptions::Option::LargeNumbers},
                                    {"OptionReducedMotion", PlayerOptions::Option::ReducedMotion}};
    Vector2 at = first;
    for (const Def& d : kDefs) {
        // The blank caption is a placeholder: it gives the button a text child, found below by
        // name, such as "OptionLargeNumbersCaption".
        Button* b = ui::MakeButton(d.name, parent, "ui/button_blue", at, size, nullptr, " ", fontSize);
        auto* toggle = b->gameObject().AddComponent<OptionToggle>();
        toggle->option = d.option;
        if (Transform* t = b->transform().Find(std::string(d.name) + "Caption"))
            toggle->caption = t->gameObject().GetComponent<Text>();
        b->onClick.Subscribe([toggle] { toggle->Toggle(); }, toggle);
        at.y -= step;
    }
}

}  // namespace bv
