#include "scenes/SkillBar.h"

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/UiBuild.h"
#include "skills/OptionsControl.h"
#include "skills/Skill.h"

namespace bv {
namespace {

struct SkillButtonDef {
    const char* objectName;
    const char* sprite;
    const char* skillName;
    int price;
    void (OptionsControl::*press)();
};

// In the bar's order, left to right.
constexpr SkillButtonDef kButtons[] = {
    {"SkillRocket", "skills/rocket", "rocket", OptionsControl::kPriceRocket, &OptionsControl::ButtonRocket},
    {"SkillBalls", "skills/extra_balls", "balls", OptionsControl::kPriceBalls, &OptionsControl::ButtonVideoBalls},
    {"SkillUpObject", "skills/move_up", "upobject", OptionsControl::kPriceUpObject,
     &OptionsControl::ButtonVideoUpObject},
    {"SkillRemoveOne", "skills/remove_one", "removeone", OptionsControl::kPriceRemoveOne,
     &OptionsControl::ButtonVideoRemoveOne},
    {"SkillRemoveTwo", "skills/remove_two", "removetwo", OptionsControl::kPriceRemoveTwo,
     &OptionsControl::ButtonVideoRemoveTwo},
};

struct BuiltButton {
    Button* button;
    Text* stock;
    GameObject* badge;
    Text* price;
};

BuiltButton BuildButton(const SkillButtonDef& def, OptionsControl* bar, Transform* parent, Vector2 centre,
                        float size) {
    const std::string name = def.objectName;
    // Bound before the cooldown binds its own handler at start, so the press
    // is paid and fired first and the cooldown then takes the button.
    Button* button = ui::MakeButton(name, parent, def.sprite, centre, {size, size}, [bar, press = def.press] {
        (bar->*press)();
    });
    Transform* root = &button->transform();

    Image* fill = ui::MakeImage(name + "CoolDown", root, "ui/circle", {0, 0}, {size, size},
                                Color{0.0f, 0.0f, 0.0f, 0.55f});
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMethod::Radial360;
    fill->fillAmount = 0;
    fill->raycastTarget = false;

    // One pill above the icon, clear of it, holding one number: the stock
    // ("x2") or, at 0 stock, the price beside a coin. The button's disabled
    // tint reaches everything under it, so a greyed skill is grey all over.
    const float s = size / 110.0f;
    const Vector2 pillSize{92 * s, 40 * s};
    Image* pill = ui::MakeImage(name + "Pill", root, "ui/pill", {0, size * 0.5f + pillSize.y * 0.5f + 6 * s}, pillSize);
    pill->raycastTarget = false;
    Transform* p = &pill->transform();
    Text* stock = ui::MakeText(name + "Stock", p, "", {0, 0}, {pillSize.x - 16 * s, pillSize.y}, 30 * s);
    stock->raycastTarget = false;

    // The badge is its coin, with the price beside it.
    Image* badge = ui::MakeImage(name + "Badge", p, "ui/brick_coin", {-22 * s, 0}, {28 * s, 28 * s});
    badge->raycastTarget = false;
    Text* price = ui::MakeText(name + "Price", &badge->transform(), std::to_string(def.price), {38 * s, 0},
                               {46 * s, pillSize.y}, 28 * s);
    price->raycastTarget = false;
    badge->gameObject().SetActive(false);

    auto* cooldown = button->gameObject().AddComponent<Skill>();
    cooldown->icon = fill;
    cooldown->skillName = def.skillName;
    return {button, stock, &badge->gameObject(), price};
}

}  // namespace

OptionsControl* BuildSkillBar(Transform* canvasRoot, const SkillBarLayout& layout) {
    // The controller sits on its own object so that hiding the bar never
    // stops a rocket in flight or its lowering routine.
    GameObject* controlObject = GameObject::Create("OptionsControl", false);
    auto* bar = controlObject->AddComponent<OptionsControl>();

    const float width = layout.spacing * 4 + layout.buttonSize;
    GameObject* row = ui::MakeGroup("SkillBar", canvasRoot, layout.rowCentre, {width, layout.buttonSize});

    BuiltButton built[5];
    for (int i = 0; i < 5; ++i) {
        const Vector2 centre{(static_cast<float>(i) - 2.0f) * layout.spacing, 0};
        built[i] = BuildButton(kButtons[i], bar, &row->transform(), centre, layout.buttonSize);
    }
    bar->rocket = built[0].button;
    bar->num_rocket = built[0].stock;
    bar->logo_video_rocket = built[0].badge;
    bar->num_brick_rocket = built[0].price;
    bar->video_balls = built[1].button;
    bar->num_balls = built[1].stock;
    bar->logo_video_balls = built[1].badge;
    bar->num_brick_balls = built[1].price;
    bar->video_upobject = built[2].button;
    bar->num_upobject = built[2].stock;
    bar->logo_video_upobject = built[2].badge;
    bar->num_brick_upobject = built[2].price;
    bar->video_removeone = built[3].button;
    bar->num_removeone = built[3].stock;
    bar->logo_video_removeone = built[3].badge;
    bar->num_brick_removeone = built[3].price;
    bar->video_removetwo = built[4].button;
    bar->num_removetwo = built[4].stock;
    bar->logo_video_removetwo = built[4].badge;
    bar->num_brick_removetwo = built[4].price;

    GameObject* picture = GameObject::Create("RocketImage", false);
    auto* sprite = picture->AddComponent<SpriteRenderer>();
    sprite->sprite = Resources::LoadSprite("effects/rocket");
    sprite->size = {1.1f, 1.1f};
    sprite->SetSortingLayer(SortingLayer::Effects);
    sprite->orderInLayer = 20;
    picture->transform().SetPosition(layout.rocketStart);
    bar->image_rocket = picture;
    bar->startPos = layout.rocketStart;

    controlObject->SetActive(true);
    bar->initUI();
    return bar;
}

}  // namespace bv
