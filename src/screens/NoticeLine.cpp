#include "screens/NoticeLine.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "scenes/UiBuild.h"

namespace bv {

void NoticeLine::Awake() { live_ = this; }

void NoticeLine::OnDestroy() {
    if (live_ == this) live_ = nullptr;
}

bool NoticeLine::Show(std::string_view line) {
    Log::Info("NOTICE", std::string(line));
    if (!live_ || !live_->text) return false;
    live_->text->text = std::string(line);
    live_->left_ = kSeconds;
    live_->gameObject().transform().GetChild(0)->gameObject().SetActive(true);
    return true;
}

std::string NoticeLine::Current() {
    if (!live_ || !live_->text || !live_->text->gameObject().activeInHierarchy()) return {};
    return live_->text->text;
}

void NoticeLine::Update() {
    if (left_ <= 0) return;
    left_ -= Time::unscaledDeltaTime();
    if (left_ <= 0) gameObject().transform().GetChild(0)->gameObject().SetActive(false);
}

NoticeLine* BuildNoticeLine() {
    Canvas* canvas = ui::MakeCanvas("NoticeCanvas", 40);
    auto* notice = canvas->gameObject().AddComponent<NoticeLine>();
    // A dark strip behind the line keeps it readable over any screen.
    // At the very foot, under every panel: a panel's own buttons and prices
    // (the shop's bottom row said "Need N more bricks" over its prices) stay in view.
    Image* strip = ui::MakeImage("noticeStrip", &canvas->transform(), {}, {0, 0}, {1000, 90},
                                 Color{0.02f, 0.03f, 0.08f, 0.9f});
    strip->raycastTarget = false;
    UIRect* r = strip->gameObject().GetComponent<UIRect>();
    r->anchorMin = r->anchorMax = {0.5f, 0};
    r->SetAnchoredPosition({0, 50});
    notice->text = ui::MakeText("noticeText", &strip->transform(), "", {0, 0}, {960, 84}, 40,
                                Color::FromBytes(255, 236, 170));
    strip->gameObject().SetActive(false);
    return notice;
}

}  // namespace bv
