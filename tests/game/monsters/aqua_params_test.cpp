// The water monsters' shared part: the head health taken once from a head
// entity that may be missing, of another kind or gone; the climb's rule
// for a climb crit; the save state's flags and climb (a climb crit saved
// before the climb turned back, a climb of no known value); the splash,
// which waits for its attachment point and sits on the water's surface.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/math/matrix4.h"
#include "formats/content_writers.h"
#include "game/monsters/aqua/aqua_monster_params.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/centity.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/level/igame_level.h"

namespace aqua_params_cases {

using params = aqua_monster_params;

// The reader is built from a pointer and a size, so callers keep the byte vector in a local
// variable until loading is done.
u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// The part as a kind holds it: every climb change passes the kind's climb.
struct kind_part final : aqua_monster_params {
    // Overriding the virtual method shows which climb changes the base class makes by itself while
    // loading. The mode is noted before the base acts on it, and the base still does the real
    // change.
    void climb(u8 mode) override
    {
        heard.push_back(mode);
        aqua_monster_params::climb(mode);
    }
    std::vector<u8> heard;
};

using splash_level = support::particle_level;

TEST(aqua_params, the_head_health_is_taken_once_and_only_from_a_live_entity)
{
    // The registry is local to the test, so g_entities is set back to null at the end and does not
    // point to a dead object.
    entities_core registry;
    g_entities = &registry;
    gtl::intrusive_ptr<centity> head{new centity};
    head->health = 40;

    params unresolved;
    unresolved.correct_head_health();
    EXPECT_EQ(unresolved.head_health, 0.0f) << "a link that does not resolve gives 0";
    // The first attempt counts even though it found nothing. Setting a good link afterwards
    // changes nothing, so the link has to be in place before the health is taken.
    unresolved.head_link = head.get();
    unresolved.correct_head_health();
    EXPECT_EQ(unresolved.head_health, 0.0f) << "and is never picked up again";

    params other_kind;
    gtl::intrusive_ptr<uobject> stone{new uobject};
    other_kind.head_link = stone.get();
    other_kind.correct_head_health();
    EXPECT_EQ(other_kind.head_health, 0.0f) << "an object that is no entity has no health to give";

    params linked;
    linked.head_link = head.get();
    linked.correct_head_health();
    EXPECT_EQ(linked.head_health, 40.0f);
    // Lowering the entity's health separates the two readings: head_health keeps the starting 40,
    // while head_entity_health follows the entity to 10. The difference of 30 is what the head has
    // lost.
    head->health = 10;
    linked.correct_head_health();
    EXPECT_EQ(linked.head_health, 40.0f) << "once set it stays";
    EXPECT_EQ(linked.head_entity_health(), 10.0f);
    // Drops the only strong reference. The link does not keep the head alive, and reading its
    // health then gives 0 instead of touching a destroyed object.
    head.reset();
    EXPECT_FALSE(linked.has_head_entity()) << "the link is weak: a removed head is gone";
    EXPECT_EQ(linked.head_entity_health(), 0.0f);
    g_entities = nullptr;
}

TEST(aqua_params, a_climb_change_from_the_climb_into_the_water_ends_a_climb_crit)
{
    // What counts is the mode that is left, not the new one. Turning from the climb out to the
    // climb in keeps the crit, so a crit that turns the climb back does not end itself by doing
    // so.
    const struct {
        u8 from, to;
        bool crit_after;
    } cases[] = {
        {params::climb_into_water, params::climb_none, false},
        {params::climb_into_water, params::climb_into_water, false},
        {params::climb_out_of_water, params::climb_into_water, true},
        {params::climb_none, params::climb_out_of_water, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " to " << int(c.to));
        params part;
        // The state is written to the fields, so the one call to climb() below is the only change
        // being tested.
        part.climb_mode = c.from;
        part.climb_crit = true;
        part.head_health_delta = part.body_health_delta = 2;
        part.climb(c.to);
        EXPECT_EQ(part.climb_mode, c.to);
        EXPECT_EQ(part.climb_crit, c.crit_after);
        EXPECT_EQ(part.head_health_delta + part.body_health_delta, 0.0f) << "every change clears both deltas";
    }
}

TEST(aqua_params, the_save_state_loads_its_climb_through_the_kind_and_mends_what_it_cannot_hold)
{
    support::log_capture log;
    // The heard column lists the climb calls that loading should make. The deltas are saved as 1
    // and 2: a sum of 3 means they were set after the climb call, which clears them, and 0 means
    // that a second call, the turn back, came after them.
    const struct {
        const char* name;
        u8 climb;
        u8 flags;
        std::vector<u8> heard;
        u8 climb_after;
        float deltas_after;
        bool crit_after;
    } cases[] = {
        {"a climb crit saved while climbing out turns back to the water", params::climb_out_of_water, 0x01,
         {params::climb_out_of_water, params::climb_into_water}, params::climb_into_water, 0, true},
        {"a climb crit on the way into the water stays", params::climb_into_water, 0x0F, {params::climb_into_water},
         params::climb_into_water, 3, true},
        {"a climb of no known value is none, its deltas kept", 7, 0x00, {params::climb_none}, params::climb_none, 3,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The archive is written field by field instead of by save_active, because a climb of 7 or
        // a crit during the climb out has to be put there by hand.
        const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) {
            out.w_fp32(0, "_head_health", "fp32", 25);
            out.w_u8(0, "_climb", "u8", c.climb);
            out.w_fp32(0, "_head_health_delta", "fp32", 1);
            out.w_fp32(0, "_body_health_delta", "fp32", 2);
            out.w_fp32(0, "_climb_hit_was", "fp32", 4);
            out.w_bool8_bits(0, "_flags", "bool8", c.flags);
        });
        kind_part part;
        u_archive_ptr in = reader_of(bytes);
        part.load_active(*in, "pool");
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(part.heard, c.heard);
        EXPECT_EQ(part.climb_mode, c.climb_after);
        EXPECT_EQ(part.head_health_delta + part.body_health_delta, c.deltas_after);
        EXPECT_EQ(part.climb_crit, c.crit_after);
        EXPECT_EQ(part.head_health, 25.0f);
        EXPECT_EQ(part.climb_hit_was, 4.0f);
    }
    // The log covers all three rows, so a count of 1 also shows that the two known climbs are
    // loaded without this message.
    EXPECT_EQ(log.count("saved climb 7 is not one"), 1);

    kind_part saved;
    saved.climb_mode = params::climb_into_water;
    saved.head_health_delta = 1.5f;
    // Two of the flags are set and two are left alone. The checks at the end look at all four, so
    // a bit loaded into its neighbour's place is noticed.
    saved.crit_taken = saved.died_in_climb_crit = true;
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { saved.save_active(out); });
    kind_part loaded;
    u_archive_ptr in = reader_of(bytes);
    loaded.load_active(*in, "pool");
    EXPECT_EQ(loaded.climb_mode, params::climb_into_water);
    EXPECT_EQ(loaded.head_health_delta, 1.5f);
    EXPECT_TRUE(loaded.crit_taken && loaded.died_in_climb_crit);
    EXPECT_FALSE(loaded.hide_request || loaded.climb_crit);
}

TEST(aqua_params, the_splash_waits_for_its_point_and_sits_on_the_water)
{
    // The level only records the effects it is asked to play, and it is local, so g_level is
    // cleared before the test returns.
    splash_level level;
    g_level = &level;
    params::static_params record;
    record.splash_in_particle = "splash_in";
    record.splash_out_particle = "splash_out";
    params part;
    part.water_level = 1.5f;
    part.play_splash(false, {2, 0.2f, 3, 1}, {0, 1, 0}, record);
    EXPECT_TRUE(level.effects.empty()) << "no splash before the attachment point is found";

    part.splash_attp = 4;
    // One bone lies under the water level of 1.5 and one above it, so the height of 1.5 checked
    // below cannot have come from either bone.
    const struct {
        bool in;
        float bone_height;
        const char* effect;
    } cases[] = {{false, -0.8f, "splash_out"}, {true, 2.6f, "splash_in"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        // Both rows share the level, so the first row's effect is removed to let the count of 1
        // speak for this call alone.
        level.effects.clear();
        part.play_splash(c.in, {2, c.bone_height, 3, 1}, {0, 1, 0}, record);
        ASSERT_EQ(level.effects.size(), 1u);
        EXPECT_EQ(level.effects[0].effect, c.effect);
        const _matrix at = matrix4::from_43T(level.effects[0].where);
        EXPECT_FLOAT_EQ(at.c.x, 2);
        EXPECT_FLOAT_EQ(at.c.y, 1.5f) << "on the surface, whatever the bone's height";
        EXPECT_FLOAT_EQ(at.c.z, 3);
        EXPECT_FLOAT_EQ(at.i.x * at.j.y * at.k.z, 1) << "unrotated";
    }
    g_level = nullptr;
}

} // namespace aqua_params_cases
