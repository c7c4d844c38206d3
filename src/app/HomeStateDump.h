#pragma once
// The home screen's part of the --dump-state report.
#include <nlohmann/json_fwd.hpp>

namespace bv {

// On the home screen: {"levelUnlock", "map": [{"level", "locked", "stars",
// "highlight"}, ...] for every shown map button in level order, "signIn":
// {"whichDayLiang", "SignDays", "claimed": [days], "videoEnabled", "open",
// "started"}, "shop"}. Null elsewhere.
nlohmann::json HomeStateJson();

}  // namespace bv
