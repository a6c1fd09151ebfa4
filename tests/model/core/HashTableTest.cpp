/*
 * Pins down the string and byte hashes and the chained table built on them. The hash values are
 * fixed numbers, because the bucket order they produce is visible to callers through list_keys.
 * The table tests then cover lookup, duplicates, key listing, stable references and the two
 * ownership modes, where a counting type shows which values were deleted. The last test uses a
 * structured key with its own bucket chooser in place of a string.
 */
#include "model/core/HashTable.h"
#include "model/lists/StringList2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {

// The raw hash value: with the largest odd bucket count the bucket is h itself for small h.
constexpr uint32_t kRaw = 0xFFFFFFFFu;

struct HashCase {
    const char* key;
    uint32_t h;
    uint32_t bucketOf13;
    uint32_t bucketOf101;
};

TEST(HashString, ValuesAndBuckets)
{
    // The hash starts with the key length, then shifts left by 5 and mixes in each character. For
    // "abc": 3 becomes 96 ^ 97 = 1, then 32 ^ 98 = 66, then 2112 ^ 99 = 2083. 2083 % 13 is 3 and
    // 2083 % 101 is 63.
    const HashCase cases[] = {
        {"abc", 2083, 3, 63},
        {"CHAT", 6334580, 5, 62},
        {"", 0, 0, 0},
        // Bytes above 127 count as 0..255, not as negative chars: (1 << 5) ^ 0xE9.
        {"\xE9", 201, 201 % 13, 201 % 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(HashString(c.key, kRaw), c.h);
        EXPECT_EQ(HashString(c.key, 13), c.bucketOf13);
        EXPECT_EQ(HashString(c.key, 101), c.bucketOf101);
    }
}

TEST(HashString, HighBitsShiftedOutAreLost)
{
    // A long key drives h past 32 bits; the result must still match the 32-bit formula.
    const std::string key(40, 'z');
    // Computes the expected value independently of the code under test. The five bits that a shift
    // pushes out come back at the low end through h >> 27, and the loop reads unsigned characters
    // so that no sign spreads into h.
    uint32_t h = static_cast<uint32_t>(key.size());
    for (unsigned char c : key)
        h = (h << 5) ^ (c ^ (h >> 27));
    EXPECT_EQ(HashString(key, 101), h % 101);
}

TEST(HashBytes, StructuredKeyOfTheBlockTable)
{
    // Sender 65534 and chain 1 as 8 little-endian bytes (4 + 2 + 2 zero), starting value 8.
    const uint8_t key[8] = {0xFE, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    // The first four bytes lead to 0xFCFC00 and the fifth to 0x1F9F8001. From there on the top
    // bits wrap round even though the remaining bytes are zero, ending at 0xC0008FCF, which is
    // 3221262287.
    EXPECT_EQ(HashBytes(key, sizeof key, 8, kRaw), 3221262287u);
    EXPECT_EQ(HashBytes(key, sizeof key, 8, 13), 9u);
}

TEST(CHashTable, ConstructorChecksBucketCount)
{
    // 2 is both too small and even and must report "too small", so the size check comes before the
    // parity check. 3 is the smallest accepted count.
    const struct {
        uint32_t buckets;
        const char* error; // null when accepted
    } cases[] = {
        {0, "CHashTable ctor: table too small"},
        {1, "CHashTable ctor: table too small"},
        {2, "CHashTable ctor: table too small"},
        {4, "CHashTable ctor: table size even"},
        {100, "CHashTable ctor: table size even"},
        {3, nullptr},
        {13, nullptr},
        {101, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buckets);
        if (!c.error) {
            CHashTable<std::string, int> table(c.buckets);
            EXPECT_EQ(table.bucket_count(), c.buckets);
            EXPECT_EQ(table.count(), 0u);
            continue;
        }
        try {
            CHashTable<std::string, int> table(c.buckets);
            ADD_FAILURE() << "accepted";
        } catch (const CStringError& e) {
            EXPECT_EQ(e.text(), c.error);
        }
    }
}

TEST(CHashTable, LookupFindsExactKeysOnly)
{
    // Keys match by exact bytes, so case matters, and the empty string is a key like any other.
    CHashTable<std::string, const char*> table(13);
    table.insert("abc", "lower");
    table.insert("ABC", "upper");
    table.insert("", "empty");

    EXPECT_STREQ(table.lookup("abc"), "lower");
    EXPECT_STREQ(table.lookup("ABC"), "upper");
    EXPECT_STREQ(table.lookup(""), "empty");
    EXPECT_EQ(table.lookup("Abc"), nullptr);
    // For a missing key lookup gives an empty value, here a null pointer, while find gives no
    // entry at all. Use find where an empty value may also be stored.
    EXPECT_EQ(table.lookup("never"), nullptr);
    EXPECT_EQ(table.find("never"), nullptr);
    ASSERT_NE(table.find("ABC"), nullptr);
    EXPECT_EQ(table.find("ABC")->key, "ABC");
    EXPECT_EQ(table.count(), 3u);
}

TEST(CHashTable, DuplicateInsertKeepsBothAndFindsTheFirst)
{
    CHashTable<std::string, int> table(13);
    table.insert("CHAT", 1);
    table.insert("CHAT", 2);
    // Insert does not look for an existing key, so the count grows and the older entry hides the
    // newer one.
    EXPECT_EQ(table.count(), 2u);
    EXPECT_EQ(table.lookup("CHAT"), 1);

    std::list<std::string> keys;
    EXPECT_EQ(table.list_keys(keys), 2u);
    EXPECT_EQ(keys, (std::list<std::string>{"CHAT", "CHAT"}));
}

TEST(CHashTable, ListKeysInBucketOrder)
{
    // Buckets of 13: "CHAT" 5, "abc" 3, "" 0; each bucket in insertion order.
    CHashTable<std::string, int> table(13);
    table.insert("CHAT", 0);
    table.insert("abc", 0);
    table.insert("", 0);
    table.insert("CHAT", 1);

    // The list starts with an entry to show that list_keys replaces the contents instead of
    // appending to them.
    CStringList2 keys{"left over"};
    EXPECT_EQ(table.list_keys(keys), 4u);
    EXPECT_EQ(keys, (CStringList2{"", "abc", "CHAT", "CHAT"}));

    CHashTable<std::string, int> empty(3);
    // An empty table must still clear the four keys left from the call before.
    EXPECT_EQ(empty.list_keys(keys), 0u);
    EXPECT_TRUE(keys.empty());
}

TEST(CHashTable, InsertedReferenceStaysValid)
{
    CHashTable<std::string, int> table(3);
    // Insert returns a reference to the stored value. With only 3 buckets the next 100 entries
    // make long chains, and none of them may move the first value.
    int& first = table.insert("first", 7);
    for (int i = 0; i < 100; ++i)
        table.insert("k" + std::to_string(i), i);
    first = 8;
    EXPECT_EQ(table.lookup("first"), 8);
}

// Counts live instances so that ownership shows.
struct Tracked {
    // The counter is held by reference and must outlive the object. A copy would not be counted on
    // creation but would be on destruction, so instances are handed around by pointer.
    explicit Tracked(int& live) : m_live(live) { ++m_live; }
    ~Tracked() { --m_live; }
    int& m_live;
};

TEST(CHashTable, OwningTableDeletesItsValues)
{
    int live = 0;
    {
        CHashTable<std::string, const Tracked*, HashOwnership::Owned> table(13);
        table.insert("a", new Tracked(live));
        table.insert("a", new Tracked(live));
        table.insert("b", new Tracked(live));
        EXPECT_EQ(live, 3);
        // Remove takes out one entry, the first match, and deletes its value: three live objects
        // become two.
        EXPECT_TRUE(table.remove("a"));
        EXPECT_EQ(live, 2);
        EXPECT_EQ(table.count(), 2u);
        EXPECT_NE(table.lookup("a"), nullptr); // the second "a" remains
    }
    // The two remaining values are deleted by the table's destructor at the end of the scope.
    EXPECT_EQ(live, 0);
}

TEST(CHashTable, BorrowingTableLeavesValuesAlone)
{
    int live = 0;
    // These objects live on the stack, so a table that deleted them would be an error. Both must
    // still be counted after a removal and after the table is gone.
    Tracked a(live), b(live);
    {
        CHashTable<std::string, Tracked*> table(101);
        table.insert("a", &a);
        table.insert("b", &b);
        EXPECT_TRUE(table.remove("a"));
    }
    EXPECT_EQ(live, 2);
}

// A structured key with its own bucket chooser, as the block reassembly uses.
struct BlockKey {
    uint32_t sender;
    uint16_t chain;
    // The default comparison covers both fields, so equal senders with different chains are
    // different keys.
    bool operator==(const BlockKey&) const = default;
};

struct BlockKeyHash {
    uint32_t operator()(const BlockKey& key, uint32_t buckets) const
    {
        // The key is laid out byte by byte, low byte first, so the hash depends neither on the
        // machine's byte order nor on padding in the struct. Bytes 6 and 7 stay zero.
        uint8_t raw[8] = {};
        for (int i = 0; i < 4; ++i)
            raw[i] = static_cast<uint8_t>(key.sender >> (8 * i));
        raw[4] = static_cast<uint8_t>(key.chain);
        raw[5] = static_cast<uint8_t>(key.chain >> 8);
        // The starting value 8 is the length of the raw key, as with strings. Sender 65534 with
        // chain 1 lands in bucket 9 of 13.
        return HashBytes(raw, sizeof raw, 8, buckets);
    }
};

TEST(CHashTable, StructuredKeyWithRemoval)
{
    CHashTable<BlockKey, std::vector<int>, HashOwnership::Borrowed, BlockKeyHash> table(13);
    table.insert({65534, 1}, {1, 2});
    table.insert({3, 1}, {3});
    ASSERT_NE(table.find({65534, 1}), nullptr);
    EXPECT_EQ(table.find({65534, 1})->value, (std::vector<int>{1, 2}));
    EXPECT_EQ(table.lookup({3, 1}), (std::vector<int>{3}));
    // Only the chain differs from a stored key, so this must miss and give an empty vector.
    EXPECT_TRUE(table.lookup({3, 2}).empty());

    EXPECT_TRUE(table.remove({65534, 1}));
    // The second removal finds nothing and says so, and the other key remains untouched.
    EXPECT_FALSE(table.remove({65534, 1}));
    EXPECT_EQ(table.find({65534, 1}), nullptr);
    EXPECT_EQ(table.count(), 1u);
}

} // namespace
