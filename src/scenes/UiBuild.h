#pragma once
// Small builders for scene UI: images, texts and buttons on the 1080 x 1920
// reference canvas (centre-relative positions, y up).
#include <functional>
#include <string_view>

#include "platform/engine/Math.h"

namespace bv {

class Button;
class Canvas;
class GameObject;
class Image;
class Text;
class Transform;

namespace ui {

// A full-screen canvas object at the given sort order.
Canvas* MakeCanvas(std::string_view name, int sortOrder);
// An empty rectangle (a group or panel root).
GameObject* MakeGroup(std::string_view name, Transform* parent, Vector2 centre, Vector2 size);
Image* MakeImage(std::string_view name, Transform* parent, std::string_view sprite, Vector2 centre, Vector2 size,
                 Color tint = Color::White());
Text* MakeText(std::string_view name, Transform* parent, std::string_view text, Vector2 centre, Vector2 size,
               float fontSize, Color color = Color::White());
// A button with a sprite and an optional caption; the handler runs on click.
Button* MakeButton(std::string_view name, Transform* parent, std::string_view sprite, Vector2 centre, Vector2 size,
                   std::function<void()> onClick, std::string_view caption = {}, float fontSize = 44);
// A panel: a dimmed full-screen backdrop that swallows touches, and a framed
// box in the middle; returns the box. The backdrop object is the panel root.
GameObject* MakePanel(std::string_view name, Transform* canvas, Vector2 boxSize, GameObject** root);
// A panel whose box is `width` wide and as tall as its content: the box's
// children stack top to bottom with the panel padding and spacing.
GameObject* MakeStackPanel(std::string_view name, Transform* canvas, float width, GameObject** root);
// A row of children laid side by side, centred, `height` tall, as wide as
// they are (a button pair, a reward line); hidden children leave no gap.
GameObject* MakeRow(std::string_view name, Transform* parent, float height, float spacing);
// A column group inside a panel (a form's optional block), as tall as its children.
GameObject* MakeColumn(std::string_view name, Transform* parent, float width, float spacing);

// Frames drawn as nine-slices: every panel and button of one kind keeps one
// corner radius and border at any size. Applied by MakeImage and MakeButton
// to the frame sprites; true when `image` was set up as one.
bool SliceIfFrame(Image& image, std::string_view sprite);

// Dark ink for captions on bright faces (the bricks' numbers use the same).
constexpr Color kInkOnBright = Color{11 / 255.0f, 15 / 255.0f, 36 / 255.0f, 1};
// The caption colour that reads on a button of this sprite.
Color CaptionInk(std::string_view sprite);

// Panel metrics, reference pixels.
constexpr float kPanelPadding = 64;
constexpr float kPanelSpacing = 30;

}  // namespace ui
}  // namespace bv
