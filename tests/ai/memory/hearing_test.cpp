// Hearing over a squad pool's lists: the four grades at their thresholds
// (a NaN unheard, type 4 danger or nothing), whom a friendly source's sound
// is about, the current enemy's type 4, motion time 0 for a calm type 3,
// grades that a current record keeps, the 2 s least validity, the script's
// threshold changes, the switch, the sets by mental state and the level
// data.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/squads/agent_memory.h"
#include "ai/memory/memory_managers.h"
#include "ai/npc_data_writer.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "objects/base/uobject.h"
#include "support/test_clock.h"

namespace hearing_cases {

// A body whose enemies, threats and current enemy the test sets; it
// counts the sound triggers it is told.
class body : public uobject {
public:
    bool is_enemy(const uobject* other) const override
    {
        // The cast is unchecked, so only bodies may be passed here. A null pointer casts to null
        // and is answered as no enemy.
        const body* b = static_cast<const body*>(other);
        return b && b->side != side;
    }
    // Answers true for everything but the body itself, mates of its own side included. That is why
    // a friendly source can still end up in a threat record below; friend and foe are told apart
    // by is_enemy alone.
    bool is_threat(const uobject* other) const override { return other != this; }
    object_ref enemy() const override { return current_enemy; }
    // Only the last call's values are kept. The counter is what separates "not told" from "told
    // with a null source", since both leave last_source null.
    void on_sound_trigger(const uobject* source, float power, int light, int alert, int danger) override
    {
        ++triggers;
        last_source = source;
        last_power = power;
        // The order is light, alert, danger, so tests read alert at index 1 and danger at index 2.
        last_flags[0] = light, last_flags[1] = alert, last_flags[2] = danger;
    }

    object_ref current_enemy;
    // Two bodies are enemies when their sides differ: self and mate have side 1, foe and killer
    // side 2.
    u32 side = 0;
    u32 triggers = 0;
    const uobject* last_source = nullptr;
    float last_power = 0;
    int last_flags[3] = {0, 0, 0};
};

gtl::intrusive_ptr<body> make_body(u32 friend_type, float x)
{
    gtl::intrusive_ptr<body> b{new body};
    b->side = friend_type;
    b->xform.c = {x, 0, 0, 1};
    return b;
}

// The reader gets a pointer to the bytes, so callers keep the buffer in a local that outlives the
// loading.
u_archive_ptr archive_of(vfx::bytes& data)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

using descr = sound_memory_manager::sound_descr;

// Sets only the object and its place. The time and the source position keep their defaults, so a
// test that needs them sets them afterwards.
void from(initiator_info& info, const gtl::intrusive_ptr<body>& who)
{
    info.object = who.get();
    info.position = {who->xform.c.x, who->xform.c.y, who->xform.c.z};
}

// Members are destroyed in reverse order, so the memory goes before the bodies, the pool and the
// clock it was set up with. Keep the pool and self declared ahead of it.
class hearing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lookups below treat level time 0 as a free slot, so the time must be past 0 before
        // the first sound is recorded.
        clock.advance(100);
        memory.pool(&pool);
        memory.construct(self.get());
        // The member's bit is 1, which is the value the tests expect in the owner mask and in
        // every grade mask that is set.
        memory.group_mask(1);
    }

    // The sound object record of the object (null for none known).
    const memory_space::sound_object* sound_of(const uobject* who) const
    {
        // The result points into the pool's own list, so a later sound or a clear can change what
        // it shows. Tests look the record up again after such a step.
        for (const memory_space::sound_object& r : pool.sound_objects)
            if (r.level_time != 0 && r.object.get() == who)
                return &r;
        return nullptr;
    }
    const memory_space::sound_object* threat_of(const uobject* who) const
    {
        for (const memory_space::sound_object& r : pool.sound_threats)
            if (r.level_time != 0 && r.object.get() == who)
                return &r;
        return nullptr;
    }
    // Returns what on_sound returns, compared below with 1 for heard and 0 for not heard. A
    // nonzero forced value gets a sound past the switch.
    int hear(descr& d, int forced = 0) { return sound.on_sound(d, forced, str_shared("step"), 0); }

    level_test::manual_clock clock;
    plain_squad_memory pool;
    gtl::intrusive_ptr<body> self = make_body(1, 0);
    gtl::intrusive_ptr<body> foe = make_body(2, 10);
    gtl::intrusive_ptr<body> mate = make_body(1, 5);
    gtl::intrusive_ptr<body> killer = make_body(2, 20);
    base_memory_manager memory;
    // Bound while the fixture is built, before SetUp calls construct, so the hub has to own its
    // sound manager from the start and keep the same one through construct.
    base_sound_memory_manager& sound = *memory.sound();
};

// The thresholds are inclusive: 0.12 is heard and 0.119 is not, 0.6 is already alert, and type 4
// is danger from exactly 0.8. Type 1 stays at alert even at 0.95, while type 4 at 0.7 is heard and
// recorded with no grade at all.
TEST_F(hearing, powers_are_graded_at_the_thresholds_in_force)
{
    // A NaN fails every ordered comparison, so it reaches no threshold; a test written as "not
    // below" would let it through.
    const float nan = std::nanf("");
    const struct {
        float power;
        u32 type;
        int heard;
        u32 disturb, light, alert, danger;
    } cases[] = {
        {0.12f, 0, 1, 1, 0, 0, 0},  {0.119f, 0, 0, 0, 0, 0, 0}, {0.4f, 1, 1, 0, 1, 0, 0},
        {0.6f, 1, 1, 0, 0, 1, 0},   {0.95f, 1, 1, 0, 0, 1, 0},  {0.7f, 4, 1, 0, 0, 0, 0},
        {0.8f, 4, 1, 0, 0, 0, 1},   {nan, 1, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.power);
        // Each row needs a fresh start, because a record that is still current keeps its grade.
        // The list is emptied and the clock moves 3000 ms, past the 2000 ms that a record stays
        // valid at least.
        memory.sound()->clear();
        clock.advance(3000);
        descr d;
        from(d.source, mate);
        d.type = c.type;
        d.power = c.power;
        // The body is told of every sound that reaches it, so the count must rise by one even in
        // the rows with an unheard power.
        const u32 before = self->triggers;
        EXPECT_EQ(hear(d), c.heard);
        EXPECT_EQ(self->triggers, before + 1) << "told heard or not";
        const memory_space::sound_object* r = sound_of(mate.get());
        // Ties the record to the result: a heard sound must leave one and an unheard sound must
        // not. The rows without a record stop here, before r is read.
        ASSERT_EQ(r != nullptr, c.heard == 1);
        if (!r)
            continue;
        // The table's 1 doubles as the member's mask bit, so these comparisons hold only while the
        // fixture's group mask is 1.
        EXPECT_EQ(r->disturb_mask, c.disturb);
        EXPECT_EQ(r->light_alert_mask, c.light);
        EXPECT_EQ(r->alert_mask, c.alert);
        EXPECT_EQ(r->danger_mask, c.danger);
    }
}

TEST_F(hearing, a_friendly_source_hands_the_sound_to_its_killer_but_not_a_type_5_threat)
{
    descr d;
    // The mate has self's side, so the source is friendly and the sound is put down to whoever
    // killed it. Both the threat and the object record then name the killer.
    from(d.source, mate);
    from(d.source_killer, killer);
    d.type = 3;
    d.power = 0.5f;
    ASSERT_EQ(hear(d), 1);
    EXPECT_NE(threat_of(killer.get()), nullptr) << "the killer is the threat";
    EXPECT_NE(sound_of(killer.get()), nullptr);
    EXPECT_EQ(threat_of(mate.get()), nullptr);

    // Without the clear, the killer's records from the first half would still be in the lists
    // during the second.
    memory.sound()->clear();
    descr t;
    from(t.source, mate);
    from(t.source_threat, foe);
    t.type = 5;
    t.power = 0.5f;
    ASSERT_EQ(hear(t), 1);
    EXPECT_EQ(threat_of(foe.get()), nullptr) << "type 5 is never the threat's";
    // The mate itself is recorded, which works because is_threat counts friends too.
    EXPECT_NE(threat_of(mate.get()), nullptr);

    // Only the type changes from 5 to 3, so the foe's new threat record can come from nothing
    // else. The mate's earlier record is still there, which is why only the foe is looked up.
    t.type = 3;
    ASSERT_EQ(hear(t), 1);
    EXPECT_NE(threat_of(foe.get()), nullptr) << "type 3 is the friend's threat's";
}

TEST_F(hearing, a_loud_sound_of_the_current_enemy_is_recorded_as_type_4)
{
    // Being of the other side is not enough for this path; the foe must also be what enemy()
    // returns.
    self->current_enemy = foe.get();
    descr d;
    from(d.source, foe);
    d.type = 3;
    // 0.7 lies between the alert threshold 0.6 and the danger threshold 0.8, so the flags told to
    // the body show alert without danger.
    d.power = 0.7f;
    ASSERT_EQ(hear(d), 1);
    const memory_space::sound_object* r = sound_of(foe.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, 4);
    EXPECT_EQ(r->owner_mask, 1u) << "the enemy path adds the member";
    EXPECT_EQ(self->last_flags[1], 1) << "alert";
    EXPECT_EQ(self->last_flags[2], 0) << "danger needs type 4";
    ASSERT_NE(threat_of(foe.get()), nullptr);
    // The two lists disagree on purpose: the object record is raised to type 4, while the threat
    // record keeps the type 3 that was heard.
    EXPECT_EQ(threat_of(foe.get())->type, 3);
}

TEST_F(hearing, a_calm_type_3_below_alert_does_not_move_and_records_stay_valid_2_s)
{
    descr d;
    from(d.source, mate);
    d.type = 3;
    // 0.5 is below the alert threshold 0.6. With the calm state and type 3 this makes the motion
    // time count as 0, so the 700 ms set next is not used.
    d.power = 0.5f;
    d.motion_time = 700;
    d.calm_state = true;
    // 3 m away from the mate, who stands at (5, 0, 0), so the place given and the object's own
    // place are clearly apart.
    d.source.source_position = {5, 0, 3};
    ASSERT_EQ(hear(d), 1);
    const memory_space::sound_object* r = sound_of(mate.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->motion_kind, memory_space::object_data::at_feel) << "motion time 0: the felt position";
    EXPECT_EQ(r->valid_time, memory_now() + 2000);

    // The least validity is a floor and not a fixed span: now + 9000 is later than now + 2000, so
    // the source's own time is taken.
    d.source.time = memory_now() + 9000;
    ASSERT_EQ(hear(d), 1);
    EXPECT_EQ(sound_of(mate.get())->valid_time, memory_now() + 9000) << "a later time holds";
}

TEST_F(hearing, a_current_record_keeps_its_grade_and_pointless_sounds_share_a_record)
{
    descr loud;
    from(loud.source, mate);
    loud.type = 1;
    loud.power = 0.65f;
    ASSERT_EQ(hear(loud), 1);
    descr weak = {};
    from(weak.source, mate);
    weak.type = 1;
    weak.power = 0.2f;
    // 100 ms is well inside the 2000 ms validity, so the loud record is still current when the
    // weak sound arrives. 0.2 is under the alert threshold, yet the alert grade from 0.65 stays
    // and no lower one is added.
    clock.advance(100);
    ASSERT_EQ(hear(weak), 1);
    EXPECT_EQ(sound_of(mate.get())->alert_mask, 1u) << "still alert";
    EXPECT_EQ(sound_of(mate.get())->disturb_mask, 0u);

    // Neither sound names an object. Their places are about 41 m apart, so sharing one record
    // cannot come from being close together.
    descr a, b;
    a.power = b.power = 0.3f;
    a.source.position = {1, 0, 1};
    b.source.position = {30, 0, 30};
    ASSERT_EQ(hear(a), 1);
    ASSERT_EQ(hear(b), 1);
    // Counts used slots without an object. The mate's record from above is still in the list and
    // is left out by has_part.
    u32 pointless = 0;
    for (const memory_space::sound_object& r : pool.sound_objects)
        pointless += r.level_time != 0 && !r.object.has_part();
    EXPECT_EQ(pointless, 1u) << "the first record without an object";
    EXPECT_EQ(self->last_source, nullptr);
}

TEST_F(hearing, scripts_change_one_set_the_switch_and_the_mood_pick_the_thresholds)
{
    // A negative value leaves that threshold alone. The four values run disturb, light alert,
    // alert, danger, so only the alert of set 2 changes here.
    sound.set_vs_params(2, -1, -1, 0.5f, -1);
    EXPECT_FLOAT_EQ(sound.sets[2].alert, 0.5f);
    EXPECT_FLOAT_EQ(sound.sets[2].disturb, 0.12f);
    EXPECT_FLOAT_EQ(sound.sets[2].danger, 0.8f);
    EXPECT_FLOAT_EQ(sound.alert_threshold, 0.6f) << "the free set is still in force";
    // Sets 0 to 2 exist; 3 is the first selector past them. Every selector out of range must leave
    // all three sets as they were.
    for (u8 selector : {u8(255), u8(3), u8(7)}) {
        sound.set_vs_params(selector, 0.9f, 0.9f, 0.9f, 0.9f);
        for (const auto& set : sound.sets)
            EXPECT_FLOAT_EQ(set.disturb, 0.12f) << int(selector);
    }
    const struct {
        u8 state;
        float alert;
    } moods[] = {{0, 0.6f}, {30, 0.6f}, {40, 0.5f}, {50, 0.5f}, {1, 0.6f}};
    // Gives each set its own alert value, 0.6, 0.55 and 0.5, so the threshold in force shows which
    // set was picked.
    sound.sets[1].alert = 0.55f;
    for (const auto& m : moods) {
        memory.on_mental_state_change(m.state);
        // State 0 takes set 0, states 1 and 30 take set 1, and 40 and 50 take set 2. The mood
        // change also brings the 0.5 written earlier by script into force.
        EXPECT_FLOAT_EQ(sound.alert_threshold, m.state >= 40 ? 0.5f : m.state ? 0.55f : 0.6f) << int(m.state);
    }

    EXPECT_TRUE(sound.sound_enabled) << "on from construction";
    sound.sound_enabled = false;
    descr d;
    from(d.source, mate);
    d.power = 0.9f;
    EXPECT_EQ(hear(d), 0);
    // Compare the grading test, where a sound too weak to be heard still told the body. With the
    // switch off the call ends before that.
    EXPECT_EQ(self->triggers, 0u) << "an NPC that does not hear is not told";
    EXPECT_EQ(hear(d, 1), 1) << "a forced sound is heard";
}

TEST_F(hearing, level_data_gives_the_switch_and_the_sets_and_saves_them_again)
{
    npc_data::hearing_params written;
    // Off is the opposite of the state after construction, so the check after loading proves that
    // the value came from the data.
    written.enabled = false;
    vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { npc_data::write_hearing_dynamic(out, written); });
    u_archive_ptr in = archive_of(data);
    sound.load_dynamic(*in);
    EXPECT_FALSE(sound.sound_enabled);
    EXPECT_FLOAT_EQ(sound.sets[2].light_alert, 0.2f);
    EXPECT_FLOAT_EQ(sound.disturb_threshold, 0.12f) << "the free set in force";

    // A second trip, now through the manager's own save. The result is compared with what was
    // first written, not with the first manager, so a loss in either load or save shows up.
    vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { sound.save_dynamic(out); });
    // Has no owner, pool or hub: loading the level data must not depend on them.
    base_sound_memory_manager other;
    u_archive_ptr in_again = archive_of(again);
    other.load_dynamic(*in_again);
    EXPECT_FALSE(other.sound_enabled);
    // Danger is the fourth of the written values, hence index 3.
    for (u32 s = 0; s < 3; ++s)
        EXPECT_FLOAT_EQ(other.sets[s].danger, written.sets[s][3]);
}

} // namespace hearing_cases
