// The memory's records: the perceived position by motion kind, the fill of
// a record from its object, saved times in active data, and the candidate
// lists' selection and inertia.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/memory/memory_managers.h"
#include "ai/memory/memory_records.h"
#include "ai/memory/object_manager.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "objects/base/ai_engine.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "support/test_clock.h"

namespace {

using memory_space::object_data;

// The alive switch lets a test have the object die between two fills without destroying it.
class living : public uobject {
public:
    bool alive = true;
    bool is_alive() const override { return alive; }
};

gtl::intrusive_ptr<living> make_living(float x, float y, float z)
{
    gtl::intrusive_ptr<living> object(new living);
    object->xform.c = {x, y, z, 1};
    return object;
}

// The reader works from a pointer to the caller's bytes, so these stay in a local until the
// loading is done.
u_archive_ptr reader_of(vfx::bytes& data)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

TEST(memory_records, the_perceived_position_follows_the_motion_kind_and_clamps_the_fraction)
{
    object_data d;
    d.feel_pos = {0, 0, 0};
    d.real_pos = {10, 0, 0};
    d.motion_kind = object_data::at_real;
    EXPECT_EQ(d.position_at(0).x, 10);
    d.motion_kind = object_data::at_feel;
    EXPECT_EQ(d.position_at(0).x, 0);
    d.motion_kind = object_data::moving;
    // While moving, the ground's x and y hold the start and end time of the motion. At 1500 the
    // fraction is (1500 - 1000) / 1000 = 0.5, so x is 5.
    d.ground.x = 1000;
    d.ground.y = 2000;
    // 500 lies before the start, where an unsigned subtraction would wrap to a huge number, and
    // must give the felt position. 9000 lies past the end and must stop at the real one.
    const struct {
        u32 now;
        float x;
    } cases[] = {{500, 0}, {1000, 0}, {1500, 5}, {2000, 10}, {9000, 10}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(d.position_at(c.now).x, c.x) << c.now;
}

// The cell, life state and region have marker values for "unknown", but the times are 0. Code that
// tests for an unset time has to know the difference.
TEST(memory_records, the_default_info_is_empty_with_invalid_positions_and_zero_times)
{
    const memory_space::memory_info info;
    EXPECT_TRUE(memory_space::is_invalid(info.feel_pos));
    EXPECT_TRUE(memory_space::is_invalid(info.real_pos));
    EXPECT_EQ(info.ground.cell, -1);
    EXPECT_EQ(info.life_state, 0xFF);
    EXPECT_EQ(info.region, 0xFFFF);
    EXPECT_EQ(info.first_time, 0u);
    EXPECT_EQ(info.valid_time, 0u);
    EXPECT_FALSE(info.remembered());
}

TEST(memory_records, fill_snaps_within_half_a_metre_and_moves_otherwise)
{
    gtl::intrusive_ptr<living> object = make_living(0, 0, 0);
    const gtl::weak_ptr<uobject> ref(object.get());
    object_data d;
    // 0.4 m off on both x and z still snaps, although that is about 0.57 m in a straight line. The
    // half metre is therefore not a limit on the plain distance.
    EXPECT_FALSE(d.fill(ref, nullptr, {0.4f, 0, 0.4f}, 0, 100));
    EXPECT_EQ(d.real_pos.x, 0) << "snapped to the object";
    EXPECT_EQ(d.life_state, object_data::alive);

    const _vec3<float> real = {5, 0, 5};
    // The felt place is 2 m off on each axis, so no snap. The motion starts at the current time
    // 100 and ends at 100 + 400 = 500, the two times kept in ground.x and ground.y.
    EXPECT_FALSE(d.fill(ref, &real, {3, 2, 3}, 400, 100));
    EXPECT_EQ(d.motion_kind, object_data::moving);
    EXPECT_EQ(d.ground.x, 100);
    EXPECT_EQ(d.ground.y, 500);
    // The largest motion time means "at the real place at once". Added to the time like any other
    // it would wrap round to 99.
    EXPECT_FALSE(d.fill(ref, &real, {3, 2, 3}, 0xFFFFFFFF, 100));
    EXPECT_EQ(d.motion_kind, object_data::at_real);
    // The felt height is 2 and the object stands at 0. Without a real position the record takes
    // the object's height.
    EXPECT_FALSE(d.fill(ref, nullptr, {3, 2, 3}, 0, 100));
    EXPECT_EQ(d.real_pos.y, 0) << "no real position given: the object's height";
}

TEST(memory_records, fill_restarts_the_first_time_when_the_object_died_since)
{
    gtl::intrusive_ptr<living> object = make_living(0, 0, 0);
    const gtl::weak_ptr<uobject> ref(object.get());
    object_data d;
    d.first_time = 7;
    // The first fill notes the object as alive. The next one needs this to see a death, as it
    // compares the new life state with the recorded one.
    EXPECT_FALSE(d.fill(ref, nullptr, {0, 0, 0}, 0, 100));
    object->alive = false;
    // True is returned for the change from alive to dead only. The first time then restarts at
    // 300, the time of that fill, in place of the old 7.
    EXPECT_TRUE(d.fill(ref, nullptr, {0, 0, 0}, 0, 300));
    EXPECT_EQ(d.first_time, 300u);
    EXPECT_EQ(d.life_state, object_data::dead);
    EXPECT_FALSE(d.fill(ref, nullptr, {0, 0, 0}, 0, 400)) << "dead twice is no new death";
}

TEST(memory_records, saved_times_keep_zero_unset_and_ages)
{
    memory_space::memory_object saved;
    // 0 and 0xFFFFFFFF are marks, not times, and must come back unchanged. Shifted like the others
    // they would turn into ordinary looking times.
    saved.first_time = 0;
    saved.level_time = 0xFFFFFFFF;
    saved.valid_time = 900;
    saved.owner_mask = 5;
    saved.squad_mask = 7;
    saved.sound = true;
    vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { saved.save_active(out, 1000); });
    u_archive_ptr in = reader_of(data);
    ASSERT_TRUE(in);
    memory_space::memory_object loaded;
    // Saved at 1000 with the valid time 900, an age of 100. Loaded at 5000 the same age gives
    // 4900.
    loaded.load_active(*in, 5000);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(loaded.first_time, 0u);
    EXPECT_EQ(loaded.level_time, 0xFFFFFFFFu);
    EXPECT_EQ(loaded.valid_time, 4900u) << "the same age before the load";
    EXPECT_EQ(loaded.owner_mask, 5u);
    EXPECT_EQ(loaded.squad_mask, 7u);
    EXPECT_TRUE(loaded.sound);
    EXPECT_FALSE(loaded.visual);
    // No object was set before the save, so the load must leave the reference empty.
    EXPECT_FALSE(loaded.object.get());
}

// Who caused a perception comes back from a save with the same object, its
// two positions and the time's age; an entity gone and a damaged record
// load as no object, and the ghost time as none.
TEST(initiator_info, a_saved_initiator_comes_back_with_its_object_places_and_age)
{
    level_test::manual_clock clock;
    clock.advance(2000);
    entities_core registry;
    entities_core* before = g_entities;
    // The global registry is replaced by a local one for the test, so the lookups on loading see
    // only the two entities registered here. It is put back at the end, before the local one is
    // destroyed.
    g_entities = &registry;
    gtl::intrusive_ptr<living> kept = make_living(1, 2, 3), gone = make_living(4, 5, 6);
    ASSERT_TRUE(registry.e_register(uobject::object_ref(kept.get()), 700));
    ASSERT_TRUE(registry.e_register(uobject::object_ref(gone.get()), 701));
    const struct {
        const char* name;
        uobject* object;
        bool unregister, cut;
        const uobject* loaded;
    } cases[] = {
        {"a living entity", kept.get(), false, false, kept.get()},
        {"no object", nullptr, false, false, nullptr},
        {"an entity gone before the load", gone.get(), true, false, nullptr},
        {"a record cut short", kept.get(), false, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        initiator_info saved;
        saved.object = c.object;
        saved.position = {1, 2, 3};
        saved.source_position = {initiator_info::none, 0, 0};
        // Saved 300 ms old. The clock then moves 50 ms, and the loaded time must again lie 300 ms
        // before the new now, so it moves on by those 50 ms.
        saved.time = memory_now() - 300;
        saved.ghost_time = 77;
        vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { saved.save(out); });
        // Eight bytes less than were written, so the load runs out of data and has to report
        // failure.
        if (c.cut)
            data.resize(data.size() - 8);
        // Done after the save, so the bytes still refer to an entity that the registry can no
        // longer supply. The object itself is alive, which shows that registration is what counts.
        if (c.unregister)
            (void)registry.e_unregister(uobject::object_ref(gone.get()), 1);
        clock.advance(50);
        initiator_info loaded;
        // A value different from both the saved 77 and the expected mark, so loading must reset
        // the field itself.
        loaded.ghost_time = 5;
        u_archive_ptr in = reader_of(data);
        ASSERT_TRUE(in);
        loaded.load(*in, 0);
        EXPECT_EQ(in->failed(), c.cut);
        // Checked before the cut row is left, so it holds for a failed load as well.
        EXPECT_EQ(loaded.ghost_time, 0xFFFFFFFFu) << "not saved";
        if (c.cut)
            continue;
        EXPECT_EQ(loaded.object.get(), c.loaded);
        EXPECT_EQ(loaded.position.z, 3.0f);
        EXPECT_EQ(loaded.source_position.x, initiator_info::none) << "no real position";
        EXPECT_EQ(loaded.time, memory_now() - 300) << "the same age as at the save";
    }
    (void)registry.e_unregister(uobject::object_ref(kept.get()), 1);
    g_entities = before;
}

TEST(option_holder, an_option_set_again_replaces_its_value)
{
    option_holder& list = options();
    EXPECT_EQ(&list, &options()) << "one list for the process";
    const uai::option_ids id = uai::option_vision_debug_ex;
    // The list serves the whole process and other tests may have filled it, so the size is
    // compared with this one and not with 0. The id itself may already be there, hence "at most
    // one more".
    const u32 before = list.values.size();
    ASSERT_TRUE(list.set(id, 2.0f));
    ASSERT_TRUE(list.set(id, 0.0f));
    ASSERT_TRUE(list.find(id));
    EXPECT_EQ(*list.find(id), 0.0f);
    EXPECT_LE(list.values.size(), before + 1) << "one pair an id";
}

// ---- candidate lists ----------------------------------------------------------------

using ref_t = gtl::weak_ptr<uobject>;

// The score is simply real_pos.x, and the lowest wins. The switches and counters let a test steer
// each decision of the base class and see the changes it reports.
class scored : public base_object_manager_timed<ref_t, memory_space::uobject_eq> {
public:
    // A key is useful while its object exists. The keys are weak, so releasing the last owner
    // makes a candidate useless.
    bool useful(const ref_t& key, const memory_space::memory_info&) const override { return key.get() != nullptr; }
    float evaluate(const ref_t&, const memory_space::memory_info& info) const override { return info.real_pos.x; }
    void update_data(ref_t&, memory_space::memory_info&) const override {}
    bool on_changing(const ref_t&, const ref_t&, const memory_space::memory_info&,
                     const memory_space::memory_info&) const override
    {
        return allow;
    }
    bool should_remove(const ref_t&, u32 time, const memory_space::memory_info&) const override
    {
        // A record goes when its time is below the limit; with the default 0 nothing is removed.
        return time < remove_before;
    }
    void on_changed(const ref_t* old_key, const ref_t* new_key) override
    {
        ++changes;
        // A null key stands for "no selection" on either side of the change.
        last_old = old_key ? old_key->get() : nullptr;
        last_new = new_key ? new_key->get() : nullptr;
    }
    bool allow = true;
    u32 remove_before = 0;
    int changes = 0;
    const uobject* last_old = nullptr;
    const uobject* last_new = nullptr;
};

// Builds an info whose score in the list above is v.
memory_space::memory_info valued(float v)
{
    memory_space::memory_info info;
    info.real_pos = {v, 0, 0};
    return info;
}

struct candidate_lists : testing::Test {
    level_test::manual_clock clock;
    gtl::intrusive_ptr<living> a = make_living(0, 0, 0), b = make_living(0, 0, 0), c = make_living(0, 0, 0);
    // Weak references: the three owners above are the only ones keeping the bodies alive, so a
    // reset kills one.
    ref_t ra{a.get()}, rb{b.get()}, rc{c.get()};
    scored list;
};

TEST_F(candidate_lists, add_keeps_the_key_and_takes_only_newer_infos)
{
    EXPECT_EQ(list.add(ra, valued(3), 100), 1);
    // Returns 1 although nothing changed: the result says that the key is in the list, not that
    // the info was taken.
    EXPECT_EQ(list.add(ra, valued(9), 100), 1);
    EXPECT_EQ(list.at(0).info.real_pos.x, 3) << "an equal time changes nothing";
    EXPECT_EQ(list.add(ra, valued(9), 101), 1);
    EXPECT_EQ(list.at(0).info.real_pos.x, 9);
    EXPECT_EQ(list.add(ref_t(), valued(1), 200), 0) << "not useful";
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(candidate_lists, the_strictly_lowest_wins_the_earlier_on_ties_never_the_largest_or_nan)
{
    (void)list.add(ra, valued(2), 1);
    (void)list.add(rb, valued(2), 1);
    // Both score 2 and a was added first. Replacing only on a strictly lower score is what keeps
    // the earlier one.
    list.update(0);
    ASSERT_TRUE(list.selected());
    EXPECT_EQ(list.selected()->key.get(), a.get());

    // The search looks for a score strictly below the largest float, so the largest itself never
    // wins, and a NaN fails the comparison. Nothing is selected, so no change is reported either.
    scored other;
    (void)other.add(ra, valued(3.4028235e38f), 1);
    (void)other.add(rb, valued(std::nanf("")), 1);
    other.update(0);
    EXPECT_EQ(other.selected(), nullptr);
    EXPECT_EQ(other.changes, 0);
}

TEST_F(candidate_lists, inertia_keeps_a_useful_selection_until_its_time_then_on_changing_decides)
{
    clock.advance(100);
    (void)list.add(ra, valued(5), 1);
    list.update(0);
    EXPECT_EQ(list.changes, 1);
    // The first selection has no predecessor, so the old key arrives as null.
    EXPECT_EQ(list.last_old, nullptr);
    (void)list.add(rb, valued(1), 1);
    list.update(0);
    EXPECT_EQ(list.selected()->key.get(), a.get()) << "within the inertia time";
    // Moves the clock on by 2200 ms, past the time for which a selection is held. From then on the
    // better score of b, 1 against 5, can matter.
    for (int i = 0; i < 11; ++i)
        clock.advance(200);
    // Past the inertia time the change still needs the consent of on_changing; a refusal leaves a
    // selected, and the next update asks again.
    list.allow = false;
    list.update(0);
    EXPECT_EQ(list.selected()->key.get(), a.get()) << "on_changing refuses";
    list.allow = true;
    list.update(0);
    EXPECT_EQ(list.selected()->key.get(), b.get());
    EXPECT_EQ(list.changes, 2);
    EXPECT_EQ(list.last_old, a.get());
}

TEST_F(candidate_lists, a_selection_that_stops_being_useful_goes_at_once_and_losing_all_tells_once)
{
    (void)list.add(ra, valued(5), 1);
    list.update(0);
    (void)list.add(rb, valued(6), 1);
    // The clock has not moved and b scores worse, 6 against 5. Inertia does not protect a
    // selection whose object is gone.
    a.reset();
    list.update(0);
    EXPECT_EQ(list.selected()->key.get(), b.get());
    EXPECT_EQ(list.changes, 2);
    b.reset();
    list.update(0);
    EXPECT_EQ(list.selected(), nullptr);
    EXPECT_EQ(list.changes, 3);
    EXPECT_EQ(list.last_new, nullptr);
    // With nothing selected before or after there is no change, so on_changed must not be called
    // again.
    list.update(0);
    EXPECT_EQ(list.changes, 3);
}

TEST_F(candidate_lists, clear_keeps_order_and_the_selection_on_its_record)
{
    (void)list.add(ra, valued(5), 10);
    (void)list.add(rb, valued(1), 20);
    (void)list.add(rc, valued(3), 30);
    list.update(0);
    ASSERT_EQ(list.selected()->key.get(), b.get());
    // Removes a, added at time 10, and moves b from index 1 to 0. A selection kept as a bare index
    // or pointer would now show c, so it has to move along with its record.
    list.remove_before = 15;
    list.clear();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.at(0).key.get(), b.get());
    EXPECT_EQ(list.at(1).key.get(), c.get());
    EXPECT_EQ(list.selected()->key.get(), b.get());
    // Now b, added at time 20, goes too, and the selection ends with its record.
    list.remove_before = 25;
    list.clear();
    EXPECT_EQ(list.selected(), nullptr);
}

TEST(threat_comparer, point_threats_are_one_within_a_millimetre_per_axis)
{
    object_data p, q;
    p.real_pos = {1, 2, 3};
    // 0.9 mm off on each axis is about 1.56 mm in all, yet the two are equal: the axes are
    // compared one by one. A single axis 1.1 mm off is enough to part them.
    q.real_pos = {1.0009f, 2.0009f, 3.0009f};
    EXPECT_TRUE(memory_space::threat_comparer()(p, q));
    q.real_pos = {1.0011f, 2, 3};
    EXPECT_FALSE(memory_space::threat_comparer()(p, q));
}

TEST(assign_mt, copies_the_record_or_resets_to_the_default_keeping_first_and_valid_time)
{
    memory_space::object_record<ref_t> rec;
    rec.info = valued(4);
    rec.info.squad_mask = 3;
    memory_space::memory_info out;
    memory_space::assign_mt(out, &rec);
    EXPECT_EQ(out.squad_mask, 3u);
    // Set by hand so that the reset has something to keep. The squad mask falls back to 0 while
    // these two times survive.
    out.first_time = 11;
    out.valid_time = 12;
    // The cast names the record type, which a bare nullptr could not supply to a function
    // template.
    memory_space::assign_mt(out, static_cast<const memory_space::object_record<ref_t>*>(nullptr));
    EXPECT_EQ(out.squad_mask, 0u);
    EXPECT_EQ(out.first_time, 11u);
    EXPECT_EQ(out.valid_time, 12u);
}

TEST(feel_manager, a_visual_memory_subscribes_its_debug_drawing_for_its_life_and_binds_its_owner)
{
    gtl::intrusive_ptr<living> body = make_living(0, 0, 0);
    // Other objects of the process may be subscribed as well, so the counts are compared with this
    // one.
    const u32 before = notifier().subscribers(0);
    {
        base_memory_manager memory;
        memory.construct(body.get());
        EXPECT_EQ(notifier().subscribers(0), before + 1);
        EXPECT_EQ(memory.visual()->owner(), body.get());
        memory.destroy();
        EXPECT_EQ(notifier().subscribers(0), before);
        EXPECT_EQ(memory.visual(), nullptr);
        // After a destroy the hub can be constructed again. The second call in a row must not add
        // another subscription, or the end would leave one behind.
        memory.construct(body.get());
        memory.construct(body.get());
        EXPECT_EQ(notifier().subscribers(0), before + 1) << "constructed twice, subscribed once";
    }
    // The hub was still constructed when its block ended, so it is the destructor that
    // unsubscribes here, not a call to destroy.
    EXPECT_EQ(notifier().subscribers(0), before) << "its end unsubscribes";
}

} // namespace
