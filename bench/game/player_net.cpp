// The players' network records: 64 players each write their record
// (save_network) into one buffer and 64 remote copies read them back
// (load_network), against memcpy of the same bytes in and out; and the
// body animation of 64 remote players (network_animation: the received
// state word to the movement state and the parameter approaches) against
// a plain loop doing the same approaches. "ratio" is our least time over
// the peer's (aims: at most 2 for the records, 1.5 for the animation).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "game/player/player_new.h"
#include "objects/spawning/uobject_t.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr int players = 64;
// Passes over all the players inside one timed sample, the same number on both sides, so that a
// sample is long against the cost of reading the clock.
constexpr int rounds = 100;
using player_kind = uobject_t<player_new, 0, 25>;

// Keeps both ends of the records and one buffer between them. The constructor runs our side once
// to fill wire, so the peer copies bytes that save_network really wrote.
struct scene {
    std::vector<gtl::intrusive_ptr<player_kind>> senders, receivers;
    gtl::intrusive_ptr<vfs::istorage> out{new vfs::istorage};
    std::vector<u8> wire;

    scene()
    {
        for (int i = 0; i < players; ++i) {
            senders.emplace_back(new player_kind);
            receivers.emplace_back(new player_kind);
            senders.back()->xform.c = {float(i), 1, 2, 1};
            senders.back()->health = float(i) / players;
            // A different word for each player, up to 63 * 37 = 2331, so the sums compared in
            // player_net_records_ratio depend on what was read.
            senders.back()->net_word = u16(i * 37);
            receivers.back()->health = 1;
        }
        run_ours();
        wire.assign(out->begin(), out->begin() + out->size());
    }

    u32 run_ours()
    {
        u32 sum = 0;
        for (int r = 0; r < rounds; ++r) {
            // Each round starts the buffer afresh. run_memcpy takes wire.size() / players as a
            // record's length, which holds only while out carries a single round.
            out->reset();
            for (const auto& sender : senders)
                sender->save_network(out, {0, 0, 0});
            // Made after the writes, since it takes the buffer's start and size as they are now.
            gtl::intrusive_ptr<vfs::ireader> in(new vfs::ireader(out->begin(), out->size()));
            cplayer::network_params params;
            // One reader serves all receivers in the senders' order, so each load must consume
            // exactly one record for the next to line up. A load that fails adds nothing to the
            // sum.
            for (const auto& receiver : receivers)
                if (receiver->load_network(in, {0, 0, 0}, 0, params))
                    sum += receiver->received_state;
        }
        return sum;
    }
};

// Built on the first call and kept, so later calls of the benchmark reuse the players and wire.
scene& the_scene()
{
    static scene s;
    return s;
}

// The peer: the same bytes copied out of the senders' records and into
// the receivers' fields.
u32 run_memcpy(scene& s)
{
    static std::vector<u8> buffer;
    static std::array<u16, players> received;
    // Relies on all 64 records having the same length.
    const size_t record = s.wire.size() / players;
    buffer.resize(s.wire.size());
    u32 sum = 0;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < players; ++i)
            std::memcpy(buffer.data() + i * record, s.wire.data() + i * record, record);
        // Makes the compiler treat the copies as seen by others, so it can't drop them or read
        // straight from wire.
        benchmark::ClobberMemory();
        for (int i = 0; i < players; ++i) {
            // The state word is the two bytes before the record's last one: in a 40-byte record,
            // bytes 37 and 38. This offset follows the layout save_network writes and must change
            // with it.
            std::memcpy(&received[i], buffer.data() + i * record + record - 3, 2);
            sum += received[i];
        }
    }
    return sum;
}

void player_net_records_ratio(benchmark::State& state)
{
    scene& s = the_scene();
    bench::paired_times times;
    for (auto _ : state) {
        u32 a = 0, b = 0;
        const double mine = bench::thread_time([&] { a = s.run_ours(); });
        const double theirs = bench::thread_time([&] { b = run_memcpy(s); });
        // Both sums cover the same words over the same rounds; a difference ends the run before a
        // ratio is reported.
        if (a != b) {
            state.SkipWithError("the copies read other state words");
            return;
        }
        times.add(mine, theirs);
    }
    state.counters["ratio"] = times.ratio();
}

// The engine's clock moved by hand: 16 ms a frame.
class frame_clock final : public timing_host {
public:
    frame_clock()
    {
        // The host is set first, so that initialize already runs on this clock.
        engine.timing().set_host(this);
        engine.timing().initialize();
    }
    u64 counter() override { return m_now; }
    // 1000 counts a second make one count a millisecond, so the step of 16 in frame() is 0.016 s.
    u64 frequency() override { return 1000; }
    void frame()
    {
        m_now += 16;
        engine.timing().update();
    }

private:
    u64 m_now = 1;
};

struct remote_scene {
    // Declared before remotes, so the engine's time is set up before any player is made.
    frame_clock clock;
    std::vector<gtl::intrusive_ptr<player_kind>> remotes;
    remote_scene()
    {
        const gtl::intrusive_ptr<player_kind> source(new player_kind);
        gtl::intrusive_ptr<vfs::istorage> out(new vfs::istorage);
        source->save_network(out, {0, 0, 0});
        for (int i = 0; i < players; ++i) {
            remotes.emplace_back(new player_kind);
            player_kind& remote = *remotes.back();
            remote.health = 1;
            remote.net_import(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(out->begin(), out->size())),
                              {0, 0, 0}, 0);
            // Set after net_import, so the imported record can't replace it. The speed classes 0
            // to 3 repeat over the players, 16 of each; player 6 gets class 2.
            remote.received_state = u16(player_body_state::move | (i % 4) << player_body_state::speed_shift);
        }
    }
};

remote_scene& the_remotes()
{
    static remote_scene s;
    return s;
}

float run_animation(remote_scene& s, int round)
{
    float sum = 0;
    for (const auto& remote : s.remotes) {
        _matrix at = remote->xform;
        at.c.z += float(round) * 0.01f;
        remote->network_animation(at);
        sum += float(remote->state_real);
    }
    return sum;
}

// The peer: per remote, the movement bits from the word and the five
// parameter approaches at the frame's rate.
float run_plain_approaches(std::vector<std::array<float, 5>>& values, const remote_scene& s, int round)
{
    float sum = 0;
    // At rate 1 a value lands on its target in a single step.
    const float rate = 1.0f;
    for (size_t i = 0; i < values.size(); ++i) {
        const u16 w = s.remotes[i]->received_state;
        const u32 speed_class = (w & player_body_state::speed_mask) >> player_body_state::speed_shift;
        const u32 state = speed_class == 3 ? 0x801u : speed_class == 2 ? 0x1u : speed_class == 1 ? 0x21u : 0u;
        const float targets[5] = {float(round), 0, 0, w & 0x20 ? 1.0f : 0, w & 0x400 ? 1.0f : 0};
        for (int p = 0; p < 5; ++p)
            values[i][p] += (targets[p] - values[i][p]) * rate;
        // The product with 0 leaves the sum as it is but keeps the approached value in use.
        sum += float(state) + values[i][0] * 0;
    }
    return sum;
}

void player_net_animation_ratio(benchmark::State& state)
{
    remote_scene& s = the_remotes();
    std::vector<std::array<float, 5>> values(players);
    bench::paired_times times;
    int round = 0;
    for (auto _ : state) {
        float a = 0, b = 0;
        ++round;
        const double mine = bench::thread_time([&] {
            for (int r = 0; r < rounds; ++r) {
                // One clock step per pass, so each pass is a new frame to the engine; its cost
                // counts in our time.
                s.clock.frame();
                // The index runs on without gaps: 100 to 199 in the first iteration, 200 to 299 in
                // the second. run_animation turns it into an offset growing 1 cm a pass.
                a += run_animation(s, round * rounds + r);
            }
        });
        const double theirs = bench::thread_time([&] {
            for (int r = 0; r < rounds; ++r)
                b += run_plain_approaches(values, s, round * rounds + r);
        });
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        times.add(mine, theirs);
    }
    state.counters["ratio"] = times.ratio();
}

} // namespace

BENCHMARK(player_net_records_ratio)->Unit(benchmark::kMicrosecond);
BENCHMARK(player_net_animation_ratio)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
