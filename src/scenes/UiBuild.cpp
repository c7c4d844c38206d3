#include "scenes/UiBuild.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"

namespace bv::ui {

Canvas* MakeCanvas(std::string_view name, int sortOrder) {
    GameObject* go = GameObject::Create(name);
    auto* canvas = go->AddComponent<Canvas>();
    canvas->sortOrder = sortOrder;
    return canvas;
}

GameObject* MakeGroup(std::string_view name, Transform* parent, Vector2 centre, Vector2 size) {
    return &UIRect::Create(name, parent, centre, size)->gameObject();
}

Image* MakeImage(std::string_view name, Transform* parent, std::string_view sprite, Vector2 centre, Vector2 size,
                 Color tint) {
    GameObject* go = MakeGroup(name, parent, centre, size);
    auto* img = go->AddComponent<Image>();
    if (!sprite.empty()) img->sprite = Resources::LoadSprite(sprite);
    img->color = tint;
    return img;
}

Text* MakeText(std::string_view name, Transform* parent, std::string_view text, Vector2 centre, Vector2 size,
               float fontSize, Color color) {
    GameObject* go = MakeGroup(name, parent, centre, size);
    auto* t = go->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    return t;
}

Button* MakeButton(std::string_view name, Transform* parent, std::string_view sprite, Vector2 centre, Vector2 size,
                   std::function<void()> onClick, std::string_view caption, float fontSize) {
    Image* img = MakeImage(name, parent, sprite, centre, size);
    auto* button = img->gameObject().AddComponent<Button>();
    if (onClick) button->onClick.Subscribe(std::move(onClick));
    if (!caption.empty()) {
        Text* t = MakeText(std::string(name) + "Caption", &img->transform(), caption, {0, 0}, size, fontSize);
        t->raycastTarget = false;
    }
    return button;
}

GameObject* MakePanel(std::string_view name, Transform* canvas, Vector2 boxSize, GameObject** root) {
    Image* backdrop = MakeImage(name, canvas, {}, {0, 0}, {1080, 1920}, Color{0.02f, 0.03f, 0.08f, 0.72f});
    backdrop->gameObject().GetComponent<UIRect>()->Stretch();
    Image* box = MakeImage(std::string(name) + "Box", &backdrop->transform(), "ui/panel", {0, 0}, boxSize);
    if (root) *root = &backdrop->gameObject();
    return &box->gameObject();
}

}  // namespace bv::ui
