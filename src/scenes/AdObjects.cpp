/*
 * Tests the static pointer of each advert object and creates only those whose pointer is still
 * null, then returns the facade.
 */
#include "scenes/AdObjects.h"

#include "platform/engine/GameObject.h"
#include "services/CheckAdsFull.h"
#include "services/GoogleAdsManager.h"
#include "services/MediationAdController.h"
#include "services/OM_AdManager.h"

namespace bv {

OM_AdManager* BuildAdObjects() {
    if (!OM_AdManager::ads) {
        // Created inactive, so that googleAdsManager is already assigned when SetActive(true) lets
        // the facade run.
        GameObject* facade = GameObject::Create("OM_AdManager", false);
        auto* om = facade->AddComponent<OM_AdManager>();
        om->googleAdsManager = facade->AddComponent<GoogleAdsManager>();
        facade->SetActive(true);
    }
    if (!MediationAdController::instance) GameObject::Create("MediationAdController")->AddComponent<MediationAdController>();
    if (!CheckAdsFull::instance) GameObject::Create("CheckAdsFull")->AddComponent<CheckAdsFull>();
    return OM_AdManager::ads;
}

}  // namespace bv
