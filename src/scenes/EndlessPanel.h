#pragma once
// The end panel of an endless run: the run's score and turn beside the
// stored bests, "Play again" (a new run, the next seed) and "Home". It
// answers the back key itself (as Home) while it is up.
namespace bv {

class GameObject;

// Fills `box` (the panel's framed box) and makes `root` the run's panel.
void BuildEndlessPanel(GameObject* root, GameObject* box);

}  // namespace bv
