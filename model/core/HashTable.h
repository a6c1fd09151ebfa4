#pragma once
// The game's chained hash table: a fixed, odd number of buckets, each keeping its nodes in
// insertion order. Every fast lookup by name goes through it (message handlers, terrain types,
// images, sounds); the network object's block reassembly uses it with a structured key.
#include <cstddef>
#include <cstdint>
#include <list>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/sys/Error.h"

// The hash of the game over raw bytes, starting from `start`: for each byte c (taken as 0..255)
// h = (h << 5) ^ (c ^ (h >> 27)), all unsigned 32-bit. Returns the bucket h % bucketCount.
uint32_t HashBytes(const void* data, std::size_t length, uint32_t start, uint32_t bucketCount);

// The hash of a string key: HashBytes over its bytes, starting from its length.
uint32_t HashString(const std::string& key, uint32_t bucketCount);

// The bucket chooser of a key type. Non-string keys specialise it or pass their own chooser as the
// table's last template argument; it answers the bucket index for a key.
template <typename K>
struct CHashKey;

template <>
struct CHashKey<std::string> {
    uint32_t operator()(const std::string& key, uint32_t bucketCount) const {
        return HashString(key, bucketCount);
    }
};

// Whether a table deletes its pointer values when an entry goes or the table is destroyed.
enum class HashOwnership { Borrowed, Owned };

template <typename K, typename V, HashOwnership Ownership = HashOwnership::Borrowed,
          typename Hash = CHashKey<K>>
class CHashTable {
    static_assert(Ownership == HashOwnership::Borrowed || std::is_pointer_v<V>,
                  "only a table of pointers can own its values");

public:
    struct HashNode {
        K key;
        V value;
    };

    explicit CHashTable(uint32_t bucketCount) : m_bucketCount(bucketCount) {
        if (bucketCount < 3)
            throw CStringError("CHashTable ctor: table too small");
        if (bucketCount % 2 == 0)
            throw CStringError("CHashTable ctor: table size even");
        try {
            m_buckets.resize(bucketCount);
        } catch (const std::bad_alloc&) {
            throw CStringError("CHashTable ctor: memory error");
        } catch (const std::length_error&) {
            throw CStringError("CHashTable ctor: memory error");
        }
    }

    ~CHashTable() {
        if constexpr (Ownership == HashOwnership::Owned) {
            for (auto& bucket : m_buckets)
                for (auto& node : bucket)
                    delete node.value;
        }
    }

    // An owning table cannot be copied without deleting its values twice.
    CHashTable(const CHashTable&) = delete;
    CHashTable& operator=(const CHashTable&) = delete;

    uint32_t bucket_count() const { return m_bucketCount; }
    uint32_t count() const { return m_count; }

    // The first node inserted under the key, or null.
    HashNode* find(const K& key) {
        auto& bucket = m_buckets[bucket_of(key)];
        for (auto& node : bucket)
            if (node.key == key)
                return &node;
        return nullptr;
    }
    const HashNode* find(const K& key) const { return const_cast<CHashTable*>(this)->find(key); }

    // The value of the first node under the key, or a null (value-initialised) value.
    V lookup(const K& key) const {
        const HashNode* node = find(key);
        return node ? node->value : V{};
    }

    // Appends a node at the tail of the key's bucket, even when the key is already there: lookups
    // keep finding the first one, so callers that refuse duplicates test with find first.
    // An owning table owns the value from the call on, also when the insert fails.
    V& insert(K key, V value) {
        auto& bucket = m_buckets[bucket_of(key)];
        try {
            bucket.push_back(HashNode{std::move(key), std::move(value)});
        } catch (...) {
            if constexpr (Ownership == HashOwnership::Owned)
                delete value;
            throw;
        }
        ++m_count;
        return bucket.back().value;
    }

    // Removes the first node under the key (deleting its value when the table owns it).
    bool remove(const K& key) {
        auto& bucket = m_buckets[bucket_of(key)];
        for (auto it = bucket.begin(); it != bucket.end(); ++it) {
            if (it->key == key) {
                if constexpr (Ownership == HashOwnership::Owned)
                    delete it->value;
                bucket.erase(it);
                --m_count;
                return true;
            }
        }
        return false;
    }

    // Empties the list, then appends every key bucket by bucket (each bucket in insertion order).
    // Works with any list of strings that offers clear(), push_back() and size().
    template <typename List>
    uint32_t list_keys(List& list) const {
        list.clear();
        for (const auto& bucket : m_buckets)
            for (const auto& node : bucket)
                list.push_back(node.key);
        if (list.size() != m_count)
            throw CStringError("CHashTable::list_keys: invalid count");
        return m_count;
    }

private:
    uint32_t bucket_of(const K& key) const { return Hash{}(key, m_bucketCount) % m_bucketCount; }

    uint32_t m_bucketCount;
    // Node-based buckets: a reference returned by insert stays valid while its node exists.
    std::vector<std::list<HashNode>> m_buckets;
    uint32_t m_count = 0;
};
