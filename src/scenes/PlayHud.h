#pragma once
// The play screen's canvas: captions, star bar, buttons, the aim slider and
// the panels that later screens fill. Built inactive where a panel starts
// hidden; the controller gets every reference.
namespace bv {

class PlayGameControll;

// Builds the play-screen UI and wires it into `controller`'s scene references.
void BuildPlayHud(PlayGameControll& controller);

}  // namespace bv
