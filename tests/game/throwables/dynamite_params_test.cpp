// The hand grenade's parameter record: every part read plain and tagged and
// written back field for field, the thrown-object part's material by the
// library, the direction sets (none, fewer than the sectors name, a count
// beyond the data) and the screen sectors with their world points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/math/matrix4.h"
#include "game/throwables/grenades/dynamite_params.h"
#include "support/log_capture.h"
#include "game_data/throwable_writer.h"
#include "vEdiroz/game/game_material.h"

namespace {

// Callers keep the buffer alive until load returns, and the archive goes no further than load, so
// it does not matter whether the reader copies the bytes.
u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

// Takes the version off the front before handing the rest over, since params.load is given the
// version and does not read it. A failed ASSERT leaves this helper alone: the calling test runs on
// with params as they were.
void load(dynamite_static_params& params, const vfx::bytes& data)
{
    u_archive_ptr in = reader_of(data);
    ASSERT_TRUE(in);
    const u16 version = in->r_u16(0, "version");
    params.load(*in, version);
}

// The counterpart of load: version 1 goes in front, so the result can be compared with the
// writer's whole output and also be fed back through load.
vfx::bytes saved(const dynamite_static_params& params, bool tagged)
{
    return vfx::archive_bytes(tagged ? archive_def::debug_info : 0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 1);
        params.save(out);
    });
}

vfx::grenade_record demo_record()
{
    vfx::grenade_record record;
    record.own.collision_exp = true;
    // The largest u32, which a detour through a float would change.
    record.own.explosion_particles_cooldown = 0xFFFFFFFF;
    record.own.track_explosion = "blast_shake";
    // Four different names in one set, so a loader that mixes up two of its strings shows in the
    // check of the fourth, particles_water_gm.
    record.own.dir_sets[2] = {"dirt_right", "dirt_right_gm", "splash_right", "splash_right_gm"};
    record.missile.msl_speed = 18;
    record.explosive.explode_particles = "explosions\\grenade";
    return record;
}

// Knows one material, at index 1 instead of 0, so a found index cannot be mistaken for a zeroed
// field. Both directions are needed: loading turns a name into an index, saving turns the index
// back into a name.
class two_materials final : public game_material::library {
public:
    u16 find(const str_shared& name) const override { return name == str_shared("iron") ? 1 : no_material; }
    str_shared name(u16 index) const override { return index == 1 ? str_shared("iron") : str_shared(); }
};

TEST(dynamite_params, every_part_reads_plain_and_tagged_and_saves_back_field_for_field)
{
    for (bool tagged : {false, true}) {
        const vfx::bytes data = vfx::grenade_record_bytes(demo_record(), tagged);
        dynamite_static_params params;
        load(params, data);
        // The checks run from the first part to the last key, because a field read with the wrong
        // size in the plain form shifts everything behind it; the first check that fails tells
        // roughly where.
        EXPECT_EQ(params.caption, str_shared("grenade")) << "the weapon part first";
        EXPECT_FLOAT_EQ(params.msl_speed, 18) << "then the thrown-object part";
        EXPECT_FLOAT_EQ(params.missile_weapon_static_params::pin_gap_limit, 1.0f);
        EXPECT_EQ(params.explode_particles, str_shared("explosions\\grenade")) << "then the explosive part";
        EXPECT_EQ(params.event_fire, str_shared("fire"));
        EXPECT_FLOAT_EQ(params.throw2_velocity, 6);
        EXPECT_FLOAT_EQ(params.throw2_orient.x, 0.3f);
        EXPECT_TRUE(params.collision_exp);
        EXPECT_EQ(params.explosion_particles_cooldown, 0xFFFFFFFFu);
        // An ASSERT, because the next check indexes set 2.
        ASSERT_EQ(params.explosion_dir_sets.size(), 8u);
        EXPECT_EQ(params.explosion_dir_sets[2].particles_water_gm, str_shared("splash_right_gm"));
        EXPECT_EQ(params.explosive.delay, 3000u) << "the blast description among the own keys";
        EXPECT_EQ(params.motion_5m_up, str_shared("motion_5m_up"));
        EXPECT_EQ(params.ff_lifetime, 200u) << "the last key";
        // Comparing all the bytes also covers the fields not named above.
        EXPECT_EQ(saved(params, tagged), data) << "tagged " << tagged;
    }
}

TEST(dynamite_params, the_missile_material_is_an_index_of_the_library_and_saved_by_name)
{
    two_materials materials;
    game_material::install(&materials);
    vfx::grenade_record record = demo_record();
    for (const char* name : {"iron", "clay"}) {
        record.missile.material = name;
        dynamite_static_params params, again;
        load(params, vfx::grenade_record_bytes(record, false));
        load(again, saved(params, false));
        // The first letter is enough to tell these two names apart; another name beginning with
        // "i" would need a real comparison.
        const u16 expected = name[0] == 'i' ? 1 : game_material::library::no_material;
        EXPECT_EQ(params.material, expected) << name;
        EXPECT_EQ(again.material, expected) << name;
    }
    // The library is a local of this test, so the global pointer must be cleared before it goes.
    // The loop uses EXPECT so that this line is reached after a failed check.
    game_material::install(nullptr);
}

TEST(dynamite_params, direction_sets_none_few_or_a_count_beyond_the_data)
{
    struct sets_case {
        const char* what;
        u32 written;
        // -1 leaves the written count true to the sets; any other value takes its place in the
        // data.
        s64 claimed;
        u32 loaded;
        bool warned;
    };
    // Loading leaves at least one set, so a lookup has something to return: with none written it
    // warns and adds an empty one. A million claimed over two sets ends the same way, and the two
    // real sets are not kept.
    const sets_case cases[] = {
        {"no set", 0, -1, 1, true},
        {"three sets", 3, -1, 3, false},
        {"a count of a million over two sets", 2, 1000000, 1, true},
    };
    for (const sets_case& c : cases) {
        // A fresh capture for each case, opened before the load, so one case's warning cannot
        // count for the next.
        support::log_capture log;
        vfx::grenade_record record = demo_record();
        record.own.dir_sets.resize(c.written, {"dirt", "dirt_gm", "splash", "splash_gm"});
        record.own.claimed_dir_sets = c.claimed;
        dynamite_static_params params;
        load(params, vfx::grenade_record_bytes(record, false));
        EXPECT_EQ(params.explosion_dir_sets.size(), c.loaded) << c.what;
        EXPECT_EQ(log.has("#!explosion dir is empty."), c.warned) << c.what;
        if (c.warned) {
            EXPECT_EQ(params.explosion_dir_sets[0].particles_ground.size(), 0u) << "an empty set";
        }
    }
}

TEST(dynamite_params, angles_fall_into_the_sector_of_the_first_bound_not_below_them)
{
    struct angle_case {
        float angle;
        u32 set;
    };
    // Upper bounds are inclusive: 22.5 is still set 0 and 22.6 is set 1. Set 4 lies behind and so
    // takes both ends of the range, up to -157.5 and above 157.5. Infinity is above every finite
    // bound and NaN compares false with all of them, so both end in set 4 as well.
    const angle_case cases[] = {
        {-180, 4},  {-157.5f, 4}, {-157.4f, 5}, {-90, 6}, {-22.5f, 7}, {0, 0},   {22.5f, 0},
        {22.6f, 1}, {90, 2},      {157.5f, 3},  {180, 4}, {std::numeric_limits<float>::infinity(), 4},
        {std::numeric_limits<float>::quiet_NaN(), 4},
    };
    for (const angle_case& c : cases)
        EXPECT_EQ(dynamite_static_params::sector_of(c.angle).set, c.set) << c.angle;
}

TEST(dynamite_params, a_sector_naming_a_set_past_those_loaded_takes_the_last_one)
{
    vfx::grenade_record record = demo_record();
    record.own.dir_sets = {{"ahead", "", "", ""}, {"ahead_right", "", "", ""}, {"right", "", "", ""}};
    dynamite_static_params params;
    load(params, vfx::grenade_record_bytes(record, false));
    const _matrix identity = matrix4::identity();
    _vector point;
    EXPECT_EQ(params.explosion_dir_set(90, identity, 0.1f, point).particles_ground, str_shared("right"));
    // Three sets are loaded, so the last index is 2: -90 names set 6 and gets set 2, the same one
    // that 90 names directly.
    EXPECT_EQ(params.explosion_dir_set(-90, identity, 0.1f, point).particles_ground, str_shared("right"))
        << "set 6 of three";
    // Without a load not even the empty set has been added, yet the lookup must still answer with
    // empty names.
    dynamite_static_params never_loaded;
    EXPECT_EQ(never_loaded.explosion_dir_set(0, identity, 0.1f, point).particles_ground.size(), 0u);
}

TEST(dynamite_params, the_sector_point_goes_back_to_its_clip_point_through_the_view_and_projection)
{
    // A view that moves the world by (1, 2, 3) and a projection that scales
    // and puts depth into w, as a perspective one does.
    _matrix view = matrix4::identity();
    view.c = {1, 2, 3, 1};
    _matrix projection = matrix4::identity();
    projection.i = {2, 0, 0, 0};
    projection.j = {0, 3, 0, 0};
    projection.k = {0, 0, 1, 1};
    projection.c = {0, 0, -0.2f, 0};
    // Row vectors, so the view comes first. A point's w becomes z + 3 and its depth 1 - 0.2 / w;
    // depth 0.1 therefore needs w = 0.2222, which puts the point at z = -2.7778.
    const _matrix view_projection = matrix4::mul(view, projection);
    dynamite_static_params params;
    load(params, vfx::grenade_record_bytes(demo_record(), false));
    for (float angle : {-170.f, -130.f, -90.f, -45.f, 0.f, 45.f, 90.f, 130.f}) {
        _vector point;
        params.explosion_dir_set(angle, view_projection, 0.1f, point);
        // The point goes in with w = 1, so explosion_dir_set must already have divided by w after
        // inverting the matrix. With this projection that w is 4.5, and leaving out the division
        // would miss the clip point.
        const _vector clip = transform4({point.x, point.y, point.z, 1}, view_projection);
        const auto& sector = dynamite_static_params::sector_of(angle);
        EXPECT_NEAR(clip.x / clip.w, sector.x, 1e-4f) << angle;
        EXPECT_NEAR(clip.y / clip.w, sector.y, 1e-4f) << angle;
        EXPECT_NEAR(clip.z / clip.w, 0.1f, 1e-4f) << angle;
    }
}

} // namespace
