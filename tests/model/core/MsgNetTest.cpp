/*
 * Checks the byte layout and the error rules of message streams: a 44-byte header holding a class
 * name, an id and a total size, followed by the body. Sending streams are opened with a name and
 * an id, written to and then closed with Finish, which puts the position back at 0. Receiving
 * streams are built from complete bytes and start at 44, the first body byte. The helpers link the
 * two sides: HeaderBytes builds the expected header by hand, Finished produces the bytes of a
 * closed stream, and BytesOf takes them out for comparison or for a receiving constructor.
 */
#include "model/core/MSG_net.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sys/Error.h"

namespace {

// Every byte of a stream, read from position 0 without disturbing its position.
std::vector<uint8_t> BytesOf(MSG_net& stream)
{
    // The caller's position is saved and put back, so a test can compare bytes in the middle of
    // reading. EXPECT_EQ does not stop the function when it fails, so the second Seek runs even
    // after a short read.
    const uint32_t position = stream.Tell();
    stream.Seek(0);
    std::vector<uint8_t> bytes(stream.GetLength());
    EXPECT_EQ(stream.Read(bytes.data(), stream.GetLength()), stream.GetLength());
    stream.Seek(position);
    return bytes;
}

// Builds the header without using the class under test, so a layout mistake there cannot hide in
// the expected value. The name takes bytes 0 to 35, the id 36 to 39 and the size 40 to 43. The
// name must have at most 35 characters to keep its NUL, since the copy does not check the length
// and a name above 36 would run into the id.
std::vector<uint8_t> HeaderBytes(const std::string& name, uint32_t id, uint32_t size)
{
    std::vector<uint8_t> bytes(44, 0);
    std::memcpy(bytes.data(), name.data(), name.size());
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: the id 0x01020304 becomes 04 03 02 01 at bytes 36 to 39.
        bytes[36 + i] = static_cast<uint8_t>(id >> (8 * i));
        bytes[40 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    return bytes;
}

std::vector<uint8_t> Finished(const std::vector<uint8_t>& body, uint32_t id = 0)
{
    // The header's size field has to equal the real length before a receiving constructor accepts
    // the bytes, so Finish must come before BytesOf. An empty body is allowed and gives the 44
    // header bytes alone.
    ImplMSG_net stream(".?AVCTestMsg@@", id);
    stream.Write(body.data(), static_cast<uint32_t>(body.size()));
    stream.Finish();
    return BytesOf(stream);
}

TEST(ImplMSG_net, FieldlessStreamIsTheHeaderAlone)
{
    ImplMSG_net stream(".?AVCTestMsg@@", 0);
    EXPECT_EQ(stream.Tell(), 44u);
    stream.Finish();
    EXPECT_EQ(stream.GetSize(), 44u);
    EXPECT_EQ(stream.Tell(), 0u);
    EXPECT_EQ(BytesOf(stream), HeaderBytes(".?AVCTestMsg@@", 0, 44));
}

TEST(ImplMSG_net, TypedValuesAreLittleEndian)
{
    ImplMSG_net stream(".?AVCTestMsg@@", 0x01020304);
    EXPECT_EQ(stream.WriteShort(0x1234), 2u);
    EXPECT_EQ(stream.WriteLong(0xA1B2C3D4), 4u);
    stream.Finish();

    // The size counts the header too: 44 + 2 for the short + 4 for the long = 50.
    std::vector<uint8_t> expected = HeaderBytes(".?AVCTestMsg@@", 0x01020304, 50);
    for (uint8_t b : {0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1})
        expected.push_back(b);
    EXPECT_EQ(BytesOf(stream), expected);
    EXPECT_EQ(stream.GetId(), 0x01020304u);
    EXPECT_EQ(stream.GetSize(), 50u);
    EXPECT_EQ(stream.Tell(), 0u);
}

TEST(ImplMSG_net, DoubleIsBinary64LittleEndian)
{
    ImplMSG_net stream(".?AVCTestMsg@@", 0);
    EXPECT_EQ(stream.WriteDouble(1.0), 8u);
    stream.Finish();
    const std::vector<uint8_t> bytes = BytesOf(stream);
    // 1.0 has the bit pattern 0x3FF0000000000000, so with the lowest byte first the only nonzero
    // bytes, F0 and 3F, come last.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.end()),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST(ImplMSG_net, ReceivedStreamReadsBackWhatWasWritten)
{
    ImplMSG_net out(".?AVCTestMsg@@", 9);
    // The writers take unsigned values while the reads below use signed targets, so this also
    // checks that the bits survive: 0xFFFF comes back as -1 and 0xFFFFFFFE as -2.
    out.WriteShort(0xFFFF);
    out.WriteLong(0xFFFFFFFE);
    out.WriteDouble(-2.5);
    out.WriteFixedText("name", 8);
    out.Finish();

    ImplMSG_net in(BytesOf(out));
    EXPECT_EQ(std::string(in.GetHeader().name), ".?AVCTestMsg@@");
    EXPECT_EQ(in.GetId(), 9u);
    EXPECT_EQ(in.Tell(), 44u);
    int16_t s = 0;
    int32_t l = 0;
    double d = 0;
    in.ReadShort(s);
    in.ReadLong(l);
    in.ReadDouble(d);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(d, -2.5);
    // Fields carry no tags, so reads must follow the order and the block sizes of the writes. The
    // body is 2 + 4 + 8 + 8 = 22 bytes, and this last block uses it up exactly.
    EXPECT_EQ(in.ReadFixedText(8), "name");
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_FALSE(in.ReadPastEnd());
}

TEST(ImplMSG_net, CloneCopiesHeaderAndBodyAndKeepsSourcePosition)
{
    ImplMSG_net source(Finished({1, 2, 3, 4, 5, 6}, 77));
    uint16_t first = 0;
    source.ReadShort(first);
    EXPECT_EQ(source.Tell(), 46u);

    std::unique_ptr<MSG_net> clone = source.Clone();
    // The clone starts at the body, not at the source's 46, so whoever receives it can decode from
    // the first field.
    EXPECT_EQ(clone->Tell(), 44u);
    EXPECT_EQ(source.Tell(), 46u);
    // Compares the raw 44 bytes, which also covers the padding after the name's NUL.
    EXPECT_EQ(std::memcmp(&clone->GetHeader(), &source.GetHeader(), 44), 0);
    EXPECT_EQ(clone->GetId(), 77u);
    EXPECT_EQ(BytesOf(*clone), BytesOf(source));

    // The copy is independent: reading it moves only its own position.
    uint32_t value = 0;
    clone->ReadLong(value);
    EXPECT_EQ(value, 0x04030201u);
    EXPECT_EQ(source.Tell(), 46u);
}

TEST(ImplMSG_net, TypedReadPastTheEndThrowsAndLeavesTargetAlone)
{
    struct Case {
        const char* error;
        // The lambdas below capture nothing, so they convert to plain function pointers.
        void (*read)(MSG_net&);
    };
    const Case cases[] = {
        {"MSG_net::ReadShort: read past the end of the message",
         [](MSG_net& s) {
             uint16_t v = 0xBEEF;
             // The target is checked while the error is in flight, then the error is thrown on so
             // that the outer catch can compare its text.
             try { s.ReadShort(v); } catch (...) { EXPECT_EQ(v, 0xBEEF); throw; }
         }},
        {"MSG_net::ReadLong: read past the end of the message",
         [](MSG_net& s) {
             uint32_t v = 0xDEADBEEF;
             try { s.ReadLong(v); } catch (...) { EXPECT_EQ(v, 0xDEADBEEFu); throw; }
         }},
        {"MSG_net::ReadDouble: read past the end of the message",
         [](MSG_net& s) {
             double v = 3.5;
             try { s.ReadDouble(v); } catch (...) { EXPECT_EQ(v, 3.5); throw; }
         }},
        {"MSG_net::ReadExact: read past the end of the message",
         [](MSG_net& s) {
             uint8_t v[4] = {9, 9, 9, 9};
             try { s.ReadExact(v, 4); } catch (...) { EXPECT_EQ(v[0], 9); throw; }
         }},
        {"MSG_net::ReadFixedText: read past the end of the message",
         [](MSG_net& s) { s.ReadFixedText(16); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // One byte is too short for each read in the table, including the two-byte short, so a
        // single stream shape serves every case.
        ImplMSG_net stream(Finished({0xAA})); // one body byte only
        try {
            c.read(stream);
            ADD_FAILURE() << "no error";
        } catch (const CStringError& e) {
            EXPECT_EQ(e.text(), c.error);
        }
        EXPECT_TRUE(stream.ReadPastEnd());
        // The failed read does not consume the one byte that was there: the position stays at the
        // start of the body.
        EXPECT_EQ(stream.Tell(), 44u);
    }
}

TEST(ImplMSG_net, RawReadPastTheEndReportsTheCountRead)
{
    ImplMSG_net stream(Finished({1, 2, 3}));
    uint8_t buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 2), 2u);
    EXPECT_FALSE(stream.ReadPastEnd());
    // Two of the three bytes are gone, so a request for 8 yields 1. Unlike the typed reads, Read
    // hands over what is left and reports the shortage through its count and ReadPastEnd.
    EXPECT_EQ(stream.Read(buffer, 8), 1u);
    EXPECT_EQ(buffer[0], 3);
    EXPECT_TRUE(stream.ReadPastEnd());
    EXPECT_EQ(stream.Read(buffer, 1), 0u);
}

TEST(ImplMSG_net, ReceivingConstructorRefusesBadHeaders)
{
    std::vector<uint8_t> unterminated = HeaderBytes("", 0, 44);
    // Fills the whole name field and leaves no NUL. The size stays a correct 44, so only the
    // missing terminator can cause the refusal.
    std::memset(unterminated.data(), 'A', 36);
    std::vector<uint8_t> sizeTooLarge = HeaderBytes(".?AVCTestMsg@@", 0, 45);
    std::vector<uint8_t> sizeTooSmall = HeaderBytes(".?AVCTestMsg@@", 0, 44);
    // The header still says 44 while the stream now has 45 bytes; sizeTooLarge is the opposite
    // case, 45 claimed over 44 bytes.
    sizeTooSmall.push_back(0);

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"empty", {}, "ImplMSG_net ctor: stream shorter than its header"},
        {"43 bytes", std::vector<uint8_t>(43, 0), "ImplMSG_net ctor: stream shorter than its header"},
        {"no NUL", unterminated, "ImplMSG_net ctor: class name not terminated"},
        {"size above", sizeTooLarge, "ImplMSG_net ctor: header size differs from the stream length"},
        {"size below", sizeTooSmall, "ImplMSG_net ctor: header size differs from the stream length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ImplMSG_net stream(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const CStringError& e) {
            EXPECT_EQ(e.text(), c.error);
        }
    }

    // A name of 35 characters still ends in a NUL at byte 35.
    const std::string longest(35, 'N');
    ImplMSG_net ok(HeaderBytes(longest, 1, 44));
    EXPECT_EQ(std::string(ok.GetHeader().name), longest);
}

TEST(ImplMSG_net, SendingConstructorRefusesNamesThatDoNotFit)
{
    // 35 characters and the NUL fill the 36-byte name field exactly; one character more leaves no
    // room for the NUL.
    EXPECT_NO_THROW(ImplMSG_net(std::string(35, 'N'), 0));
    EXPECT_THROW(ImplMSG_net(std::string(36, 'N'), 0), CStringError);
}

TEST(ImplMSG_net, OnlyAnOpenSendingStreamIsWritten)
{
    ImplMSG_net sending(".?AVCTestMsg@@", 0);
    sending.Finish();
    EXPECT_THROW(sending.WriteLong(1), CStringError); // would overwrite the header at 0
    sending.Seek(10);
    sending.Finish(); // again: changes nothing but the position
    EXPECT_EQ(sending.Tell(), 0u);
    ImplMSG_net received(Finished({}));
    // A receiving stream refuses writes even though its position, 44, lies behind the header.
    EXPECT_THROW(received.WriteShort(1), CStringError);
    // Neither the refused write nor the second Finish changed a byte.
    EXPECT_EQ(BytesOf(sending), HeaderBytes(".?AVCTestMsg@@", 0, 44));
}

TEST(MSG_net, ReadCountIsBoundedBeforeUse)
{
    // Builds a received stream whose body is a little-endian 32-bit count followed by the given
    // number of zero bytes. The two are independent, so the count can claim more elements than the
    // body holds.
    auto streamWith = [](uint32_t count, std::size_t bodyBytes) {
        std::vector<uint8_t> body = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                                     static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
        body.resize(4 + bodyBytes, 0);
        return ImplMSG_net(Finished(body));
    };
    {
        ImplMSG_net s = streamWith(3, 12);
        // The arguments are the highest count allowed and the bytes per element. Here 3 * 4 = 12
        // matches the body exactly, which is accepted, and only the count itself is consumed.
        EXPECT_EQ(s.ReadCount(1024, 4), 3u);
        EXPECT_EQ(s.Remaining(), 12u);
    }
    {
        // The body really holds 1025 * 4 bytes, so the limit of 1024 is the only reason to refuse.
        ImplMSG_net s = streamWith(1025, 1025 * 4);
        try {
            s.ReadCount(1024, 4);
            ADD_FAILURE();
        } catch (const CStringError& e) {
            EXPECT_EQ(e.text(), "MSG_net::ReadCount: count 1025 above the limit 1024");
        }
    }
    {
        // A count far beyond what the message holds is refused before any allocation.
        ImplMSG_net s = streamWith(1000, 11);
        try {
            // The largest possible limit takes the limit check out of play: 1000 elements of 12
            // bytes need 12000 bytes and 11 are left.
            s.ReadCount(0xFFFFFFFFu, 12);
            ADD_FAILURE();
        } catch (const CStringError& e) {
            EXPECT_EQ(e.text(), "MSG_net::ReadCount: count 1000 needs more bytes than the message holds");
        }
    }
    {
        // Two bytes cannot even hold the four-byte count.
        ImplMSG_net s(Finished({1, 2}));
        EXPECT_THROW(s.ReadCount(10, 1), CStringError);
    }
}

TEST(MSG_net, FixedTextBlocks)
{
    ImplMSG_net out(".?AVCTestMsg@@", 0);
    // The return value is the size of the block, not the length of the text: "abc" still takes 8
    // bytes, padded with zeros.
    EXPECT_EQ(out.WriteFixedText("abc", 8), 8u);
    EXPECT_EQ(out.WriteFixedText("abcdefghij", 8), 8u); // cut to 7 characters and a NUL
    out.Finish();
    const std::vector<uint8_t> bytes = BytesOf(out);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.end()),
              (std::vector<uint8_t>{'a', 'b', 'c', 0, 0, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0}));

    // A received block without any NUL is cut at the block's size.
    ImplMSG_net in(Finished({'x', 'y', 'z', 'w', 'q'}));
    EXPECT_EQ(in.ReadFixedText(4), "xyzw");
    EXPECT_EQ(in.Remaining(), 1u);
}

} // namespace
