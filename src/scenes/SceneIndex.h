#pragma once
// Scene build indices, and where the launch scene hands over.
namespace bv::scenes {

constexpr int kLaunch = 0;
constexpr int kPlay = 1;
constexpr int kHome = 2;
constexpr int kGallery = 3;

// The home screen normally; the play screen when the command line names a level.
inline int nextAfterLaunch = kHome;

}  // namespace bv::scenes
