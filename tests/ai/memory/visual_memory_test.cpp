// The visual memory over its vision's items without a world: an object
// touching the eye is visible in one update and enters both lists with this
// member's bits; out of the snapshot its value falls by 20 a second; the
// bits lapse once the record's valid time passes; hearing's ghost; the
// interests' look time; and the active data with a damaged value count.

#include <gtest/gtest.h>

#include "ai/memory/visual_memory.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "objects/base/uobject.h"
#include "support/log_capture.h"
#include "support/ai/owning_memory.h"
#include "support/test_clock.h"

namespace {

using memory_test::owning_memory;

// Drives a visual memory by hand through its whole chain: a pass over candidate bodies fills the
// vision's items, update turns them into a value per object and into the visible and threat lists,
// and the later calls (interests, ghosts, saving, taking over threats) read or change that state.
// Bodies of this class serve both as the memory's owner and as the objects it sees: their public
// flags answer the memory's questions, and their counters record what it told them. A look has to
// come before the update that is to notice it, because update works from the last pass.
class target : public uobject {
public:
    // Asked of the memory's owner about the seen object: the test without a threat clears it on
    // self alone, and the other body's flag stays true.
    bool threat = true;
    bool ghosts = false;
    // Looks begun less looks ended. It is unsigned, so one end too many would show as 4294967295
    // and not as -1.
    u32 looked_at = 0;
    bool is_threat(const uobject*) const override { return threat; }
    // Asked of the seen body, not of the owner: the take-over tests set it on the other body while
    // self keeps false.
    bool friendly = false;
    bool is_friend(const uobject*) const override { return friendly; }
    bool alive = true;
    bool is_alive() const override { return alive; }
    object_ref killed_by;
    object_ref killer() const override { return killed_by; }
    // The three times are filled in even when the result is false, so a caller has to go by the
    // result and not by the times.
    bool vision_ghost(u32& max_time, u32& strict_time, u32& danger_time) const override
    {
        max_time = 3000, strict_time = 1000, danger_time = 2000;
        return ghosts;
    }
    void looking_at_you(const uobject*) override { ++looked_at; }
    void not_looking_at_you(const uobject*) override { --looked_at; }
    // What the owner's visual memory told it last.
    mutable const uobject* triggered = nullptr;
    // These are mutable because the trigger callback is const. They start at -1, so a trigger that
    // reported 0 could be told from none at all.
    mutable float trigger_value = -1;
    mutable int trigger_threat = -1, trigger_visible = -1;
    mutable u32 triggers = 0;
    void on_vision_trigger(const uobject* object, float value, int at_threat, int at_visible) const override
    {
        triggered = object, trigger_value = value, trigger_threat = at_threat, trigger_visible = at_visible;
        ++triggers;
    }
};

// With the eye at {0, 0.5, 0} and the body at z = 0.3, the farthest corner of the box is {0.1, 0,
// 0.4}, about 0.65 m away. A larger box or a greater distance could leave part of the body beyond
// the metre, and the values the tests expect after one update would no longer hold.
gtl::intrusive_ptr<target> target_at(float x, float y, float z)
{
    gtl::intrusive_ptr<target> object(new target);
    object->xform.c = {x, y, z, 1};
    // Small: every point of the body lies within the metre of instant sight.
    object->bounding_box = {{-0.1f, 0, -0.1f, 1}, {0.1f, 0.2f, 0.1f, 1}};
    return object;
}

// The reader gets a pointer to the caller's bytes and their length, so callers keep the bytes in a
// named local for as long as they read from the archive.
u_archive_ptr archive_of(vfx::bytes& data)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

struct visual_memory : testing::Test {
    // Members are destroyed in reverse order, so the memory goes before the two bodies it was
    // working with, and the clock goes last.
    level_test::manual_clock clock;
    gtl::intrusive_ptr<target> self = target_at(0, 0, 0);
    gtl::intrusive_ptr<target> other = target_at(0, 0, 0.3f);
    owning_memory memory;
    // A reference into the member above, so it has to stay declared after it.
    visual_memory_manager& visual = memory.visual;
    u_hvector<serializable_callback, 2> callbacks;

    void SetUp() override
    {
        clock.advance(100);
        memory.construct(self.get());
        // The member's bit. Each mask the tests compare is either this 4 or 0, and a different bit
        // here would have to be changed in all of them.
        memory.mask(4);
        visual.vision.serial = true;
    }
    // A pass whose near distance reaches the other body: seen without a ray.
    void look(bool in_view = true)
    {
        // Candidates stay from one pass to the next unless cleared. With in_view false the pass
        // therefore runs over nobody, which is how the tests take the other body out of sight.
        visual.vision.clear_candidates();
        if (in_view) {
            // A failed ASSERT leaves only this helper, not the test that called it; the test would
            // go on without a pass.
            ASSERT_TRUE(visual.vision.add_candidate(*other));
        }
        visual.vision.process_frustum(self.get(), {0, 0.5f, 0}, {0, 0, 1}, 5.0f, 0.5f, 4, 0);
    }
    float value() const
    {
        // Stays -1 when the query writes nothing, so a missing record can't pass for a value of 0.
        float v = -1;
        (void)visual.value(other.get(), 0, v);
        return v;
    }
};

TEST_F(visual_memory, an_object_at_the_eye_is_visible_in_one_update_with_this_members_bits)
{
    look();
    // The result counts news, not objects: the one body counts once for the visible list and once
    // for the threat list.
    EXPECT_EQ(visual.update(5, callbacks, 0), 2u) << "newly visible and newly a threat";
    EXPECT_FLOAT_EQ(value(), 100);
    ASSERT_EQ(visual.visibles->count, 1u);
    const memory_space::visible_object& seen = visual.visibles->records[0];
    EXPECT_EQ(seen.object.get(), other.get());
    EXPECT_EQ(seen.owner_mask, 4u);
    EXPECT_EQ(seen.squad_mask, 4u);
    EXPECT_EQ(seen.los_mask, 4u);
    EXPECT_EQ(seen.visible_mask, 4u);
    ASSERT_EQ(visual.threats->count, 1u);
    EXPECT_EQ(visual.threats->records[0].visible_mask, 4u);
    EXPECT_EQ(visual.threats->records[0].strictly_visible_mask, 0u);
    EXPECT_EQ(visual.update(5, callbacks, 0), 0u) << "no longer new";
    // The second update would bring another 100, but the value stops at 130. The fading test
    // starts from this cap.
    EXPECT_FLOAT_EQ(value(), 130) << "capped";
    EXPECT_EQ(memory.memory_object(other.get(), 1, 1).visual, true);
}

TEST_F(visual_memory, out_of_sight_the_value_falls_20_a_second_and_the_bits_lapse)
{
    look();
    (void)visual.update(5, callbacks, 0);
    (void)visual.update(5, callbacks, 0);
    look(false);
    clock.advance(200);
    (void)visual.update(1000, callbacks, 0);
    // One second at 20 a second: 130 - 20 = 110. The fall follows the 1000 passed to update and
    // not the clock, which moved by only 200 ms.
    EXPECT_FLOAT_EQ(value(), 110);
    EXPECT_EQ(visual.visibles->records[0].squad_mask, 4u) << "still valid";
    for (int i = 0; i < 10; ++i)
        clock.advance(200);
    (void)visual.update(1000, callbacks, 0);
    // The clock has moved 2000 ms more, yet the value drops by just another 20, for the 1000 ms
    // given to update. The bits below go the other way: they lapse by the clock, while the value
    // is still well above 0.
    EXPECT_FLOAT_EQ(value(), 90);
    EXPECT_EQ(visual.visibles->records[0].squad_mask, 0u) << "2 s after the last sight";
    EXPECT_EQ(visual.visibles->records[0].visible_mask, 0u);
}

TEST_F(visual_memory, an_object_that_is_no_threat_stays_out_of_the_threat_list)
{
    // Only the owner's answer is changed, so this also pins down which of the two bodies is asked.
    self->threat = false;
    look();
    EXPECT_EQ(visual.update(5, callbacks, 0), 1u);
    EXPECT_EQ(visual.visibles->count, 1u);
    EXPECT_EQ(visual.threats->count, 0u);
}

TEST_F(visual_memory, hearings_ghost_needs_a_future_until_and_the_objects_consent)
{
    const u32 now = memory_now();
    visual.try_setup_ghost(other.get(), {1, 0, 1}, true, true, false, now + 5000);
    EXPECT_EQ(visual.vision.alt_time(other.get(), now), 0u) << "the object allows no ghost";
    other->ghosts = true;
    // The boundary and the past. In unsigned arithmetic, now - 10 less now is 4294967286, so
    // taking the difference without comparing first would give a very long ghost, cut to 3000,
    // instead of none.
    visual.try_setup_ghost(other.get(), {1, 0, 1}, true, true, false, now);
    visual.try_setup_ghost(other.get(), {1, 0, 1}, true, true, false, now - 10);
    EXPECT_EQ(visual.vision.alt_time(other.get(), now), 0u) << "until now or past: none";
    visual.try_setup_ghost(other.get(), {1, 0, 1}, true, true, false, now + 5000);
    // The smaller of the 5000 ms asked for and the 3000 ms that vision_ghost allows.
    EXPECT_EQ(visual.vision.alt_time(other.get(), now), 3000u) << "at most the object's longest";
    visual.turnoff_ghost(other.get());
    u_vector<feel::vision::item> items;
    visual.vision.copy_items(items);
    // No pass has run in this test, so the item comes from the ghost alone. Turning the ghost off
    // clears its flag and its alternative but leaves the item in place.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].flags & feel::vision::flag_alt_prepared, 0u);
    EXPECT_FALSE(items[0].has_alt());
}

struct fired {
    int count = 0;
    // Static, so that its address fits a plain function pointer; the object arrives as the untyped
    // pointer given to the callback beside it.
    static void call(void* self) { ++static_cast<fired*>(self)->count; }
};

TEST_F(visual_memory, interests_fire_once_looked_at_long_enough_and_repeat_while_looked_at)
{
    fired once, again;
    // Both interests name the same object and differ in the flag before the callback: 0 fires once
    // and is dropped, 1 goes on firing. The last argument is the key that remove_interest matches.
    visual.add_interest(other.get(), 0xFFFF, 10, 0.5f, 0.008f, 0, 0, serializable_callback(&once, 0, &fired::call), &once);
    visual.add_interest(other.get(), 0xFFFF, 10, 0.5f, 0.008f, 0, 1, serializable_callback(&again, 0, &fired::call),
                        &again);
    EXPECT_EQ(other->looked_at, 2u);
    EXPECT_TRUE(visual.find_interest(other.get()));
    look();
    for (int i = 0; i < 4; ++i)
        (void)visual.update(5, callbacks, 0);
    // The list isn't cleared between updates, so the four add up: none at 5 ms, two at 10 ms, one
    // at 15 ms and one at 20 ms.
    EXPECT_EQ(callbacks.size(), 4u) << "at 10 ms both, then the repeating one each update";
    EXPECT_EQ(visual.interest_count(), 1u);
    visual.remove_interest(other.get(), &again);
    // Two looks were begun and a single end was reported, so 2 goes to 1. The interest that fired
    // left without an end of its own.
    EXPECT_EQ(other->looked_at, 1u) << "the one not fired was never told";
    EXPECT_FALSE(visual.find_interest(other.get()));
}

TEST_F(visual_memory, active_data_keeps_the_values_and_a_damaged_count_loads_none)
{
    look();
    (void)visual.update(5, callbacks, 0);
    vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { visual.save_active(out, memory_now()); });
    owning_memory loaded;
    loaded.construct(self.get());
    u_archive_ptr in = archive_of(data);
    loaded.visual.load_active(*in, memory_now());
    ASSERT_EQ(loaded.visual.nyv.records.size(), 1u);
    EXPECT_FLOAT_EQ(loaded.visual.nyv.records[0].value, 100);
    EXPECT_EQ(loaded.visual.nyv.records[0].alt, 0);

    // The vision's part is written whole, so the loader gets as far as the visual memory's own
    // count and meets 70000 there with no records behind it.
    vfx::bytes damaged = vfx::archive_bytes(0, [&](u_archive& out) {
        visual.vision.save_active(out, memory_now());
        out.w_u32(0, "_not_yet_visible_objects", "u32", 70000);
    });
    support::log_capture lines;
    u_archive_ptr bad = archive_of(damaged);
    loaded.visual.load_active(*bad, memory_now());
    // The record from the first load is gone as well: a load replaces what was there, even when it
    // fails.
    EXPECT_EQ(loaded.visual.nyv.records.size(), 0u);
    EXPECT_TRUE(lines.has("! visual memory"));
}

TEST_F(visual_memory, the_nearest_to_the_aim_line_wins_and_the_friend_filter_holds)
{
    // Stands 0.3 m to the side at the same depth and is added first, so winning by order of entry
    // would pick the wrong body.
    gtl::intrusive_ptr<target> aside = target_at(0.3f, 0, 0.3f);
    visual.vision.clear_candidates();
    ASSERT_TRUE(visual.vision.add_candidate(*aside));
    ASSERT_TRUE(visual.vision.add_candidate(*other));
    visual.vision.process_frustum(self.get(), {0, 0.5f, 0}, {0, 0, 1}, 5.0f, 0.5f, 4, 0);
    (void)visual.update(5, callbacks, 0);
    gtl::weak_ptr<uobject> found;
    _vec3<float> point = {0, 0, 0};
    float score = -1;
    const _vector c = other->center();
    // Two metres behind the other body's centre, looking along +z, so the aim line runs through
    // that centre and its score is close to 0.
    const _vec3<float> eye = {c.x, c.y, c.z - 2};
    ASSERT_TRUE(visual.find_ntd_enemy(eye, {0, 0, 1}, 100, found, point, score, 0));
    EXPECT_EQ(found.get(), other.get()) << "the one on the aim line";
    EXPECT_LT(score, 0.01f);
    EXPECT_FALSE(visual.find_ntd_enemy(eye, {0, 0, 1}, 100, found, point, score, 1)) << "no enemy among them";
    // A failed search empties the result; the body found by the call before must not linger in it.
    EXPECT_EQ(found.get(), nullptr);
    EXPECT_EQ(visual.ghost_time(other.get()), 0u) << "no ghost";
}

TEST_F(visual_memory, the_owner_is_told_each_seen_objects_value_and_levels_and_the_view_it_looked_from)
{
    // With no item to report, the call has to be harmless and tell the owner nothing.
    visual.update_vision_triggers();
    EXPECT_EQ(self->triggers, 0u) << "nothing seen yet";
    look();
    (void)visual.update(5, callbacks, 0);
    visual.update_vision_triggers();
    EXPECT_EQ(self->triggers, 1u);
    EXPECT_EQ(self->triggered, other.get());
    EXPECT_FLOAT_EQ(self->trigger_value, 100);
    EXPECT_EQ(self->trigger_threat, 1);
    EXPECT_EQ(self->trigger_visible, 1);
    EXPECT_FLOAT_EQ(value(), 100) << "asking changes no value";

    const _vector eye = self->view_position();
    EXPECT_FLOAT_EQ(visual.view_position().x, eye.x);
    EXPECT_FLOAT_EQ(visual.view_position().y, eye.y);
    EXPECT_FLOAT_EQ(visual.view_position().z, eye.z);
    const _vec3<float>& d = visual.view_direction();
    EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-5f) << "a unit direction";
}

TEST_F(visual_memory, an_alarmed_friend_in_clear_sight_hands_over_its_threat_for_at_least_a_second)
{
    gtl::intrusive_ptr<target> foe = target_at(20, 0, 20);
    look();
    (void)visual.update(5, callbacks, 0);
    ASSERT_TRUE(memory.visual.see_clearly(other.get()));
    // Empties the lists so that nothing from the update can pass for a handed-over threat. The
    // take-over below still works afterwards, so clear sight doesn't depend on these lists.
    visual.clear_lists();
    perception_view view;
    view.count = 1;
    view.objects[0].identity = other.get();
    view.objects[0].object = other.get();
    view.objects[0].alarmed = 1;
    view.objects[0].alarm_object = foe.get();
    view.objects[0].alarm_point = {19, 0, 19};
    view.objects[0].alarm_real = {20, 0, 20};
    // Already past, so the second of validity expected at the end can't come from the alarm
    // itself.
    view.objects[0].alarm_until = 0;

    visual.take_over_threats(view, memory_now());
    EXPECT_EQ(memory_space::find_object(*visual.threats, foe.get()), nullptr) << "not a friend";
    other->friendly = true;
    view.objects[0].alarmed = 0;
    visual.take_over_threats(view, memory_now());
    EXPECT_EQ(memory_space::find_object(*visual.threats, foe.get()), nullptr) << "not alarmed";
    view.objects[0].alarmed = 1;
    visual.take_over_threats(view, memory_now());
    const memory_space::visible_object* handed = memory_space::find_object(*visual.threats, foe.get());
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed->squad_mask & 4u, 4u);
    EXPECT_EQ(handed->visible_mask & 4u, 4u);
    // The felt position is taken from alarm_point (19) and the real one from alarm_real (20); the
    // two differ so that a swap would show.
    EXPECT_FLOAT_EQ(handed->feel_pos.x, 19);
    EXPECT_FLOAT_EQ(handed->real_pos.x, 20);
    EXPECT_GE(handed->valid_time, memory_now() + 1000);
}

TEST_F(visual_memory, a_dead_friend_in_clear_sight_hands_over_its_living_killer_for_ever)
{
    gtl::intrusive_ptr<target> killer = target_at(20, 0, 20);
    other->friendly = true;
    other->alive = false;
    other->killed_by = killer.get();
    look();
    (void)visual.update(5, callbacks, 0);
    ASSERT_TRUE(memory.visual.see_clearly(other.get()));
    perception_view view;
    view.count = 1;
    view.objects[0].identity = other.get();
    view.objects[0].object = other.get();
    view.objects[0].position = {0, 0, 0.3f};
    view.objects[0].killer = killer.get();

    // Known dead in this member's list or not, the killer alive or not.
    struct step {
        bool known_dead, killer_alive, handed;
    };
    // Each of the first two rows lacks one condition, and the third has both.
    for (const step c : {step{false, true, false}, step{true, false, false}, step{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "known dead " << c.known_dead << ", killer alive " << c.killer_alive);
        // Emptied for each row, so a threat handed over in one can't be found in the next.
        memory_space::clear_list(visual.threats);
        killer->alive = c.killer_alive;
        {
            threading::scoped_lock hold(visual.visibles->lock);
            memory_space::visible_object* record = memory_space::find_object(*visual.visibles, other.get());
            ASSERT_NE(record, nullptr);
            // Written straight into the record. The body itself is dead in all three rows, so the
            // first row shows that what counts is the death this member knows of. The lock is
            // released at the closing brace, before the take-over runs.
            record->life_state = c.known_dead ? memory_space::object_data::dead : memory_space::object_data::alive;
        }
        visual.take_over_threats(view, memory_now());
        const memory_space::visible_object* handed = memory_space::find_object(*visual.threats, killer.get());
        ASSERT_EQ(handed != nullptr, c.handed);
        if (!handed)
            continue;
        EXPECT_EQ(handed->squad_mask & 4u, 4u);
        EXPECT_FLOAT_EQ(handed->feel_pos.z, 0.3f) << "where the friend lies";
        EXPECT_EQ(handed->valid_time, 0xFFFFFFFFu) << "never expires";
    }
}

} // namespace
