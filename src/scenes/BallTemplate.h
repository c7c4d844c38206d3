#pragma once
// The ball template "Templates/ballPooler" that the ball pool copies.
namespace bv {

// Registers the ball template: a dynamic, bullet circle on the ball layer
// with the bouncy ball material, the current skin's sprite and BallControll.
void RegisterBallTemplate();

}  // namespace bv
