#pragma once
// The art review screen (--gallery): every PNG under <assets>/sprites, found
// by walking the folder so nothing new is left out, labelled by resource path
// (a gold folder title, then each name); bricks carry numbers in world text,
// the break burst strip is shown frame by frame, the screen UI widgets appear
// in their states, and the twelve sound cues are listed. One frame holds it
// all: the art is drawn at the largest size that still fits.
namespace bv {

// Builds the gallery into the current scene: a camera (one world unit is one
// pixel of a 540-wide frame, origin at the centre; a wider frame shows the
// same sheet at a finer density), the sprites with their labels, and a canvas
// with the widgets. Labels are measured through the open display when there
// is one, otherwise estimated.
void BuildGalleryScene();

}  // namespace bv
