// marzol-dbi: packs 8-bit BMP files of one size into an image database.
//   marzol-dbi [--unpacked] OUT.dbi PALETTE.bmp IMAGE.bmp...
// Each image's id is its file name without the extension, upper-cased.
#include "tools/dbi/DbiWriter.h"

#include "engine/gfx/ImageDB.h"

#include "platform/sys/Error.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Returns 0 on success, 1 when an image or the database is refused, and 2 for wrong arguments.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    bool packed = true;
    if (!args.empty() && args[0] == "--unpacked") {
        packed = false;
        args.erase(args.begin());
    }
    // Counted after the option is removed: the output, the palette and at least one image. The
    // loop below therefore runs at least once and leaves a writer for the final Write.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: marzol-dbi [--unpacked] OUT.dbi PALETTE.bmp IMAGE.bmp...\n");
        return 2;
    }
    try {
        CDIB palette;
        if (!palette.ReadFromFile(args[1]))
            throw CStringError(ImageDBErrorText(args[0], dbiPalette, args[1]));
        RGBQUAD table[256];
        std::copy(palette.GetInfo()->bmiColors, palette.GetInfo()->bmiColors + 256, table);
        // Made at the first image, whose size becomes that of the database; Add refuses later
        // images of another size.
        std::unique_ptr<CDbiWriter> writer;
        for (size_t i = 2; i < args.size(); ++i) {
            CDIB image;
            if (!image.ReadFromFile(args[i]))
                throw CStringError(ImageDBErrorText(args[0], dbiFileFormat, args[i]));
            if (!writer)
                writer = std::make_unique<CDbiWriter>(args[0], image.GetWidth(), image.GetHeight(), packed, table);
            std::string id = std::filesystem::path(args[i]).stem().string();
            // The cast matters because toupper is undefined for negative values. "units/tank1.bmp"
            // becomes "TANK1".
            for (char& c : id)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            writer->Add(id, image, args[i]);
        }
        // Nothing is written until each image has been accepted, so a bad one leaves an earlier
        // output file as it was.
        writer->Write(args[0]);
        std::printf("%s: %d images\n", args[0].c_str(), writer->Count());
    } catch (const CStringError& e) {
        std::fprintf(stderr, "%s\n", e.text().c_str());
        return 1;
    }
    return 0;
}
