#pragma once
// The controller of a secondary video-ad network. It has no effect in the
// game: its initialiser only says which platform it would start on, its show
// does nothing, and nothing calls either.
#include <string>

#include "services/AppBehaviour.h"

namespace bv {

class VideoAdsContrl : public AppBehaviour {
public:
    // "ads.secondaryVideoNetwork.androidGameId" / ".iosGameId".
    std::string androidGameId;
    std::string iosGameId;
    // The platform it initialises for (the device's by default).
    std::string platform;

    VideoAdsContrl();
    // Logs "Android init Advertisemet", "iOS init Advertisemet" or
    // "PC not init Advertisement".
    void Init();
    void ShowVideoAds() {}

    std::string_view TypeName() const override { return "VideoAdsContrl"; }
};

}  // namespace bv
