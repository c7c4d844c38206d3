#include "actors/Item.h"
#include "profile/PlayerOptions.h"

#include <limits>
#include <string>

#include "actors/BoardShake.h"
#include "actors/BrickFeel.h"
#include "actors/EffectTouch.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "scenes/SceneData.h"
#include "screens/ControlSound.h"

namespace bv {
namespace {

// A column blast stands on the board's middle height, so it spans all nine rows.
constexpr float kColumnBlastY = 0.59f;

// Takes one object from `pool`, puts it at `at` and activates it.
void ShowFromPool(ObjectPooler* pool, Vector3 at) {
    if (!pool) return;
    GameObject* go = pool->GetPooledObject();
    go->transform().SetPosition(at);
    go->SetActive(true);
}

PoolerManager* Pools() {
    PoolerManager* pools = PoolerManager::Instance;
    if (!pools) Log::Warning("BRICK", "no pool manager: effect not shown");
    return pools;
}

bool InRecord(const std::vector<int>* list, int stt, std::string_view who) {
    if (!list) return false;  // no level loaded: nothing to keep up to date
    if (stt >= 0 && stt < static_cast<int>(list->size())) return true;
    Log::Warning("BRICK", std::string(who) + ": cell " + std::to_string(stt) + " is outside the level record (" +
                              std::to_string(list->size()) + " cells); record left unchanged");
    return false;
}

}  // namespace

void ClearLevelCell(int stt, std::string_view who) {
    if (InRecord(PlayGameControll::keysDim, stt, who)) (*PlayGameControll::keysDim)[static_cast<size_t>(stt)] = 0;
}

const Sprite* Item::SpriteForIndex(int index) const {
    // The colour-blind-safe set, when chosen and given by the template.
    if (PlayerOptions::colourBlind() && index >= 0 && index < static_cast<int>(safe.size()) &&
        safe[static_cast<size_t>(index)])
        return safe[static_cast<size_t>(index)];
    switch (index) {
        case 0: return red;
        case 1: return blue;
        case 2: return green;
        case 3: return purple;
        case 4: return orange;
        case 5: return pink;
        case 6: return lightYellow;
        case 7: return yellow;
        default: return nullptr;
    }
}

void Item::OnEnable() {
    // A pooled brick starts a new life: flashes of its last one are not its own.
    for (EffectTouch*& f : flashes_) f = nullptr;
    ApplyOptions();
}

void Item::ApplyOptions() {
    if (text) {
        // The template's sizes are the normal ones; the option scales from them.
        if (baseFontSize_ <= 0) {
            baseFontSize_ = text->fontSize;
            baseMaxWidth_ = text->maxWidth;
            baseCornerRoom_ = text->cornerRoom;
        }
        const bool large = PlayerOptions::largeNumbers();
        text->fontSize = baseFontSize_ * (large ? PlayerOptions::kLargeNumberScale : 1.0f);
        // The room a number may take grows less: the body's face is the limit.
        text->maxWidth = baseMaxWidth_ * (large ? kLargeRoomScale : 1.0f);
        text->cornerRoom = baseCornerRoom_ * (large ? kLargeRoomScale : 1.0f);
    }
    if (none) SetColor();
    ShowValue();
}

void Item::OnCollisionEnter2D(const Collision2D&) { TakeDamage(); }

void Item::OnTriggerEnter2D(Collider2D& other) {
    switch (other.gameObject().layer()) {
        case scene::kLayerBlast: Bom(); break;
        // The row left the board over the top; the level record still holds it
        // and it comes back from there.
        case scene::kLayerRemoval: gameObject().SetActive(false); break;
        case scene::kLayerDamage: TakeDamage(); break;
        default: break;
    }
}

int* Item::Cell(std::vector<int>* list, std::string_view what) {
    if (!InRecord(list, stt, what)) return nullptr;
    return &(*list)[static_cast<size_t>(stt)];
}

void Item::TakeDamage() {
    // The lowest number a level text can give has no number below it; it breaks as it is.
    if (value > std::numeric_limits<int>::min()) --value;
    GetEffect();
    if (feel) feel->Hit();
    if (int* key = Cell(PlayGameControll::keysDim, "brick"); key && *key == 2) *key = 1;
    if (int* number = Cell(PlayGameControll::valuesDim, "brick")) *number = value;
    ControlSound::Play(&ControlSound::PlaySoundTouchItem);
    if (value <= 0) Break();
    if (none) SetColor();
    ShowValue();
}

void Item::Bom() {
    // A brick caught by a blast goes whatever its number: no hit, no flash, no
    // sound; bomb bricks set off their own blasts, so chains spread.
    SpreadBlasts();
    ClearLevelCell(stt, "brick");
    if (PlayGameControll::instane) PlayGameControll::instane->CalculateScore();
    ShowBurst();
    gameObject().SetActive(false);
}

void Item::Break() {
    ClearLevelCell(stt, "brick");
    if (horizontal || vertical || cross || square) ControlSound::Play(&ControlSound::PlaySoundBoom);
    SpreadBlasts();
    if (PlayGameControll::instane) PlayGameControll::instane->CalculateScore();
    ShowBurst();
    gameObject().SetActive(false);
}

void Item::SpreadBlasts() {
    if (horizontal || vertical || cross || square) BoardShake::Kick();
    if (horizontal) HorizontalBom();
    if (vertical) VerticalBom();
    if (cross) {
        HorizontalBom();
        VerticalBom();
    }
    if (square) SquareBom();
}

void Item::ShowBurst() {
    PoolerManager* pools = Pools();
    if (!pools || !pools->brokenPooler) return;
    GameObject* go = pools->brokenPooler->GetPooledObject();
    go->transform().SetPosition(transform().position());
    // The shards fly in the colour the body had as it broke.
    if (feel)
        if (auto* shards = go->GetComponent<SpriteRenderer>()) shards->color = feel->BodyColour(*this);
    go->SetActive(true);
}

void Item::HorizontalBom() {
    if (PoolerManager* pools = Pools()) ShowFromPool(pools->effectBoomHorizontalPooler, {0, transform().position().y, 0});
}

void Item::VerticalBom() {
    if (PoolerManager* pools = Pools())
        ShowFromPool(pools->effectBoomVerticalPooler, {transform().position().x, kColumnBlastY, 0});
}

void Item::SquareBom() {
    if (PoolerManager* pools = Pools()) ShowFromPool(pools->effectBoomSquarePooler, transform().position());
}

void Item::GetEffect() {
    if (!(effectSquare || effectTgbl || effectTgbr || effectTgtl || effectTgtr)) return;
    if (PlayerOptions::reducedMotion()) return;  // no flash on every hit
    PoolerManager* pools = Pools();
    if (!pools) return;
    const Vector3 at = transform().position();
    if (effectSquare) Flash(pools->effectTouchSquarePooler, flashes_[0], at);
    if (effectTgbl) Flash(pools->effectTouchTgblPlooer, flashes_[1], at);
    if (effectTgbr) Flash(pools->effectTouchTgbrPooler, flashes_[2], at);
    if (effectTgtl) Flash(pools->effectTouchTgtlPlooer, flashes_[3], at);
    if (effectTgtr) Flash(pools->effectTouchTgtrPooler, flashes_[4], at);
}

void Item::Flash(ObjectPooler* pool, EffectTouch*& mine, Vector3 at) {
    // In a big volley a brick is hit many times a second; a new 1.1 s flash
    // per hit piled up hundreds of sprites on one spot and slowed every drawn
    // frame. Restarting the brick's own flash looks the same: full at each hit.
    if (mine && mine->lender == this && mine->gameObject().activeInHierarchy()) {
        mine->transform().SetPosition(at);
        mine->Restart();
        return;
    }
    mine = nullptr;
    if (!pool) return;
    GameObject* go = pool->GetPooledObject();
    go->transform().SetPosition(at);
    EffectTouch* fx = go->GetComponent<EffectTouch>();
    if (fx) fx->lender = this;
    go->SetActive(true);
    if (fx && go->activeInHierarchy()) mine = fx;
}

void Item::SetColor() {
    // A negative number has no colour: the body keeps the sprite it has.
    const Sprite* body = SpriteForIndex(ColorIndex(value));
    if (body && sprite) sprite->sprite = body;
}

void Item::ShowValue() {
    if (!text) return;
    // Only a changed number is written, so the text cache is asked once per string.
    std::string shown = std::to_string(value);
    if (text->text != shown) text->text = std::move(shown);
}

}  // namespace bv
