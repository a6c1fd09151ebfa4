// The records that cross the library's boundary, the byte order and the checksum.
#include "netlib/QyFlat.h"
#include "netlib/QyPacket.h"
#include "netlib/QyPlugin.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>
#include <vector>

namespace {

// One row of the offset table: the offset the compiler gives and the one the record must have. The
// name serves only to tell which row failed.
struct Layout {
    const char* field;
    size_t offset, expected;
};

TEST(QyRecords, SizesAndOffsets)
{
    // Code built separately reads these records by fixed positions, so a changed size breaks it
    // even where everything here still compiles.
    EXPECT_EQ(128u, sizeof(QyMSession_Struct));
    EXPECT_EQ(88u, sizeof(QyMPlayer_Struct));
    EXPECT_EQ(52u, sizeof(QyMService_Struct));
    EXPECT_EQ(100u, sizeof(QyMServer_Struct));
    EXPECT_EQ(24u, sizeof(QyMStatus_Struct));
    EXPECT_EQ(72u, sizeof(QyMStats_Struct));
    EXPECT_EQ(20u, sizeof(QyMCaps_Struct));
    // Offsets are checked besides the sizes because two fields of equal width could change places
    // without altering the total size.
    const Layout layout[] = {
        {"session type", offsetof(QyMSession_Struct, type), 32},
        {"session id", offsetof(QyMSession_Struct, id), 84},
        {"session max", offsetof(QyMSession_Struct, maxPlayers), 88},
        {"session current", offsetof(QyMSession_Struct, curPlayers), 92},
        {"session password", offsetof(QyMSession_Struct, password), 96},
        {"session user", offsetof(QyMSession_Struct, user), 112},
        {"player short", offsetof(QyMPlayer_Struct, shortName), 4},
        {"player long", offsetof(QyMPlayer_Struct, longName), 36},
        {"service number", offsetof(QyMService_Struct, number), 32},
        {"service kind", offsetof(QyMService_Struct, kind), 36},
        {"service transport", offsetof(QyMService_Struct, transport), 37},
        {"service packet", offsetof(QyMService_Struct, maxPacket), 40},
        {"service version", offsetof(QyMService_Struct, version), 44},
        {"server player", offsetof(QyMServer_Struct, player), 4},
        {"server group", offsetof(QyMServer_Struct, group), 8},
        {"server long", offsetof(QyMServer_Struct, longName), 12},
        {"server short", offsetof(QyMServer_Struct, shortName), 64},
        {"server extra", offsetof(QyMServer_Struct, extra), 96},
        {"stats rate", offsetof(QyMStats_Struct, bitsPerSecond), 16},
        {"stats max ack", offsetof(QyMStats_Struct, maxAckMs), 48},
        {"stats longest", offsetof(QyMStats_Struct, longest), 56},
        {"stats damaged", offsetof(QyMStats_Struct, damaged), 64},
        {"stats resent", offsetof(QyMStats_Struct, resent), 68},
        {"chat final", offsetof(QyGameChat_Struct, finalTo), 12},
        {"chat sender", offsetof(QyGameChat_Struct, originalFrom), 16},
        {"chat text", offsetof(QyGameChat_Struct, text), 20},
    };
    for (const Layout& l : layout)
        EXPECT_EQ(l.expected, l.offset) << l.field;
}

TEST(QyRecords, ByteOrderFunctionsReturnTheirArgument)
{
    for (uint32_t x : {0u, 1u, 255u, 0x12345678u, 0xffffffffu}) {
        EXPECT_EQ(x, QYDlong(QYElong(x)));
        // The round trip above would also pass if both functions swapped the bytes, since two
        // swaps cancel out. This check rules that out: one call alone must return the value
        // unchanged.
        EXPECT_EQ(x, QYElong(x));
    }
    for (uint16_t x : {uint16_t(0), uint16_t(255), uint16_t(0xabcd), uint16_t(0xffff)}) {
        EXPECT_EQ(x, QYDshort(QYEshort(x)));
        EXPECT_EQ(x, QYEshort(x));
    }
}

TEST(QyRecords, LibraryObjectCannotBeCopied)
{
    // Checked while compiling; a copyable class stops the build, and the test does nothing when it
    // runs.
    static_assert(!std::is_copy_constructible_v<CQyMulti>);
    static_assert(!std::is_copy_assignable_v<CQyMulti>);
    static_assert(!std::is_copy_constructible_v<CQyChatManager>);
}

TEST(QyPacketFormat, ChecksumCountsZeroBytesAsOneAndWraps)
{
    // The zero byte counts as 1, so the sum is 1 + 255 + 1 = 257, which is 0x0101.
    const uint8_t small[] = {0x00, 0xff, 0x01};
    EXPECT_EQ(0x0101, QyChecksum(small, sizeof small));
    std::vector<uint8_t> many(300, 0xff);  // 76500 wraps to 10964
    // The sum is kept to 16 bits: 300 * 255 = 76500, less 65536 leaves 10964, or 0x2ad4.
    EXPECT_EQ(0x2ad4, QyChecksum(many.data(), many.size()));
    // Because zeros count, a run of them still yields its length, and packets of zeros with
    // different lengths have different checksums.
    std::vector<uint8_t> zeros(20, 0);
    EXPECT_EQ(20, QyChecksum(zeros.data(), zeros.size()));
}

TEST(QyPacketFormat, SealWritesTheHighByteFirstAndSwappedBytesFail)
{
    // Twelve bytes of header, two of payload, two reserved and two for the checksum.
    std::vector<uint8_t> p(16 + 2, 0);
    QYNetValues v;
    v.sequence = 1;
    v.length = 2;
    v.parts = 1;
    QyWriteHeader(p.data(), v);
    p[12] = 0x41;
    p[13] = 0x42;
    // QySeal takes the length of the payload, 2, whereas QyChecksumOk below takes the size of the
    // whole packet, 18.
    QySeal(p.data(), 2);
    // 02 00 00 00 | 20 00 01 00 | 00 00 00 00 | 41 42 | 00 00: 5 + 35 + 4 + 131 + 2
    EXPECT_EQ(0x00, p[16]);
    // The sum 177 fits in one byte, so it stands in the low byte, which comes last, and the high
    // byte before it is 0.
    EXPECT_EQ(177, p[17]);
    EXPECT_TRUE(QyChecksumOk(p.data(), 18));
    // Swapped, the bytes read as 0xb100 instead of 0x00b1, so a checksum written low byte first is
    // rejected.
    std::swap(p[16], p[17]);
    EXPECT_FALSE(QyChecksumOk(p.data(), 18));
}

TEST(QyPacketFormat, HeaderFieldsRoundTrip)
{
    // Most fields are filled to their full width, so a field that spilled into its neighbour would
    // show up in the words below.
    QYNetValues v;
    v.resend = 1;
    v.sequence = 0x7ff;
    v.ack = 0x8123;
    v.priority = 15;
    v.length = 0xfff;
    v.parts = 15;
    v.index = 14;
    v.tag = 0x55;
    v.time = 0xdeadbeef;
    uint8_t p[12];
    QyWriteHeader(p, v);
    // Bit 0 is the resend flag and the sequence fills bits 1 to 11: (0x7ff << 1) | 1 = 0xfff. Bits
    // 12 to 15 stay 0 and the acknowledgement takes the upper half.
    EXPECT_EQ(0x8123'0fffu, QyGetLong(p));
    // From the low end: priority 0xf, length 0xfff, parts 0xf, index 0xe, and the tag 0x55 in the
    // top byte.
    EXPECT_EQ(0x55ef'ffffu, QyGetLong(p + 4));
    QYNetValues back = QyUnpackHeader(p);
    EXPECT_EQ(v.resend, back.resend);
    EXPECT_EQ(v.sequence, back.sequence);
    EXPECT_EQ(v.ack, back.ack);
    EXPECT_EQ(v.priority, back.priority);
    EXPECT_EQ(v.length, back.length);
    EXPECT_EQ(v.parts, back.parts);
    EXPECT_EQ(v.index, back.index);
    EXPECT_EQ(v.tag, back.tag);
    EXPECT_EQ(v.time, back.time);
}

}  // namespace
