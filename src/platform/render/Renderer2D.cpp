#include "platform/render/Renderer2D.h"

#include <algorithm>

namespace bv {
namespace {

std::vector<Renderer2D*>& Registry() {
    static std::vector<Renderer2D*> list;
    return list;
}

uint64_t gNextSequence = 1;

}  // namespace

const std::vector<Renderer2D*>& Renderer2D::Enabled() { return Registry(); }

void Renderer2D::ReserveEnabled(size_t count) { Registry().reserve(count); }

void Renderer2D::SortForDrawing(std::vector<Renderer2D*>& out) {
    // The sequence breaks ties, so a plain sort is stable without the buffer
    // stable_sort would allocate every frame.
    std::sort(out.begin(), out.end(), [](const Renderer2D* a, const Renderer2D* b) {
        if (a->sortingLayer != b->sortingLayer) return a->sortingLayer < b->sortingLayer;
        if (a->orderInLayer != b->orderInLayer) return a->orderInLayer < b->orderInLayer;
        return a->sequence_ < b->sequence_;
    });
}

void Renderer2D::RuntimeAttach() {
    sequence_ = gNextSequence++;
    slot_ = Registry().size();
    Registry().push_back(this);
}

void Renderer2D::RuntimeDetach() {
    // Swap with the last and pop: a pooled effect leaves in O(1). Drawing
    // order comes from the sort (its sequence breaks ties), not from here.
    std::vector<Renderer2D*>& list = Registry();
    if (slot_ >= list.size() || list[slot_] != this) return;
    list[slot_] = list.back();
    list[slot_]->slot_ = slot_;
    list.pop_back();
}

}  // namespace bv
