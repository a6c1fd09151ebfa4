// Handles stand for objects in message fields; only a live handle of the right kind resolves.
#include <gtest/gtest.h>

#include "engine/net/HandleTable.h"

namespace {
struct CTestCatalogue {
    int value = 1;
};
struct CTestScenario {
    int value = 2;
};
} // namespace

TEST(HandleTableTest, ResolvesOnlyLiveHandlesOfTheirKind)
{
    CHandleTable& table = CHandleTable::Instance();
    CTestCatalogue catalogue;
    CTestScenario scenario;
    uint32_t stale = 0;
    {
        CHandle<CTestCatalogue> a(&catalogue);
        CHandle<CTestScenario> b(&scenario);
        EXPECT_NE(0u, a.Get());
        EXPECT_NE(a.Get(), b.Get());
        EXPECT_EQ(&catalogue, table.Lookup<CTestCatalogue>(a.Get()));
        EXPECT_EQ(&scenario, table.Lookup<CTestScenario>(b.Get()));
        EXPECT_EQ(nullptr, table.Lookup<CTestScenario>(a.Get())); // wrong kind
        stale = a.Get();
    }
    EXPECT_EQ(nullptr, table.Lookup<CTestCatalogue>(stale)); // released
    EXPECT_EQ(nullptr, table.Lookup<CTestCatalogue>(0));
    EXPECT_EQ(nullptr, table.Lookup<CTestCatalogue>(0xDEADBEEF));
    // A new registration of the same object gets a new handle; the old one stays dead.
    CHandle<CTestCatalogue> again(&catalogue);
    EXPECT_NE(stale, again.Get());
    EXPECT_EQ(nullptr, table.Lookup<CTestCatalogue>(stale));
}
