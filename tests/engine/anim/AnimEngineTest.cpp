#include "engine/anim/AnimEngine.h"

#include "AnimFixtures.h"
#include "platform/sys/Error.h"

#include <gmock/gmock.h>

#include <fstream>
#include <functional>
#include <vector>

namespace {

using animtest::MovieTest;
using animtest::Numbered;

// Records every call; an optional action runs inside the call.
struct Client : CAnim {
    explicit Client(std::vector<std::pair<Client*, bool>>* log = nullptr) : log(log) {}
    bool IsFrameDue() override { return false; }
    void AnimFrame(Surface* s, bool due) override
    {
        ++calls;
        lastSurface = s;
        lastDue = due;
        if (log)
            log->emplace_back(this, due);
        if (action)
            action();
    }
    std::vector<std::pair<Client*, bool>>* log;
    std::function<void()> action;
    int calls = 0;
    Surface* lastSurface = nullptr;
    bool lastDue = false;
};

class AnimEngineTest : public MovieTest {
protected:
    std::unique_ptr<CAnimEngineImpl> Make(int frames = 10)
    {
        return std::make_unique<CAnimEngineImpl>(Write(Numbered(8, 8, frames, 100)), nullptr);
    }
};

TEST_F(AnimEngineTest, UnreadableClockFileThrowsTheConstructorsText)
{
    try {
        CAnimEngineImpl engine(dir.file("missing.smk"), nullptr);
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CAnimEngineImpl ctor");
    }
    // A damaged file is refused the same way, not read past its end.
    const std::string path = Write(Numbered(8, 8, 4));
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 6);
    EXPECT_THROW(CreateAnimEngine(path, nullptr), CStringError);
}

TEST_F(AnimEngineTest, ClockAdvancesOneFramePerDueFrameWithoutClients)
{
    auto engine = Make();
    EXPECT_EQ(engine->GetMilesSound(), 0);
    EXPECT_TRUE(engine->Pump(nullptr));  // the first frame is due at once
    EXPECT_EQ(engine->GetClockFrame(), 1u);
    // Pumping faster than the clock's rate: no frame is due, the clock stands still.
    for (int i = 0; i < 5; ++i) {
        clock.Advance(10);
        EXPECT_TRUE(engine->Pump(nullptr));
    }
    EXPECT_EQ(engine->GetClockFrame(), 1u);
    clock.Advance(60);  // 110 ms after the first frame
    engine->Pump(nullptr);
    EXPECT_EQ(engine->GetClockFrame(), 2u);
    // The clock never skips: frames that came due while nobody pumped come one pass each.
    clock.Advance(300);
    for (int i = 0; i < 3; ++i)
        engine->Pump(nullptr);
    EXPECT_EQ(engine->GetClockFrame(), 5u);
    engine->Pump(nullptr);
    EXPECT_EQ(engine->GetClockFrame(), 5u);
}

TEST_F(AnimEngineTest, ClientsGetTheSurfaceAndWhetherAFrameIsDue)
{
    auto engine = Make();
    Client a, b;
    engine->AddAnim(&a);
    engine->AddAnim(&b);
    auto* surface = reinterpret_cast<Surface*>(0x1234);
    engine->Pump(surface);
    EXPECT_EQ(a.calls, 1);
    EXPECT_TRUE(a.lastDue);
    EXPECT_EQ(a.lastSurface, surface);
    clock.Advance(20);
    engine->Pump(nullptr);
    EXPECT_EQ(b.calls, 2);
    EXPECT_FALSE(b.lastDue);
    EXPECT_EQ(b.lastSurface, nullptr);
}

TEST_F(AnimEngineTest, AddedTwiceIsCalledTwiceAndRemoveTakesTheFirstEntry)
{
    auto engine = Make();
    std::vector<std::pair<Client*, bool>> log;
    Client a(&log), b(&log);
    engine->AddAnim(&a);
    engine->AddAnim(&b);
    engine->AddAnim(&a);
    engine->Pump(nullptr);
    EXPECT_EQ(a.calls, 2);
    engine->RemoveAnim(&a);
    log.clear();
    engine->Pump(nullptr);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].first, &b);  // the head's entry went, the tail's stays
    EXPECT_EQ(log[1].first, &a);
    Client absent;
    engine->RemoveAnim(&absent);
    engine->RemoveAnim(nullptr);
    EXPECT_EQ(engine->GetAnimCount(), 2u);
}

TEST_F(AnimEngineTest, RemovalsDuringAPassDoNotDisturbIt)
{
    auto engine = Make();
    std::vector<std::pair<Client*, bool>> log;
    Client a(&log), b(&log), c(&log), d(&log);
    auto* removedLater = new Client(&log);
    for (Client* x : {&a, &b, removedLater, &c, &d})
        engine->AddAnim(x);
    // a removes itself; b removes and deletes a client that comes after it.
    a.action = [&] { engine->RemoveAnim(&a); };
    b.action = [&] {
        engine->RemoveAnim(removedLater);
        delete removedLater;
        removedLater = nullptr;
    };
    // c removes d, which was due later in the same pass.
    c.action = [&] { engine->RemoveAnim(&d); };
    engine->Pump(nullptr);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].first, &a);
    EXPECT_EQ(log[1].first, &b);
    EXPECT_EQ(log[2].first, &c);
    EXPECT_EQ(engine->GetAnimCount(), 2u);
    log.clear();
    a.action = b.action = c.action = nullptr;
    engine->Pump(nullptr);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].first, &b);
    EXPECT_EQ(log[1].first, &c);
}

TEST_F(AnimEngineTest, ClientAddedDuringAPassStartsWithTheNext)
{
    auto engine = Make();
    Client a, late;
    a.action = [&] {
        engine->AddAnim(&late);
        a.action = nullptr;
    };
    engine->AddAnim(&a);
    engine->Pump(nullptr);
    EXPECT_EQ(late.calls, 0);
    engine->Pump(nullptr);
    EXPECT_EQ(late.calls, 1);
}

}  // namespace
