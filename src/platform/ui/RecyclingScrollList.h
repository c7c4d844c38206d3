#pragma once
// A vertical list of `rowCount` rows, each `rowHeight` reference pixels tall,
// shown inside its object's UIRect (the viewport, which clips them). Only a
// few copies of the row exist: as many as the viewport can show at once plus
// one spare. While the list scrolls, a copy that leaves one end is moved to
// the other and told its new row index through `updateRow`; copies whose row
// would fall outside 0 .. rowCount - 1 are hidden.
//
// The content position is how far the list has scrolled, in reference pixels:
// 0 shows row 0 at the top edge, larger values show later rows. Dragging (from
// anywhere in the viewport, buttons included: a tap without movement still
// presses them) moves it with the pointer and lets it coast on release with a
// decaying velocity; the mouse wheel steps it. Both ends are hard stops.
//
//   auto* list = viewport->AddComponent<RecyclingScrollList>();  // object inactive
//   list->rowHeight = 230;
//   list->rowCount = 12;
//   list->makeRow = [](Transform* parent) { return BuildRow(parent); };
//   list->updateRow = [](GameObject& row, int index) { ShowRow(row, index); };
//   viewport->SetActive(true);  // copies are made at Start, then onStarted runs
#include <functional>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace bv {

class GameObject;
class PointerArea;
class Transform;

class RecyclingScrollList : public Behaviour {
public:
    // Builds one inactive-or-active copy of the row under `parent`; the list
    // positions it and toggles it. Must return a new object with a UIRect.
    using RowFactory = std::function<GameObject*(Transform* parent)>;
    using RowUpdate = std::function<void(GameObject& row, int index)>;

    int rowCount = 0;
    float rowHeight = 200.0f;
    RowFactory makeRow;
    RowUpdate updateRow;
    // Runs once at the end of Start, after the first rows are shown.
    std::function<void()> onStarted;

    // Fraction of the coasting velocity kept after one second.
    float decelerationRate = 0.135f;
    // Reference pixels per wheel notch.
    float wheelStep = 120.0f;

    float contentPosition() const { return position_; }
    // Moves the content, clamped to 0 .. maxPosition(); stops any coasting.
    void SetContentPosition(float position);
    // Far end of the content: rows × height − viewport height, at least 0.
    float maxPosition() const;
    // Moves the content the least that shows the span from `top` to `bottom`
    // (reference pixels down from row 0's top edge) whole; a span taller than
    // the viewport shows its top. Rows change at once, as SetContentPosition.
    void ScrollToShow(float top, float bottom);
    float velocity() const { return velocity_; }
    bool dragging() const { return dragging_; }
    float viewportHeight() const;

    // The copies made so far (shown or hidden), and the row each shows (-1: none).
    const std::vector<GameObject*>& copies() const { return copies_; }
    int RowOf(const GameObject& copy) const;
    // Shows the rows again from scratch, calling updateRow on every shown copy
    // (after rowCount changed, or the data behind the rows).
    void Refresh();

    std::string_view TypeName() const override { return "RecyclingScrollList"; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    void Layout(bool force);
    void EnsureCopies();
    float Clamp(float position) const;
    float ToCanvasY(Vector2 screen) const;

    PointerArea* area_ = nullptr;
    std::vector<GameObject*> copies_;
    std::vector<int> shownRow_;
    float position_ = 0;
    float velocity_ = 0;
    bool dragging_ = false;
    bool started_ = false;
    float lastPointerY_ = 0;   // canvas y of the pointer at the last drag event
    float dragMoved_ = 0;      // content moved by drags since the last frame
};

}  // namespace bv
