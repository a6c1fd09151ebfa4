#pragma once
// Screen fonts: a font request (height, weight, italic, face) is served by a TrueType file that
// the font registry names for the face, opened with SDL2_ttf at the pixel size asked for. Glyphs
// are drawn without anti-aliasing, as 8-bit text is on a palette display.
#include "platform/display/GdiTypes.h"

#include <map>
#include <memory>
#include <string>

struct _TTF_Font;

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Cell height of a line (ascent + descent) and the extra space GDI calls external leading.
    int Height() const { return m_height; }
    int Ascent() const { return m_ascent; }
    int ExternalLeading() const { return m_leading; }
    const LOGFONT& Request() const { return m_request; }
    const std::string& File() const { return m_file; }

    // Width in pixels of an 8-bit (Windows-1252) text on one line.
    int TextWidth(const std::string& text) const;
    _TTF_Font* Handle() const { return m_font; }

private:
    friend class FontRegistry;
    Font(_TTF_Font* font, const LOGFONT& request, std::string file);

    _TTF_Font* m_font = nullptr;
    LOGFONT m_request;
    std::string m_file;
    int m_height = 0;
    int m_ascent = 0;
    int m_leading = 0;
};

// Which TrueType file serves which face. The defaults are the DejaVu fonts; a profile section
// can map faces to other files ("<face>=<file>", plus "Default" and "Fixed").
class FontRegistry {
public:
    static FontRegistry& Instance();

    static const char* const kDefaultFile;  // DejaVu Sans
    static const char* const kFixedFile;    // DejaVu Sans Mono

    void SetDefaultFile(const std::string& file) { m_defaultFile = file; }
    void SetFixedFile(const std::string& file) { m_fixedFile = file; }
    // The face is compared without regard to case.
    void MapFace(const std::string& face, const std::string& file);
    // Reads the [Fonts] section of an INI file: every key but Default and Fixed names a face.
    void LoadSettings(const std::string& iniFile, const std::string& section = "Fonts");
    std::string FileForFace(const std::string& face) const;

    // A new font for the request, or null when the file cannot be opened.
    std::unique_ptr<Font> CreateFont(const LOGFONT& request) const;
    // The fixed-pitch font that stands for the system's stock fixed font (made on first use;
    // null when its file cannot be opened).
    Font* FixedFont();

private:
    FontRegistry();
    std::string m_defaultFile;
    std::string m_fixedFile;
    std::map<std::string, std::string> m_faces;  // upper-cased face -> file
    std::unique_ptr<Font> m_fixed;
};

// 8-bit Windows-1252 text as UTF-8, for SDL.
std::string Cp1252ToUtf8(const std::string& text);
