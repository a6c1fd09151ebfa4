/*
 * Turns font requests into opened SDL2_ttf fonts and measures text with them. CreateFont looks the
 * face up in the registry, opens the file at a size derived from the height, sets the style and
 * hands the caller a Font that owns the handle. FixedFont builds a similar object once and keeps
 * it in the registry. LoadSettings feeds the face map and the two special file names that those
 * calls read, so it has to run before the fonts it should affect are made. Text is taken as
 * Windows-1252 and converted to UTF-8 before SDL sees it.
 */
#include "platform/display/Font.h"

#include "platform/sys/Profile.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cctype>
#include <cstring>
#include <cstdlib>
#include <fstream>

namespace {

std::string Upper(const std::string& s)
{
    // The cast to unsigned char matters: toupper is undefined for negative values, which bytes
    // from 0x80 up would be where char is signed.
    std::string u = s;
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool EnsureTtf()
{
    // Evaluated on the first call only, so a failed initialisation is remembered and not tried
    // again.
    static const bool ok = TTF_WasInit() > 0 || TTF_Init() == 0;
    return ok;
}

// The size GDI gives a request of height 0.
constexpr int kDefaultHeight = 16;

TTF_Font* OpenAtCellHeight(const std::string& file, int request)
{
    // A negative height asks for the character (em) height, which is the point size at the 72
    // dots per inch SDL2_ttf assumes. A positive one asks for the whole cell: open at that size,
    // then shrink until ascent plus descent fit.
    if (request == 0)
        request = -kDefaultHeight;
    // The sign is dropped and the size used as it is: a request of 0 has become -16 and opens at
    // 16.
    if (request < 0)
        return TTF_OpenFont(file.c_str(), -request);
    int size = request;
    TTF_Font* font = TTF_OpenFont(file.c_str(), size);
    // SDL2_ttf fixes the size on opening, so each step reopens the file. If a request of 20 gives
    // a height of 24, sizes 19, 18 and so on are tried until the height is at most 20; size 1 is
    // accepted whatever its height.
    while (font && size > 1 && TTF_FontHeight(font) > request) {
        TTF_CloseFont(font);
        --size;
        font = TTF_OpenFont(file.c_str(), size);
    }
    return font;
}

}  // namespace

const char* const FontRegistry::kDefaultFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const FontRegistry::kFixedFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Takes ownership of an open, non-null handle. The metrics are read once here, so a style that
// affects them must be set beforehand.
Font::Font(TTF_Font* font, const LOGFONT& request, std::string file)
    : m_font(font), m_request(request), m_file(std::move(file))
{
    m_height = TTF_FontHeight(font);
    m_ascent = TTF_FontAscent(font);
    // A line skip of 19 with a height of 16 gives a leading of 3; a skip below the height counts
    // as 0.
    m_leading = TTF_FontLineSkip(font) - m_height;
    if (m_leading < 0)
        m_leading = 0;
}

Font::~Font()
{
    if (m_font)
        TTF_CloseFont(m_font);
}

int Font::TextWidth(const std::string& text) const
{
    if (text.empty())
        return 0;
    int w = 0;
    int h = 0;
    // A measuring failure gives width 0, the same as empty text.
    if (TTF_SizeUTF8(m_font, Cp1252ToUtf8(text).c_str(), &w, &h) != 0)
        return 0;
    return w;
}

FontRegistry& FontRegistry::Instance()
{
    static FontRegistry registry;
    return registry;
}

FontRegistry::FontRegistry() : m_defaultFile(kDefaultFile), m_fixedFile(kFixedFile) {}

void FontRegistry::MapFace(const std::string& face, const std::string& file)
{
    m_faces[Upper(face)] = file;
}

void FontRegistry::LoadSettings(const std::string& iniFile, const std::string& section)
{
    // Only the keys of the section are looked at; the profile layer gives single values, so
    // the section's lines are walked here for the key names.
    std::ifstream in(iniFile);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == ';')
            continue;
        if (line[first] == '[') {
            const size_t close = line.find(']', first);
            // Any header line switches the state, so another section, or a header without its
            // closing bracket, ends the one being read.
            inSection = close != std::string::npos &&
                        Upper(line.substr(first + 1, close - first - 1)) == Upper(section);
            continue;
        }
        const size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos)
            continue;
        // From "  Arial = x.ttf" this cuts "Arial " (6 characters from position 2), and the loop
        // below trims the trailing blank.
        std::string key = line.substr(first, eq - first);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        const std::string value = GetPrivateProfileString(section, key, "", iniFile);
        // A key without a value leaves the earlier setting in place.
        if (value.empty())
            continue;
        if (Upper(key) == "DEFAULT")
            m_defaultFile = value;
        else if (Upper(key) == "FIXED")
            m_fixedFile = value;
        else
            MapFace(key, value);
    }
}

std::string FontRegistry::FileForFace(const std::string& face) const
{
    // The map's keys are upper-cased by MapFace, so the lookup must do the same.
    const auto it = m_faces.find(Upper(face));
    return it != m_faces.end() ? it->second : m_defaultFile;
}

std::unique_ptr<Font> FontRegistry::CreateFont(const LOGFONT& request) const
{
    if (!EnsureTtf())
        return nullptr;
    // A name that fills all 32 bytes has no terminator, hence the bounded length.
    std::string face(request.lfFaceName, strnlen(request.lfFaceName, sizeof(request.lfFaceName)));
    const std::string file = FileForFace(face);
    TTF_Font* font = OpenAtCellHeight(file, request.lfHeight);
    if (!font)
        return nullptr;
    int style = TTF_STYLE_NORMAL;
    // Weight is reduced to two steps: 400 stays normal, 600 and 700 are bold. The file was chosen
    // by face alone, so bold and italic come from SDL2_ttf's styling.
    if (request.lfWeight >= 600)
        style |= TTF_STYLE_BOLD;
    if (request.lfItalic)
        style |= TTF_STYLE_ITALIC;
    if (request.lfUnderline)
        style |= TTF_STYLE_UNDERLINE;
    if (request.lfStrikeOut)
        style |= TTF_STYLE_STRIKETHROUGH;
    TTF_SetFontStyle(font, style);
    TTF_SetFontHinting(font, TTF_HINTING_MONO);
    return std::unique_ptr<Font>(new Font(font, request, file));
}

Font* FontRegistry::FixedFont()
{
    // A file that fails to open leaves m_fixed null, so the next call tries again; after a success
    // the file name is no longer consulted.
    if (!m_fixed && EnsureTtf()) {
        LOGFONT request;
        request.lfHeight = 12;
        TTF_Font* font = OpenAtCellHeight(m_fixedFile, request.lfHeight);
        if (font) {
            TTF_SetFontHinting(font, TTF_HINTING_MONO);
            m_fixed.reset(new Font(font, request, m_fixedFile));
        }
    }
    return m_fixed.get();
}

std::string Cp1252ToUtf8(const std::string& text)
{
    // Code points of 0x80..0x9F in Windows-1252; 0 marks the five unassigned bytes.
    static const uint16_t high[32] = {
        0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
        0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        uint32_t cp = c;
        // Bytes from 0xA0 up equal their code points and need no table; an unassigned byte such as
        // 0x81 becomes a question mark.
        if (c >= 0x80 && c < 0xA0)
            cp = high[c - 0x80] ? high[c - 0x80] : '?';
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // Two bytes: 0xE9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            // Three bytes: 0x80 maps to 0x20AC, which becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}
