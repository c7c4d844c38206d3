/*
 * Draws each character by a random index below the alphabet's size, 62 plain or 94 with
 * punctuation; n below 1 gives an empty text.
 */
#include "services/RandomUtil.h"

#include "platform/services/OsRandom.h"

namespace bv {

std::string RandomUtil::GetRandomStr(bool isComplexStr, int n) {
    const std::string alphabet = std::string(kPlainAlphabet) + (isComplexStr ? std::string(kPunctuation) : "");
    std::string out;
    for (int i = 0; i < n; ++i) out += alphabet[OsRandomBelow(static_cast<std::uint32_t>(alphabet.size()))];
    return out;
}

}  // namespace bv
