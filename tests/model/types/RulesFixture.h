#pragma once
// The generated rules database, loaded once for the read-only checks, and variants of it
// changed by a few SQL statements for the failure and edge cases.
#include "model/types/GlobalTypes.h"
#include "model/util/Palette.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Entry i holds (i, 3i mod 256, 255 - i): every entry distinct.
PaletteEntries256 RulesTestPalette();

class RulesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // The generated database, loaded with language 0 and resolution 0.
    static const CGlobalTypes& Rules() { return *s_rules; }
    static const std::string& GeneratedPath();

    // A copy of the generated database with the statements run on it.
    std::string Variant(const std::string& sql);
    static std::unique_ptr<CGlobalTypes> Load(const std::string& path, int32_t language = 0);
    // The text CGlobalTypes fails with, or "" when it loads.
    static std::string LoadError(const std::string& path, int32_t language = 0);

    TempDir m_dir;

private:
    static TempDir* s_dir;
    static CGlobalTypes* s_rules;
    int m_variants = 0;
};
