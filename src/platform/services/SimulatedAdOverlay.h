#pragma once
// The window form of a simulated full-screen advert: a canvas above every
// other, a dark backdrop that swallows touches, the advert's caption, a
// countdown of its unscaled time left, a clickable body and a close button.
// Made and destroyed by SimulatedAdNetwork; survives scene changes while open.
#include <string>
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class Text;

namespace ads {
class SimulatedAdNetwork;
}

class SimulatedAdOverlay : public Behaviour {
public:
    // Above every game canvas and panel.
    static constexpr int kSortOrder = 30000;
    static constexpr std::string_view kCloseButton = "ButtonCloseAd";
    static constexpr std::string_view kBody = "AdBody";

    // Builds the overlay for the network's open advert.
    static SimulatedAdOverlay* Create(ads::SimulatedAdNetwork& network, bool rewarded, const std::string& unitId);
    // The network is going: the overlay forgets it and removes itself.
    void Detach();

    std::string_view TypeName() const override { return "SimulatedAdOverlay"; }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    ads::SimulatedAdNetwork* network_ = nullptr;
    Text* countdown_ = nullptr;
    bool rewarded_ = false;
};

}  // namespace bv
