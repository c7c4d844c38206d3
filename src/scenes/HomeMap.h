#pragma once
// The home screen's level map: a recycling scroll list of map rows between
// the top and bottom bands, one row template of five level buttons (named
// "Level<N>" once shown), and the loading panel a level button opens.
namespace bv {

class GameObject;
class RecyclingScrollList;
class Transform;

// Builds the map under `homeCanvas`; `panelLoading` is what a level button
// shows. The list is created inactive-free: it starts with the scene.
RecyclingScrollList* BuildHomeMap(Transform* homeCanvas, GameObject* panelLoading);
// The loading panel ("panelLoading", inactive) on its own canvas.
GameObject* BuildLoadingPanel();

}  // namespace bv
