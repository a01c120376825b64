// A window's refresh loop on the virtual clock: a click during a refresh
// runs after it as a command of its own, a close waits for the running
// work, and a silent instrument or closed channels lose the link once.
#include <gtest/gtest.h>

#include "core/readout_history.h"
#include "core/refresh_loop.h"
#include "support/test_session.h"

namespace benchcal {
namespace {

using testing::TestSession;

struct Loop : TestSession {
    Loop() : loop(session, 1000, "gone") {
        session.CommOpen = true;
        loop.SetHooks({[] {}, [](bool) {}, [this](bool on) { enabled = on; }, [this] { ++closes; }});
        loop.SetRefresh([this] {
            ++refreshes;
            if (onRefresh)
                onRefresh();
            return exchange;
        });
        loop.Start();
    }
    RefreshLoop loop;
    std::function<void()> onRefresh;
    RefreshLoop::Exchange exchange = RefreshLoop::Exchange::Answered;
    int refreshes = 0;
    int closes = 0;
    bool enabled = true;
};

TEST(RefreshLoop, AClickDuringARefreshRunsAfterItAsACommand) {
    Loop l;
    bool ran = false;
    bool busy = false;
    bool refreshing = true;
    bool disabled = false;
    bool clicked = false;
    l.onRefresh = [&] {
        if (clicked)
            return;
        clicked = true;
        l.loop.Run([&] {
            ran = true;
            busy = l.loop.Busy();
            refreshing = l.loop.Refreshing();
            disabled = !l.enabled;
            // A wait inside the command: no refresh may run meanwhile.
            l.clock.Advance(3000);
        });
        EXPECT_FALSE(ran) << "not inside the refresh";
    };
    l.clock.Advance(1000);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(busy);
    EXPECT_FALSE(refreshing) << "the refresh stops while the command runs";
    EXPECT_TRUE(disabled);
    EXPECT_EQ(l.refreshes, 1);
    EXPECT_TRUE(l.loop.Refreshing());
    EXPECT_TRUE(l.enabled);
}

TEST(RefreshLoop, ACloseDuringARefreshWaitsForItsEnd) {
    Loop l;
    l.onRefresh = [&] {
        l.loop.RequestClose();
        EXPECT_EQ(l.closes, 0);
    };
    l.clock.Advance(1000);
    EXPECT_EQ(l.closes, 1);
    EXPECT_FALSE(l.loop.Refreshing());
}

TEST(RefreshLoop, TwoSilentRefreshesInARowLoseTheLinkOnce) {
    Loop l;
    bool restored = false;
    l.loop.SetOnLinkLost([&] { restored = true; });
    l.exchange = RefreshLoop::Exchange::Silent;
    l.clock.Advance(1000);
    l.exchange = RefreshLoop::Exchange::None;  // a meter line asks no module
    l.clock.Advance(1000);
    EXPECT_FALSE(l.loop.LinkLost());
    l.exchange = RefreshLoop::Exchange::Silent;
    l.clock.Advance(1000);
    EXPECT_TRUE(l.loop.LinkLost());
    EXPECT_TRUE(restored);
    EXPECT_EQ(l.closes, 1);
    EXPECT_EQ(l.op.MessageTexts(), std::vector<std::string>{"gone"});
    l.clock.Advance(5000);
    EXPECT_EQ(l.refreshes, 3);
}

TEST(ReadoutHistory, KeepsTheLastMinutesAcrossMidnight) {
    ReadoutHistory history(60);
    history.Begin(24 * 3600.0 - 30);
    history.Add("a", 24 * 3600.0 - 30, 1);
    history.Add("b", 24 * 3600.0 - 10, 2);
    history.Add("a", 20, 3);  // after midnight: 50 s since the start
    history.Add("a", 45, 4);  // 75 s: the first reading is older than a minute
    ASSERT_NE(history.Find("a"), nullptr);
    EXPECT_EQ(*history.Find("a"), (ReadoutHistory::Points{{50, 3}, {75, 4}}));
    EXPECT_EQ(*history.Find("b"), (ReadoutHistory::Points{{20, 2}}));
    EXPECT_EQ(history.Find("c"), nullptr);
    EXPECT_EQ(history.All().front().name, "a") << "in the order first read";
}

}  // namespace
}  // namespace benchcal
