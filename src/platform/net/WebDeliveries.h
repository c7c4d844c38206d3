#pragma once
// Answers on their way to the game, kept the same way whichever transport
// carried them (libcurl on a desktop, the browser's fetch in a page): held for
// their poll in fixed delivery, then handed to their callbacks in request
// order, each handing written down for recentDeliveries().
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/WebClient.h"

namespace bv {

struct WebDelivery {
    WebClient::RequestId id = 0;
    long long due = 0;     // poll at which it is handed over (fixed delivery)
    std::string address;   // without its query (it may carry the device id)
    WebResponse response;
    WebClient::Callback done;
};

class WebDeliveries {
public:
    std::vector<WebDelivery> refused;  // failed before leaving; reported at the next poll
    std::vector<WebDelivery> held;     // arrived, waiting for their poll (fixed delivery)

    // A cancelled request's answer is never handed over, even from the batch being handed over now.
    void Forget(WebClient::RequestId id);
    void ForgetAll();
    // Hands over `batch`, then every held answer due by poll `polls` (every held one in live delivery),
    // in (due, request) order. A callback may cancel or start requests meanwhile.
    void Deliver(std::vector<WebDelivery> batch, bool fixed, long long polls);

    const std::vector<WebClient::DeliveryRecord>& log() const { return log_; }
    std::size_t waiting() const { return refused.size() + held.size(); }

private:
    std::vector<WebDelivery> delivering_;  // the batch whose callbacks are running
    std::vector<WebClient::DeliveryRecord> log_;  // the last deliveries, oldest first
    std::uint64_t delivered_ = 0;
};

}  // namespace bv
