/*
 * Converts between UTF-8 bytes and code points by hand, with one shared test of which values may
 * be encoded. Decoding drops what is malformed and goes on, while encoding answers an unencodable
 * value with an empty string.
 */
#include "platform/window/Utf8.h"

namespace {

bool IsContinuation(uint8_t c) { return (c & 0xC0) == 0x80; }
bool IsScalarValue(uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

}  // namespace

std::vector<uint32_t> DecodeUtf8(std::string_view text)
{
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t c = uint8_t(text[i]);
        size_t length = 0;
        uint32_t cp = 0;
        uint32_t least = 0;  // the smallest value the length may carry: no overlong forms
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            cp = c & 0x1F;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            cp = c & 0x0F;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            cp = c & 0x07;
            least = 0x10000;
        } else {
            ++i;
            continue;
        }
        // The length test comes first and short-circuits the loop, so text[i + k] is not read past
        // the end when a sequence is cut short.
        bool valid = i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const uint8_t n = uint8_t(text[i + k]);
            valid = IsContinuation(n);
            // Each continuation byte adds six bits: C3 A9 starts with cp = 3 and ends as 3 * 64 +
            // 0x29 = 0xE9.
            cp = (cp << 6) | (n & 0x3F);
        }
        // C0 80 decodes to 0, below the least value 0x80 for two bytes, and is refused here.
        if (!valid || cp < least || !IsScalarValue(cp)) {
            ++i;
            continue;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

std::string EncodeUtf8(uint32_t cp)
{
    std::string out;
    if (!IsScalarValue(cp))
        return out;
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+20AC splits into 2, 0x02 and 0x2C, which gives E2 82 AC.
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
    return out;
}
