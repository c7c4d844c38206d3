#pragma once
// One tile of the cross-promotion panel. Until it has its picture it looks,
// every frame, for its item in the controller's answer (index 0 the big
// banner, 1 and 2 the first two small ads, 3 the featured app); it takes the
// item once the picture has arrived, and on the next frame hides its spinner
// and stops looking. A tile whose picture never comes keeps its spinner.
#include <string>

#include "platform/engine/Behaviour.h"
#include "services/MoreApp.h"

namespace bv {

class GameObject;
class Image;
class Text;

class AdsItem : public Behaviour {
public:
    GameObject* Loading = nullptr;
    GameObject* download = nullptr;
    Image* AppImage = nullptr;
    std::string AppStoreUrl;
    Text* AppTitle = nullptr;        // filled with TitleFor when the picture arrives
    Text* AppDescription = nullptr;  // the featured entry's description
    int imageindex = 0;
    bool isLoaded = false;
    bool isdone = false;

    // Bound to the picture: open the store address, then "click_more_app"
    // twice, the second with "app_link". Nothing without an address.
    void ImageClick();
    // The tile's caption: the answer's title, else a name read from the
    // store address, so no tile stands without one.
    static std::string TitleFor(const MoreApp::AdsItemType2& item);

    std::string_view TypeName() const override { return "AdsItem"; }

protected:
    void Update() override;
};

}  // namespace bv
