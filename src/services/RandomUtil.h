#pragma once
// Random texts. Characters come from the operating system's random source, so
// two installs started in the same clock tick still get different ids.
#include <string>
#include <string_view>

namespace bv {

class RandomUtil {
public:
    static constexpr std::string_view kPlainAlphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The 32 printable ASCII punctuation characters in ASCII order.
    static constexpr std::string_view kPunctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

    // n characters of the plain alphabet, followed by punctuation when complex.
    static std::string GetRandomStr(bool isComplexStr, int n);
    static std::string GetRandomToken() { return GetRandomStr(false, 32); }
};

}  // namespace bv
