#pragma once
// The one check every outgoing address passes, whether the web client fetches
// it or the device opens it in a browser or store: an allowed scheme, a host
// right after it, well-formed UTF-8, no blanks or control characters, and a
// bounded length. The answer names the first problem found, for the log line.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace bv {

enum class AddressProblem {
    None,
    Empty,
    TooLong,
    BadUtf8,       // a byte sequence that is not UTF-8
    BlankOrControl,
    Scheme,        // not one of the allowed schemes
    NoHost,        // nothing (or only a user or port) between the scheme and the path
};

struct AddressVerdict {
    AddressProblem problem = AddressProblem::None;
    std::string reason;  // empty when the address passed

    bool ok() const { return problem == AddressProblem::None; }
};

constexpr std::size_t kMaxAddressLength = 4096;

// `schemes` are lower-case prefixes including "://" ("https://"); the address's
// scheme is compared without regard to case.
AddressVerdict CheckAddress(std::string_view address, std::span<const std::string_view> schemes);

// The address cut to 200 bytes with every control or non-ASCII byte shown as
// '?', safe to put in a log line.
std::string ShownAddress(std::string_view address);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace bv
