#pragma once
// The launch scene (Bootrap and the run-long objects) and the home screen.
namespace bv {

void BuildLaunchScene();
void BuildHomeScene();

}  // namespace bv
