// The AI brain's melee attacks: one attack's distance, facing and
// obstruction rules, the weighted choice among candidates, the box pick's
// merging of attacks, starting, stopping and script locks, the melee part
// against an enemy another NPC holds, and the records' saves.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/ai_brain_unit.h"
#include "ai/brain/melee_box_pick.h"
#include "ai/brain/part_doubles.h"
#include "ai/memory/perception_view.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace melee_attack_cases {

using body_type = uobject_t<base_npc, 0, 25>;
using record_type = ai_brain_unit::melee_attack;

// A body that another NPC may hold as its locked enemy.
class lockable_npc : public base_npc {
public:
    // The lock is nothing more than the `holder` pointer: a body is free while it is null, and a
    // second lock simply replaces the first.
    bool locked_as_enemy() const override { return holder != nullptr; }
    // Testing `holder` first makes a free body answer no even to an empty reference, which would
    // otherwise match the null pointer.
    bool locked_as_enemy(const object_ref& other) const override { return holder && other.get() == holder; }
    void lock_as_enemy(const object_ref& other) override { holder = other.get(); }
    // Only the current holder can release the body; a call from anyone else leaves the lock in
    // place.
    void unlock_as_enemy(const object_ref& other) override
    {
        if (other.get() == holder)
            holder = nullptr;
    }
    // Compared by address and never dereferenced here, and it owns nothing. The melee part's test
    // writes it directly to stage a body held by a third party.
    const uobject* holder = nullptr;
};
using lockable_body = uobject_t<lockable_npc, 0, 25>;

// The reader gets a bare pointer and a length, so both callers keep the vector in a local that
// outlives the archive.
u_archive_ptr reader(const std::vector<u8>& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// One reach serves as both distances. Every record gets the same key, so tests tell attacks apart
// by index alone.
ai_brain_unit_static_params::melee_attack punch(float reach)
{
    ai_brain_unit_static_params::melee_attack a;
    a.key = str_shared("punch");
    a.caption = str_shared("punch");
    a.initial_dist = reach;
    a.melee_dist = reach;
    a.action = str_shared("hit");
    return a;
}

// The fixture puts the enemy 1 m ahead of the owner and gives the brain two identical punches.
// Each test then changes just the field it is about, so any difference in outcome between attack 0
// and attack 1 comes from that field.
class melee_attacks : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.advance(100);
        g_level = &level;
        body->health = 100;
        foe->health = 100;
        other->health = 100;
        foe->xform.c = {0, 0, 1, 1};
        brain.construct(body.get(), nullptr);
        // Emptied first so that the two punches take indices 0 and 1, which the tests use
        // directly.
        record.melee_attacks.clear();
        (void)record.melee_attacks.push_back(punch(1.5f));
        (void)record.melee_attacks.push_back(punch(1.5f));
        // The brain keeps the address of the fixture's record, so a weight changed there later
        // counts in the next choice without loading again. It must be set before the static data
        // is loaded, as the brain's own list of attacks is built from it.
        brain.params = &record;
        brain.on_load_static_data();
        // The identity is the bare address that a pick's `mt_enemy` is matched with; the weak
        // pointer beside it refers to the same body.
        enemy.identity = foe.get();
        enemy.object = gtl::weak_ptr<uobject>(foe.get());
        enemy.center = {0, 0, 1};
        enemy.alive = 1;
    }
    void TearDown() override
    {
        // The brain is taken down while the level is still reachable; the global is cleared
        // afterwards because it points at a fixture member about to be destroyed.
        brain.destroy();
        g_level = nullptr;
    }
    // A fresh pick (at time 0, the test's view time) that met `hit`.
    void picked(record_type& r, uobject* hit, float range, bool met_enemy)
    {
        r.mt_time = 0;
        r.mt_object = hit ? gtl::weak_ptr<uobject>(hit) : gtl::weak_ptr<uobject>();
        r.mt_range = range;
        // Whether the enemy was met is kept apart from the object hit, so a pick can meet
        // something and still have missed the enemy.
        r.mt_enemy = met_enemy ? foe.get() : nullptr;
        // Reset on each call, so a case that wants another body in the way must set it to 1 after
        // calling this.
        r.mt_entity = 0;
    }
    // The distance must lie within 0.5 to 1.5: 1.0 passes, 0.3 is too close and 1.8 too far. The
    // time is left for the caller to set.
    ai_brain_unit::melee_test straight_ahead(float dist) const
    {
        ai_brain_unit::melee_test t;
        t.enemy_dist = dist;
        t.min_dist = 0.5f;
        t.max_dist = 1.5f;
        t.dir = {0, 0, 1};
        // 0.7 is the cosine of about 45.6 degrees, so a direction 45 degrees aside, at 0.707,
        // still passes by a small margin.
        t.min_dot_yaw = 0.7f;
        t.min_dot_pitch = 0.7f;
        t.enemy = &enemy;
        return t;
    }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<body_type> body{new body_type};
    gtl::intrusive_ptr<lockable_body> foe{new lockable_body};
    gtl::intrusive_ptr<body_type> other{new body_type};
    ai_brain_unit_static_params record;
    sighted_object enemy;
    // Declared last, so it is destroyed first, while the record and the bodies it refers to still
    // exist.
    ai_brain_unit brain;
};

// The first three rows carry a pick that would allow the attack, which shows that distance and
// facing are judged before the pick is looked at.
TEST_F(melee_attacks, one_test_gives_the_precondition_of_its_first_failing_rule)
{
    struct row {
        const char* name;
        float dist;
        _vec3<float> dir;
        enum { none, enemy_hit, enemy_far, wall, body_hit, stale } pick;
        ai::precond set;
        int can;
    };
    // Makes a unit direction: 0.707 squared twice adds up to 1.
    const float side = std::sqrt(0.5f);
    const row rows[] = {
        {"inside the minimum distance", 0.3f, {0, 0, 1}, row::enemy_hit, ai::precond_too_close_to_attack, 0},
        {"beyond the reach", 1.8f, {0, 0, 1}, row::enemy_hit, ai::precond_too_far_to_attack, 0},
        {"off to the side", 1.0f, {1, 0, 0}, row::enemy_hit, ai::precond_not_facing_attack, 0},
        {"45 degrees aside, within the facing limit", 1.0f, {side, 0, side}, row::enemy_hit,
         ai::precond_can_melee_attack, 1},
        {"no pick yet", 1.0f, {0, 0, 1}, row::none, ai::precond_too_far_to_attack, 0},
        {"a pick of long ago", 1.0f, {0, 0, 1}, row::stale, ai::precond_too_far_to_attack, 0},
        {"the enemy hit beyond the reach", 1.0f, {0, 0, 1}, row::enemy_far, ai::precond_too_far_to_attack, 0},
        {"the enemy hit in reach", 1.0f, {0, 0, 1}, row::enemy_hit, ai::precond_can_melee_attack, 1},
        {"another body in the way", 1.0f, {0, 0, 1}, row::body_hit, ai::precond_not_facing_attack, 0},
        {"a wall nearer than the enemy", 1.0f, {0, 0, 1}, row::wall, ai::precond_monster_local_melee_obstruction, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        record_type& attack = brain.melee_attacks[0];
        // A fresh record keeps one row's pick from leaking into the next; the row without a pick
        // depends on these defaults.
        attack = record_type();
        switch (r.pick) {
        case row::none: break;
        case row::enemy_hit: picked(attack, foe.get(), 1.0f, true); break;
        // The enemy's distance of 1.0 is within reach, so it is the pick's own range of 2.0
        // against the limit of 1.5 that fails.
        case row::enemy_far: picked(attack, foe.get(), 2.0f, true); break;
        case row::wall: picked(attack, other.get(), 0.4f, false); break;
        // Same object and same range as the wall case. Only the entity mark differs, and it turns
        // the answer from an obstruction into not facing.
        case row::body_hit:
            picked(attack, other.get(), 0.4f, false);
            attack.mt_entity = 1;
            break;
        case row::stale:
            picked(attack, foe.get(), 1.0f, true);
            attack.mt_time = 0;
            break;
        }
        ai_brain_unit::melee_test t = straight_ahead(r.dist);
        t.dir = r.dir;
        // The stale pick equals the good one in every field; only the later time, 5000 against a
        // pick made at 0, makes it too old.
        t.now = r.pick == row::stale ? 5000 : 0;
        // No row expects -1 or the invalid precondition, so a test that leaves its outputs
        // unwritten fails here.
        int can = -1;
        ai::precond set = ai::precond_invalid, clear = ai::precond_invalid;
        brain.test_melee_attack(t, attack, can, set, clear);
        EXPECT_EQ(set, r.set);
        EXPECT_EQ(can, r.can);
    }
}

// The query stamp is how an attack asks for a pick: the box pick later serves only attacks stamped
// recently. All the calls here share one record, so their order matters.
TEST_F(melee_attacks, a_test_that_reaches_the_pick_stamps_its_query_time_and_a_dead_hit_counts_for_nothing)
{
    record_type& attack = brain.melee_attacks[0];
    ai_brain_unit::melee_test t = straight_ahead(1.8f);
    t.now = 0;
    int can = 0;
    ai::precond set, clear;
    brain.test_melee_attack(t, attack, can, set, clear);
    // Time 0 is a valid stamp, so an attack never asked about needs a separate value.
    EXPECT_EQ(attack.query_time, record_type::no_time) << "out of reach: the pick is not asked for";
    t.enemy_dist = 1.0f;
    brain.test_melee_attack(t, attack, can, set, clear);
    EXPECT_EQ(attack.query_time, 0u);
    EXPECT_EQ(set, ai::precond_too_far_to_attack) << "the first test of an attack has no pick yet";

    // The pick is fresh and in range, which leaves the enemy's death as the only reason to refuse.
    picked(attack, foe.get(), 1.0f, true);
    enemy.alive = 0;
    brain.test_melee_attack(t, attack, can, set, clear);
    EXPECT_EQ(set, ai::precond_too_far_to_attack) << "the enemy the pick met has died since";
}

TEST_F(melee_attacks, candidates_are_chosen_by_their_weights_and_weights_of_nothing_choose_nothing)
{
    // Against the other attack's weight of 1, a weight of 3 should win 3 / (1 + 3) = 0.75 of the
    // rounds.
    record.melee_attacks[1].probability = 3;
    u32 second = 0, none = 0;
    // With 4000 rounds the standard deviation of the share is about 0.007, so the tolerance of
    // 0.03 is over four deviations wide and chance alone rarely fails the test.
    const u32 rounds = 4000;
    for (u32 i = 0; i < rounds; ++i) {
        for (record_type& r : brain.melee_attacks)
            picked(r, foe.get(), 0.5f, true);
        const ai::precond set = brain.update_melee_attack_preconds(0, {0, 0, 1}, 1, 1, enemy, {});
        ASSERT_EQ(set, ai::precond_can_melee_attack);
        const bool first = brain.melee_attacks[0].has(record_type::flag_selected);
        const bool other_one = brain.melee_attacks[1].has(record_type::flag_selected);
        // The test never clears the flag itself, so this also shows that each update drops the
        // previous round's choice.
        ASSERT_NE(first, other_one) << "exactly one is chosen";
        second += other_one ? 1 : 0;
    }
    EXPECT_NEAR(double(second) / rounds, 0.75, 0.03);

    // Both attacks still pass their tests, but -1 + 1 leaves nothing to draw from. The choice left
    // by the last round must be dropped as well.
    record.melee_attacks[0].probability = -1;
    record.melee_attacks[1].probability = 1;
    for (record_type& r : brain.melee_attacks)
        picked(r, foe.get(), 0.5f, true);
    (void)brain.update_melee_attack_preconds(0, {0, 0, 1}, 1, 1, enemy, {});
    for (const record_type& r : brain.melee_attacks)
        none += r.has(record_type::flag_selected) ? 0 : 1;
    EXPECT_EQ(none, 2u) << "weights summing to 0";

    // Two separate ways to take an attack out: raising the disabled flag, or dropping the enabled
    // one.
    brain.melee_attacks[0].raise(record_type::flag_disabled);
    brain.melee_attacks[1].drop(record_type::flag_enabled);
    EXPECT_EQ(brain.update_melee_attack_preconds(0, {0, 0, 1}, 1, 1, enemy, {}), ai::precond_invalid)
        << "no attack tested";
}

// A forward of (0.01, 0, 1) points about 0.6 degrees off straight away, so the angle to the owner
// is near 179.4 degrees on one side and -179.4 on the other. Both signs must count as behind.
TEST_F(melee_attacks, the_owner_behind_the_enemy_is_behind_from_either_side)
{
    // The turned attack wants the enemy's back and the other its face; the two are otherwise
    // equal.
    record.melee_attacks[0].is_turned = 1;
    record.melee_attacks[1].is_turned = 0;
    for (const float x : {-0.01f, 0.01f}) {
        SCOPED_TRACE(x);
        // The enemy 1 m ahead looks away from the owner.
        enemy.forward = {x, 0, 1};
        for (record_type& r : brain.melee_attacks)
            picked(r, foe.get(), 0.5f, true);
        (void)brain.update_melee_attack_preconds(0, {0, 0, 1}, 1, 1, enemy, {});
        EXPECT_EQ(brain.melee_attacks[0].query_time, 0u) << "tested";
        EXPECT_TRUE(brain.melee_attacks[0].has(record_type::flag_selected));
        EXPECT_FALSE(brain.melee_attacks[1].has(record_type::flag_selected)) << "not facing the owner";
    }
}

TEST_F(melee_attacks, a_box_pick_covers_the_stamped_attacks_that_strike_alike)
{
    // Turns the second strike aside, so the first attack's sweep cannot answer for it.
    record.melee_attacks[1].pick_yaw = 1.0f;
    record.melee_attacks[1].min_dot_yaw = 0.5f;
    (void)record.melee_attacks.push_back(punch(2.0f));
    // Loading again gives the brain a runtime record for the third attack, which is indexed below.
    brain.on_load_static_data();
    melee_pick_view view;
    view.time = 7000;
    view.enemy_alive = true;
    view.enemy_identity = foe.get();
    view.box = {{-0.3f, 0, -0.3f, 1}, {0.3f, 1.8f, 0.3f, 1}};
    brain.melee_attacks[0].query_time = 7000;
    brain.melee_attacks[1].query_time = 7000;
    // This attack strikes the same way as the first, so only its stamp, 6900 behind the view's
    // time, keeps it out.
    brain.melee_attacks[2].query_time = 100;
    brain.box_pick_mt(view);
    // The time is written even though nothing was met: a miss is a finished pick, unlike no pick
    // at all.
    EXPECT_EQ(brain.melee_attacks[0].mt_time, 7000u);
    EXPECT_EQ(brain.melee_attacks[1].mt_time, record_type::no_time) << "its strike goes another way";
    EXPECT_EQ(brain.melee_attacks[2].mt_time, record_type::no_time) << "not tested lately";
    EXPECT_EQ(brain.melee_attacks[0].mt_object.get(), nullptr) << "no world: nothing met";
    EXPECT_EQ(brain.melee_attacks[0].mt_range, record_type::no_range);
}

TEST_F(melee_attacks, the_sweep_starts_from_the_corners_along_its_direction)
{
    struct row {
        _vec3<float> dir;
        u32 id;
        _vec3<float> far;
    };
    // The half sizes differ per axis, so a mix-up of axes would show; centring on the origin makes
    // the opposite corner a plain negation.
    const _aabb3 box = {{-1, -2, -3, 1}, {1, 2, 3, 1}};
    // The id is built from the negative components: x adds 4, y and z together add 3. The far
    // corner takes the box's maximum on each axis where the direction is positive and its minimum
    // where it is negative.
    const row rows[] = {{{1, 1, 1}, 0, {1, 2, 3}}, {{-1, 1, 1}, 4, {-1, 2, 3}}, {{1, -1, -1}, 3, {1, -2, -3}}};
    for (const row& r : rows) {
        EXPECT_EQ(melee::aabb_overlap_id(r.dir), r.id);
        _vec3<float> near, far;
        melee::critical_points(r.dir, box, near, far);
        EXPECT_EQ(far.x, r.far.x);
        EXPECT_EQ(far.y, r.far.y);
        EXPECT_EQ(far.z, r.far.z);
        EXPECT_EQ(near.x, -r.far.x) << "the opposite corner";
        EXPECT_EQ(near.z, -r.far.z);
    }
}

TEST_F(melee_attacks, a_script_lock_survives_a_plain_stop_and_a_forced_one_ends_it)
{
    EXPECT_EQ(brain.melee_attack_idx(), -1);
    // A lock needs an attack in progress and is refused otherwise, even for a valid index.
    EXPECT_FALSE(brain.vs_lock_melee_attack(1)) << "nothing acts";
    // Starting takes whichever attack carries the selected flag and returns its index.
    brain.melee_attacks[1].raise(record_type::flag_selected);
    EXPECT_EQ(brain.start_melee_attack(), 1);
    EXPECT_EQ(brain.melee_attack_idx(), 1);
    EXPECT_EQ(brain.target_action, str_shared("hit"));
    EXPECT_TRUE(brain.vs_lock_melee_attack(1));
    int locked = 0;
    EXPECT_TRUE(brain.melee_attack_acting(locked));
    EXPECT_EQ(locked, 1);
    EXPECT_FALSE(brain.stop_melee_attack(0));
    EXPECT_EQ(brain.melee_attack_idx(), 1) << "still acting";
    // Cleared so that the reselect bit found below can only come from the forced stop.
    brain.inner_state = 0;
    EXPECT_TRUE(brain.stop_melee_attack(1));
    EXPECT_EQ(brain.melee_attack_idx(), -1);
    EXPECT_EQ(brain.inner_state & base_brain_unit::inner_reselect, base_brain_unit::inner_reselect);
    EXPECT_FALSE(brain.melee_attack_acting(locked));
    // The output is written even when the answer is no; it still held 1 from the earlier call.
    EXPECT_EQ(locked, 0);
}

TEST_F(melee_attacks, the_melee_part_leaves_an_enemy_another_npc_holds_and_starts_on_a_free_one)
{
    using part_doubles::part_of;
    part_doubles::recording_task task;
    brain.enemy = gtl::weak_ptr<uobject>(foe.get());
    // The precondition and the selected flag are set by hand, in place of an update that would
    // have chosen attack 0.
    brain.preconds.set(ai::precond_can_melee_attack);
    brain.melee_attacks[0].raise(record_type::flag_selected);
    foe->holder = other.get();
    // Starting returns 1 when the part is already over and 0 when it goes on running.
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_melee_attack)), 1);
    EXPECT_EQ(brain.melee_attack_idx(), -1) << "no attack on another's enemy";

    foe->holder = nullptr;
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_melee_attack)), 0) << "runs";
    EXPECT_EQ(brain.melee_attack_idx(), 0);
    EXPECT_EQ(brain.part_run(task, part_of(ai::part_melee_attack)), 1) << "the action is done at once here";
    EXPECT_EQ(brain.melee_attack_idx(), -1) << "stopped as the enemy does not wait for it";

    brain.enemy = {};
    const int before = task.completed;
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_melee_attack)), 1);
    EXPECT_EQ(task.completed, before + 1) << "no enemy: done";
}

TEST_F(melee_attacks, the_records_come_back_from_a_save_and_a_damaged_count_reads_none)
{
    record_type& attack = brain.melee_attacks[1];
    attack.probability = 0.25f;
    attack.raise(record_type::flag_locked);
    attack.weight = 0.5f;
    attack.result_set = ai::precond_can_melee_attack;
    // Nothing moves the clock between saving and loading, so the same expression gives the
    // expected value after the load.
    attack.query_time = engine.timing().engine_time() - 40;
    attack.mt_range = 0.75f;
    const std::vector<u8> saved =
        vfx::archive_bytes(0, [&](u_archive& out) { brain.save_melee_attacks(out); });
    ai_brain_unit loaded;
    // The records must exist before the load, which fills them in place.
    loaded.params = &record;
    loaded.on_load_static_data();
    {
        const u_archive_ptr in = reader(saved);
        loaded.load_melee_attacks(*in);
    }
    const record_type& back = loaded.melee_attacks[1];
    EXPECT_EQ(back.probability, 0.25f);
    EXPECT_TRUE(back.has(record_type::flag_locked));
    EXPECT_EQ(back.weight, 0.5f);
    EXPECT_EQ(back.result_set, u32(ai::precond_can_melee_attack));
    EXPECT_EQ(back.query_time, engine.timing().engine_time() - 40);
    // The pick was never made, and the value meaning so must come back as itself rather than as
    // some ordinary time.
    EXPECT_EQ(back.mt_time, record_type::no_time);
    EXPECT_EQ(back.mt_range, 0.75f);

    // The archive holds only a count, far above the two attacks in the record, with no data behind
    // it. The loader has to reject the number before reading on, keep the defaults and log the
    // refusal.
    const std::vector<u8> bad =
        vfx::archive_bytes(0, [&](u_archive& out) { out.w_u32(0, "_melee_attacks", "u32", 100000); });
    support::log_capture log;
    ai_brain_unit fresh;
    fresh.params = &record;
    fresh.on_load_static_data();
    const u_archive_ptr in = reader(bad);
    fresh.load_melee_attacks(*in);
    EXPECT_EQ(fresh.melee_attacks[1].probability, 1.0f) << "left as it was";
    EXPECT_TRUE(log.has("saved melee attacks"));
}

} // namespace melee_attack_cases
