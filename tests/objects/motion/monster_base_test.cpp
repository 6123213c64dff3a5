// The contact-strike part of NPC bodies: the blow's bounds and the draws
// they take, the additional shell's switch between its collision groups,
// and a shell that could not be made.

#include <gtest/gtest.h>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/math/urandom.h"
#include "formats/content_writers.h"
#include "formats/static_data_writer.h"
#include "objects/motion/monster_base.h"
#include "physics/shells/physics_shell.h"

namespace monster_base_cases {

// How many draws urandom::primary made since `seed`, within `limit`.
u32 steps_since(u32 seed, u32 now, u32 limit = 8)
{
    // Compares before stepping, so an unchanged seed gives 0. The seed is moved on one step at a
    // time until it meets the current one; with the default limit, a result of 9 means that no
    // match was found within 8 draws.
    for (u32 n = 0; n <= limit; ++n, seed = urandom::simple::step(seed))
        if (seed == now)
            return n;
    return limit + 1;
}

TEST(monster_base, a_blow_strikes_from_its_lower_bound_on_and_draws_once_for_each_value_that_passes)
{
    monster_base::static_params bounds;
    bounds.coll_attack_power_lb = 2;
    bounds.coll_attack_power_ub = 6;
    bounds.coll_attack_impulse_lb = 10;
    bounds.coll_attack_impulse_ub = 10;
    monster_base part;
    // params is a plain pointer to a local, so bounds has to live as long as part is used.
    part.params = &bounds;
    // The lower bound itself counts as passing: a power of 2 strikes and 1.99 does not. Power and
    // impulse are judged apart, and one that fails becomes 0 and takes no draw.
    const struct {
        const char* what;
        float power, impulse;
        bool power_struck, impulse_struck;
        u32 draws;
    } cases[] = {
        {"both at their lower bounds", 2, 10, true, true, 2},
        {"both below", 1.99f, 9.99f, false, false, 0},
        {"power below, impulse above", 0.5f, 50, false, true, 1},
        {"power above, impulse below", 3, 0, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Other code may have drawn from the shared generator before, so the seed is read just
        // ahead of the call and the draws are counted from there.
        const u32 seed = urandom::primary.seed;
        float power = c.power, impulse = c.impulse;
        part.collision_hit_params(0xFFFF, power, impulse);
        EXPECT_EQ(steps_since(seed, urandom::primary.seed), c.draws);
        if (c.power_struck) {
            EXPECT_GE(power, 2.0f);
            EXPECT_LE(power, 6.0f);
        } else {
            EXPECT_EQ(power, 0.0f);
        }
        // Equal bounds: every passing value is exactly that bound.
        EXPECT_EQ(impulse, c.impulse_struck ? 10.0f : 0.0f);
    }
}

TEST(monster_base, the_drawn_power_is_the_lower_bound_plus_the_unit_draw_of_the_span)
{
    monster_base::static_params bounds;
    bounds.coll_attack_power_lb = 1;
    bounds.coll_attack_power_ub = 3;
    // The impulse of 0 lies below this bound, so it takes no draw and the power's is the one draw
    // of the call.
    bounds.coll_attack_impulse_lb = 100;
    monster_base part;
    part.params = &bounds;
    // The copy starts from the same seed, so its first draw equals the one the call will make,
    // while the shared generator stays where it was. The factor 2 is the span, 3 - 1.
    urandom::simple copy = urandom::primary;
    const float expected = 1 + copy.unit() * 2;
    float power = 5, impulse = 0;
    part.collision_hit_params(3, power, impulse);
    EXPECT_FLOAT_EQ(power, expected);
    EXPECT_EQ(impulse, 0.0f);
}

TEST(monster_base, the_shell_switches_between_groups_four_and_two_and_the_same_state_changes_nothing)
{
    monster_base part;
    part.shell = new cphysics_shell;
    // Starts off and in group 4, the state that switching off leads to, so the first step is a
    // real change.
    part.active = 0;
    part.shell->clg = 4;
    // Group 9 is a marker that the switch does not set itself. If asking for the present state did
    // any work, the marker would turn into 2 or 4. The 7 shows that any nonzero value means on,
    // and that it is not a change from 1.
    const struct {
        const char* what;
        int on;
        bool active;
        u8 group;
    } steps[] = {
        {"on", 1, true, 2},          {"on again: untouched", 7, true, 9},
        {"off", 0, false, 4},        {"off again: untouched", 0, false, 9},
        {"on a second time", 1, true, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // A group the switch would overwrite shows whether it touched it.
        if (s.group == 9)
            part.shell->clg = 9;
        part.add_shell_active(s.on, nullptr);
        EXPECT_EQ(part.add_shell_on(), s.active);
        EXPECT_EQ(part.shell->clg, s.group);
    }
    // Destroying the shell clears the flag as well as the pointer; the last step had left the part
    // on.
    part.destroy_add_shell();
    EXPECT_EQ(part.shell, nullptr);
    EXPECT_FALSE(part.add_shell_on());
}

TEST(monster_base, without_a_shell_only_the_flag_changes)
{
    // No physics world makes shells here: creation fails, the part is on.
    monster_base part;
    part.create_add_shell(str_shared("claws"), nullptr);
    EXPECT_EQ(part.shell, nullptr);
    // The flag is set although no shell was made, so add_shell_on does not promise that there is a
    // shell to use.
    EXPECT_TRUE(part.add_shell_on());
    part.add_shell_active(0, nullptr);
    EXPECT_FALSE(part.add_shell_on());
    _matrix xform = m4f_identity;
    // The update is called once with the flag off and once with it on; it has to cope with a null
    // shell in both states.
    part.update_add_shell(16, xform);
    part.add_shell_active(1, nullptr);
    part.update_add_shell(16, xform);
    EXPECT_TRUE(part.add_shell_on());
    // Nothing to make one from: no owner.
    monster_base none;
    // Differs from the failed creation above: with no owner the call stops before the flag is set,
    // so the part stays off.
    none.create_add_shell_ex(nullptr);
    EXPECT_EQ(none.shell, nullptr);
    EXPECT_FALSE(none.add_shell_on());
}

// The caller gets an owning pointer. Used inside a single expression, as below, the archive lives
// until load has returned.
u_archive_ptr reading(const vfx::bytes& stored)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(stored.data(), s32(stored.size()))));
}

TEST(monster_base, the_bounds_read_in_file_order_with_or_without_names)
{
    // 0x34: an archive that carries each field's name and type.
    for (const u8 options : {u8(0), u8(0x34)}) {
        SCOPED_TRACE(int(options));
        // Four different values, so two fields read in the wrong order would show up.
        const vfx::bytes stored = vfx::archive_bytes(
            options, [](u_archive& out) { vfx::write_collision_attack(out, {1.5f, 2.5f, 3.5f, 4.5f}); });
        monster_base::static_params read;
        read.load(*reading(stored), 0);
        EXPECT_EQ(read.coll_attack_power_lb, 1.5f);
        EXPECT_EQ(read.coll_attack_power_ub, 2.5f);
        EXPECT_EQ(read.coll_attack_impulse_lb, 3.5f);
        EXPECT_EQ(read.coll_attack_impulse_ub, 4.5f);
        monster_base::static_params again;
        again.load(*reading(vfx::archive_bytes(options, [&](u_archive& out) { read.save(out); })), 0);
        // Checking the last field is enough to catch a save that leaves out or adds a value before
        // it, since the reads that follow would then be shifted.
        EXPECT_EQ(again.coll_attack_impulse_ub, 4.5f);
    }
}

} // namespace monster_base_cases
