// The hit effects' tables read from the writer's section (growth by id,
// refused ids and slots, the save of only the present records) and the hit
// camera tracks played through the camera manager: the factor by power, the
// power steps, the cooldown, the "hit_mark" track and its force restart.
// The screen particles need the game's hit types and run in the demo
// engine's test (engine/hud_engine_test.cpp).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/cameras/ccamera_track_game.h"
#include "game/camera/track_doubles.h"
#include "game/hud/effects/hit_effects.h"
#include "game_data/hud_config_writer.h"
#include "level/camera_track_writer.h"
#include "physics/world/hit_info.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"

namespace {

// Ignores both ids it is passed, so while this hook is set the engine's factory yields a
// ccamera_track_game whatever class a track asks for. destroy_hit_track is its counterpart.
iconstructable* make_hit_track(const u32*, const u32*) { return (new ccamera_track_game)->_construct(); }

// Undoes make_hit_track in reverse: _destruct must run before delete, because it works on the
// object that delete frees.
void destroy_hit_track(iconstructable* object)
{
    object->_destruct();
    delete object;
}

// Builds the smallest track the loader is given here: a name, an end time and 38 default
// envelopes. The tests look at which track plays and at its factor, so the envelopes need no keys.
vfx::camera_track_record still_track(const std::string& name)
{
    vfx::camera_track_record r;
    r.name = name;
    r.time_end = 60;
    r.flags = 0x8;
    r.envelopes.resize(38);
    return r;
}

// Round trip from plain fields to a loaded object: the writer produces the section with the chosen
// archive options, and hit_effects::load reads it back. The tests therefore exercise the real
// reading path instead of filling the tables by hand.
hit_effects loaded(const vfx::hud_hit_effects& fields, u8 options = 0)
{
    const vfx::bytes bytes =
        vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_hit_effects(out, fields); });
    auto reader = gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    hit_effects effects;
    // If no archive could be made, the effects come back as constructed, so a caller fails on its
    // own checks instead of a null dereference here.
    if (in)
        effects.load(*in);
    return effects;
}

hit_info hit_of(ehit_type type, float power)
{
    hit_info h;
    h.type = type;
    h.power = power;
    return h;
}

// Fixture for playing tracks: it puts the test's factory hooks into the engine and fills the
// camera manager's cache with five tracks. Tests then drive hit_effects against cameras() and look
// for the result with hit_track().
class hit_tracks : public track_test::services {
protected:
    void SetUp() override
    {
        services::SetUp();
        // The hooks must be in place before load_tracks below, and the old ones are kept because
        // TearDown has to put them back for later tests.
        previous_create = std::exchange(engine.factory_create, &make_hit_track);
        previous_destroy = std::exchange(engine.factory_destroy, &destroy_hit_track);
        camera_manager::clear_cache();
        // Static, so the bytes whose address is handed to the reader are still there after SetUp
        // returns.
        static std::vector<vfx::bytes> kept;
        // The slots name a track without its suffix and give a number of variants: "hit\\side"
        // with 2 variants stands for side_0 and side_1. "hit\\step10" has no track here, matching
        // the step with 0 variants in the power step test.
        kept.push_back(vfx::anims_file({still_track("hit\\side_0"), still_track("hit\\side_1"),
                                        still_track("hit\\front_0"), still_track("hit\\step25_0"),
                                        still_track("hit\\step60_0")},
                                       0, 1));
        camera_manager::load_tracks(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(kept.back().data(), s32(kept.back().size()))), "test");
    }
    // The order matters: tracks are stopped and the cache is emptied while destroy_hit_track is
    // still hooked, so what is released here meets the counterpart of the function that made it.
    // The previous hooks go back after that.
    void TearDown() override
    {
        cameras().stop_tracks();
        camera_manager::clear_cache();
        engine.factory_create = previous_create;
        engine.factory_destroy = previous_destroy;
        services::TearDown();
    }
    camera_manager& cameras() { return *game.cameras; }
    // Looks the track up by the mark that hit_effects gives it, not by its name, so it finds
    // whichever variant was picked. Null means that no hit track plays.
    icamera_track* hit_track() { return cameras().find_track(str_shared(hit_effects::track_mark)); }

    level_test::manual_clock clock;
    iconstructable* (*previous_create)(const u32*, const u32*) = nullptr;
    void (*previous_destroy)(iconstructable*) = nullptr;
};

// A record whose slot is chosen by the hit's direction: 0 takes "hit\\front", 1 takes "hit\\side".
// Powers from 10 to 50 map to factors from 0.2 to 1, so power 30 gives 0.2 + 0.8 * 20 / 40 = 0.6.
vfx::hud_hit_tracks by_direction(u32 id, bool force_restart, u32 cooldown)
{
    vfx::hud_hit_tracks r;
    r.id = id;
    r.force_restart = force_restart;
    r.depend_from_direction = true;
    r.cooldown = cooldown;
    r.min_hit = 10;
    r.max_hit = 50;
    r.min_factor = 0.2f;
    r.max_factor = 1;
    r.slots = {{0, -1, 1, "hit\\front"}, {1, -1, 2, "hit\\side"}};
    return r;
}

} // namespace

TEST(hit_effects_tables, records_grow_the_tables_by_id_and_bad_ids_and_slots_are_left_out)
{
    support::log_capture log;
    vfx::hud_hit_effects fields;
    // One good and one bad case at both levels: record 3 is accepted and 70000 refused, and inside
    // record 3 slot 2 is accepted and slot 16 dropped. The tracks below repeat this with record
    // 65535 and slot 17.
    fields.particles = {{3, 1, {{2, "blood", "blood_m", "blood_gm", 200, -3}, {16, "past", "", "", 0, 0}}},
                        {70000, 2, {{0, "far", "", "", 0, 0}}}};
    fields.tracks = {{1, true, true, false, 500, 10, 60, 0.2f, 1, {{0, 10, 2, "hit\\side"}, {17, 5, 1, "x"}}},
                     {65535, false, false, true, 0, 0, 1, 0, 1, {}}};
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections)}) {
        SCOPED_TRACE(int(options));
        // Cleared for each archive layout, since the count of two refusals further down holds for
        // a single load.
        log.clear();
        const hit_effects effects = loaded(fields, options);
        ASSERT_EQ(effects.particle_table().size(), 4u) << "id 3 grows the table to 4, 70,000 is refused";
        EXPECT_FALSE(effects.particle_table()[0].present);
        const hit_effects::particle_record& blood = effects.particle_table()[3];
        EXPECT_TRUE(blood.present);
        EXPECT_EQ(blood.type, 1u);
        ASSERT_EQ(blood.slots.size(), 3u) << "slot 2 grows the slots to 3, slot 16 is ignored";
        EXPECT_EQ(blood.slots[2].particle_gm, str_shared("blood_gm"));
        // The written 200 does not fit a signed 8-bit value and wraps to 200 - 256 = -56. The
        // comparison casts in the same way.
        EXPECT_EQ(blood.slots[2].x, s8(200)) << "kept in 8 bits";
        EXPECT_EQ(blood.slots[2].y, -3);
        EXPECT_EQ(blood.slots[0].particle.size(), 0u);
        ASSERT_EQ(effects.track_table().size(), 2u) << "65,535 is refused";
        const hit_effects::track_record& steps = effects.track_table()[1];
        EXPECT_TRUE(steps.present && steps.force_restart && steps.depend_on_hit && !steps.depend_on_direction);
        EXPECT_EQ(steps.cooldown, 500u);
        ASSERT_EQ(steps.slots.size(), 1u);
        EXPECT_EQ(steps.slots[0].track, str_shared("hit\\side"));
        EXPECT_EQ(steps.slots[0].count, 2u);
        // One message for particle id 70000 and one for track id 65535. The dropped slots 16 and
        // 17 add none with this text.
        EXPECT_EQ(log.count("above 65534"), 2);

        // The save holds only the present records and reads back the same.
        const vfx::bytes saved = vfx::archive_bytes(options, [&](u_archive& out) { effects.save(out); });
        auto reader = gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size())));
        u_archive_ptr in = create_u_archive_stream(reader);
        ASSERT_TRUE(in);
        hit_effects again;
        again.load(*in);
        EXPECT_FALSE(in->failed());
        ASSERT_EQ(again.particle_table().size(), 4u);
        // Slots 0 and 1 were never written by the fixture, only created by growing to slot 2. They
        // must survive the save, or slot 2 would move to another index.
        EXPECT_EQ(again.particle_table()[3].slots.size(), 3u);
        EXPECT_EQ(again.particle_table()[3].slots[2].x, s8(200));
        ASSERT_EQ(again.track_table().size(), 2u);
        EXPECT_EQ(again.track_table()[1].slots[0].dmg, 10.0f);
        const vfx::bytes resaved = vfx::archive_bytes(options, [&](u_archive& out) { again.save(out); });
        // Comparing the bytes of a second save catches differences in fields that the checks above
        // do not name.
        EXPECT_EQ(resaved, saved);
    }
}

TEST(hit_effects_tables, the_factor_follows_the_power_and_power_steps_choose_the_slot)
{
    hit_effects::track_record r;
    r.min_hit = 10;
    r.max_hit = 50;
    r.min_factor = 0.2f;
    r.max_factor = 1;
    struct row {
        float power, factor;
    };
    // Power 30 lies inside the range, 5 and 80 are held to its ends, and 10 and 50 are the ends
    // themselves, which must give exactly the smallest and largest factor.
    for (const row& c : {row{30, 0.6f}, row{5, 0.2f}, row{80, 1}, row{10, 0.2f}, row{50, 1}}) {
        SCOPED_TRACE(c.power);
        EXPECT_NEAR(hit_effects::track_factor(r, c.power), c.factor, 1e-6f);
    }
    // With both bounds at 10 the span is 0, and plain interpolation would divide by it. The result
    // becomes a step instead: 9 gives the smallest factor, 10 the largest.
    hit_effects::track_record equal = r;
    equal.max_hit = 10;
    EXPECT_EQ(hit_effects::track_factor(equal, 10), 1.0f) << "equal bounds give the max factor";
    EXPECT_EQ(hit_effects::track_factor(equal, 9), 0.2f);

    hit_effects::track_record steps;
    steps.min_hit = 0;
    steps.max_hit = 60;
    ASSERT_TRUE(steps.slots.resize(3));
    steps.slots[0].dmg = 10;
    steps.slots[1].dmg = 25;
    steps.slots[2].dmg = 60;
    // The steps are upper limits in ascending order. Power 20 is over the limit 10 and within 25,
    // so slot 1 is chosen.
    EXPECT_EQ(hit_effects::power_step_slot(steps, 20), &steps.slots[1]);
    EXPECT_EQ(hit_effects::power_step_slot(steps, 100), &steps.slots[2]) << "clamped to max hit first";
    EXPECT_EQ(hit_effects::power_step_slot(steps, 5), &steps.slots[0]);
    // With max hit raised to 100 the power is no longer cut to 60, so it exceeds the last step.
    // Callers must be ready for the null that results.
    steps.max_hit = 100;
    EXPECT_EQ(hit_effects::power_step_slot(steps, 100), nullptr) << "no step reaches it";
}

TEST_F(hit_tracks, a_hit_plays_its_marked_track_with_its_factor_and_waits_out_the_cooldown)
{
    vfx::hud_hit_effects fields;
    fields.tracks = {by_direction(0, false, 400)};
    hit_effects effects = loaded(fields);
    const gtl::weak_ptr<uobject> nobody;

    effects.play_hit_tracks(hit_of(0, 30), 1, nobody, cameras());
    icamera_track* first = hit_track();
    ASSERT_NE(first, nullptr) << "the side slot's track plays, marked";
    EXPECT_NEAR(first->factor(), 0.6f, 1e-5f);
    EXPECT_EQ(cameras().playing_count(), 1u);
    EXPECT_EQ(effects.cooldown_end(), engine.timing().engine_time() + 400);

    clock.advance(100);
    effects.play_hit_tracks(hit_of(0, 30), 0, nobody, cameras());
    EXPECT_EQ(cameras().playing_count(), 1u) << "within the cooldown";
    // Two advances because the timing takes at most 200 ms per frame. Together with the earlier
    // 100 this is 500 ms after the first hit, past its cooldown of 400, so the playing track is
    // what holds this hit back.
    clock.advance(200);
    clock.advance(200);
    effects.play_hit_tracks(hit_of(0, 30), 0, nobody, cameras());
    EXPECT_EQ(cameras().playing_count(), 1u) << "a hit track plays and force restart is off";
    EXPECT_EQ(hit_track(), first);

    // Stopped first, so that a count of 0 below shows that the hit itself started nothing.
    cameras().stop_tracks();
    effects.play_hit_tracks(hit_of(0, 30), 2, nobody, cameras());
    EXPECT_EQ(cameras().playing_count(), 0u) << "a direction past the slots starts nothing";
    effects.play_hit_tracks(hit_of(0, 30), hit_effects::no_direction, nobody, cameras());
    EXPECT_EQ(cameras().playing_count(), 0u);
    effects.play_hit_tracks(hit_of(1, 30), 0, nobody, cameras());
    EXPECT_EQ(cameras().playing_count(), 0u) << "a type without a record";
}

TEST_F(hit_tracks, force_restart_replaces_the_hit_track_and_power_steps_pick_by_power)
{
    vfx::hud_hit_effects fields;
    vfx::hud_hit_tracks restart = by_direction(0, true, 0);
    // With both flags set, the direction still picks the slot but the power is used directly as
    // the factor. Power 0.75 is below min_hit, so the range mapping would have given 0.2 instead.
    restart.depend_from_hit = true;
    vfx::hud_hit_tracks steps;
    steps.id = 2;
    steps.depend_from_hit = true;
    steps.min_hit = 0;
    steps.max_hit = 60;
    steps.slots = {{0, 10, 0, "hit\\step10"}, {1, 25, 1, "hit\\step25"}, {2, 60, 1, "hit\\step60"}};
    vfx::hud_hit_tracks neither;
    neither.id = 3;
    neither.slots = {{0, 100, 1, "hit\\front"}};
    fields.tracks = {restart, steps, neither};
    hit_effects effects = loaded(fields);
    const gtl::weak_ptr<uobject> nobody;

    effects.play_hit_tracks(hit_of(0, 0.75f), 0, nobody, cameras());
    icamera_track* first = hit_track();
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->factor(), 0.75f, 1e-6f) << "depending on the hit, the power is the factor";
    // No time passes between the two hits. The cooldown of 0 lets the second through, and force
    // restart makes it replace the first track, not play beside it.
    effects.play_hit_tracks(hit_of(0, 0.5f), 0, nobody, cameras());
    ASSERT_EQ(cameras().playing_count(), 1u) << "the playing hit track was stopped";
    EXPECT_NEAR(hit_track()->factor(), 0.5f, 1e-6f);
    cameras().stop_tracks();

    effects.play_hit_tracks(hit_of(2, 20), hit_effects::no_direction, nobody, cameras());
    ASSERT_NE(hit_track(), nullptr);
    EXPECT_EQ(hit_track()->data()->name, str_shared("hit\\step25_0")) << "the first step at or above 20";
    // The factor is 1 although the power is 20: here the power chooses the step and does not scale
    // the track.
    EXPECT_EQ(hit_track()->factor(), 1.0f);
    cameras().stop_tracks();
    effects.play_hit_tracks(hit_of(2, 100), 0, nobody, cameras());
    ASSERT_NE(hit_track(), nullptr);
    EXPECT_EQ(hit_track()->data()->name, str_shared("hit\\step60_0")) << "clamped to max hit";
    cameras().stop_tracks();
    // Power 5 selects the step at 10, which has 0 variants. The search does not move on to the
    // step at 25, so nothing plays.
    effects.play_hit_tracks(hit_of(2, 5), 0, nobody, cameras());
    EXPECT_EQ(cameras().playing_count(), 0u) << "the chosen step has no variants";
    // Record 3 has a slot within reach of power 5 and its track is loaded, so the two unset flags
    // are the sole reason for silence.
    effects.play_hit_tracks(hit_of(3, 5), 0, nobody, cameras());
    EXPECT_EQ(cameras().playing_count(), 0u) << "neither direction nor hit: nothing";
}
