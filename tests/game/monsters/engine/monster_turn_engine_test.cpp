// The demo hall's dark through the real engine: with the player standing
// at its side or behind it within its bite, it makes the player its enemy,
// turns its body to face it where it stands and bites; with the player
// stepping to its side while it walks up, it turns as it walks, faces the
// player as it comes within its bite and bites. The ziruvers standing before
// it are held by the demo's wait, as tools/demo_combat holds them while
// the dark fights. (One suite: the engine starts once per binary.)

#include <gtest/gtest.h>

#include <cmath>

#include "demo/demo_player_walk.h"
#include "demo/monsters/demo_ziruver_pack.h"
#include "game/monsters/monster.h"
#include "game/monsters/monster_brain_unit.h"
#include "level/demo/demo_monster.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/level/igame_level.h"

namespace {

class monster_turn_engine : public support::demo_engine<&support::write_packed_demo_content> {};

// A goal that moved this far (m) was planned again toward the player.
constexpr float replanned_goal_moved = 3;
// The chase's arrival tolerance (m): nearer, it came where it set out for.
constexpr float monster_tolerance = 1.5f;

float flat_distance(const _vector& a, const _vector& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The cosine between the body's flat forward axis and the flat way to `at`.
float facing_cos(const uobject& body, const _vector& at)
{
    const float dx = at.x - body.xform.c.x, dz = at.z - body.xform.c.z;
    const float fx = body.xform.k.x, fz = body.xform.k.z;
    const float d = std::sqrt(dx * dx + dz * dz), f = std::sqrt(fx * fx + fz * fz);
    return d > 0 && f > 0 ? (dx * fx + dz * fz) / (d * f) : 1.0f;
}

// Frames until `done` holds, at most `limit` of them.
template <class Done>
bool within_frames(int limit, Done done)
{
    for (int i = 0; i < limit && !done(); ++i)
        support::frame();
    return done();
}

// The player stands `side` m to the right of `body` and `ahead` m before
// it, looking at it, with its health whole.
void stand_beside(cplayer& player, const uobject& body, float side, float ahead)
{
    const _matrix& m = body.xform;
    const _vec3<float> at = {m.c.x, m.c.y, m.c.z};
    vfx::place_player(player, {at.x + m.i.x * side + m.k.x * ahead, at.y, at.z + m.i.z * side + m.k.z * ahead}, at);
    player.health = 1;
}

TEST_F(monster_turn_engine, the_dark_turns_to_a_player_at_its_side_or_behind_it_and_bites)
{
    ASSERT_TRUE(support::start_demo_level(2));
    vfx::hold_demo_pack(true);
    uobject* found = g_entities->e_find(str_shared(vfx::demo_monster_name)).get();
    monster* dark = found ? found->dcast_monster() : nullptr;
    ASSERT_NE(dark, nullptr);
    monster_brain_unit* brain = dark->base_brains() ? dark->base_brains()->is_monster_brains() : nullptr;
    ASSERT_NE(brain, nullptr);
    cplayer* player = g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    ASSERT_NE(player, nullptr);
    const support::fixed_frame_time steps(20);
    // At its right and behind it, within its bite: it turns where it
    // stands. 8 m before it, then, once it walks, 4 m to its right: it
    // walks on turning toward the player and faces it once within its bite.
    const struct {
        const char* where;
        float side, ahead;
        // Once it walks, the player stands this far to its right.
        float then_side;
    } places[] = {{"at its right", 1.2f, 0.0f, 0.0f},
                  {"behind it", 0.0f, -1.2f, 0.0f},
                  {"to its right while it walks", 0.0f, 8.0f, 4.0f}};
    // The goal it set out for, where the player stood once it walked.
    _vector set_out_for = {0, 0, 0, 0};
    for (const auto& place : places) {
        SCOPED_TRACE(place.where);
        stand_beside(*player, *dark, place.side, place.ahead);
        if (place.then_side == 0) {
            ASSERT_LT(facing_cos(*dark, player->xform.c), monster_brain_unit::bite_dot) << "out of its bite";
        }
        ASSERT_TRUE(within_frames(600, [&] { return !brain->memory_job_in_flight() && brain->enemy.get() == player; }))
            << "the dark never held the player";
        if (place.then_side != 0) {
            ASSERT_TRUE(within_frames(600, [&] { return brain->animation.path_manager.waypoints.size() != 0; }))
                << "the dark never walked";
            set_out_for = brain->animation.path_manager.goalpos_value;
            stand_beside(*player, *dark, place.then_side, 0);
        }
        // How far it still had to go to where it set out for when its goal
        // moved toward the player (-1: it never moved).
        float left_when_replanned = -1;
        const u32 bites = brain->bites.load();
        // Within its bite, how it faces the player the first time.
        float arrival = 2;
        // 10 s of game time: a turn of 180 degrees takes well under a second.
        const bool bit = within_frames(500, [&] {
            if (arrival > 1 && flat_distance(dark->xform.c, player->xform.c) <= monster_brain_unit::bite_reach)
                arrival = facing_cos(*dark, player->xform.c);
            if (left_when_replanned < 0 && place.then_side != 0 &&
                flat_distance(brain->animation.path_manager.goalpos_value, set_out_for) > replanned_goal_moved)
                left_when_replanned = flat_distance(dark->xform.c, set_out_for);
            return brain->bites.load() > bites;
        });
        EXPECT_TRUE(bit) << "facing cos " << facing_cos(*dark, player->xform.c) << ", enemy "
                         << (brain->enemy.get() ? brain->enemy.get()->name().c_str() : "none");
        EXPECT_GT(facing_cos(*dark, player->xform.c), monster_brain_unit::bite_dot);
        if (place.then_side != 0) {
            EXPECT_GT(arrival, monster_brain_unit::bite_dot) << "it walked up sideways";
            EXPECT_GT(left_when_replanned, monster_tolerance) << "its way to the player was planned once, to where "
                                                                 "the player stood when it set out";
        }
    }
}

} // namespace
