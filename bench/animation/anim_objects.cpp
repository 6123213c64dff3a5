// The price of the sequence mixins over the sequence player they drive.
//
// anim_objects: 1,000 objects, each a sequence mixin (animated_channeled)
// bound to a sequence player of its own, with a plan of two steps through
// the set's graph (grid0 > grid1 > grid2) on channel 0 and three channels
// (grid0, grid1 and grid2 on player channels 1 to 3); per frame every
// object's update_state (the player's update, the plan's stepping as its
// ends come, the channel records' check). The peer: the same number of
// sequence players with the same four blends, update_state called in a
// plain loop, in the same iteration. Aim: a ratio of 1.1.
//
// "ratio" is our time over the peer's, both taken in the same iteration.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "animation/player/animated.h"
#include "animation/player/direct_player.h"
#include "animation/player/skeleton_sequence.h"
#include "animation/skeleton/cskeleton.h"
#include "engine_clock.h"
#include "sequence_fixture.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr u32 object_count = 1000;
constexpr u32 frame_ms = 16;

struct instance {
    std::unique_ptr<cskeleton> bones{new cskeleton};
    std::unique_ptr<skeleton_sequence> player;
};

void bind(instance& made, const gtl::intrusive_ptr<uskeleton::model_value>& model,
          const gtl::intrusive_ptr<skeleton_sequence_value>& value)
{
    made.bones->model = model;
    made.bones->construct();
    made.bones->create_animated(nullptr);
    direct_player& motions = *static_cast<direct_player*>(made.bones->is_animated());
    made.player.reset(new skeleton_sequence(*made.bones, motions, value));
    made.player->construct();
}

void anim_objects(benchmark::State& state)
{
    bench::engine_clock clock;
    const gtl::intrusive_ptr<uskeleton::model_value> model = bench::bench_model();
    const gtl::intrusive_ptr<skeleton_sequence_value> value =
        model ? bench::bench_sequences(model, {{"grid0", "grid1", 0.5f}, {"grid1", "grid2", 0.5f}}) : nullptr;
    if (!value || value->graph.size() != 2) {
        state.SkipWithError("the bench model or sequences did not load");
        return;
    }
    std::vector<instance> ours(object_count), peers(object_count);
    std::vector<uskeleton::param_values> values(object_count);
    std::vector<std::unique_ptr<animated_channeled>> objects;
    for (u32 i = 0; i < object_count; ++i) {
        bind(ours[i], model, value);
        objects.emplace_back(new animated_channeled(&values[i]));
        animated_channeled& object = *objects.back();
        object.on_skeleton_adv(ours[i].player.get(), ours[i].bones.get());
        object.cur_seq(0, {}, 1.0f, false, false, -1.0f);
        object.dest_seq(2, -1.0f, false, nullptr);
        for (u32 s = 0; s < 3; ++s)
            (void)object.add_channel(s, 0, 0, 1, {});
        bind(peers[i], model, value);
        for (u32 s = 0; s < 4; ++s)
            peers[i].player->blend_play(s, s == 0 ? 2 : s - 1, {}, 1.0f, -1.0f);
    }
    uskeleton::param_values peer_values;
    (void)peer_values.resize(2);
    double ours_time = 0;
    double peer_time = 0;
    u32 frame = 0;
    for (auto _ : state) {
        clock.advance(frame_ms);
        const float speed = 2.5f + 2.5f * std::sin(0.01f * float(frame));
        const float direction = 80.0f * std::cos(0.013f * float(frame++));
        for (uskeleton::param_values& each : values) {
            each[0] = uskeleton::variant::number(speed);
            each[1] = uskeleton::variant::number(direction);
        }
        peer_values[0] = values[0][0];
        peer_values[1] = values[0][1];
        const auto a = clock_type::now();
        for (auto& object : objects)
            object->update_state();
        const auto b = clock_type::now();
        for (instance& peer : peers)
            peer.player->update_state(peer_values);
        const auto c = clock_type::now();
        ours_time += std::chrono::duration<double>(b - a).count();
        peer_time += std::chrono::duration<double>(c - b).count();
    }
    state.counters["ratio"] = peer_time > 0 ? ours_time / peer_time : 0;
    for (auto& object : objects)
        object->on_skeleton_adv(nullptr, nullptr);
}
BENCHMARK(anim_objects)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
