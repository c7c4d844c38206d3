/*
 * Builds the address afresh on each press and keeps it in urlFeedback.
 */
#include "services/Feedback.h"

#include "platform/services/Device.h"
#include "services/AppUtil.h"

namespace bv {

void Feedback::Fb() {
    urlFeedback = AppUtil::GetFeedbackAddress(-1);
    Device::OpenURL(urlFeedback);
}

}  // namespace bv
