/*
 * Judges an address text and reports the first thing wrong with it as a problem code plus a
 * sentence. CheckAddress runs its tests in a fixed order: size, UTF-8, blanks, scheme and last the
 * host, which is cut from what follows the scheme. ShownAddress is the companion for log lines and
 * also takes text that failed those tests. Nothing here keeps state between calls.
 */
#include "platform/net/AddressCheck.h"

namespace bv {
namespace {

// Only `text` is folded to lower case, so a prefix holding a capital letter can never match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string JoinSchemes(std::span<const std::string_view> schemes) {
    std::string out;
    for (std::size_t i = 0; i < schemes.size(); ++i) {
        if (i) out += i + 1 == schemes.size() ? " or " : ", ";
        out += schemes[i].substr(0, schemes[i].find(':'));
    }
    return out;
}

// The host of an authority "user@host:port": what lies between the last '@'
// and the port; a bracketed IPv6 literal keeps its brackets.
std::string_view HostOf(std::string_view authority) {
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // Brackets are handled before the port cut because an IPv6 literal has colons of its own:
    // "[::1]:80" gives "[::1]". Without the closing bracket the result is empty, which
    // CheckAddress reports as NoHost.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        return close == std::string_view::npos ? std::string_view{} : authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.find(':'));
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Indexed by sequence length; a smaller code point is an overlong form. C0 80 has length 2
        // and decodes to 0, below 0x80, so it is refused.
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

AddressVerdict CheckAddress(std::string_view address, std::span<const std::string_view> schemes) {
    auto refuse = [](AddressProblem problem, std::string reason) { return AddressVerdict{problem, std::move(reason)}; };
    if (address.empty()) return refuse(AddressProblem::Empty, "the address is empty");
    if (address.size() > kMaxAddressLength)
        return refuse(AddressProblem::TooLong, "the address is longer than " + std::to_string(kMaxAddressLength) +
                                                   " bytes");
    if (!IsValidUtf8(address)) return refuse(AddressProblem::BadUtf8, "the address is not valid UTF-8");
    for (char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f)
            return refuse(AddressProblem::BlankOrControl, "the address holds a blank or control character");
    }
    std::string_view rest;
    bool known = false;
    for (std::string_view scheme : schemes) {
        if (StartsWithNoCase(address, scheme)) {
            rest = address.substr(scheme.size());
            known = true;
            break;
        }
    }
    if (!known) return refuse(AddressProblem::Scheme, "only " + JoinSchemes(schemes) + " addresses are allowed");
    // Ending the authority here keeps an '@' or ':' in the path or query from being read as part
    // of a user or port.
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (HostOf(authority).empty()) return refuse(AddressProblem::NoHost, "the address names no host");
    return {};
}

std::string ShownAddress(std::string_view address) {
    // The cut may split a multi-byte character, which does not matter since each of its bytes
    // becomes '?' anyway.
    std::string shown(address.substr(0, 200));
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f) c = '?';
    }
    return shown;
}

}  // namespace bv
