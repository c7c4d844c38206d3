/*
 * Scrolls a long vertical list with a small pool of row objects. Pointer and wheel events change
 * one clamped content position, and layout turns that position into a range of row indices spread
 * over the pool. Drag events move the rows at once, while the per-frame update only measures drag
 * speed and, after release, coasts. The pool and the list of shown rows run in parallel, one entry
 * per copy, and the pool grows but never shrinks.
 */
#include "platform/ui/RecyclingScrollList.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/PointerArea.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/UIRect.h"

namespace bv {
namespace {

// Below this speed (reference pixels per second) coasting stops.
constexpr float kStopSpeed = 1.0f;
// How fast the drag velocity follows the pointer (per second), as a scroll
// view of a phone engine does: smooth enough to ignore one jittery frame.
constexpr float kVelocityFollow = 10.0f;

// Needs n > 0. C++ remainders keep the sign of a, so -1 with n = 5 gives -1, then 4, which is a
// valid slot.
int PositiveMod(int a, int n) { return ((a % n) + n) % n; }

}  // namespace

void RecyclingScrollList::Awake() {
    if (!gameObject().GetComponent<UIRect>())
        Log::Warning("UI", "scroll list \"" + gameObject().name() + "\" has no UIRect; it shows nothing");
    if (!gameObject().GetComponent<RectMask>()) gameObject().AddComponent<RectMask>();
    area_ = gameObject().GetComponent<PointerArea>();
    if (!area_) area_ = gameObject().AddComponent<PointerArea>();
    area_->dragFromChildren = true;
    RecyclingScrollList* self = this;
    area_->onPointerDown.Subscribe(
        [self](Vector2 screen) {
            self->dragging_ = true;
            // Pressing catches a coasting list and holds it still.
            self->velocity_ = 0;
            self->dragMoved_ = 0;
            self->lastPointerY_ = self->ToCanvasY(screen);
        },
        this);
    area_->onDrag.Subscribe(
        [self](Vector2 screen) {
            if (!self->dragging_) return;
            const float y = self->ToCanvasY(screen);
            const float before = self->position_;
            // Finger up pulls the content up: later rows come into view.
            self->position_ = self->Clamp(self->position_ + (y - self->lastPointerY_));
            self->lastPointerY_ = y;
            // Counts the movement left after clamping, so pulling against an end builds up no
            // speed.
            self->dragMoved_ += self->position_ - before;
            self->Layout(false);
        },
        this);
    // The velocity is kept here; the next Update starts coasting from it.
    area_->onPointerUp.Subscribe([self](Vector2) { self->dragging_ = false; }, this);
    area_->onScroll.Subscribe(
        [self](float notches) {
            self->SetContentPosition(self->position_ - notches * self->wheelStep);
        },
        this);
}

void RecyclingScrollList::Start() {
    if (rowHeight <= 0) {
        Log::Warning("UI", "scroll list \"" + gameObject().name() + "\": row height " + std::to_string(rowHeight) +
                               " is not positive; using 100");
        rowHeight = 100;
    }
    if (rowCount < 0) rowCount = 0;
    position_ = Clamp(position_);
    EnsureCopies();
    Layout(true);
    // Set before the callback, so a SetContentPosition made inside onStarted lays the rows out at
    // once.
    started_ = true;
    if (onStarted) onStarted();
}

void RecyclingScrollList::Update() {
    if (!started_) return;
    const size_t had = copies_.size();
    EnsureCopies();
    const bool grew = copies_.size() != had;
    const float dt = Time::unscaledDeltaTime();
    if (dragging_) {
        if (dt > 0) {
            const float now = dragMoved_ / dt;
            // Moves part of the way to the measured speed: 20 pixels in 0.02 s is 1000 per second,
            // and a factor of 0.2 takes a velocity of 0 to 200. The cap at 1 stops overshoot on
            // frames longer than 0.1 s.
            velocity_ += (now - velocity_) * std::min(1.0f, dt * kVelocityFollow);
        }
        dragMoved_ = 0;
    } else if (velocity_ != 0) {
        const float next = position_ + velocity_ * dt;
        position_ = Clamp(next);
        // The power makes the decay independent of frame rate: two half-second frames slow the
        // list as much as a single one-second frame.
        velocity_ *= math::Pow(decelerationRate, dt);
        if (position_ != next || std::fabs(velocity_) < kStopSpeed) velocity_ = 0;  // an end stops it dead
    }
    Layout(grew);
}

void RecyclingScrollList::OnDisable() {
    dragging_ = false;
    velocity_ = 0;
}

// Before Start the position is only stored, clamped against the current rowCount, so set the row
// count first.
void RecyclingScrollList::SetContentPosition(float position) {
    position_ = Clamp(position);
    velocity_ = 0;
    dragMoved_ = 0;
    if (started_) Layout(false);
}

void RecyclingScrollList::ScrollToShow(float top, float bottom) {
    const float view = viewportHeight();
    if (top < position_ || bottom - top > view) SetContentPosition(top);
    else if (bottom > position_ + view) SetContentPosition(bottom - view);
}

float RecyclingScrollList::viewportHeight() const {
    const UIRect* r = gameObject().GetComponent<UIRect>();
    if (!r) return 0;
    const UIBox box = r->Box();
    // The box size includes scale, but rows are placed in unscaled units: a height of 600 at scale
    // 2 is a viewport of 300.
    return box.scale.y != 0 ? box.size.y / box.scale.y : box.size.y;
}

float RecyclingScrollList::maxPosition() const {
    return std::max(0.0f, static_cast<float>(rowCount) * rowHeight - viewportHeight());
}

float RecyclingScrollList::Clamp(float position) const {
    // std::clamp would let NaN through, and Layout could not turn it into a row index.
    if (!std::isfinite(position)) return 0;
    return std::clamp(position, 0.0f, maxPosition());
}

float RecyclingScrollList::ToCanvasY(Vector2 screen) const {
    const UIRect* r = gameObject().GetComponent<UIRect>();
    const Canvas* c = r ? r->canvas() : nullptr;
    // Without a canvas, negating y keeps the upward direction positive.
    return c ? c->ScreenToCanvas(screen).y : -screen.y;
}

int RecyclingScrollList::RowOf(const GameObject& copy) const {
    for (size_t i = 0; i < copies_.size(); ++i)
        if (copies_[i] == &copy) return shownRow_[i];
    return -1;
}

void RecyclingScrollList::Refresh() {
    // The row count may have shrunk, leaving the old position past the new end.
    position_ = Clamp(position_);
    EnsureCopies();
    Layout(true);
}

void RecyclingScrollList::EnsureCopies() {
    if (!makeRow || rowHeight <= 0) return;
    // What the viewport can show at once, one more for a row half in at each end.
    const int fit = static_cast<int>(std::ceil(viewportHeight() / rowHeight)) + 1;
    const int wanted = std::min(rowCount, std::max(1, fit));
    while (static_cast<int>(copies_.size()) < wanted) {
        GameObject* row = makeRow(&transform());
        if (!row) {
            Log::Warning("UI", "scroll list \"" + gameObject().name() + "\": the row factory made nothing");
            return;
        }
        row->SetActive(false);
        copies_.push_back(row);
        // No row yet, so the first Layout that uses this copy calls updateRow.
        shownRow_.push_back(-1);
    }
}

// A row's slot is its index modulo the pool size, so a row keeps its copy while it stays in range.
// With 6 copies, rows 2 to 7 use slots 2, 3, 4, 5, 0, 1; one row further, only slot 2 changes,
// from row 2 to row 8.
void RecyclingScrollList::Layout(bool force) {
    const int n = static_cast<int>(copies_.size());
    if (n == 0) return;
    const float viewH = viewportHeight();
    const int first = static_cast<int>(std::floor(position_ / rowHeight));
    for (int k = 0; k < n; ++k) {
        const int index = first + k;
        const int slot = PositiveMod(index, n);
        GameObject* copy = copies_[static_cast<size_t>(slot)];
        if (index < 0 || index >= rowCount) {
            if (copy->activeSelf()) copy->SetActive(false);
            shownRow_[static_cast<size_t>(slot)] = -1;
            continue;
        }
        // Offsets run from the viewport's centre, y up. With a view of 1000 and rows of 230, row 0
        // at position 0 sits at 500 - 115 = 385, its top on the viewport's edge.
        if (UIRect* r = copy->GetComponent<UIRect>())
            r->SetAnchoredPosition({0, viewH * 0.5f - rowHeight * (static_cast<float>(index) + 0.5f) + position_});
        if (!copy->activeSelf()) copy->SetActive(true);
        if (force || shownRow_[static_cast<size_t>(slot)] != index) {
            shownRow_[static_cast<size_t>(slot)] = index;
            if (updateRow) updateRow(*copy, index);
        }
    }
}

}  // namespace bv
