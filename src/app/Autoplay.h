#pragma once
// The playtest bot behind --autoplay: it aims at the lowest brick with a little
// jitter, fires whenever aiming is allowed, and ends the run when the level is
// won or lost.
namespace bv {

// Creates the bot object (it survives scene changes). Call after the scenes
// are registered.
void StartAutoplay();

}  // namespace bv
