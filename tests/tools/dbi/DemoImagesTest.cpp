#include "engine/gfx/ImageDB.h"
#include "model/types/GlobalTypes.h"
#include "support/TempDir.h"
#include "tools/gendata/GenImages.h"
#include "tools/gendata/GenRules.h"

#include <gtest/gtest.h>

#include <memory>

// Every picture the rules catalogue names is in one of the image databases; only the names of
// animations (Smacker files, given with their folder) are not.
TEST(DemoImages, EveryPictureNameOfTheRulesIsFound)
{
    TempDir dir;
    WriteRulesDb(dir.file("Global.mdb"));
    const CGlobalTypes types(0, 0, DemoPalette(), dir.file("Global.mdb"));
    const std::string folder = dir.path().string() + "/" + kImagesFolder;
    WriteImageDatabases(folder, types);

    CImageDBSet set(folder);
    CImageDB* databases[] = {&set.m_listBox, &set.m_symbols, &set.m_terrains, &set.m_ub,
                             &set.m_walls,   &set.m_roads,   &set.m_ruins,    &set.m_mines};
    int pictures = 0;
    for (const std::string& name : ListRulesImageNames(types)) {
        if (name.find('\\') != std::string::npos)
            continue;
        ++pictures;
        bool found = false;
        for (CImageDB* db : databases) {
            std::unique_ptr<CCompressedImage> image(db->GetImage(name));
            if (image) {
                found = true;
                EXPECT_EQ(54, image->GetWidth());
                EXPECT_EQ(56, image->GetHeight());
                break;
            }
        }
        EXPECT_TRUE(found) << name;
    }
    EXPECT_GT(pictures, 100);
    // The map marks and ground tiles the client asks for by name.
    for (const char* id : {"PATH0000", "PATH0005", "DEPL105", "OBJT002", "LILBULB"})
        EXPECT_NE(nullptr, std::unique_ptr<CCompressedImage>(set.m_symbols.GetImage(id)).get()) << id;
    EXPECT_NE(nullptr, std::unique_ptr<CCompressedImage>(set.m_terrains.GetImage("BLACK")).get());
    EXPECT_NE(nullptr, std::unique_ptr<CCompressedImage>(set.m_terrains.GetImage("BORE000")).get());
}
