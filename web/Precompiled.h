// The standard headers most of the game's files include, parsed once for the
// whole browser build (web/Makefile) instead of once per file; the desktop
// build precompiles the same list (BV_PCH_STD in CMakeLists.txt).
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
