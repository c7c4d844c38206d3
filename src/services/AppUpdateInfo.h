#pragma once
// The update-check answer of the game's web service, read by field name:
//
//     {"c": "...", "m": "...", "d": {"upd_ver": "1.0.6", "upd_logs": ["Faster", "Fixes"],
//                                    "upd_url": "https://...", ...}}
//
// ParseAppUpdate is a plain function over the answer text (fuzzed on its own).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bv {

struct AppUpdateDetail {
    std::string id, name, detail, logo, remark, pkg, platform, admin_color, admin_url, admin_name, admin_logo,
        text_ad_title, text_ad_url, com_msg, com_msg_id, share_text, share_url, upd_url;
    std::vector<std::string> upd_logs;
    std::string upd_ver, upd_code, min_ver, min_code, create_time, update_time, more_text, more_text_url, state;
};

struct AppUpdateInfo {
    std::string c, m;
    AppUpdateDetail d;
};

// Nothing (with `why` set) when the text is not a JSON object, has no object
// "d", or a field the game uses has the wrong type ("upd_ver" and "upd_url"
// strings, "upd_logs" an array of strings). Other fields are taken when they
// are strings and left empty otherwise. A missing used field stays empty.
std::optional<AppUpdateInfo> ParseAppUpdate(std::string_view text, std::string* why = nullptr);

}  // namespace bv
