// The library over the single-player loop-back plug-in, as the game uses it.
#include "NetlibTestSupport.h"

#include <chrono>
#include <thread>

namespace {

// The next message to the player, of any kind; -22 when none came within 5 s.
int WaitFor(CQyMulti& multi, uint32_t player, std::string& message, uint32_t& from)
{
    for (int i = 0; i < 5000; ++i) {
        int kind = 0;
        std::string got = Take(multi, player, &from, &kind);
        if (kind != -22) {
            message = got;
            return kind;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -22;
}

TEST(QyLoopback, ClientAndServerExchangeMessagesThroughOneLibraryObject)
{
    CQyMulti multi;
    ASSERT_EQ(16, multi.InitAutoLaunch("QYSGL", "Marzol", 6));
    QyMService_Struct service{};
    ASSERT_EQ(0, multi.CurrentService(&service));
    EXPECT_EQ(17, service.number);
    QyMSession_Struct session{};
    std::strcpy(session.name, "single");
    session.maxPlayers = 4;
    QyMPlayer_Struct player{};
    std::strcpy(player.shortName, "Player");
    ASSERT_EQ(1, multi.CreateAndJoin(&session, &player));
    EXPECT_EQ(1u, player.id);
    ASSERT_EQ(0, multi.ReceiveThread());
    multi.HeartBeatControl(6000);
    std::string got;
    uint32_t from = 0;
    // The player-created notice of the join went to the host.
    ASSERT_EQ(3, WaitFor(multi, 0xfffe, got, from));
    EXPECT_EQ(QYM_SYS_PLAYER_CREATED, int32_t(QyGetLong(reinterpret_cast<const uint8_t*>(got.data()))));

    // The client's request to the server, guaranteed, in three parts.
    std::string request(4096, 'r');
    request[0] = 'R';
    ASSERT_EQ(0, multi.Send(player.id, 0xfffe, request.data(), uint32_t(request.size()), 4, 1));
    ASSERT_EQ(0, WaitFor(multi, 0xfffe, got, from));
    EXPECT_EQ(request, got);
    EXPECT_EQ(1u, from);
    // The loop-back guarantees delivery: nothing waits for an acknowledgement.
    EXPECT_EQ(1, multi.GuaranteedReceived(0));
    ASSERT_EQ(0, multi.Send(0xfffe, player.id, "answer", 6, 4, 1));
    ASSERT_EQ(0, WaitFor(multi, player.id, got, from));
    EXPECT_EQ("answer", got);
    EXPECT_EQ(0xfffeu, from);
    EXPECT_EQ(0, multi.CloseSession());
    EXPECT_EQ(0, multi.CloseService());
    EXPECT_EQ(-1, multi.CurrentService(&service));
}

}  // namespace
