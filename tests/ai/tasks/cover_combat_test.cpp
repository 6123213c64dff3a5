// The cover tasks in a brain: the cover task's script choice in its order
// (the forced cover, the scared reaction, entering, the walk there, a
// changed cover, grenades, reloads, the threat's attack, danger and the
// lookout cooldown), its mapping (the ambush only after enter_time), the
// aim's verdict (85 degrees outside, 84.9 inside), the cover-changed bits,
// its cover actions and their failures, the network word (action indices
// past the table change nothing), a save and load mid-script; the cover
// combat task's gate and its approach scripts.

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/cover_task.h"
#include "ai/tasks/human_tasks.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "objects/base/base_npc.h"
#include "objects/base/npc_name_tables.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"

namespace cover_combat_cases {

// Radians per degree. The aim table gives its yaw in degrees and multiplies by this at the call to
// judge_aim, so 90 becomes about 1.5708.
constexpr float deg = 0.017453292f;

class npc_body : public base_npc {};
using body_type = uobject_t<npc_body, 0, 25>;

// Every answer is a field a case sets.
struct host final : cover_host {
    // target_empty starts true and a grenade case leaves it so, setting only grenade. Cases share
    // one host per test, so a flag set in one row stays until the next row writes it.
    bool is_wounded = false, grenade = false, target_empty = true, actions_allowed = false, action_granted = false;
    bool fires = true, player_grenade = false, forced = false, scared_flag = false;
    bool types = false, parts = false;
    u32 holds = 0, reloads = 0, weapon_replays = 0;

    bool wounded() const override { return is_wounded; }
    // Fixed at false, unlike the answers read from fields: a case moves or drops a cover itself,
    // by writing to the brain, the animation or the task.
    bool recalc_cover() override { return false; }
    bool can_throw_grenade() const override { return grenade; }
    // Reads the same flag as can_throw_grenade, so a case cannot have a grenade to throw without a
    // target for it, or the reverse.
    bool find_grenade_target(const gtl::weak_ptr<ucover::cover>&) const override { return grenade; }
    bool grenade_target_empty() const override { return target_empty; }
    // The action asked for is ignored here and in combat_action: permission to try and success in
    // trying are two separate flags, and an ambush case must set both.
    bool combat_action_allowed(u32) const override { return actions_allowed; }
    bool combat_action(u32) override { return action_granted; }
    bool fire_now() override { return fires; }
    void hold_fire() override { ++holds; }
    bool player_grenade_thrown() const override { return player_grenade; }
    void on_enter_cover() override {}
    bool has_forced_cover() const override { return forced; }
    bool scared_by_threats() const override { return scared_flag; }
    bool client_update_types(const ai::state_data&) override { return types; }
    bool client_update_parts(const ai::state_data&) override { return parts; }
    void client_update_weapon(u32, const ai::state_data&) override { ++weapon_replays; }
    void weapon_reload() override { ++reloads; }
};

// Parts the brain is given never end, so a case sees the task's own work.
class holding_brain final : public base_brain_unit {
public:
    // The list gets the addresses of members, so the tasks live exactly as long as the brain and
    // their state can be read directly by the cases.
    void add_tasks() override
    {
        tasks.add_task(&cover_combat);
        tasks.add_task(&cover);
    }
    // 0 means the part is still running, the same answer the cover task's part_run gives while its
    // cover holds.
    int part_start(base_task&, const ai_script_part&) override { return 0; }
    int part_run(base_task&, const ai_script_part&) override { return 0; }
    // The word class is needed because this method has the same name as the type and hides it
    // inside the class. The cover combat task's part_run ends up changing the timer of the
    // approach returned here.
    class approach_task* approach_task() override { return &approach; }
    cover_task cover;
    cover_combat_task cover_combat;
    class approach_task approach;
};

// The reader is built on the caller's pointer and size, so keep the bytes in a local that outlives
// the load, as the save case does.
u_archive_ptr reading(const vfx::bytes& bytes)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// Builds a part with one argument, put in its first data slot as a u32. Its meaning depends on the
// code: a duration for part_wait, one of the act_ values for part_cover_action.
ai_script_part part(ai::parts code, u32 value)
{
    ai_script_part p;
    p.code = code;
    p._data_0 = ai_script_part::value::uint32(value);
    return p;
}

// Gives each case a brain with both tasks, a host, and one cover with its combat record. It
// replaces two globals, g_level and ucover_manager, for the length of the case.
class cover_tasks : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        body->health = 100;
        enemy->health = 100;
        brain.construct(body.get(), nullptr);
        task().set_host(&facts);
        brain.cover_combat.set_host(&facts);
        // The cover combat task needs the cover task because its gate refuses to open while that
        // task can be active.
        brain.cover_combat.set_cover_task(&task());
        // The old manager is stored before the first ASSERT below. When an ASSERT fails here,
        // gtest skips the case but still runs TearDown, which then has the right pointer to put
        // back.
        previous = std::exchange(ucover_manager, &covers);
        ucover::cover made;
        made.position = {0, 0, 1, 1};
        held = covers.add_cover(made);
        ASSERT_NE(held.get(), nullptr);
        ucover::human_combat_cover record{};
        // The record belongs to its cover through the id, so it can be made only after add_cover
        // has returned. In body[0] each pose is one bit, 1 << pose, and 0x3F sets the lowest six.
        record.cover_id = held.get()->cover_id;
        record.body[0] = 0x3F;
        ASSERT_TRUE(covers.hccs.push_back(record));
        // Points into the manager's own array, so it is taken after the push. Cases write to
        // hc->body[0] to change the allowed poses, and the task sees the change through the same
        // record.
        hc = &covers.hccs[0];
    }
    void TearDown() override
    {
        // The brain goes first, while the level and the cover manager it worked with are still
        // installed; only then are the globals put back.
        brain.destroy();
        ucover_manager = previous;
        g_level = nullptr;
    }
    cover_task& task() { return brain.cover; }
    // Replaces the whole set and adds nothing to the old one, so bits left by an earlier row or by
    // the task's own update do not leak into the next row.
    void bits(const std::vector<ai::precond>& on)
    {
        brain.preconds = {};
        for (ai::precond bit : on)
            brain.preconds.set(bit);
    }
    // The task holds a live cover with every pose, which the brain chose and
    // the animation committed.
    void hold_cover()
    {
        // A cover counts as unchanged only while the brain, the animation and the task agree on
        // it. Cases start from this agreement and then break one side, for example by clearing
        // committed_cover.
        brain.held_cover = held;
        brain.cover_hcc = hc;
        brain.animation.committed_cover = held;
        task().cover(held, hc, 0);
    }

    // Members are built in this order and destroyed in reverse, so the clock and the level exist
    // before the bodies and the brain and outlast them.
    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<body_type> body{new body_type};
    gtl::intrusive_ptr<body_type> enemy{new body_type};
    holding_brain brain;
    host facts;
    ucover::manager covers;
    ucover::manager* previous = nullptr;
    gtl::weak_ptr<ucover::cover> held;
    ucover::human_combat_cover* hc = nullptr;
    // A deque keeps its elements in place when more are added at the end, so a script's address
    // given to cur_scr stays valid.
    std::deque<ai_script> scripts;
};

// ---- the script's choice ----------------------------------------------------------

TEST_F(cover_tasks, the_cover_script_is_chosen_in_the_order_of_its_rules)
{
    // Stands for the record of some other cover. The last row points brain.cover_hcc at it while
    // the task keeps hc, and the task then leaves its cover.
    const ucover::human_combat_cover other{};
    struct row {
        const char* what;
        u32 mem;
        std::vector<ai::precond> on;
        u8 mental;
        bool wounded, grenade, moved_cover;
        ai::scripts expected;
    };
    const u32 in = cover_task::mem_in_cover, entering = cover_task::mem_entering, forced = cover_task::mem_forced;
    // Many rows meet several rules at once, which is what proves the order: the first is forced,
    // entering and scared, and forced wins; the grenade row is also low on ammo, and the grenade
    // wins. The mental state decides too: with only the entering bit, 40 waits for the exit and 50
    // enters the cover.
    const row rows[] = {
        {"a forced cover first", forced | entering, {ai::precond_cover_scared}, 0, false, false, false,
         ai::scr_cover_idle_force},
        {"scared", entering, {ai::precond_cover_scared}, 0, false, false, false, ai::scr_cover_wait},
        {"entering wounded", entering, {ai::precond_no_ammo}, 0, true, false, false, ai::scr_wounded_idle},
        {"entering empty", entering, {ai::precond_no_ammo}, 0, false, false, false, ai::scr_cover_enter_cover_reload},
        {"entering alert", entering, {}, 40, false, false, false, ai::scr_cover_wait_for_exit},
        {"entering restricted", entering, {ai::precond_combat_cover_restricted}, 0, false, false, false,
         ai::scr_cover_wait_for_exit},
        {"entering", entering, {}, 50, false, false, false, ai::scr_cover_enter_cover},
        {"not in it yet", 0, {}, 50, false, false, false, ai::scr_cover_goto_cover},
        {"wounded in it", in, {}, 50, true, true, false, ai::scr_wounded_idle},
        {"a grenade", in, {ai::precond_see_enemy, ai::precond_low_ammo}, 50, false, true, false,
         ai::scr_cover_throw_grenade},
        {"no grenade without sight", in, {ai::precond_low_ammo}, 50, false, true, false, ai::scr_cover_reload},
        {"restricted", in, {ai::precond_combat_cover_restricted}, 50, false, false, false, ai::scr_cover_wait},
        {"cannot attack", in, {ai::precond_cover_cannot_attack_enemy}, 50, false, false, false, ai::scr_cover_wait},
        {"the pose cannot attack", in, {ai::precond_cover_pose_cannot_attack_enemy}, 50, false, false, false,
         ai::scr_cover_idle},
        {"danger", in, {}, 50, false, false, false, ai::scr_cover_attack},
        {"the brain chose another cover", in, {}, 50, false, false, true, ai::scr_cover_exit_cover},
    };
    hold_cover();
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each input is written again for each row, defaults included. Leaving one out would let a
        // wound or a moved cover from an earlier row choose the script of a later one.
        bits(r.on);
        brain.state_bits = r.mem;
        brain.mental_state = r.mental;
        brain.cover_hcc = r.moved_cover ? &other : hc;
        facts.is_wounded = r.wounded;
        facts.grenade = r.grenade;
        EXPECT_EQ(task().select_script(), r.expected);
    }
    EXPECT_EQ(task().selected_pose, u32(cover_task::pose_none)) << "the pose that cannot attack is dropped";
}

TEST_F(cover_tasks, lookouts_wait_out_their_cooldown_and_a_threat_is_attacked_for_a_while)
{
    hold_cover();
    brain.state_bits = cover_task::mem_in_cover;
    brain.mental_state = 20;
    // Both ends of the lookout band are 3000, which leaves one possible cooldown, so the next
    // lookout time can be checked exactly.
    task().set_params(0, 500, 900, 3000, 3000, 1500);
    task().lookout_time = 0;
    // Choosing the lookout has a side effect: it moves lookout_time to now + 3000. The same call
    // repeated below, with the clock standing still, therefore gives idle.
    EXPECT_EQ(task().select_script(), ai::scr_cover_lookout);
    const u32 now = engine.timing().engine_time();
    EXPECT_EQ(task().lookout_time, now + 3000) << "a band of zero width: its minimum";
    EXPECT_EQ(task().select_script(), ai::scr_cover_idle) << "inside the cooldown";

    // An alerted NPC keeps attacking a threat noticed within the timeout.
    brain.mental_state = 40;
    brain.has_threat = 1;
    brain.threat.level_time = now;
    brain.threat.first_time = now;
    brain.threat.valid_time = now;
    EXPECT_EQ(task().select_script(), ai::scr_cover_attack);
    // Everything else stays as it was for the attack just chosen, so this shows that a changed
    // cover outranks a recent threat.
    brain.preconds.set(ai::precond_cover_changed);
    EXPECT_EQ(task().select_script(), ai::scr_cover_wait_for_exit);
}

TEST_F(cover_tasks, an_attack_becomes_an_ambush_only_after_the_enter_time)
{
    struct row {
        const char* what;
        std::vector<ai::precond> on;
        ai::scripts requested, expected;
    };
    // A changed cover turns idling, reloading and attacking into waiting for the exit, but leaves
    // a grenade throw and the walk to the cover alone. For an attack whose pose cannot attack, the
    // change due to danger is stronger: wait_for_exit and not wait.
    const row rows[] = {
        {"idle, cover changed", {ai::precond_cover_changed}, ai::scr_cover_idle, ai::scr_cover_wait_for_exit},
        {"lookout kept", {}, ai::scr_cover_lookout, ai::scr_cover_lookout},
        {"reload, danger", {ai::precond_cover_changed_due_danger}, ai::scr_cover_reload, ai::scr_cover_wait_for_exit},
        {"grenade kept", {ai::precond_cover_changed}, ai::scr_cover_throw_grenade, ai::scr_cover_throw_grenade},
        {"attack, the pose cannot", {ai::precond_cover_pose_cannot_attack_enemy}, ai::scr_cover_attack,
         ai::scr_cover_wait},
        {"attack, danger", {ai::precond_cover_pose_cannot_attack_enemy, ai::precond_cover_changed_due_danger},
         ai::scr_cover_attack, ai::scr_cover_wait_for_exit},
        {"attack", {}, ai::scr_cover_attack, ai::scr_cover_attack},
        {"others unchanged", {ai::precond_cover_changed}, ai::scr_cover_goto_cover, ai::scr_cover_goto_cover},
    };
    for (const row& r : rows) {
        bits(r.on);
        EXPECT_EQ(task().trans_script(r.requested), r.expected) << r.what;
    }
    // The ambush's own tests fail without a live human enemy, so before and
    // after enter_time the attack stays an attack here; before it the
    // ambush is not even asked.
    bits({});
    // With both answers true, it is not the host's refusal that keeps the attack an attack in the
    // two checks below.
    facts.actions_allowed = facts.action_granted = true;
    task().enter_time = engine.timing().engine_time() + 1000;
    EXPECT_EQ(task().trans_script(ai::scr_cover_attack), ai::scr_cover_attack);
    task().enter_time = 0;
    EXPECT_EQ(task().trans_script(ai::scr_cover_attack), ai::scr_cover_attack) << "unset";
}

// ---- the preconditions ------------------------------------------------------------

TEST_F(cover_tasks, the_aim_decides_fire_back_and_which_pose_can_attack)
{
    using ct = cover_task;
    // One bit per pose, as in the record's body[0]. The rising mask leaves out the sitting and
    // standing poses, so rows can show the aim with nothing else to switch to.
    const u32 all = 0x3F, rising = (1u << ct::up_left) | (1u << ct::up_right);
    struct row {
        const char* what;
        u32 mask;
        bool hc, target;
        u32 selected;
        float yaw_deg;
        u32 fire_back_before;
        u32 fire_back;
        bool pose_cannot, cannot;
    };
    // Without a target or a selected pose the verdict passes the old fire_back through: 1 stays 1
    // even at 120 degrees. Otherwise the yaw decides it: 84.9 turns 1 into 0, and 85.01 turns 0
    // into 1. cannot_attack needs more than a bad selected pose: at 70 degrees sit_left fails, but
    // another pose in the full mask fits.
    const row rows[] = {
        {"no target", all, true, false, ct::sit_left, 120, 1, 1, false, false},
        {"no pose", all, true, true, ct::pose_none, 120, 1, 1, false, false},
        {"inside the pose's window", all, true, true, ct::sit_left, 0, 1, 0, false, false},
        {"another pose fits", all, true, true, ct::sit_left, 70, 0, 0, true, false},
        {"85 is outside: fire back from a crouch", rising | (1u << ct::sit_left), true, true, ct::sit_left, 85.01f,
         0, 1, false, false},
        {"from a rising pose the pose cannot", rising, true, true, ct::up_left, 90, 0, 1, true, false},
        {"84.9 is inside: no pose, no attack", rising, true, true, ct::up_left, 84.9f, 1, 0, true, true},
        {"no human combat cover", 0, false, true, ct::up_left, 70, 1, 0, true, true},
    };
    for (const row& r : rows) {
        // Called on the class with its inputs as arguments, so the fixture's cover and brain play
        // no part. The yaw must be in radians.
        const ct::aim_verdict v =
            ct::judge_aim(r.mask, r.hc, r.target, r.selected, r.yaw_deg * deg, 0, r.fire_back_before);
        EXPECT_EQ(v.fire_back, r.fire_back) << r.what;
        EXPECT_EQ(v.pose_cannot_attack, r.pose_cannot) << r.what;
        EXPECT_EQ(v.cannot_attack, r.cannot) << r.what;
    }
    // The limit itself counts as outside. The table steps just past it with 85.01, so only this
    // line checks the boundary.
    EXPECT_TRUE(ct::fires_back(85 * deg));
}

TEST_F(cover_tasks, the_cover_changed_bits_follow_the_brain_and_the_animation)
{
    task().update_task_preconds(0);
    EXPECT_FALSE(brain.preconds.test(ai::precond_cover_changed)) << "no cover of its own";
    hold_cover();
    task().update_task_preconds(0);
    EXPECT_FALSE(brain.preconds.test(ai::precond_cover_changed));
    // Only the animation loses the cover; the brain and the task still hold it. That one
    // disagreement is enough to set the changed bit.
    brain.animation.committed_cover = {};
    brain.preconds.set(ai::precond_danger_nearby);
    task().update_task_preconds(0);
    EXPECT_TRUE(brain.preconds.test(ai::precond_cover_changed)) << "the animation lost it";
    EXPECT_TRUE(brain.preconds.test(ai::precond_cover_changed_due_danger));
    EXPECT_TRUE(task().cover_changed());
    // The case leaves precond_danger_nearby set, yet the danger bit goes away once the covers
    // agree again: it needs both a change and danger, and each update works it out anew.
    brain.animation.committed_cover = held;
    task().update_task_preconds(0);
    EXPECT_FALSE(brain.preconds.test(ai::precond_cover_changed_due_danger));
}

// ---- parts ------------------------------------------------------------------------

TEST_F(cover_tasks, cover_actions_name_their_pose_or_fail)
{
    struct row {
        const char* what;
        u32 mask;
        bool cover;
        u32 action;
        const char* reason;  // null: started
        const char* request;
    };
    // The request is the action's name joined to the pose's, so a mask with a single bit fixes the
    // whole string. The first row allows six poses, so its failure can come only from the missing
    // cover.
    const row rows[] = {
        {"no cover", 0x3F, false, cover_task::act_attack, "cannot select HC pose (no cover)", ""},
        {"no pose allowed", 0, true, cover_task::act_attack, "cannot select HC pose", ""},
        {"only sit_left", 1u << cover_task::sit_left, true, cover_task::act_attack, nullptr, "attack_sit_left"},
        {"only up_right, lookout", 1u << cover_task::up_right, true, cover_task::act_lookout, nullptr,
         "lookout_up_right"},
    };
    hold_cover();
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Written to the shared record in place. The cover is given back to the task only when an
        // earlier row cleared it.
        hc->body[0] = u8(r.mask);
        if (!r.cover)
            task().clear_cover();
        else if (!task().hc_cover())
            task().cover(held, hc, 0);
        // Forgets the pose and the aim of the row before, so that the pose is chosen from this
        // row's mask.
        task().selected_pose = cover_task::pose_none;
        task().fire_back = 0;
        task().cur_scr(nullptr);
        (void)task().part_start(part(ai::part_cover_action, r.action));
        EXPECT_STREQ(task().cur_request.c_str(), r.request);
        if (r.reason) {
            EXPECT_EQ(task().state(), scripted_task::part_failed);
            EXPECT_STREQ(task().fail_reason(), r.reason);
        }
    }
}

TEST_F(cover_tasks, a_changed_cover_fails_the_action_toward_the_exit)
{
    hold_cover();
    hc->body[0] = 1u << cover_task::sit_left;
    (void)task().part_start(part(ai::part_cover_action, cover_task::act_idle));
    // A name other than the one the task asked for, so the part has no finished action to report
    // and returns 0.
    brain.target_action = str_shared("something_else");
    EXPECT_EQ(task().part_run(part(ai::part_cover_action, cover_task::act_idle)), 0) << "the cover holds";
    brain.animation.committed_cover = {};
    (void)task().part_run(part(ai::part_cover_action, cover_task::act_idle));
    // The case does not call update_task_preconds after dropping the cover: part_run notices the
    // loss by itself. It also names the script to follow, which is the exit because the brain
    // still holds a living cover.
    EXPECT_STREQ(task().fail_reason(), "cover changed");
    EXPECT_EQ(task().fail_scr_id, u32(ai::scr_cover_exit_cover)) << "the brain's cover still lives";
}

TEST_F(cover_tasks, an_indefinite_wait_holds_while_the_player_throws_a_grenade)
{
    // The largest u32 is a wait without end, not a duration. The clock never moves in this case,
    // so the part completes because the grenade flag drops and not because time has passed.
    const ai_script_part forever = part(ai::part_wait, 0xFFFFFFFF);
    facts.player_grenade = true;
    (void)task().part_start(forever);
    (void)task().part_run(forever);
    EXPECT_NE(task().state(), scripted_task::part_completed);
    facts.player_grenade = false;
    (void)task().part_run(forever);
    EXPECT_EQ(task().state(), scripted_task::part_completed);
}

// ---- the network word -------------------------------------------------------------

TEST_F(cover_tasks, the_network_word_carries_the_action_and_a_bad_index_changes_nothing)
{
    hold_cover();
    hc->body[0] = 1u << cover_task::sit_right;
    // The script is made current before its part starts, so that the task has a running part to
    // write into the network word.
    ai_script& s = scripts.emplace_back();
    ASSERT_TRUE(s.parts.add(ai::part_cover_action, cover_task::act_reload));
    task().cur_scr(&s);
    (void)task().part_start(s.parts[0]);
    ai::state_data state;
    task().save_network(state);
    // The word holds the part's code in the eight bits from 13, a part counter from bit 21 and the
    // action's index in the top sixteen bits, from 48.
    ASSERT_EQ((state.word >> 13) & 0xFF, u64(ai::part_cover_action));
    const u32 index = u32(state.word >> 48);
    // Must hold before the name is looked up, and being an ASSERT it ends the case if it does not.
    ASSERT_LT(index, actions()->name_count);
    EXPECT_STREQ(actions()->at(index).c_str(), "reload_sit_right");

    // Tries 302 and 65535, the second being the largest index sixteen bits can carry.
    for (const u64 bad : {u64(301) + 1, u64(0xFFFF)}) {
        // Emptied before each word, so a name found afterwards could only have come from the bad
        // index.
        brain.current_action = {};
        ai::state_data word;
        word.word = u64(ai::part_cover_action) << 13 | u64((brain.part_counter + 1) % 32) << 21 | bad << 48;
        task().client_update(20, word, 0, 0);
        EXPECT_EQ(brain.current_action.name, str_shared::empty) << bad;
    }
    ai::state_data word;
    // The counter is one past the brain's and wraps at 32, so 31 is followed by 0. Shifts bind
    // tighter than |, so the three fields need no brackets.
    word.word = u64(ai::part_cover_action) << 13 | u64((brain.part_counter + 1) % 32) << 21 | u64(index) << 48;
    task().client_update(20, word, 0, 0);
    EXPECT_STREQ(brain.current_action.name.c_str(), "reload_sit_right");
    // The count is never reset, so a single reload for the whole case also shows that the bad
    // words caused none.
    EXPECT_EQ(facts.reloads, 1u);
}

// ---- saves ------------------------------------------------------------------------

TEST_F(cover_tasks, a_save_mid_script_keeps_the_script_the_cover_and_the_pose)
{
    hold_cover();
    task().commit_scr(ai::scr_cover_lookout);
    ASSERT_NE(task().script(), nullptr);
    // Set by hand after the script is committed, so the value found in the copy must have come
    // through the archive.
    task().selected_pose = cover_task::stand_left;
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { task().save_active(out, body.get()); });

    // A second body and brain start without a cover or a script, so whatever the copy has after
    // load_active was read from the bytes.
    gtl::intrusive_ptr<body_type> other{new body_type};
    other->health = 100;
    holding_brain copy;
    copy.construct(other.get(), nullptr);
    copy.cover.load_active(*reading(bytes), other.get(), 1);
    EXPECT_EQ(copy.cover.script(), task().script());
    EXPECT_EQ(copy.cover.current_scr(), ai::scr_cover_lookout);
    EXPECT_EQ(copy.cover.part_index(), task().part_index());
    EXPECT_EQ(copy.cover.selected_pose, u32(cover_task::stand_left));
    EXPECT_EQ(copy.cover.held_cover().get(), held.get());
    // Compares addresses: the loaded task must point to the record in the manager's array, not to
    // a copy of it.
    EXPECT_EQ(copy.cover.hc_cover(), hc) << "found again";
    // TearDown destroys only the fixture's brain, so this one has to be destroyed here, while the
    // level and the manager are still installed.
    copy.destroy();
}

// ---- cover combat -----------------------------------------------------------------

TEST_F(cover_tasks, cover_combat_waits_for_the_cover_task_and_walks_to_an_old_threat)
{
    cover_combat_task& combat = brain.cover_combat;
    bits({ai::precond_combat_cover});
    EXPECT_TRUE(combat.can_be_active(0, 0));
    EXPECT_FALSE(combat.can_be_active(1, 0));
    // This bit alone closes the gate: the precondition set above still holds, but now the cover
    // task can be active and goes first.
    brain.state_bits = cover_task::mem_in_cover;
    EXPECT_FALSE(combat.can_be_active(0, 0)) << "the cover task can be active";
    brain.state_bits = 0;

    EXPECT_EQ(combat.select_script(), ai::scr_combat_goto_cover) << "no threat";
    // With the loop this makes 31 steps of 200, or 6200 in total. The case later subtracts 5001
    // from the time; near zero that u32 subtraction would wrap to a huge value and the threat
    // would not look old.
    clock.advance(200);
    for (u32 i = 0; i < 30; ++i)
        clock.advance(200);
    const u32 now = engine.timing().engine_time();
    brain.has_threat = 1;
    brain.threat.level_time = brain.threat.first_time = brain.threat.valid_time = now;
    EXPECT_EQ(combat.select_script(), ai::scr_combat_goto_cover) << "a fresh threat";
    // Only level_time is moved back while first_time and valid_time stay at now, so the threat's
    // age is measured from level_time.
    brain.threat.level_time = now - 5001;
    EXPECT_EQ(combat.select_script(), ai::scr_combat_walkto_cover) << "an old one";
    EXPECT_STREQ(combat.debug_info(), "combat");
}

TEST_F(cover_tasks, waiting_for_the_walk_to_cover_holds_back_a_running_approach)
{
    const ai_script_part wait = part(ai::part_wait_for_movement, 0);
    cover_combat_task& combat = brain.cover_combat;
    (void)combat.part_start(wait);
    EXPECT_EQ(combat.wait_for_movement, 1u);
    (void)combat.part_run(wait);
    EXPECT_EQ(brain.approach.timer, 0u) << "a timer that does not run stays off";
    // Any value but 0 counts as running. 1 also differs from the time after the clock's step
    // below, so a restarted timer can be told from an untouched one.
    brain.approach.timer = 1;
    clock.advance(150);
    (void)combat.part_run(wait);
    EXPECT_EQ(brain.approach.timer, engine.timing().engine_time()) << "started again now";
    brain.approach.timer = 1;
    (void)combat.part_run(part(ai::part_wait, 10));
    EXPECT_EQ(brain.approach.timer, 1u) << "only the wait for the walk";
}

} // namespace cover_combat_cases

namespace cover_combat_cases {

// Needs no fixture: the task is saved without a brain, a host or a cover, and only its two band
// fields matter.
TEST(cover_task_bands, a_save_evens_the_lookout_band_within_the_u32_range)
{
    struct row {
        u32 min, max, evened_min, evened_max;
    };
    // The save makes max greater than min. A band already in order is kept; otherwise max becomes
    // min + 1, so 3000..1000 turns into 3000..3001. For a min of 0xFFFFFFFF that sum would wrap to
    // 0, so min becomes max - 1 instead, and 5 gives 4..5.
    for (const row& r : {row{500, 900, 500, 900}, row{3000, 1000, 3000, 3001}, row{700, 700, 700, 701},
                         row{0xFFFFFFFF, 5, 4, 5}, row{0, 0, 0, 1}}) {
        cover_task task;
        task.lookout_min = r.min;
        task.lookout_max = r.max;
        (void)vfx::archive_bytes(0, [&](u_archive& out) { task.save_dynamic(out); });
        // Read from the task and not from the archive: saving corrects the live fields as well, so
        // the bytes can be thrown away.
        EXPECT_EQ(task.lookout_min, r.evened_min) << r.min << ".." << r.max;
        EXPECT_EQ(task.lookout_max, r.evened_max) << r.min << ".." << r.max;
    }
}

} // namespace cover_combat_cases
