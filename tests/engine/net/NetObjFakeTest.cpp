// The network object against the scriptable fake service: what it asks of the library and how it
// takes what the library holds for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "NetTestSupport.h"
#include "netlib/fake/QyNetFake.h"
#include "support/TempDir.h"

namespace {

class NetObjFakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string fake = std::string(NETLIB_FAKE_DIR) + "/libQyNetFake.so";
        // The link gives the fake the file name under which the library is looked up in the
        // plug-in folder. A failed assertion in SetUp skips the test body, but TearDown still
        // runs.
        ASSERT_EQ(0, symlink(fake.c_str(), folder.file("libQySgl5.so").c_str()));
        CQyMulti::SetPlugInFolder(folder.path().c_str());
        // The state of the fake is global, so it is reset before each test, and the setting that
        // follows has to come after the reset.
        QyFakeReset();
        QyFakeSettings()->capsFlags = 1;
        client = CreateClientNetObj("MarzolTest", 5);
        ASSERT_TRUE(client->StartSinglePlayer());
        ASSERT_TRUE(client->CreateAndJoin("fake", "host", "fake"));
        // A lambda without captures can reach the fixture only through the context pointer, so
        // this is passed along with it.
        client->SetSystemCallback(
            [](uint32_t, uint32_t, const QyMServer_Struct& record, void* context) {
                static_cast<NetObjFakeTest*>(context)->records.push_back(record);
            },
            this);
    }
    void TearDown() override
    {
        // The client goes first, while records still exists. Left to the destructor, records would
        // be destroyed before the client whose callback writes to it, as members die in reverse
        // order.
        client.reset();
        CQyMulti::SetPlugInFolder(nullptr);
    }

    TempDir folder;
    std::unique_ptr<CNetObj> client;
    std::vector<QyMServer_Struct> records;
};

QyMServer_Struct Notice(int32_t code, uint32_t player)
{
    QyMServer_Struct record{};
    record.code = code;
    record.player = player;
    return record;
}

} // namespace

TEST_F(NetObjFakeTest, DeletesOnlyPlayersOfTheSession)
{
    // Counts are compared with this starting value, so calls made earlier do not matter. Id 4321
    // was never added, so the library must not be asked to delete it.
    const int before = QyFakeCounts()->deletePlayer;
    client->DeletePlayer(4321);
    EXPECT_EQ(before, QyFakeCounts()->deletePlayer);
    QyFakeAddPlayer(9, "guest");
    client->DeletePlayer(9);
    EXPECT_EQ(before + 1, QyFakeCounts()->deletePlayer);
    EXPECT_EQ(9u, QyFakeCounts()->lastDeleted);
}

TEST_F(NetObjFakeTest, SystemRecordsReachTheSystemCallbackPaddedToAFullRecord)
{
    const uint32_t own = client->GetPlayerId();
    // A short record: the callback still gets 100 bytes, the rest zero.
    const QyMServer_Struct deleted = Notice(QYM_SYS_PLAYER_DELETED, 3);
    // Only the first 8 bytes are handed over, enough for the code and the player.
    QyFakeInject(QYM_ID_HOST, own, &deleted, 8);
    client->StartReceiveThread();
    ASSERT_TRUE(PumpUntil(*client, [&] { return !records.empty(); }));
    EXPECT_EQ(QYM_SYS_PLAYER_DELETED, records[0].code);
    EXPECT_EQ(3u, records[0].player);
    EXPECT_EQ(0u, records[0].extra);
}

TEST_F(NetObjFakeTest, APacketLargerThanThePullBufferDoesNotStallTheOnesBehindIt)
{
    const uint32_t own = client->GetPlayerId();
    std::vector<uint8_t> big(6000, 0xAB);
    const QyMServer_Struct created = Notice(QYM_SYS_PLAYER_CREATED, 8);
    // The record sits at the front of the 6000 bytes, so it survives when the packet is cut; the
    // filler behind it must not reach the callback as further records.
    std::memcpy(big.data(), &created, sizeof created);
    QyFakeInject(QYM_ID_HOST, own, big.data(), static_cast<uint32_t>(big.size()));
    const QyMServer_Struct deleted = Notice(QYM_SYS_PLAYER_DELETED, 8);
    QyFakeInject(QYM_ID_HOST, own, &deleted, sizeof deleted);
    client->StartReceiveThread();
    ASSERT_TRUE(PumpUntil(*client, [&] { return records.size() == 2; }));
    // Both are taken, the big one cut to a record, in whatever order the library queued them.
    std::vector<int32_t> codes{records[0].code, records[1].code};
    // Sorting makes the comparison independent of the queue order. The deletion code is the
    // smaller number and therefore comes first.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ((std::vector<int32_t>{QYM_SYS_PLAYER_DELETED, QYM_SYS_PLAYER_CREATED}), codes);
    for (const auto& record : records)
        EXPECT_EQ(8u, record.player);
}

TEST_F(NetObjFakeTest, SendingGivesEachBlockToTheLibraryAsAGuaranteedPacket)
{
    // Drops what was recorded before, so the count below covers this message alone.
    QyFakeClearSent();
    const std::unique_ptr<CUpdateUnitsMsg> update = MakeUnitUpdate(1024, 11);
    EXPECT_TRUE(client->Send(*update, 7, false));
    const int sent = QyFakeSentCount();
    // The update must need several blocks, or the loop would not show that each one is addressed.
    ASSERT_GE(sent, 2);
    // The library wraps each block in its own packet; every block goes to the addressee.
    for (int i = 0; i < sent; ++i) {
        uint32_t from = 0, to = 0;
        std::vector<uint8_t> data(4096);
        ASSERT_GT(QyFakeSent(i, &from, &to, data.data(), static_cast<uint32_t>(data.size())), 0);
        EXPECT_EQ(client->GetPlayerId(), from);
        EXPECT_EQ(7u, to);
    }
}
