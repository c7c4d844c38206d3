/*
 * Turns the answer text into an AppUpdateInfo. Fields the game depends on are checked by type, and
 * a mismatch leaves through Refuse with a reason; the other strings go through TakeString, which
 * skips what is missing or mistyped. The result is handed out only at the end, so a refusal
 * halfway returns nothing of what was read.
 */
#include "services/AppUpdateInfo.h"

#include <nlohmann/json.hpp>

namespace bv {
namespace {

using Json = nlohmann::json;

std::optional<AppUpdateInfo> Refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return std::nullopt;
}

void TakeString(const Json& object, const char* key, std::string& into) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_string()) into = it->get<std::string>();
}

}  // namespace

std::optional<AppUpdateInfo> ParseAppUpdate(std::string_view text, std::string* why) {
    // The last argument turns exceptions off: bad text gives a discarded value, tested next.
    const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) return Refuse(why, "not JSON");
    if (!root.is_object()) return Refuse(why, std::string("the answer is ") + root.type_name() + ", not an object");
    const auto d = root.find("d");
    if (d == root.end() || !d->is_object()) return Refuse(why, "no object \"d\"");
    // Checked ahead of the table below, because TakeString would silently skip a wrong type:
    // "upd_ver": 106 is refused here as a number instead of leaving upd_ver empty. A missing key
    // passes.
    for (const char* key : {"upd_ver", "upd_url"}) {
        const auto it = d->find(key);
        if (it != d->end() && !it->is_string())
            return Refuse(why, std::string("\"") + key + "\" is " + it->type_name() + ", not a string");
    }
    AppUpdateInfo info;
    TakeString(root, "c", info.c);
    TakeString(root, "m", info.m);
    AppUpdateDetail& out = info.d;
    if (const auto logs = d->find("upd_logs"); logs != d->end()) {
        if (!logs->is_array()) return Refuse(why, "\"upd_logs\" is not an array");
        for (const Json& line : *logs) {
            if (!line.is_string()) return Refuse(why, "an \"upd_logs\" entry is not a string");
            out.upd_logs.push_back(line.get<std::string>());
        }
    }
    // The table points at members of info, so it is good only while info lives. A new string field
    // needs a row here as well as its member.
    const std::pair<const char*, std::string*> fields[] = {
        {"id", &out.id}, {"name", &out.name}, {"detail", &out.detail}, {"logo", &out.logo},
        {"remark", &out.remark}, {"pkg", &out.pkg}, {"platform", &out.platform},
        {"admin_color", &out.admin_color}, {"admin_url", &out.admin_url}, {"admin_name", &out.admin_name},
        {"admin_logo", &out.admin_logo}, {"text_ad_title", &out.text_ad_title}, {"text_ad_url", &out.text_ad_url},
        {"com_msg", &out.com_msg}, {"com_msg_id", &out.com_msg_id}, {"share_text", &out.share_text},
        {"share_url", &out.share_url}, {"upd_url", &out.upd_url}, {"upd_ver", &out.upd_ver},
        {"upd_code", &out.upd_code}, {"min_ver", &out.min_ver}, {"min_code", &out.min_code},
        {"create_time", &out.create_time}, {"update_time", &out.update_time}, {"more_text", &out.more_text},
        {"more_text_url", &out.more_text_url}, {"state", &out.state},
    };
    for (const auto& [key, into] : fields) TakeString(*d, key, *into);
    return info;
}

}  // namespace bv
