/*
 * Builds one rules database in a temporary folder and loads it once per suite, so that read-only
 * tests share a single object. Tests needing other data copy that file, change the copy by SQL and
 * load it themselves, leaving the shared file and object as they were.
 */
#include "RulesFixture.h"

#include "platform/db/Dao.h"
#include "platform/sys/Error.h"
#include "tools/gendata/GenRules.h"

#include <filesystem>

TempDir* RulesTest::s_dir = nullptr;
CGlobalTypes* RulesTest::s_rules = nullptr;

PaletteEntries256 RulesTestPalette()
{
    PaletteEntries256 p{};
    for (int i = 0; i < 256; ++i)
        p[i] = PALETTEENTRY{static_cast<uint8_t>(i), static_cast<uint8_t>((3 * i) & 0xFF),
                            static_cast<uint8_t>(255 - i), 0};
    return p;
}

void RulesTest::SetUpTestSuite()
{
    s_dir = new TempDir;
    WriteRulesDb(s_dir->file("Global.mdb"));
    s_rules = new CGlobalTypes(0, 0, RulesTestPalette(), s_dir->file("Global.mdb"));
}

void RulesTest::TearDownTestSuite()
{
    delete s_rules;
    s_rules = nullptr;
    delete s_dir;
    s_dir = nullptr;
}

const std::string& RulesTest::GeneratedPath()
{
    static std::string path;
    // Assigned again at every call, because each suite using the fixture gets a new folder.
    path = s_dir->file("Global.mdb");
    return path;
}

std::string RulesTest::Variant(const std::string& sql)
{
    // The counter gives each copy its own name: copy_file fails when the target exists.
    const std::string path = m_dir.file("Variant" + std::to_string(++m_variants) + ".mdb");
    std::filesystem::copy_file(GeneratedPath(), path);
    CDaoDatabase db;
    db.Open(path);
    db.Execute(sql);
    db.Close();
    return path;
}

std::unique_ptr<CGlobalTypes> RulesTest::Load(const std::string& path, int32_t language)
{
    return std::make_unique<CGlobalTypes>(language, 0, RulesTestPalette(), path);
}

std::string RulesTest::LoadError(const std::string& path, int32_t language)
{
    try {
        Load(path, language);
    } catch (const CStringError& e) {
        return e.text();
    }
    return std::string();
}
