/*
 * Checks SHA-256 digests, HMAC and PBKDF2 against fixed hexadecimal results, and the incremental
 * hasher against the one-call form. Hex turns a range of result bytes into lower-case text, so a
 * failure prints two readable strings. The one-call digest has its own fixed vectors, which lets
 * the piecewise test use it as the reference.
 */
#include "platform/db/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Needs only a range of bytes, so it takes digests and derived keys alike. The high nibble goes
// first: 0xBA gives "ba".
template <class Bytes>
std::string Hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

struct HashCase {
    std::string message;
    const char* digest;
};

TEST(Sha256, StandardVectors)
{
    const HashCase cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const HashCase& c : cases)
        EXPECT_EQ(Hex(CSha256::Of(c.message)), c.digest) << "message of " << c.message.size() << " bytes";
}

TEST(Sha256, PiecesGiveTheSameDigestAsOneBlock)
{
    // Pieces that straddle the 64-byte blocks and the 56-byte padding limit.
    std::string message;
    for (int i = 0; i < 300; ++i)
        message += char('a' + i % 26);
    for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u}) {
        CSha256 h;
        // substr cuts the last piece short at the end of the message: with pieces of 65 the fifth
        // starts at 260 and holds 40 bytes.
        for (size_t at = 0; at < message.size(); at += piece)
            h.Add(std::string_view(message).substr(at, piece));
        EXPECT_EQ(Hex(h.Finish()), Hex(CSha256::Of(message))) << "pieces of " << piece;
    }
}

TEST(Sha256, HmacStandardVectors)
{
    std::string jefe = "Jefe", data = "what do ya want for nothing?";
    EXPECT_EQ(Hex(HmacSha256(jefe.data(), jefe.size(), data.data(), data.size())),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // A key longer than the block is hashed first.
    std::string key(131, '\xaa'), text = "Test Using Larger Than Block-Size Key - Hash Key First";
    EXPECT_EQ(Hex(HmacSha256(key.data(), key.size(), text.data(), text.size())),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(Sha256, Pbkdf2StandardVectors)
{
    auto salt = [](std::string s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // 64 bytes are two 32-byte HMAC results joined, so this case also covers the second output
    // block.
    EXPECT_EQ(Hex(Pbkdf2Sha256("passwd", salt("salt"), 1, 64)),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    EXPECT_EQ(Hex(Pbkdf2Sha256("password", salt("salt"), 4096, 32)),
              "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
}

}  // namespace
