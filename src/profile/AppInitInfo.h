#pragma once
// The player profile: one process-wide record, loaded once per launch by
// Bootrap and written back key by key by whoever changes a field.
#include <cstdint>
#include <string>
#include <vector>

#include "profile/RefreshRequest.h"

namespace bv {

class AppInitInfo {
public:
    AppInitInfo() = delete;

    static inline bool isFirstOpenApp = false;
    static inline int32_t bricks = 0;
    static inline int32_t rocketNum = 0;
    static inline int32_t tempAddBallNum = 0;
    static inline int32_t destoryOne = 0;
    static inline int32_t moveUpOne = 0;
    static inline int32_t destoryTwo = 0;
    static inline int32_t optionsNum = 2;
    static inline int32_t skin = 1;
    static inline std::vector<int32_t> have_skin;
    // Set (to true) by every change that must redraw shop items and brick
    // counters; each request is counted, see RefreshRequest.
    static inline RefreshRequest updateButton;
    static inline int32_t SignDays = 0;
    static inline bool SignWatchVideo = false;
    static inline int32_t AdClicks = 0;
    static inline int32_t ToadyAdClicksNum = 10;

    static inline const std::string BRICK_NUMBER = "brick_number";
    static inline const std::string BALL_SKIN = "ball_skin";
    static inline const std::string SIGN_DAYS = "sign_days";
    static inline const std::string HAVE_BALL_SKIN = "have_ball_skin";
    static inline const std::string ROCKET_NUM = "rocket_num";
    static inline const std::string TEMP_ADDBALL_NUM = "temp_add_ball_num";
    static inline const std::string DESTORY_ONE = "destory_one";
    static inline const std::string MOVEUP_ONE = "move_up_one";
    static inline const std::string DESTORY_TWO = "destory_two";
    static inline const std::string AD_CLICKS = "Ad_Clicks";

    // Loads the profile from the preferences store.
    static void InitInfo();
    // Back to the values of a fresh process (tests and a new run).
    static void ResetToProcessStart();
};

}  // namespace bv
