/*
 * Hashes and checks operator passwords with Argon2id, and makes, digests and compares random
 * tokens using OpenSSL. The password hash carries its own salt and costs as text, so checking
 * needs nothing beyond that text. Failures come back as nullopt or false, except in RandomHex,
 * which stops the process.
 */
#include "console/Passwords.h"

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <vector>

namespace bv::service {
namespace {

// These costs apply to new hashes only. Verification reads the costs from the stored text, so
// changing them leaves existing passwords usable.
constexpr std::uint32_t kPasses = 2;
constexpr std::uint32_t kMemoryKiB = 19 * 1024;
constexpr std::uint32_t kLanes = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

// High half of the byte first: 0xAF becomes "af", so the text is twice as long as the data.
std::string Hex(const unsigned char* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

}  // namespace

std::optional<std::string> HashPassword(std::string_view password) {
    unsigned char salt[kSaltBytes];
    if (RAND_bytes(salt, sizeof salt) != 1) return std::nullopt;
    // The length includes the closing NUL, which is where the string built from the buffer ends.
    const std::size_t length = argon2_encodedlen(kPasses, kMemoryKiB, kLanes, kSaltBytes, kHashBytes, Argon2_id);
    std::vector<char> encoded(length);
    if (argon2id_hash_encoded(kPasses, kMemoryKiB, kLanes, password.data(), password.size(), salt, sizeof salt,
                              kHashBytes, encoded.data(), encoded.size()) != ARGON2_OK)
        return std::nullopt;
    return std::string(encoded.data());
}

bool VerifyPassword(std::string_view encoded, std::string_view password) {
    const std::string text(encoded);
    // Other Argon2 variants are refused before the library parses the text.
    if (text.rfind("$argon2id$", 0) != 0) return false;
    return argon2id_verify(text.c_str(), password.data(), password.size()) == ARGON2_OK;
}

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> data(bytes);
    if (RAND_bytes(data.data(), static_cast<int>(data.size())) != 1) std::abort();  // no safe token without it
    return Hex(data.data(), data.size());
}

// Unsalted, so the same text gives the same 64 characters each time and a digest can be matched by
// equality.
std::string TokenDigest(std::string_view text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return Hex(digest, sizeof digest);
}

// CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes must match first. Two
// empty texts count as different, so a missing secret can't match another missing one.
bool SameSecret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool OperatorNameOk(std::string_view name) {
    if (name.empty() || name.size() > 32) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

}  // namespace bv::service
