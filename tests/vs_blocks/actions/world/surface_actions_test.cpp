// The texture, colour-cube and water actions: every record read back as
// written; the texture blocks fire "finish" once per activation, however
// often they run; the colour cube's level default, its reset and a
// negative blend; the water move's "finish" at once for 0 and through the
// timer queue otherwise (also across a save of the queue), withdrawn by
// unlinking and by the block's end; the zone's slide and its saved state;
// the water blend that needs three water zones; and the blend's mix.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "../../trigger_world.h"
#include "../block_round_trip.h"
#include "../action_world.h"
#include "environment_double.h"
#include "game/world/waterzone.h"
#include "level/world_action_writer.h"
#include "objects/spawning/uobject_t.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/game/environment.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/actions/world/vs_surface_actions.h"

namespace surface_actions_cases {

using water = uobject_t<waterzone, 0, 25>;

using world_test::environment_double;

// Adds water zones and a hand-driven clock to the world-action fixture, so that a test decides to
// the millisecond when a timer falls due.
class surface_actions : public action_test::action_world {
protected:
    void TearDown() override
    {
        // The registry was given each zone's pointer, so the zones leave it before the list drops
        // its references. The base fixture's teardown comes last because the steps before it still
        // use the registry and the engine's timer queue.
        for (auto& each : zones)
            registry->e_unregister(uobject::object_ref(each.get()), 0);
        zones.clear();
        engine.timing().queue().clear();
        trigger_world::TearDown();
    }
    // Registers a zone under an id that must still be free. The list keeps a reference to it, so
    // the returned zone stays valid until TearDown, also when the list grows.
    water& zone_at(u16 id, float height)
    {
        gtl::intrusive_ptr<water> made(new water);
        made->xform.c = {0, height, 0, 1};
        EXPECT_TRUE(registry->e_register(made.get(), id));
        zones.push_back(made);
        return *made;
    }
    // Moves the engine time on, running the timer queue and the zones'
    // transform step as the frames would.
    void pass(u32 ms)
    {
        // Steps of at most 100 ms: pass(250) advances by 100, 100 and 50, and pass(0) does
        // nothing. In each step the due timers run before the zones move.
        for (; ms; ms -= std::min<u32>(ms, 100)) {
            clock.advance(std::min<u32>(ms, 100));
            engine.timing().queue().execute(engine.timing().engine_time());
            for (auto& each : zones)
                each->update_xform(engine.timing().engine_time(), each->xform);
        }
    }

    level_test::manual_clock clock;
    std::vector<gtl::intrusive_ptr<water>> zones;
};

TEST_F(surface_actions, records_read_back_as_written)
{
    using action_test::reads_back;
    reads_back<vs::action_object_texture_change>(vfx::object_texture_block("demo\\rust", "demo\\crate"));
    // An empty name and one of 300 characters, more than an 8-bit length could count, have to
    // survive the round trip too.
    reads_back<vs::action_object_texture_change>(vfx::object_texture_block("", std::string(300, 'x')));
    reads_back<vs::action_screen_texture_change>(vfx::screen_texture_block(true, "hud\\blood"));
    // The all-ones blend time has to be kept as stored, although an activation treats it as no
    // blend time.
    reads_back<vs::action_play_cc>(vfx::play_cc_block("demo_dusk", 0xFFFFFFFF, true));
    reads_back<vs::action_water_move>(vfx::water_move_block({0, 0.5f, 0}, 2000));
    reads_back<vs::action_water_blend>(vfx::water_blend_block(0));
}

TEST_F(surface_actions, each_activation_of_a_texture_block_fires_finish_once)
{
    auto& swap = block<vs::action_object_texture_change>(vfx::object_texture_block("demo\\rust", "demo\\crate"));
    auto& screen = block<vs::action_screen_texture_change>(vfx::screen_texture_block(false, "hud\\blood"));
    EXPECT_FALSE(swap.finish_sig) << "a new block starts with the flag clear";
    trigger_test::counter& swapped = listen(swap.finish);
    trigger_test::counter& shown = listen(screen.finish);
    run(graph());
    for (int i = 1; i <= 3; ++i) {
        swap.activate();
        screen.activate();
        // activate() only puts a step on the queue; the finish comes from process(). Three rounds
        // show that one finish does not block the next.
        EXPECT_EQ(swapped.count, i - 1) << "queued, not at once";
        queue().process();
        EXPECT_EQ(swapped.count, i);
        EXPECT_EQ(shown.count, i);
    }
    screen.deactivate();
    queue().process();
    EXPECT_EQ(shown.count, 3) << "no second finish after the activation's";
    EXPECT_EQ(trigger_test::pin_names(swap), (std::vector<std::string>{"in activate", "out finish"}));
    EXPECT_EQ(trigger_test::pin_names(screen),
              (std::vector<std::string>{"in activate", "in deactivate", "out finish"}));

    // A block that goes while its step waits leaves nothing on the list.
    auto* gone = trigger_test::loaded<vs::action_object_texture_change>(vfx::object_texture_block("a", "b"));
    gone->activate();
    delete gone;
    // There is no value to check here: a step left behind by the destructor would make this call
    // reach a deleted block.
    queue().process();
}

TEST_F(surface_actions, the_colour_cube_blends_resets_and_defaults_to_default_without_a_level)
{
    environment_double environment;
    ienvironment* saved = std::exchange(g_environment, &environment);
    // With no level the constructor falls back to the name "default", the same one that a reset
    // and a deactivation ask for in the rows below.
    igame_level* level = std::exchange(g_level, nullptr);
    EXPECT_STREQ(vs::action_play_cc().color_cube.c_str(), "default");
    struct row {
        vfx::script_block record;
        bool deactivate;
        std::vector<std::string> changes;
    };
    // Each row gives the expected calls in order. A reset asks for "default" with 0 and drops the
    // record's own name and its 1000 ms; deactivating after the blend of 500 adds the same
    // "default 0" as a second call.
    const row rows[] = {
        {vfx::play_cc_block("demo_dusk", 1000, false), false, {"demo_dusk 1000"}},
        {vfx::play_cc_block("demo_dusk", 1000, true), false, {"default 0"}},
        {vfx::play_cc_block("demo_dusk", 0xFFFFFFFF, false), false, {"demo_dusk 0"}},  // -1: at once
        {vfx::play_cc_block("demo_dusk", 500, false), true, {"demo_dusk 500", "default 0"}},
    };
    for (const row& r : rows) {
        environment.cube_changes.clear();
        auto& cube = block<vs::action_play_cc>(r.record);
        run(graph());
        activate(cube);
        if (r.deactivate) {
            cube.deactivate();
            queue().process();
        }
        EXPECT_EQ(environment.cube_changes, r.changes);
        EXPECT_FALSE(cube.finish_sig) << "never finishes";
    }
    EXPECT_EQ(trigger_test::pin_names(block<vs::action_play_cc>(vfx::play_cc_block("a", 0, false))),
              (std::vector<std::string>{"in activate", "in deactivate"}));
    // The checks above are EXPECTs, which do not leave the test, so the globals are put back even
    // when one fails. An ASSERT would need the restore before it, or g_environment would point at
    // a dead local.
    g_level = level;
    g_environment = saved;
}

TEST_F(surface_actions, a_water_move_slides_the_zone_and_finishes_when_its_time_is_up)
{
    water& pool = zone_at(3120, 1);
    auto& rise = block<vs::action_water_move>(vfx::water_move_block({0, 2, 0}, 4000));
    aim(rise.target, 3120);
    trigger_test::counter& finished = listen(rise.finish);
    run(graph());
    activate(rise);
    EXPECT_TRUE(pool.moving());
    EXPECT_EQ(engine.timing().queue().size(), 1u);
    pass(1000);
    // A quarter of the 4000 ms covers a quarter of the offset: 1 + 2 * 0.25 = 1.5.
    EXPECT_NEAR(pool.xform.c.y, 1.5f, 1e-4f);

    // The zone's saved state: what is left of the move, and it goes on.
    const trigger_test::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { pool.save_active(out); });
    // The copy starts at the height the pool has reached, under its own id. No block is aimed at
    // it, so what moves it comes from the loaded state alone.
    water& copy = zone_at(3121, 1.5f);
    {
        archive_test::reading in(saved);
        copy.load_active(*in, 20);
    }
    EXPECT_TRUE(copy.moving());
    // This brings the time to exactly 4000 ms after the activation. An entry due at that very
    // moment still waits, so the finish comes with the 1 ms that follows.
    pass(3000);
    EXPECT_EQ(finished.count, 0) << "the queue runs what was due before now";
    pass(1);
    EXPECT_EQ(finished.count, 1);
    pass(100);
    EXPECT_NEAR(pool.xform.c.y, 3, 1e-4f);
    EXPECT_NEAR(copy.xform.c.y, 3, 1e-4f) << "the loaded move ends where the saved one was going";
    EXPECT_FALSE(pool.moving());
    EXPECT_FALSE(copy.moving());
}

TEST_F(surface_actions, a_water_move_of_no_time_finishes_at_once_and_odd_records_move_nothing_far)
{
    struct row {
        const char* what;
        _vec3<float> offset;
        u32 move_time;
        int finished_at_once;
        float height_after;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // From height 1 the offset of 1 gives 2 in one go. 0xFFFFFFFF is -1 when read as signed; taken
    // as unsigned it would put the finish about 49.7 days away. The NaN row still finishes, but
    // its zone stays at 1.
    const row rows[] = {
        {"no time", {0, 1, 0}, 0, 1, 2},
        {"a negative time is no time", {0, 1, 0}, 0xFFFFFFFF, 1, 2},
        {"a NaN offset moves nothing", {nan, nan, nan}, 0, 1, 1},
    };
    u16 id = 3122;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        water& pool = zone_at(id, 1);
        auto& rise = block<vs::action_water_move>(vfx::water_move_block(r.offset, r.move_time));
        // The zone and the target share the id, which goes up only here; each row needs a new one
        // because the earlier zones stay registered until TearDown.
        aim(rise.target, id++);
        trigger_test::counter& finished = listen(rise.finish);
        run(graph());
        activate(rise);
        EXPECT_EQ(finished.count, r.finished_at_once);
        EXPECT_EQ(engine.timing().queue().size(), 0u) << "nothing queued 49 days ahead";
        pass(1);
        EXPECT_NEAR(pool.xform.c.y, r.height_after, 1e-4f);
    }
}

TEST_F(surface_actions, unlinking_or_destroying_a_water_move_withdraws_its_pending_finish)
{
    zone_at(3125, 0);
    auto& rise = block<vs::action_water_move>(vfx::water_move_block({0, 1, 0}, 2000));
    aim(rise.target, 3125);
    trigger_test::counter& finished = listen(rise.finish);
    run(graph());
    activate(rise);
    ASSERT_EQ(engine.timing().queue().size(), 1u);
    rise.unlink();
    EXPECT_EQ(engine.timing().queue().size(), 0u);
    // This goes 100 ms past the due time, so a finish that was still pending would have fired.
    pass(2100);
    EXPECT_EQ(finished.count, 0);

    auto* gone = trigger_test::loaded<vs::action_water_move>(vfx::water_move_block({0, 1, 0}, 2000));
    // Run straight on the zone and outside the graph, so it is the destructor that has to withdraw
    // the finish. The queue was empty before, so the one entry is this block's own.
    gone->execute(gtl::weak_ptr<uobject>(zones[0].get()));
    ASSERT_EQ(engine.timing().queue().size(), 1u);
    delete gone;
    EXPECT_EQ(engine.timing().queue().size(), 0u) << "the destroyed block's end stayed queued";
}

TEST_F(surface_actions, a_water_blend_needs_three_water_zones)
{
    water& target = zone_at(3126, 0);
    water& from = zone_at(3127, 0);
    water& to = zone_at(3128, 0);
    from.water.params.opacity_near = 0;
    to.water.params.opacity_near = 1;
    to.water.params.reflectgeom = true;
    // A registered object that is no waterzone: its id can be found, so the block has to turn it
    // down for its type.
    gtl::intrusive_ptr<uobject> plain(new uobject);
    ASSERT_TRUE(registry->e_register(plain.get(), 3129));

    auto& missing = block<vs::action_water_blend>(vfx::water_blend_block(1000));
    aim(missing.target, 3126);
    aim(missing.source, 3127);
    aim(missing.dest, 3129);
    trigger_test::counter& missed = listen(missing.finish);
    auto& blend = block<vs::action_water_blend>(vfx::water_blend_block(1000));
    aim(blend.target, 3126);
    aim(blend.source, 3127);
    aim(blend.dest, 3128);
    trigger_test::counter& blended = listen(blend.finish);
    run(graph());
    activate(missing);
    EXPECT_EQ(missed.count, 0) << "a destination that is no water zone: nothing, no finish";
    activate(blend);
    // The finish is there without any pass(), so it does not wait for the record's 1000.
    EXPECT_EQ(blended.count, 1);
    EXPECT_EQ(trigger_test::pin_names(blend),
              (std::vector<std::string>{"in activate", "out target", "out finish", "out source", "out dest"}));
    // This object is not in the zones list, so TearDown would not take it out of the registry.
    registry->e_unregister(uobject::object_ref(plain.get()), 0);
    (void)target;
}

TEST(water_blend_params, floats_mix_and_the_switches_follow_the_nearer_side)
{
    urender::water_params from, to, out;
    from.opacity_near = 0, to.opacity_near = 1;
    from.transparency_depth = 2, to.transparency_depth = 6;
    from.color = {0, 0, 0, 0}, to.color = {1, 1, 1, 1};
    to.reflectgeom = true;
    from.angle = 0.5f, to.angle = 2;
    out.angle = 7;
    // At 0.25 the depth is 2 + 0.25 * (6 - 2) = 3. A mixed angle would be 0.875, but the 7 already
    // in out stays.
    waterzone::blend_params(out, from, to, 0.25f);
    EXPECT_FLOAT_EQ(out.opacity_near, 0.25f);
    EXPECT_FLOAT_EQ(out.transparency_depth, 3);
    EXPECT_FLOAT_EQ(out.color.w, 0.25f);
    EXPECT_FALSE(out.reflectgeom) << "the source's below one half";
    EXPECT_FLOAT_EQ(out.angle, 7) << "the angle is not blended";
    // Exactly one half already counts as the destination's side, so the switch changes over here.
    waterzone::blend_params(out, from, to, 0.5f);
    EXPECT_TRUE(out.reflectgeom);
}

} // namespace surface_actions_cases
