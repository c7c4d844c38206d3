#pragma once
// Operator passwords and the console's random tokens.
//
// Passwords are stored as Argon2id encoded strings ("$argon2id$v=19$m=...")
// with a 16-byte salt of their own from the system's random source; the
// password itself is never kept or logged.
#include <optional>
#include <string>
#include <string_view>

namespace bv::service {

// Argon2id, 2 passes over 19 MiB, one lane (the OWASP minimum for Argon2id).
std::optional<std::string> HashPassword(std::string_view password);
bool VerifyPassword(std::string_view encoded, std::string_view password);

// `bytes` random bytes from the system's source, as lower-case hex.
std::string RandomHex(std::size_t bytes);
// SHA-256 of `text`, lower-case hex.
std::string TokenDigest(std::string_view text);
// Equal texts, compared in time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);

// An operator name: 1-32 of a-z, 0-9, '.', '_', '-'.
bool OperatorNameOk(std::string_view name);

}  // namespace bv::service
