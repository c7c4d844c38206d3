/*
 * Builds the window of a simulated advert from canvas, image, text and button components and ties
 * its buttons to the network that opened it. Clicks and the countdown go through network_, which
 * is null once the two have parted. Either side may end first: the network calls Detach, or the
 * object is destroyed and OnDestroy tells the network to drop its pointer.
 */
#include "platform/services/SimulatedAdOverlay.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/services/SimulatedAds.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"

namespace bv {
namespace {

Text* AddText(Transform* parent, std::string_view name, std::string_view text, Vector2 centre, Vector2 size,
              float fontSize, Color color) {
    UIRect* r = UIRect::Create(name, parent, centre, size);
    auto* t = r->gameObject().AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    return t;
}

Button* AddButton(Transform* parent, std::string_view name, std::string_view caption, Vector2 centre, Vector2 size,
                  Color color) {
    UIRect* r = UIRect::Create(name, parent, centre, size);
    auto* img = r->gameObject().AddComponent<Image>();
    img->color = color;
    auto* b = r->gameObject().AddComponent<Button>();
    AddText(&r->transform(), std::string(name) + "Caption", caption, {0, 0}, size, 48, Color::White());
    return b;
}

}  // namespace

SimulatedAdOverlay* SimulatedAdOverlay::Create(ads::SimulatedAdNetwork& network, bool rewarded,
                                               const std::string& unitId) {
    GameObject* go = GameObject::Create("SimulatedAdOverlay");
    GameObject::DontDestroyOnLoad(go);
    auto* canvas = go->AddComponent<Canvas>();
    canvas->sortOrder = kSortOrder;
    auto* overlay = go->AddComponent<SimulatedAdOverlay>();
    overlay->network_ = &network;
    overlay->rewarded_ = rewarded;

    Transform* root = &go->transform();
    UIRect* backdrop = UIRect::Create("AdBackdrop", root, {0, 0}, {1080, 1920});
    backdrop->Stretch();
    backdrop->gameObject().AddComponent<Image>()->color =
        rewarded ? Color{0.08f, 0.05f, 0.16f, 1} : Color{0.04f, 0.09f, 0.14f, 1};
    Transform* back = &backdrop->transform();
    AddText(back, "AdCaption", rewarded ? "Rewarded video" : "Advertisement", {0, 560}, {1000, 120}, 80,
            Color::FromBytes(255, 214, 90));
    AddText(back, "AdUnit", network.name() + "  " + unitId, {0, 440}, {1000, 80}, 36, Color::Grey());
    // The names kBody and kCloseButton matter beyond this window: while the advert is open, the
    // network's HandleInput lets through only clicks on these two targets.
    Button* body = AddButton(back, kBody, "Tap to learn more", {0, 0}, {860, 620}, Color{0.18f, 0.32f, 0.55f, 1});
    body->onClick.Subscribe([overlay] {
        // Tested at click time, because Detach may have cleared the pointer since the handler was
        // subscribed.
        if (overlay->network_) overlay->network_->ClickShowing();
    });
    overlay->countdown_ = AddText(back, "AdCountdown", "", {0, -460}, {1000, 100}, 56, Color::White());
    Button* close = AddButton(back, kCloseButton, rewarded ? "Close (no reward)" : "Close", {300, 800},
                              {420, 130}, Color{0.35f, 0.1f, 0.1f, 1});
    close->onClick.Subscribe([overlay] {
        if (overlay->network_) overlay->network_->CloseShowing();
    });
    return overlay;
}

void SimulatedAdOverlay::Detach() {
    // Cleared before Destroy, so that OnDestroy does not call back into a network that may be in
    // the middle of its own destructor.
    network_ = nullptr;
    GameObject::Destroy(&gameObject());
}

void SimulatedAdOverlay::Update() {
    if (!network_ || !countdown_) return;
    // Rounding up keeps the countdown above 0 while time is left: 0.2 s shows as 1, and exactly 4
    // s shows as 4.
    const int left = static_cast<int>(std::ceil(network_->showRemaining()));
    countdown_->text = rewarded_ ? "Reward in " + std::to_string(left) + " s" : "Closes in " + std::to_string(left) + " s";
}

void SimulatedAdOverlay::OnDestroy() {
    if (network_) network_->OverlayGone(this);
    network_ = nullptr;
}

}  // namespace bv
