#pragma once
// Builds image databases (".dbi"): a palette and equally sized sprites, each in an 8 KB slot,
// with the index of their ids at the end. Errors are the database error texts.
#include "engine/gfx/DIB.h"
#include "platform/display/GdiTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class CDbiWriter {
public:
    // The name is used in error texts (usually the file to be written).
    CDbiWriter(const std::string& name, int width, int height, bool packed, const RGBQUAD (&palette)[256]);

    // Adds one image: a 256-colour bitmap of the database's size. Packed databases keep the
    // bitmap's top-left index transparent; unpacked ones store each row as one opaque run.
    // The source names the image's origin in error texts (may be empty).
    void Add(const std::string& id, const CDIB& image, const std::string& source = "");
    // Adds pixels given top row first, width x height bytes.
    void AddPixels(const std::string& id, const std::vector<uint8_t>& pixels, const std::string& source = "");

    int Count() const { return int(m_ids.size()); }
    // The whole file.
    std::vector<uint8_t> Bytes() const;
    void Write(const std::string& path) const;

    // Ids are 3 to 8 upper-case letters or digits.
    static bool IsValidId(const std::string& id);

private:
    void AddSlot(const std::string& id, const std::vector<uint8_t>& rows, const std::string& source);

    std::string m_name;
    int m_width;
    int m_height;
    bool m_packed;
    RGBQUAD m_palette[256];
    std::vector<std::string> m_ids;
    std::vector<std::vector<uint8_t>> m_slots;
};
