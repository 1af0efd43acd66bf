// A room whose clients do not send on its ticks: every message still reaches everyone, each
// sender's in the order sent, whatever hold the server puts on them; kept calls stay kept.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "net/client/client.h"
#include "net/server/server.h"

namespace net::test {
namespace {

// The numbered calls and streams a client was given, as (sender actor, number), in order.
struct OrderLog : ClientListener {
    std::vector<std::pair<std::int32_t, std::int64_t>> Got;
    bool Connected = false, Joined = false;
    void OnConnectedToMaster() override { Connected = true; }
    void OnJoinedRoom() override { Joined = true; }
    void OnRpc(const RpcEventMsg& c) override {
        if (c.Name == "n") Got.emplace_back(c.Sender, c.Args.at(0).AsInt());
    }
    void OnStream(const StreamMsg& s) override {
        Got.emplace_back(s.ViewId / kViewIdsPerActor, s.Values.at(0).AsInt());
    }
};

struct Member {
    OrderLog Log;
    Client Net{&Log};
    std::int32_t View = 0;
    std::vector<std::int64_t> Calls, Streams;  // numbers sent, by kind
    std::vector<std::int64_t> Kept;
};

struct Hold {
    const char* Name;
    std::uint32_t QuietMicros, IntervalMicros, MaxWindowMicros;
    friend void PrintTo(const Hold& h, std::ostream* os) { *os << h.Name; }
};

class OutOfStepTest : public ::testing::TestWithParam<Hold> {
protected:
    void SetUp() override { engine::Log::SetEcho(false); }
    void TearDown() override {
        members_.clear();
        server_.Stop();
    }

    bool PollUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            for (auto& m : members_) m->Net.Poll();
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    }

    Member& Join(double sendTicks) {
        members_.push_back(std::make_unique<Member>());
        Member& m = *members_.back();
        m.Net.SetSendTicks(sendTicks);
        m.Net.Connect("127.0.0.1", port_);
        EXPECT_TRUE(PollUntil([&] { return m.Log.Connected; }));
        m.Net.JoinOrCreateRoom("R", {});
        EXPECT_TRUE(PollUntil([&] { return m.Log.Joined; }));
        return m;
    }

    // What `to` should have been given by `from`, in order: streams are not echoed to their writer.
    static std::vector<std::int64_t> Expected(const Member& from, const Member& to) {
        std::vector<std::int64_t> all = from.Calls;
        if (&from != &to) all.insert(all.end(), from.Streams.begin(), from.Streams.end());
        std::sort(all.begin(), all.end());
        return all;
    }
    static std::vector<std::int64_t> From(const Member& from, const Member& to) {
        std::vector<std::int64_t> got;
        for (const auto& [sender, n] : to.Log.Got)
            if (sender == from.Net.LocalActor()) got.push_back(n);
        return got;
    }

    Server server_{[] {
        ServerConfig c;
        c.FlushQuietMicros = GetParam().QuietMicros;
        c.FlushIntervalMicros = GetParam().IntervalMicros;
        c.FlushMaxWindowMicros = GetParam().MaxWindowMicros;
        return c;
    }()};
    std::uint16_t port_ = server_.Start("127.0.0.1", 0);
    std::vector<std::unique_ptr<Member>> members_;
};

TEST_P(OutOfStepTest, EveryoneGetsEverySendersMessagesInOrder) {
    ASSERT_NE(port_, 0);
    // Clients at once, on ticks of other rates and on the room's own: none in step with another.
    for (double ticks : {0.0, 0.0, 7.0, 13.0, 10.0}) Join(ticks);
    for (auto& m : members_) m->View = m->Net.Instantiate("Obj", {}, {});
    ASSERT_TRUE(PollUntil([&] {
        for (auto& m : members_)
            if (m->Net.Objects().size() != members_.size()) return false;
        return true;
    }));

    std::mt19937 rng(21);
    std::int64_t number = 0;
    for (int step = 0; step < 300; ++step) {
        Member& m = *members_[rng() % members_.size()];
        const std::int64_t n = ++number;
        switch (rng() % 3) {
            case 0:
                m.Net.SendStream(m.View, 1, {n}), m.Streams.push_back(n);
                break;
            case 1:
                m.Net.SendRpc(m.View, RpcMode::AllViaServer, "n", {n}), m.Calls.push_back(n);
                break;
            default:
                m.Net.SendRpc(m.View, RpcMode::AllBufferedViaServer, "n", {n}),
                    m.Calls.push_back(n), m.Kept.push_back(n);
        }
        if (rng() % 4 == 0)
            for (auto& each : members_) each->Net.Poll();
    }
    const auto complete = [&] {
        for (auto& to : members_)
            for (auto& from : members_)
                if (From(*from, *to).size() < Expected(*from, *to).size()) return false;
        return true;
    };
    ASSERT_TRUE(PollUntil(complete)) << "messages missing";
    for (auto& to : members_)
        for (auto& from : members_)
            EXPECT_EQ(From(*from, *to), Expected(*from, *to))
                << "actor " << to->Net.LocalActor() << " from " << from->Net.LocalActor();

    // A late joiner is given the kept calls, each object's in the order they were made.
    Member& late = Join(10);
    ASSERT_TRUE(PollUntil([&] {
        std::size_t kept = 0;
        for (auto& m : members_) kept += m->Kept.size();
        return late.Log.Got.size() >= kept;
    }));
    for (auto& from : members_)
        if (from.get() != &late) {
            EXPECT_EQ(From(*from, late), from->Kept);
        }
    EXPECT_LT(server_.WrittenFrames(), server_.Stats().DeliveredMessages)
        << "nothing was coalesced";
}

INSTANTIATE_TEST_SUITE_P(
    Holds, OutOfStepTest,
    ::testing::Values(Hold{"Default", 150, 1000, 50000},
                      // As a hold grown with the load: a long window from the first message
                      Hold{"LongWindow", 0, 20000, 20000}, Hold{"EveryRound", 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace net::test
