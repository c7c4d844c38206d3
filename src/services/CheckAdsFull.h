#pragma once
// Kept across scene changes (the first instance wins): when the app regains
// focus, as it does when a full-screen advert closes, it clears the play
// controller's finishAdsVideo flag, which the continue button sets.
#include "services/AppBehaviour.h"

namespace bv {

class CheckAdsFull : public AppBehaviour {
public:
    static inline CheckAdsFull* instance = nullptr;

    std::string_view TypeName() const override { return "CheckAdsFull"; }

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;
};

}  // namespace bv
