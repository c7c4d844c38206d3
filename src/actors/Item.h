#pragma once
#include <array>
// A numbered brick: square, one of the four triangles, or one of the four bomb
// bricks. The template decides which through the flags; the spawner sets
// `value` and `stt` before it activates the brick.
#include <string_view>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace bv {

class EffectTouch;
class ObjectPooler;
class Sprite;
class BrickFeel;
class SpriteRenderer;
class WorldText;

// Writes code 0 (empty) into cell `stt` of the level record, as a brick or a
// pickup does when it leaves the board for good. A cell outside the record is
// logged and left alone.
void ClearLevelCell(int stt, std::string_view who);

class Item : public Behaviour {
public:
    int value = 0;
    const Sprite* blue = nullptr;
    const Sprite* green = nullptr;
    const Sprite* lightYellow = nullptr;
    const Sprite* purple = nullptr;
    const Sprite* red = nullptr;
    const Sprite* yellow = nullptr;
    const Sprite* orange = nullptr;
    const Sprite* pink = nullptr;
    // The colour-blind-safe bodies in the colour rule's order (red, blue,
    // green, purple, orange, pink, light yellow, yellow); used when the
    // option is on and the template set them.
    std::array<const Sprite*, 8> safe{};
    int stt = 0;
    SpriteRenderer* sprite = nullptr;
    WorldText* text = nullptr;
    bool none = false;
    bool horizontal = false;
    bool vertical = false;
    bool cross = false;
    bool square = false;
    bool effectSquare = false;
    bool effectTgtl = false;
    bool effectTgtr = false;
    bool effectTgbl = false;
    bool effectTgbr = false;
    // Hit pop and burst colour (template data; may be null).
    BrickFeel* feel = nullptr;

    // One hit: a point off, the record rewritten, and the break when it reaches 0.
    void TakeDamage();
    // Destroyed by a blast whatever the number; bomb bricks pass the blast on.
    void Bom();
    void HorizontalBom();
    void VerticalBom();
    void SquareBom();
    void GetEffect();
    void SetColor();
    // Draws the body colour and the number as the player's options say (at
    // each activation, and again when an option changes).
    void ApplyOptions();
    // With larger numbers the room a number may take grows by this much.
    static constexpr float kLargeRoomScale = 1.1f;
    void ShowValue();

    // Colour index of a number: value mod 8 with the sign of value, so a
    // negative number gives a negative index (no colour).
    static int ColorIndex(int value) { return value % 8; }
    // The body sprite for `index` 0..7; null outside that range.
    const Sprite* SpriteForIndex(int index) const;

    std::string_view TypeName() const override { return "Item"; }

protected:
    void OnEnable() override;
    void OnCollisionEnter2D(const Collision2D& collision) override;
    void OnTriggerEnter2D(Collider2D& other) override;

private:
    float baseFontSize_ = 0;
    float baseMaxWidth_ = 0;
    float baseCornerRoom_ = 0;
    // The break itself (code 0, score, burst, back to the pool).
    void Break();
    void SpreadBlasts();
    void ShowBurst();
    // Shows this brick's flash of one kind: restarts the one still showing,
    // else lends one from `pool`.
    void Flash(ObjectPooler* pool, EffectTouch*& mine, Vector3 at);
    // The cell `stt` of a record list, or null (logged) when outside it.
    int* Cell(std::vector<int>* list, std::string_view what);

    // The flashes this brick lent, by kind (square, then the four triangles).
    EffectTouch* flashes_[5] = {};
};

}  // namespace bv
