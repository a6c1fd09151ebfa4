/*
 * Rotates a 32-bit hash left by five bits and XORs in each byte, then reduces it to a bucket;
 * bucketCount must not be zero.
 */
#include "model/core/HashTable.h"

uint32_t HashBytes(const void* data, std::size_t length, uint32_t start, uint32_t bucketCount)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint32_t h = start;
    for (std::size_t i = 0; i < length; ++i)
        h = (h << 5) ^ (static_cast<uint32_t>(bytes[i]) ^ (h >> 27));
    return h % bucketCount;
}

uint32_t HashString(const std::string& key, uint32_t bucketCount)
{
    // For "a" and 7 buckets: start 1, then 32 ^ 97 = 65, and 65 % 7 = bucket 2.
    return HashBytes(key.data(), key.size(), static_cast<uint32_t>(key.size()), bucketCount);
}
