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
    Registry().push_back(this);
}

void Renderer2D::RuntimeDetach() { std::erase(Registry(), this); }

}  // namespace bv
