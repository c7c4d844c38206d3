#include "scenes/UiBuild.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RaiseOnOpen.h"
#include "platform/ui/StackLayout.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"

namespace bv::ui {
namespace {

// The frame sprites and their nine-slice insets (sprite pixels, as the art
// generator draws them: tools/art/ui.py) and corner scale.
struct FrameDef {
    std::string_view sprite;
    SliceBorder border;
    float pixelSize;
};
constexpr FrameDef kFrames[] = {
    {"ui/panel", {64, 64, 64, 64}, 1.0f},
    {"ui/button_green", {56, 56, 60, 64}, 0.75f},
    {"ui/button_blue", {56, 56, 60, 64}, 0.75f},
    {"ui/button_red", {56, 56, 60, 64}, 0.75f},
    {"ui/button_grey", {56, 56, 60, 64}, 0.75f},
    // The shop's tiles swap among these three; one border serves them all.
    {"Skin/buy_ball_bg", {44, 44, 44, 48}, 1.0f},
    {"Skin/have_ball_bg", {44, 44, 44, 48}, 1.0f},
    {"Skin/using_bg", {44, 44, 44, 48}, 1.0f},
    // The sign-in days' tiles.
    {"Skin/sign_day_bg_default", {40, 40, 40, 40}, 1.0f},
    {"Skin/sign_doday_bg01", {40, 40, 40, 40}, 1.0f},
    {"Skin/sign_more_bg_default", {40, 40, 40, 40}, 1.0f},
    {"Skin/sign_doday_bg02", {40, 40, 40, 40}, 1.0f},
};

// How much of a frame's border the caption keeps clear of: the outer part
// (the rim and the rounded corner), not the soft inner edge.
constexpr float kCaptionInsetShare = 0.7f;

}  // namespace

Color CaptionInk(std::string_view sprite) {
    // White reads on the blue, red and grey faces; the bright green and
    // orange ones need dark ink to reach 4.5:1.
    for (std::string_view bright : {"ui/button_green", "ui/button_round_green", "Skin/buy_ball_bg", "Skin/using_bg"})
        if (sprite == bright) return kInkOnBright;
    return Color::White();
}

// The match is on the exact sprite path, and an unknown name leaves `image` untouched. Slicing is
// set once, at build time: BuyBallControll::SetSprite later swaps only the sprite, so the border
// chosen here stays. Sprites that replace each other on one image therefore need the same entry
// values.
bool SliceIfFrame(Image& image, std::string_view sprite) {
    for (const FrameDef& f : kFrames) {
        if (f.sprite != sprite) continue;
        image.type = ImageType::Sliced;
        image.border = f.border;
        image.pixelSize = f.pixelSize;
        return true;
    }
    return false;
}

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
    // With no sprite name, both the load and the frame lookup are skipped and only the tint is
    // set, which is how the panel backdrop is made.
    if (!sprite.empty()) {
        img->sprite = Resources::LoadSprite(sprite);
        SliceIfFrame(*img, sprite);
    }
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
        // On a framed button the caption keeps off the rounded border, so a
        // long word shrinks to the face instead of running over the frame.
        Vector2 face = size;
        if (img->type == ImageType::Sliced)
            face.x = std::max(size.x * 0.5f,
                              size.x - (img->border.left + img->border.right) * img->pixelSize * kCaptionInsetShare);
        Text* t = MakeText(std::string(name) + "Caption", &img->transform(), caption, {0, 0}, face, fontSize,
                           CaptionInk(sprite));
        t->raycastTarget = false;
    }
    return button;
}

GameObject* MakePanel(std::string_view name, Transform* canvas, Vector2 boxSize, GameObject** root) {
    Image* backdrop = MakeImage(name, canvas, {}, {0, 0}, {1080, 1920}, Color{0.02f, 0.03f, 0.08f, 0.72f});
    backdrop->gameObject().GetComponent<UIRect>()->Stretch();
    // The box is a child of the backdrop, so showing or hiding the root handles both.
    Image* box = MakeImage(std::string(name) + "Box", &backdrop->transform(), "ui/panel", {0, 0}, boxSize);
    // The panel opened last is the one on top.
    backdrop->gameObject().AddComponent<RaiseOnOpen>();
    if (root) *root = &backdrop->gameObject();
    return &box->gameObject();
}

GameObject* MakeStackPanel(std::string_view name, Transform* canvas, float width, GameObject** root) {
    // The starting height is the padding alone, 2 * 64 = 128, which is right for a box with no
    // children yet.
    GameObject* box = MakePanel(name, canvas, {width, 2 * kPanelPadding}, root);
    auto* stack = box->AddComponent<StackLayout>();
    stack->padding = kPanelPadding;
    stack->spacing = kPanelSpacing;
    return box;
}

GameObject* MakeRow(std::string_view name, Transform* parent, float height, float spacing) {
    // The width starts at 0 because the children decide it; only the height is fixed.
    GameObject* row = MakeGroup(name, parent, {0, 0}, {0, height});
    auto* stack = row->AddComponent<StackLayout>();
    stack->axis = StackLayout::Axis::Row;
    stack->spacing = spacing;
    return row;
}

GameObject* MakeColumn(std::string_view name, Transform* parent, float width, float spacing) {
    GameObject* column = MakeGroup(name, parent, {0, 0}, {width, 0});
    // The axis keeps its default here, unlike in MakeRow, and no padding is set because the
    // surrounding panel has its own.
    column->AddComponent<StackLayout>()->spacing = spacing;
    return column;
}

}  // namespace bv::ui
