// The enemy and threat memories over lists that the test fills: the enemy
// rules with their reason texts, the script's lock, sight bonuses, inertia
// and the post-enemy wait, the body's turning limits; threat types from
// vision, hearing and hits, the threat state rising through its levels,
// and both memories' saved state with its damaged forms.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/memory/memory_managers.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "ai/npc_data_writer.h"
#include "core/fs/reader.h"
#include "core/math/urandom.h"
#include "formats/content_writers.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "support/ai/owning_memory.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace enemy_threat_cases {

// The two answers the enemy rules ask of another npc are plain fields here. With locks left null,
// locked_as_enemy is false for every object, an empty reference included.
class npc : public base_npc {
public:
    bool locked_as_enemy(const object_ref& other) const override { return locks && other.get() == locks; }
    bool in_safety() const override { return safe; }
    const uobject* locks = nullptr;
    bool safe = false;
};
using npc_type = uobject_t<npc, 0, 25>;

// Health of 100 makes the body alive, and friend_type decides sides: self and mate share type 1,
// the foes have type 2. A height of 0 keeps distances to a matter of x and z.
gtl::intrusive_ptr<npc_type> make_npc(u32 friend_type, float x, float z)
{
    gtl::intrusive_ptr<npc_type> body{new npc_type};
    body->health = 100;
    body->friend_type = friend_type;
    body->xform.c = {x, 0, z, 1};
    return body;
}

// The defaults let every brain check pass, so a test switches off just the one it is about. The
// change callbacks only count, and on_enemy_changed also keeps the new enemy's pointer.
class stub_brain final : public memory_brain {
public:
    gtl::weak_ptr<uobject> current_enemy() const override { return enemy; }
    bool graph_valid() const override { return graph; }
    bool on_ai_map() const override { return map; }
    bool can_turn_body() const override { return turns; }
    float max_heading() const override { return heading; }
    float max_pitch() const override { return pitch; }
    bool free_state_allowed() const override { return free_ok; }
    bool ground_valid(const ground::pos&) const override { return true; }
    bool not_on_map(const uobject&) const override { return false; }
    // One region can be marked unreachable. At the default 0xFFFF every region with a lower number
    // is reachable.
    bool region_reachable(u16 region) override { return region != unreachable; }
    bool melee() const override { return has_melee; }
    void on_enemy_changed(const uobject*, const uobject* now) override
    {
        ++enemy_changes;
        last_enemy = now;
    }
    void on_threat_changed(const memory_space::object_data*, const memory_space::object_data*) override
    {
        ++threat_changes;
    }

    // This is the brain's own enemy, set by hand in the tests. The manager's choice does not flow
    // into it, because on_enemy_changed writes only enemy_changes and last_enemy.
    gtl::weak_ptr<uobject> enemy;
    bool graph = true, map = true, turns = true, free_ok = true, has_melee = false;
    // 4 radians is more than half a turn, so neither angle limits anything until a test lowers it.
    float heading = 4, pitch = 4;
    u16 unreachable = 0xFFFF;
    u32 enemy_changes = 0, threat_changes = 0;
    const uobject* last_enemy = nullptr;
};

using game_memory = memory_test::owning_memory_of<base_enemy_memory_manager, base_threat_memory_manager>;

u_archive_ptr archive_of(vfx::bytes& data)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

// self stands at the origin with the foes 20 and 24 away on the z axis and a friend at 5. The 4 m
// between the foes is the difference the ranking tests work with.
struct enemy_threat : testing::Test {
    level_test::manual_clock clock;
    gtl::intrusive_ptr<npc_type> self = make_npc(1, 0, 0);
    gtl::intrusive_ptr<npc_type> foe = make_npc(2, 0, 20);
    gtl::intrusive_ptr<npc_type> far_foe = make_npc(2, 0, 24);
    gtl::intrusive_ptr<npc_type> mate = make_npc(1, 0, 5);
    stub_brain brain;
    game_memory memory;
    // These refer to parts inside memory, so memory has to be declared before them. The brain is
    // declared earlier still and outlives the managers that hold a pointer to it.
    base_enemy_memory_manager& enemies = memory.enemy;
    base_threat_memory_manager& threats = memory.threat;
    u_hvector<serializable_callback, 2> callbacks;

    void SetUp() override
    {
        clock.advance(100);
        enemies.brain = &brain;
        threats.brain = &brain;
        memory.construct(self.get());
        // put stamps its records with owner and squad masks of 1, the same value as this mask.
        memory.mask(1);
    }
    // An object keeps one record per list: a second call for it overwrites the first, and only a
    // new object takes another slot. The list's lock is held for both the search and the write.
    static memory_space::visible_object& put(memory_space::objects<memory_space::visible_object>& list,
                                             uobject* object, u32 los, u32 visible, u32 strict)
    {
        threading::scoped_lock hold(list.lock);
        memory_space::visible_object* r = nullptr;
        for (memory_space::visible_object& it : list)
            if (it.object.get() == object)
                r = &it;
        if (!r)
            r = &list.records[list.count++];
        *r = memory_space::visible_object{};
        // The record was just cleared, so no mask or time from an earlier call survives. Its
        // valid_time is 1000 ms ahead, which is why tests that run the clock further call see
        // again.
        const u32 now = memory_now();
        r->object = object;
        r->feel_pos = r->real_pos = memory_position(*object);
        // 1 stands for alive and 2 for dead.
        r->life_state = object->is_alive() ? 1 : 2;
        r->level_time = r->first_time = now;
        r->valid_time = now + 1000;
        r->owner_mask = r->squad_mask = 1;
        r->los_mask = los, r->visible_mask = visible, r->strictly_visible_mask = strict;
        return *r;
    }
    // The arguments run from the weakest claim to the strongest: line of sight, visible, strictly
    // visible. By default the object is seen but not strictly.
    void see(uobject* object, u32 los = 1, u32 visible = 1, u32 strict = 0)
    {
        put(memory.visual.own_visibles, object, los, visible, strict);
    }
    // A threat record of the object with its main-channel value.
    void threat_of(uobject* object, float value)
    {
        put(memory.visual.own_threats, object, 1, 1, 0);
        // The value goes to channel 0, apart from the record itself, so emptying the list later
        // does not take the value away.
        memory.visual.nyv.nyv_update_value(object, 0, value, 1000);
    }
    void update() { memory.update(0, callbacks, 0); }
};

// reason names the first rule that fails, so each step satisfies the rules already met before
// breaking the next one. The third argument matters too: with 0 the foe needs a memory object.
TEST_F(enemy_threat, the_rules_name_the_first_that_fails)
{
    const char* reason = nullptr;
    memory_space::memory_info info;
    EXPECT_FALSE(enemies.useful_reason(gtl::weak_ptr<uobject>(), info, 1, reason));
    EXPECT_STREQ(reason, "enemy is zero");
    EXPECT_FALSE(enemies.useful_reason(mate.get(), info, 1, reason));
    EXPECT_STREQ(reason, "enemy is dead or not enemy or in safety");
    foe->safe = true;
    EXPECT_FALSE(enemies.useful_reason(foe.get(), info, 1, reason)) << "in safety";
    foe->safe = false;
    EXPECT_FALSE(enemies.useful_reason(foe.get(), info, 0, reason));
    EXPECT_STREQ(reason, "cannot find memory object");
    // Saying in info that the foe is seen is not enough while no list holds a record of it.
    info.visual = true;
    EXPECT_FALSE(enemies.useful_reason(foe.get(), info, 0, reason));
    EXPECT_STREQ(reason, "cannot find memory object") << "seen only, but known to no sense";
    // Now a record exists, but its visible mask is 0. Sight is then the only sense and it does not
    // count, until sound is added below.
    see(foe.get(), 1, 0, 0);
    EXPECT_FALSE(enemies.useful_reason(foe.get(), info, 0, reason));
    EXPECT_STREQ(reason, "vision but not visible");
    info.sound = true;
    EXPECT_TRUE(enemies.useful_reason(foe.get(), info, 0, reason)) << "also heard";
    info.sound = false;
    see(foe.get(), 1, 1, 0);
    EXPECT_TRUE(enemies.useful_reason(foe.get(), info, 0, reason)) << "seen only and visible";
    // The foe is made invisible again but heard, so the visibility rule passes through the sound
    // and the graph rule is the next that can fail.
    see(foe.get(), 1, 0, 0);
    info.sound = true;
    brain.graph = false;
    EXPECT_FALSE(enemies.useful_reason(foe.get(), info, 0, reason));
    EXPECT_STREQ(reason, "object's graph is not valid");
    // The graph is made valid again first, otherwise its reason would hide the one about the map.
    brain.graph = true;
    brain.map = false;
    EXPECT_FALSE(enemies.useful_reason(foe.get(), info, 0, reason));
    EXPECT_STREQ(reason, "object is not on AI map");
    brain.map = true;
    // This comes last because destroy takes away the owner that all the checks above rely on.
    enemies.destroy();
    EXPECT_FALSE(enemies.useful_reason(foe.get(), info, 1, reason));
    EXPECT_STREQ(reason, "memory has no owner") << "not a dead one or a friend";
}

TEST_F(enemy_threat, a_script_locks_an_enemy_but_never_a_friend)
{
    const char* reason = nullptr;
    EXPECT_FALSE(enemies.lock_enemy(mate.get(), reason));
    EXPECT_STREQ(reason, "enemy is dead or not enemy or in safety");
    EXPECT_EQ(enemies.locked_enemy.get(), nullptr);
    // Both foes are seen, so without the lock the nearer one at 20 would be a real rival to the
    // locked one at 24.
    see(foe.get());
    see(far_foe.get());
    ASSERT_TRUE(enemies.lock_enemy(far_foe.get(), reason));
    update();
    EXPECT_EQ(enemies.enemy.get(), far_foe.get()) << "the lock beats the nearer one";
    // Lower values rank better, and this is the largest finite float: nobody else can win while
    // the lock holds.
    EXPECT_EQ(enemies.evaluate(foe.get(), memory_space::memory_info{}), 3.4028235e38f);
    memory_space::memory_info info;
    // info is empty and the third argument is 0, which for an unlocked foe ended in "cannot find
    // memory object". The lock is tested before that, and it fills in reason although the answer
    // is true.
    EXPECT_TRUE(enemies.useful_reason(far_foe.get(), info, 0, reason));
    EXPECT_STREQ(reason, "enemy is locked by VS");
    clock.advance(200);
    EXPECT_FALSE(enemies.should_remove(far_foe.get(), 0, info)) << "never removed while alive";
}

// A record goes once its time is more than enemy_remember_time old; a
// remember time longer than the clock has run keeps everything.
TEST_F(enemy_threat, records_older_than_the_remember_time_go_and_a_longer_time_keeps_all)
{
    const u32 now = memory_now();
    memory_space::memory_info info;
    // The limit is exclusive: with 1000 an age of 1001 goes and an age of 1000 stays. The last two
    // cases guard the unsigned arithmetic: now - 0xFFFFFFFF wraps to now + 1, and a time of 0
    // compared with that would wrongly look too old.
    const struct {
        u32 remember, time;
        bool removed;
    } cases[] = {{1000, now - 1001, true}, {1000, now - 1000, false}, {0xFFFFFFFF, 0, false}, {now, 0, false}};
    for (const auto& c : cases) {
        enemies.enemy_remember_time = c.remember;
        EXPECT_EQ(enemies.should_remove(foe.get(), c.time, info), c.removed) << c.remember << " " << c.time;
    }
}

TEST_F(enemy_threat, an_enemy_holding_the_npc_locked_shuts_out_every_other)
{
    // Two things must agree: the far foe holds self locked, and it is the brain's current enemy.
    // It then gets the lowest float and the nearer foe the highest, so distance plays no part.
    far_foe->locks = self.get();
    brain.enemy = far_foe.get();
    memory_space::memory_info info;
    EXPECT_EQ(enemies.evaluate(foe.get(), info), 3.4028235e38f);
    EXPECT_EQ(enemies.evaluate(far_foe.get(), info), -3.4028235e38f);
    EXPECT_FALSE(enemies.should_remove(foe.get(), 0, info));
}

TEST_F(enemy_threat, a_line_of_sight_outweighs_four_metres)
{
    // Line of sight is worth 1000 and distance counts by the metre. The far foe loses 4 on
    // distance but gains 1000 on sight, so it wins by 996.
    see(foe.get(), 0, 1, 0);
    see(far_foe.get(), 1, 1, 0);
    update();
    EXPECT_EQ(enemies.enemy.get(), far_foe.get());
    EXPECT_EQ(brain.enemy_changes, 1u);
    EXPECT_EQ(memory.enemy_info().object.get(), far_foe.get());
}

TEST_F(enemy_threat, a_better_enemy_waits_for_the_inertia_and_the_margin)
{
    // The far foe is chosen first while it is the only one seen. Any later switch to the nearer
    // foe must pass both the inertia time and the margin of 10.
    enemies.enemy_inertia_time = 1000;
    see(far_foe.get(), 0, 1, 0);
    update();
    ASSERT_EQ(enemies.enemy.get(), far_foe.get());
    see(foe.get(), 0, 1, 0);
    see(far_foe.get(), 0, 1, 0);
    update();
    EXPECT_EQ(enemies.enemy.get(), far_foe.get()) << "within the inertia time";
    // Six steps make 1200 ms, past the inertia of 1000. The records were valid for 1000 ms only,
    // so both are renewed before the next update.
    for (int i = 0; i < 6; ++i)
        clock.advance(200);
    see(foe.get(), 0, 1, 0);
    see(far_foe.get(), 0, 1, 0);
    update();
    EXPECT_EQ(enemies.enemy.get(), far_foe.get()) << "4 m better is not 10 better";
    // With line of sight the nearer foe leads by 1000 plus the 4 m, which clears the margin of 10.
    see(foe.get(), 1, 1, 0);
    see(far_foe.get(), 0, 1, 0);
    update();
    EXPECT_EQ(enemies.enemy.get(), foe.get()) << "1004 better";
    // The first choice counts as one change and the switch as the second. The two updates that
    // kept the far foe reported nothing.
    EXPECT_EQ(brain.enemy_changes, 2u);
}

TEST_F(enemy_threat, a_lost_enemy_is_kept_for_the_post_enemy_wait)
{
    enemies.post_enemy_wait_interval_static = 2000;
    // Without a random part the end of the wait is known exactly, so target_time can be compared
    // with a fixed sum.
    enemies.post_enemy_wait_interval_random = 0;
    see(foe.get());
    update();
    ASSERT_EQ(enemies.enemy.get(), foe.get());
    // The wait is counted from the last selection and not from the moment the foe is lost. The
    // clock moves 100 ms before the next update, yet target_time is still last + 2000.
    const u32 last = enemies.last_selection_time;
    // Out of sight: the record no longer counts it visible.
    see(foe.get(), 0, 0, 0);
    clock.advance(100);
    update();
    EXPECT_EQ(enemies.enemy.get(), foe.get());
    EXPECT_EQ(enemies.target_time, last + 2000);
    while (memory_now() < last + 2000) {
        clock.advance(200);
        // The record is renewed at every step, so the enemy is not dropped merely because its
        // record ran out.
        see(foe.get(), 0, 0, 0);
        update();
        // The step that reaches last + 2000 is left out of the check, since its update is the one
        // that lets the enemy go.
        if (memory_now() < last + 2000) {
            EXPECT_EQ(enemies.enemy.get(), foe.get());
        }
    }
    EXPECT_EQ(enemies.enemy.get(), nullptr);
    EXPECT_EQ(enemies.target_time, base_enemy_memory_manager::none);
}

TEST_F(enemy_threat, a_heard_enemy_is_a_danger_only_through_a_sound_of_type_4)
{
    memory_space::memory_info heard;
    heard.sound = true;
    // With no sound record to judge by, a heard enemy counts as a danger.
    EXPECT_EQ(enemies.danger_type(foe.get(), heard), 1) << "no sound record";
    {
        // The inner block releases the lock before danger_type is called. The record is filled by
        // hand because put handles only visible objects.
        threading::scoped_lock hold(memory.sounds.lock);
        memory_space::sound_object& r = memory.sounds.records[memory.sounds.count++];
        r.object = foe.get();
        r.squad_mask = 1;
        r.type = 2;
    }
    EXPECT_EQ(enemies.danger_type(foe.get(), heard), 0);
    memory.sounds.records[0].type = 4;
    EXPECT_EQ(enemies.danger_type(foe.get(), heard), 1);
}

TEST_F(enemy_threat, an_npc_that_cannot_turn_ignores_an_enemy_off_its_facing)
{
    brain.turns = false;
    brain.heading = 0.5f;
    // The foe is moved along a circle of radius 24, so only its angle from the z axis changes: 0.6
    // radians is outside the heading limit of 0.5, and 0.4 later is inside it.
    const float a = 0.6f;
    far_foe->xform.c = {24 * std::sin(a), 0, 24 * std::cos(a), 1};
    see(far_foe.get());
    const char* reason = nullptr;
    // info comes from the memory and not from a blank struct, so the rules before the turning
    // check are met by a real sighting.
    memory_space::memory_info info = memory.memory_object(far_foe.get(), 1, 0);
    EXPECT_FALSE(enemies.useful_reason(far_foe.get(), info, 0, reason));
    EXPECT_STREQ(reason, "object cannot turn body");
    far_foe->xform.c = {24 * std::sin(0.4f), 0, 24 * std::cos(0.4f), 1};
    // Its eyes are cached a frame at a time: the move shows next frame.
    engine.next_frame();
    EXPECT_TRUE(enemies.process_cannot_turn_body(far_foe.get()));
}

TEST_F(enemy_threat, a_melee_npc_ranks_an_unreachable_enemy_1000_worse)
{
    // The same info is ranked twice and only the brain's answers change in between, so the 1000 is
    // the penalty alone. Higher is worse, hence the plus sign.
    see(foe.get());
    memory_space::memory_info info = memory.memory_object(foe.get(), 1, 0);
    info.region = 7;
    const float reachable = enemies.evaluate(foe.get(), info);
    brain.has_melee = true;
    brain.unreachable = 7;
    EXPECT_FLOAT_EQ(enemies.evaluate(foe.get(), info), reachable + 1000);
}

TEST_F(enemy_threat, threat_types_follow_the_grade_tables)
{
    // Each memory_info below carries a single sense, so the type can come only from the table for
    // that sense.
    memory_space::memory_info seen;
    seen.visual = true;
    seen.object = foe.get();
    seen.life_state = 1;
    memory.visual.nyv.nyv_update_value(foe.get(), 0, 25, 1000);
    EXPECT_EQ(threats.threat_type(seen), 2) << "a living enemy at grade 2";
    // The body still has its full health. It counts as a corpse because info says life_state 2, so
    // threat_type judges by the remembered state and not by the object.
    gtl::intrusive_ptr<npc_type> corpse = make_npc(1, 0, 3);
    seen.object = corpse.get();
    seen.life_state = 2;
    memory.visual.nyv.nyv_update_value(corpse.get(), 0, 6, 1000);
    EXPECT_EQ(threats.threat_type(seen), 3) << "a friend's corpse at grade 1";
    memory_space::memory_info heard;
    heard.sound = true;
    heard.object = foe.get();
    // The missing sound record makes the foe a danger, as in the test of heard enemies, while the
    // friend in the same situation gives type 0.
    EXPECT_EQ(threats.threat_type(heard), 1) << "an enemy heard without a record";
    heard.object = mate.get();
    EXPECT_EQ(threats.threat_type(heard), 0);
    memory_space::memory_info felt;
    felt.hit = true;
    felt.object = foe.get();
    EXPECT_EQ(threats.threat_type(felt), 4);
    EXPECT_EQ(threats.threat_type(memory_space::memory_info{}), 0);
}

TEST_F(enemy_threat, the_state_rises_through_its_levels_and_stays_in_danger)
{
    // These are set far above anything the test reaches, which leaves the threat value and the
    // brain's enemy as the only things that vary.
    threats.la_alert_time = 100000;
    threats.max_sounds_count = 100;
    threats.sound_count = threats.vision_time_ms = 100000;
    threat_of(foe.get(), 6);
    update();
    EXPECT_EQ(threats.state, 10);
    threat_of(foe.get(), 15);
    update();
    EXPECT_EQ(threats.state, 20);
    threat_of(foe.get(), 80);
    update();
    EXPECT_EQ(threats.state, 30);
    // State 40 is not reached through a higher threat value: it stays at 80, and the brain having
    // an enemy makes the last step.
    brain.enemy = foe.get();
    update();
    EXPECT_EQ(threats.state, 40);
    brain.enemy = nullptr;
    // Five steps make 1000 ms, and the brain no longer has an enemy, yet the state stays. Only
    // force_free_state brings it down.
    for (int i = 0; i < 5; ++i)
        clock.advance(200);
    update();
    EXPECT_EQ(threats.state, 40) << "nothing lowers danger";
    threats.force_free_state();
    EXPECT_EQ(threats.state, 0);
    EXPECT_EQ(threats.disturb_time, base_threat_memory_manager::none);
}

TEST_F(enemy_threat, the_light_alert_band_frees_only_when_the_brain_allows)
{
    threats.la_free_inertia_time = 300;
    threats.la_alert_time = 100000;
    threats.max_sounds_count = 100;
    threats.sound_count = threats.vision_time_ms = 100000;
    threat_of(foe.get(), 6);
    update();
    ASSERT_EQ(threats.state, 10);
    {
        // Setting count to 0 empties the list at once, under its lock, so the next update finds no
        // threat to hold the state up.
        threading::scoped_lock hold(memory.visual.own_threats.lock);
        memory.visual.own_threats.count = 0;
    }
    brain.free_ok = false;
    // The four steps make 800 ms, well past the inertia of 300, so the brain's refusal is the only
    // thing that keeps state 10.
    for (int i = 0; i < 4; ++i) {
        clock.advance(200);
        update();
    }
    EXPECT_EQ(threats.state, 10);
    brain.free_ok = true;
    // One step of 200 ms is shorter than the inertia of 300, so the time that passed during the
    // refusal counts and the wait does not begin again.
    clock.advance(200);
    update();
    EXPECT_EQ(threats.state, 0);
}

TEST_F(enemy_threat, saved_states_come_back_and_damaged_ones_start_free)
{
    threats.state = 20;
    const u32 now = memory_now();
    // The three times cover a timer still running, one already passed and a moment in the past.
    // The fourth, a_free_timer, is left at 0, which means not running.
    threats.la_free_timer = now + 300;
    threats.la_alert_timer = now - 1;
    threats.disturb_time = now - 50;
    vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { threats.save_active(out, memory_now()); });
    // The clock moves between save and load to prove that times are stored as differences. An
    // absolute time would leave only 200 of the 300 ms.
    clock.advance(100);
    game_memory loaded;
    loaded.construct(self.get());
    u_archive_ptr in = archive_of(data);
    loaded.threat.load_active(*in, memory_now());
    EXPECT_EQ(loaded.threat.state, 20);
    EXPECT_EQ(loaded.threat.la_free_timer, memory_now() + 300) << "300 ms left from the load";
    EXPECT_EQ(loaded.threat.la_alert_timer, memory_now()) << "a passed timer is due at once, not started anew";
    EXPECT_EQ(loaded.threat.a_free_timer, 0u) << "one not running stays so";
    EXPECT_EQ(loaded.threat.disturb_time, memory_now() - 50);

    // The fields follow the order in which the load reads them. State 25 is none of the levels 0,
    // 10, 20, 30 and 40, and the first timer is so large that adding it to the clock would wrap.
    vfx::bytes bad = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u32(0, "_la_free_timer", "u32", 0xFFFFFFF0u);
        out.w_u32(0, "_la_alert_timer", "u32", 0);
        out.w_u32(0, "_a_free_timer", "u32", 0);
        out.w_u32(0, "_sounds_count", "u32", 0);
        out.w_u32(0, "_vision_value", "u32", 0);
        out.w_u32(0, "_sound_value", "u32", 0);
        out.w_u32(0, "_disturb_time", "u32", 0xFFFFFFFF);
        out.w_u8(0, "_mental_state", "u8", 25);
        out.w_bool(0, "_survival_mode", "bool", false);
    });
    support::log_capture lines;
    u_archive_ptr damaged = archive_of(bad);
    // This loads over the good state from before, so a 0 shows that the damaged data resets the
    // memory and does not just leave it alone.
    loaded.threat.load_active(*damaged, memory_now());
    EXPECT_EQ(loaded.threat.state, 0);
    EXPECT_EQ(loaded.threat.la_free_timer, 0u) << "reset";
    EXPECT_TRUE(lines.has("! threat memory"));
}

TEST_F(enemy_threat, a_free_state_saves_as_its_load_resets_it)
{
    // The leftovers below do not belong to a free state, and the load clears them. Had the first
    // save written them out, the second, made from the cleared memory, would differ.
    threats.state = 0;
    threats.la_free_timer = memory_now() - 5;
    threats.sounds_count = 3;
    threats.disturb_time = memory_now() - 50;
    vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { threats.save_active(out, memory_now()); });
    game_memory loaded;
    loaded.construct(self.get());
    u_archive_ptr in = archive_of(data);
    loaded.threat.load_active(*in, memory_now());
    EXPECT_EQ(loaded.threat.la_free_timer, 0u);
    EXPECT_EQ(loaded.threat.sounds_count, 0u);
    vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { loaded.threat.save_active(out, memory_now()); });
    EXPECT_EQ(again, data) << "saved again, the same bytes";
}

TEST_F(enemy_threat, a_saved_enemy_whose_entity_is_gone_loads_as_none)
{
    vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
        // 0xFFFFFFFF is the mark for no target time. It must pass through the relative time format
        // unchanged and not come back as a moment near the clock.
        save_time(out, "_target_time", 0xFFFFFFFF, memory_now());
        for (const char* key : {"_post_enemy_wait_interval_static", "_post_enemy_wait_interval_random",
                                "_enemy_inertia_time", "_enemy_remember_time"})
            out.w_u32(0, key, "u32", 500);
        // Nothing in this fixture registers an entity under either id, so both lookups come up
        // empty.
        out.w_u16(0, "_locked_enemy", "u16", 4321);
        out.w_u16(0, "_enemy", "u16", 4322);
        // An empty record still has to be written, because the load reads one after the two ids.
        memory_space::memory_object{}.save_active(out, memory_now());
    });
    u_archive_ptr in = archive_of(data);
    enemies.load_active(*in, memory_now());
    EXPECT_EQ(enemies.locked_enemy.get(), nullptr);
    EXPECT_EQ(enemies.enemy.get(), nullptr);
    EXPECT_EQ(enemies.enemy_inertia_time, 500u);
    EXPECT_EQ(enemies.target_time, base_enemy_memory_manager::none);
}

TEST_F(enemy_threat, level_data_sets_the_parameters_and_a_short_record_reads_zeros)
{
    npc_data::threat_params t;
    t.la_alert_time = 4321;
    npc_data::enemy_params e;
    e.enemy_remember_time = 9876;
    // The threat record comes first and the enemy record second, and the two loads below must keep
    // that order because they share one archive.
    vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
        npc_data::write_threat_dynamic(out, t);
        npc_data::write_enemy_dynamic(out, e);
    });
    u_archive_ptr in = archive_of(data);
    // This is set so that the check after the load can show that load_dynamic clears it.
    enemies.has_enemy = true;
    threats.load_dynamic(*in);
    enemies.load_dynamic(*in);
    EXPECT_EQ(threats.la_alert_time, 4321u);
    EXPECT_EQ(threats.a_free_inertia_time, t.a_free_inertia_time);
    EXPECT_EQ(enemies.enemy_remember_time, 9876u);
    EXPECT_FALSE(enemies.has_enemy);

    // Only the enemy record is in this archive. Once it is read nothing is left for the threat
    // load, which overwrites the value from the first load with 0 and does not keep it.
    vfx::bytes shorter = vfx::archive_bytes(0, [&](u_archive& out) { npc_data::write_enemy_dynamic(out, e); });
    u_archive_ptr cut = archive_of(shorter);
    enemies.load_dynamic(*cut);
    EXPECT_EQ(enemies.post_enemy_wait_interval_static, e.post_enemy_wait_interval_static);
    threats.load_dynamic(*cut);
    EXPECT_EQ(threats.a_free_inertia_time, 0u) << "past the record";
}

TEST_F(enemy_threat, a_wait_without_a_random_part_draws_nothing)
{
    enemies.post_enemy_wait_interval_static = 500;
    enemies.post_enemy_wait_interval_random = 0;
    see(foe.get());
    update();
    // The seed is taken after the enemy is chosen, so the comparison covers just the update that
    // starts the wait. A needless draw would shift every later number from the same generator.
    const u32 seed = urandom::game.seed;
    see(foe.get(), 0, 0, 0);
    update();
    EXPECT_EQ(urandom::game.seed, seed);
    EXPECT_EQ(enemies.target_time, enemies.last_selection_time + 500);
}

} // namespace enemy_threat_cases
