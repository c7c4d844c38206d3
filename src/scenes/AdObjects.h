#pragma once
// The advert objects of the launch scene, kept across scene changes: the
// facade with its GoogleAdsManager, the mediation controller and the focus
// watcher. Copies made again later destroy themselves when they wake.
namespace bv {

class OM_AdManager;

// Builds them (safe to call when they exist: the copies go). Returns the live facade.
OM_AdManager* BuildAdObjects();

}  // namespace bv
