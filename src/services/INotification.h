#pragma once
// The back end local notifications go through (the game's one interface of its
// own): one implementation per device kind.
#include <cstdint>
#include <string>

namespace bv::ToolsExtend {

class INotification {
public:
    virtual ~INotification() = default;
    virtual void Init() = 0;
    // `delay` in milliseconds from now.
    virtual void SendNotification(int id, const std::string& title, const std::string& content,
                                  const std::string& small_icon, const std::string& big_icon, std::int64_t delay,
                                  bool hasSound, bool hasVibrate) = 0;
    virtual void CancelNotification(int id) = 0;
    virtual void CancelAllNotification() = 0;
    virtual void ApplicationPaused(bool paused) = 0;
};

}  // namespace bv::ToolsExtend
