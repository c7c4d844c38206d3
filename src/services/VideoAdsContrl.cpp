/*
 * Copies both game ids and the device platform into public fields at construction; Init compares
 * the platform text exactly, so any value but "Android" or "iOS" takes the PC line.
 */
#include "services/VideoAdsContrl.h"

#include "platform/services/Device.h"
#include "platform/services/Settings.h"

namespace bv {

VideoAdsContrl::VideoAdsContrl()
    : androidGameId(Settings::Instance().GetString("ads.secondaryVideoNetwork.androidGameId")),
      iosGameId(Settings::Instance().GetString("ads.secondaryVideoNetwork.iosGameId")),
      platform(Device::Platform()) {}

void VideoAdsContrl::Init() {
    if (platform == "Android")
        Log("Android init Advertisemet");
    else if (platform == "iOS")
        Log("iOS init Advertisemet");
    else
        Log("PC not init Advertisement");
}

}  // namespace bv
