#pragma once
// SHA-256 (FIPS 180-4), HMAC-SHA-256 (RFC 2104) and PBKDF2-HMAC-SHA-256 (RFC 8018): enough to
// keep a database password as a salted, stretched hash instead of the password itself.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

using Sha256Digest = std::array<uint8_t, 32>;

class CSha256 {
public:
    CSha256();
    void Add(const void* data, size_t size);
    void Add(std::string_view text) { Add(text.data(), text.size()); }
    // Ends the message and gives its digest; the object starts over afterwards.
    Sha256Digest Finish();

    static Sha256Digest Of(const void* data, size_t size);
    static Sha256Digest Of(std::string_view text) { return Of(text.data(), text.size()); }

private:
    void Reset();
    void Block(const uint8_t* block);

    uint32_t m_state[8];
    uint8_t m_buffer[64];
    size_t m_used = 0;
    uint64_t m_length = 0;  // bytes added so far
};

Sha256Digest HmacSha256(const void* key, size_t keySize, const void* data, size_t dataSize);
// The derived key of the given length (any length; blocks of 32 bytes are joined).
std::vector<uint8_t> Pbkdf2Sha256(std::string_view password, const std::vector<uint8_t>& salt,
                                  uint32_t iterations, size_t keySize);
