// The ziruver female's scripted task and turn task (the script chosen by
// surface state, role, mind, sleep and enemy; no roar twice in a row; the
// ranged attack strictly inside its band; the translated scripts; the turn
// by the enemy's yaw), and her moves over the cover links (the cost of a
// change of wall face, the jump actions, a jump onto another female's
// cover refused, a plain link onto a wall).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "game/monsters/ziruver_female/ziruver_female.h"
#include "game/monsters/ziruver_female/ziruver_female_brain_unit.h"
#include "game/monsters/ziruver_female/ziruver_female_tasks.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "vEdiroz/level/igame_level.h"

namespace ziruver_female_task_cases {

using zf = ziruver_female;
using brain_t = ziruver_female_brain_unit;
using female_body = uobject_t<ziruver_female, 0, 25>;
constexpr u32 per_face = 5;

// Two females share one record and one cover table. The first is the one under test; the second
// serves as her enemy or as the holder of a cover. Surface state, enemy, mind and preconditions
// are written straight into the brain, so each test fixes just the inputs of the choice it looks
// at.
class female_tasks : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_entities = &registry;
        g_level = &level;
        clock.advance(1000);
        table().unload_dynamic();
        // The band for the ranged attack on the ground. Its ends are excluded when a script is
        // chosen, so 3 and 8 themselves give no attack.
        record.actions[zf::act_range].dist_min = 3;
        record.actions[zf::act_range].dist_max = 8;
        for (gtl::intrusive_ptr<female_body>* each : {&body, &other}) {
            (*each)->params = &record;
            (*each)->health = 100;
            (*each)->_construct();
        }
        brain = body->brain();
        ASSERT_NE(brain, nullptr);
        const std::vector<u8> file = cover_files::level_file(cover_files::wall_faces_level(per_face));
        ASSERT_TRUE(table().load_level_file(file.data(), u32(file.size())));
        ASSERT_TRUE(table().cover_types.resize(3));
        table().cover_types[cover_files::wall_faces_types.wall].type = brain_t::wall_cover;
        table().cover_types[cover_files::wall_faces_types.ground].type = brain_t::ground_cover;
        table().cover_types[cover_files::wall_faces_types.ceiling].type = brain_t::ceiling_cover;
    }
    void TearDown() override
    {
        table().unload_dynamic();
        table().cover_types.clear();
        g_level = nullptr;
        g_entities = nullptr;
    }
    static ucover::manager& table() { return *ucover_manager; }
    // Indexes the table directly, so the id must exist, and the reference holds only until the
    // table is unloaded.
    static ucover::cover& at(u16 id) { return table().covers[id]; }
    // The result of the lookup is dereferenced unchecked, so this may be asked only for two covers
    // that are linked in that direction.
    static const ucover::link& link(u16 from, u16 to) { return *table().find_link(at(from), at(to)); }
    void sit_at(u16 id, zf::enf_state state)
    {
        body->xform.c = at(id).position;
        brain->cur_cover = gtl::weak_ptr<ucover::cover>(&at(id));
        brain->_state = state;
    }

    level_test::manual_clock clock;
    entities_core registry;
    support::frame_level level;
    // Both bodies point at this record, so it is declared before them and is destroyed after them.
    // A change to it in a test reaches both females at once.
    zf::static_params record;
    gtl::intrusive_ptr<female_body> body{new female_body};
    gtl::intrusive_ptr<female_body> other{new female_body};
    brain_t* brain = nullptr;
};

TEST_F(female_tasks, the_scripted_task_chooses_by_state_role_mind_sleep_and_enemy)
{
    ziruver_female_scripted_task& task = brain->task();
    EXPECT_EQ(task.can_be_active(1, 1), 1);
    // With her at the origin, enemy_x is the distance to the enemy.
    body->xform.c = {0, 0, 0, 1};
    // On the ground the idle role, sleep and a calm mind send her to a cover even with a sure
    // roar, so they are looked at first. The roar comes next: with probability 1 it wins although
    // the enemy at 5 m is also inside the range band. A mind of 50 counts as fighting and 30 as
    // calm. Roles 1 and 3 are the idle one and the aggressor.
    const struct {
        const char* what;
        zf::enf_state state;
        u32 role;
        u8 mind;
        bool sleep, enemy;
        float roar, enemy_x;
        ai::scripts chosen;
    } cases[] = {
        {"ground, idle role: to a cover", zf::enf_ground, 1, 50, false, true, 1, 5, ai::scr_ziruver_2_cover},
        {"ground, asleep: to a cover", zf::enf_ground, 0, 50, true, true, 1, 5, ai::scr_ziruver_2_cover},
        {"ground, calm: to a cover", zf::enf_ground, 0, 30, false, true, 1, 5, ai::scr_ziruver_2_cover},
        {"ground, fighting, sure roar", zf::enf_ground, 0, 50, false, true, 1, 5, ai::scr_ziruver_ground_roar},
        {"ground, inside the range band", zf::enf_ground, 0, 50, false, true, 0, 5,
         ai::scr_ziruver_ground_range_attack},
        {"ground, at the band's near end", zf::enf_ground, 0, 50, false, true, 0, 3, ai::scr_ziruver_2_cover},
        {"ground, at the band's far end", zf::enf_ground, 0, 50, false, true, 0, 8, ai::scr_ziruver_2_cover},
        {"ceiling, asleep, no anchor: sleeps", zf::enf_ceil, 0, 50, true, true, 0, 5, ai::scr_ziruver_sleep},
        {"wall, asleep: to the ceiling first", zf::enf_walls_x, 0, 50, true, true, 0, 5, ai::scr_ziruver_2sleep},
        {"wall, fighting: to the enemy", zf::enf_walls_x, 0, 50, false, true, 0, 5, ai::scr_ziruver_2_enemy},
        {"wall, the aggressor", zf::enf_walls_nx, 3, 50, false, true, 0, 5, ai::scr_ziruver_2_enemy2},
    };
    for (const auto& c : cases) {
        brain->_state = c.state;
        brain->role_value = c.role;
        brain->mental_state = c.mind;
        // The sleep bit stays set until it is cleared, so it is reset for each row before the
        // row's own value is applied.
        brain->preconds.reset(ai::precond_sleep);
        if (c.sleep)
            brain->preconds.set(ai::precond_sleep);
        brain->enemy = c.enemy ? gtl::weak_ptr<uobject>(other.get()) : gtl::weak_ptr<uobject>();
        brain->enemy_pos = {c.enemy_x, 0, 0};
        record.roar_probability = c.roar;
        // The choice leaves traces behind, the mark of a roar and the cooldown it draws. Both are
        // cleared so that the order of the rows does not matter.
        task.roared = 0;
        for (u32& cooldown : body->cooldowns)
            cooldown = 0;
        EXPECT_EQ(task.select_script(), c.chosen) << c.what;
    }
    // Without an enemy on a wall she wanders (one of two, by a draw).
    brain->_state = zf::enf_walls_x;
    brain->enemy.reset();
    const ai::scripts wander = task.select_script();
    EXPECT_TRUE(wander == ai::scr_ziruver_wall_wander || wander == ai::scr_ziruver_wall_wander2);
}

TEST_F(female_tasks, a_roar_is_never_followed_by_another)
{
    ziruver_female_scripted_task& task = brain->task();
    brain->_state = zf::enf_ground;
    brain->mental_state = 50;
    record.roar_probability = 1;
    body->xform.c = {0, 0, 0, 1};
    // At 20 m the place is far outside the range band, so the ranged attack cannot take the turn
    // of the refused roar.
    brain->enemy_pos = {20, 0, 0};
    EXPECT_EQ(task.select_script(), ai::scr_ziruver_ground_roar);
    EXPECT_GT(body->cooldowns[zf::act_roar], 0u) << "the roar's cooldown is drawn";
    // With the cooldown cleared and the probability at 1, only the memory of the last choice can
    // stop a second roar. The choice of another script clears that memory, so the third call roars
    // again.
    body->cooldowns[zf::act_roar] = 0;
    EXPECT_EQ(task.select_script(), ai::scr_ziruver_2_cover) << "even with a sure roar and its cooldown passed";
    EXPECT_EQ(task.select_script(), ai::scr_ziruver_ground_roar) << "one other choice between roars";
}

// A heavy hit sets a bit that every one of her scripts lists and that a
// script change keeps: the flinch task behind her scripted task must get
// it, or she starts and drops a script on every pass from then on.
TEST_F(female_tasks, a_heavy_hit_goes_to_the_flinch_task_and_then_her_scripts_run_again)
{
    ziruver_female_scripted_task& task = brain->task();
    sit_at(0, zf::enf_walls_x);
    // Shows that she could start from here, so the refusal after the bit is set comes from that
    // bit alone.
    EXPECT_EQ(task.can_be_active(0, 0), 1);
    brain->preconds.set(ai::precond_heavy_damage);
    EXPECT_EQ(task.can_be_active(0, 0), 0) << "the heavy hit waits for the flinch task";
    (void)brain->tasks.select_task(0, 0);
    EXPECT_FALSE(brain->preconds.test(ai::precond_heavy_damage))
        << "with no flinch in her motion the flinch task counts the hit as handled";
    (void)brain->tasks.select_task(0, 0);
    EXPECT_EQ(brain->tasks.cur_task(), &task);
}

TEST_F(female_tasks, requested_scripts_are_translated_by_her_anchor_and_mind)
{
    ziruver_female_scripted_task& task = brain->task();
    // A dropped anchor changes the outcome: a wander becomes a move to a cover, and a failed
    // approach is tried again instead of turning into a wander. A broken sleep goes by the mind
    // instead, 50 leading to the enemy and 30 to a wander.
    const struct {
        const char* what;
        ai::scripts requested;
        bool anchored;
        u8 mind;
        ai::scripts run;
    } cases[] = {
        {"hold aloof: the monsters'", ai::scr_hold_aloof, false, 0, ai::scr_monster_hold_aloof},
        {"wander, no anchor", ai::scr_ziruver_wander, false, 0, ai::scr_ziruver_wander},
        {"wander, an anchor dropped", ai::scr_ziruver_wander, true, 0, ai::scr_ziruver_2_cover},
        {"failed to the enemy, no anchor", ai::scr_ziruver_2_enemy_failed, false, 0, ai::scr_ziruver_wall_wander},
        {"failed to the enemy, an anchor dropped", ai::scr_ziruver_2_enemy_failed, true, 0,
         ai::scr_ziruver_2_enemy},
        {"sleep broken, fighting", ai::scr_ziruver_sleep_interrupt, false, 50, ai::scr_ziruver_2_enemy},
        {"sleep broken, calm", ai::scr_ziruver_sleep_interrupt, false, 30, ai::scr_ziruver_wall_wander},
        {"any other as it is", ai::scr_ziruver_turn, false, 0, ai::scr_ziruver_turn},
    };
    for (const auto& c : cases) {
        // Each case starts without an anchor, since a translation may have left or dropped one.
        brain->clear_anchor();
        if (c.anchored)
            (void)brain->anchors.push_back(gtl::weak_ptr<ucover::cover>(&at(1)));
        brain->mental_state = c.mind;
        // The translation is more than a lookup: it also drops her anchors, which the next check
        // relies on.
        EXPECT_EQ(task.trans_script(c.requested), c.run) << c.what;
        EXPECT_TRUE(brain->anchors.empty() || !c.anchored) << c.what << ": the anchor is dropped";
    }
}

TEST(female_turn, the_turn_starts_by_the_enemy_yaw_and_the_time_since_the_last)
{
    // On walls_x the turn answers negative yaws, the side that action_yaw refuses there, and
    // walls_nx mirrors this. A yaw of -30 starts at once if she has not turned before; otherwise
    // more than 750 must have passed, so 750 fails and 751 starts. At -60 she does not wait. Yaws
    // of -3 and -180 start nothing, nor do the ground and ceiling rows.
    const struct {
        u32 state;
        float yaw;
        bool turned;
        u32 since;
        bool turns;
    } cases[] = {
        {zf::enf_walls_x, -30, true, 750, false},  {zf::enf_walls_x, -30, true, 751, true},
        {zf::enf_walls_x, -30, false, 0, true},    {zf::enf_walls_x, -60, true, 0, true},
        {zf::enf_walls_x, -180, false, 0, false},  {zf::enf_walls_x, -3, false, 0, false},
        {zf::enf_walls_x, 60, false, 0, false},    {zf::enf_walls_nx, 30, true, 750, false},
        {zf::enf_walls_nx, 30, true, 751, true},   {zf::enf_walls_nx, 60, true, 0, true},
        {zf::enf_walls_nx, 180, false, 0, false},  {zf::enf_walls_nx, 3, false, 0, false},
        {zf::enf_ground, -60, false, 0, false},    {zf::enf_ceil, 60, false, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ziruver_female_turn_task::wants_turn(c.state, c.yaw, c.turned, c.since), c.turns)
            << c.state << " " << c.yaw << " " << c.since;
    const ziruver_female_turn_task turn;
    EXPECT_EQ(turn.is_interrupts(ai::precond_heavy_damage), 0) << "never interrupted";
}

// ---- the moves over the links ----------------------------------------------------------------

TEST_F(female_tasks, a_change_of_wall_face_costs_10000_more)
{
    brain->_state = zf::enf_walls_x;
    // Cover 9 is the last of face B and is linked to cover 4, the last of face A, round the end of
    // the wall.
    const u16 b_end = 2 * per_face - 1;
    // The arguments are the cover left, the cover reached, the one before it and the link's own
    // cost. With a link cost of 1 a step along the face gives 2 and a step onto the other face
    // 10002.
    EXPECT_FLOAT_EQ(brain->dynamic_link_cost(&at(3), &at(4), &at(2), 1), 2.0f) << "along the face";
    EXPECT_FLOAT_EQ(brain->dynamic_link_cost(&at(4), &at(b_end), &at(3), 1), 10002.0f) << "round its end";
    // On the first step there is no earlier cover to give a direction, so her wall state decides:
    // from walls_x, 0 to 1 runs along her side and 1 to 0 against it.
    EXPECT_FLOAT_EQ(brain->dynamic_link_cost(&at(0), &at(1), nullptr, 1), 2.0f) << "first step, her side";
    EXPECT_FLOAT_EQ(brain->dynamic_link_cost(&at(1), &at(0), nullptr, 1), 10002.0f) << "first step, against it";
    EXPECT_FLOAT_EQ(brain->dynamic_link_cost(nullptr, &at(0), nullptr, 7), 7.0f) << "no cover: the cost as given";
    EXPECT_FALSE(brain->link_cost().empty());
}

TEST(female_jump_choice, the_action_follows_the_two_covers_geometry_flags_and_link)
{
    // Builds a cover from its position, the horizontal normal of its wall and its action flags.
    // The direction is stored compressed, so it may come back slightly rounded.
    auto wall = [](float x, float y, float z, float nx, float nz, u8 flags) {
        ucover::cover c;
        c.position = {x, y, z, 1};
        c.direction = compression::compress::normal({nx, 0, nz});
        c.allowed_actions = flags;
        return c;
    };
    // All the first covers stand at x 0 with their wall facing +z, and the second cover decides
    // the case. An equal normal means the same face, an opposite one a facing wall at z 4 or the
    // back of a thin wall at z -0.2, and a normal along x a corner, outer behind at z -1 and inner
    // in front at z 1. On the back of the wall the sign of x tells her side (c2c_57) from the
    // other (c2c_5).
    const struct {
        const char* what;
        u32 state;
        ucover::cover a, b;
        u8 lnk_type;
        const char* action;
        brain_t::cover_jump::parameter param;
        // The meaning depends on param. For an angle it is the rise over the length of the move:
        // from (0, 2) to (2, 3) that is 1 / sqrt(5), about 0.447, and 0 when level. For a distance
        // it is the length itself, 3 in the jump variant. Without a parameter it is 0.
        float value;
    } cases[] = {
        {"same face, up and along her side: its slope", zf::enf_walls_x, wall(0, 2, 0, 0, 1, 0),
         wall(2, 3, 0, 0, 1, 0), 0x80, "c2c_45", brain_t::cover_jump::angle, 1.0f / std::sqrt(5.0f)},
        {"same face, the other way, level", zf::enf_walls_x, wall(0, 2, 0, 0, 1, 0), wall(-2, 2, 0, 0, 1, 0), 0x80,
         "c2c_15", brain_t::cover_jump::angle, 0.0f},
        {"same face, the jump variant: its length", zf::enf_walls_x, wall(0, 2, 0, 0, 1, 0),
         wall(3, 2, 0, 0, 1, 0), 0xC0, "c2c_45j", brain_t::cover_jump::dist, 3.0f},
        {"facing walls, out across, marked pair", zf::enf_walls_nx, wall(0, 2, 0, 0, 1, 0x08),
         wall(0, 2, 4, 0, -1, 0x10), 0x80, "c2c_29", brain_t::cover_jump::none, 0},
        {"facing walls, out across, unmarked", zf::enf_walls_x, wall(0, 2, 0, 0, 1, 0), wall(0, 2, 4, 0, -1, 0),
         0x80, "c2c_30d", brain_t::cover_jump::none, 0},
        {"back to back, her side", zf::enf_walls_x, wall(0, 2, 0, 0, 1, 0), wall(1, 2, -0.2f, 0, -1, 0), 0x80,
         "c2c_57", brain_t::cover_jump::none, 0},
        {"back to back, the other side", zf::enf_walls_x, wall(0, 2, 0, 0, 1, 0), wall(-1, 2, -0.2f, 0, -1, 0),
         0x80, "c2c_5", brain_t::cover_jump::none, 0},
        {"an outer corner", zf::enf_walls_x, wall(0, 2, 0, 0, 1, 0), wall(1, 2, -1, 1, 0, 0), 0x80, "c2c_52",
         brain_t::cover_jump::none, 0},
        {"an inner corner out in front", zf::enf_walls_x, wall(0, 2, 0, 0, 1, 0), wall(-1, 2, 1, 1, 0, 0), 0xC0,
         "c2c_16", brain_t::cover_jump::none, 0},
    };
    for (const auto& c : cases) {
        // The choice depends on these four arguments alone, so it can be tested without a brain or
        // a loaded level.
        const brain_t::cover_jump jump = brain_t::choose_cover_jump(c.state, c.a, c.b, c.lnk_type);
        EXPECT_STREQ(jump.action, c.action) << c.what;
        EXPECT_EQ(jump.param, c.param) << c.what;
        EXPECT_NEAR(jump.value, c.value, 1e-3f) << c.what;
    }
}

TEST_F(female_tasks, a_jump_onto_another_females_cover_is_refused_and_a_plain_link_only_changes_her_state)
{
    sit_at(0, zf::enf_walls_x);
    // The other female both sits on cover 1 and holds its lock. The two are set apart because the
    // second half of the test removes only the first.
    other->brain()->cur_cover = gtl::weak_ptr<ucover::cover>(&at(1));
    ASSERT_TRUE(at(1).try_lock(gtl::weak_ptr<uobject>(other.get())));
    int mode = 0;
    EXPECT_EQ(brain->on_move_jump_step(link(0, 1), 0, mode, 1), 0) << "refused";
    EXPECT_EQ(brain->cur_cover.get(), &at(0)) << "she stays";
    // A refusal must also send her target back to the cover she is on, or she would go on heading
    // for the one she was denied.
    EXPECT_EQ(brain->base_brain_unit::cover().get(), &at(0)) << "re-targeted to her own cover";

    // The lock is still held, but its holder no longer sits there, so the same jump is now
    // accepted: the lock alone does not refuse it.
    other->brain()->cur_cover.reset();
    EXPECT_EQ(brain->on_move_jump_step(link(0, 1), 0, mode, 1), 1) << "a holder elsewhere does not refuse it";
    EXPECT_STREQ(brain->current_action.name.c_str(), "c2c_45");
    EXPECT_EQ(brain->cur_cover.get(), &at(1));
    // The animation is given the target cover as well, so it and cur_cover must name the same one
    // after an accepted jump.
    EXPECT_EQ(brain->animation.move_ideal.cover.get(), &at(1));
    EXPECT_FLOAT_EQ(brain->animation.move_ideal.value, 10.0f);

    const u16 ground = 2 * per_face + 1;
    sit_at(ground, zf::enf_ground);
    // The jump above left its action behind. It is cleared so that the empty name checked at the
    // end shows that this step set none.
    brain->current_action = {};
    // The wall state after a plain link follows from her own side axis, so it is fixed here to
    // make the result certain.
    body->xform.i = {1, 0, 0, 0};
    (void)brain->on_move_jump_step(link(ground, 2), 0, mode, 1);
    EXPECT_EQ(brain->state(), zf::enf_walls_nx) << "a plain link onto a wall: the wall state by the side";
    EXPECT_STREQ(brain->current_action.name.c_str(), "") << "no jump action";
}

} // namespace ziruver_female_task_cases
