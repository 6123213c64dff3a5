// The particle system model: its items' timetables, probabilities, stops,
// rewinds, time limits, modifier and render list.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "particles/effect_def.h"
#include "particles/effect_inst.h"
#include "particles/particle_manager.h"
#include "particles/particle_render.h"
#include "particles/system_def.h"
#include "support/log_capture.h"
#include "uRender/front/crender.h"
#include "uRender/models/model_particles.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Effects "a" to "z" and "dead" (no particles, never bound), systems by
// name, and a clock the test turns.
class clocked_manager final : public upapi::particle_manager {
public:
    // Instances are plain heap objects here. The matching free_inst below gives back their
    // particle buffers as well.
    upapi::effect_inst* alloc_inst() override { return new upapi::effect_inst; }
    void free_inst(upapi::effect_inst*& inst) override
    {
        // The buffers belong to the particle renderer's shared memory, so they go back there. This
        // has to come before the delete, because the pointers to them are kept in the instance
        // itself.
        for (upapi::particle_t* buffer : inst->particles)
            g_particles_render->free_shared_memory(buffer);
        delete inst;
        inst = nullptr;
    }
    // Both clocks read the same field, so a system sees the test's time whichever of the two it
    // asks for.
    u32 time_global() const override { return clock; }
    u32 time_async() const override { return clock; }
    upapi::effect_def* find_effect(const str_shared& name) override
    {
        // Three effects are known here. Any other name, such as "missing" in a test below, gets
        // null, which is how an item without a definition is produced.
        for (upapi::effect_def* each : {&flash, &smoke, &spark})
            if (each->name == name)
                return each;
        return nullptr;
    }
    upapi::system_def* find_system(const str_shared& name) override
    {
        for (upapi::system_def* each : systems)
            if (each->name == name)
                return each;
        return nullptr;
    }

    // Tests count their moments from this value: an item starting at 100 in a system played now
    // starts at 1100.
    u32 clock = 1000;
    upapi::effect_def flash{str_shared("flash")}, smoke{str_shared("smoke")}, spark{str_shared("spark")};
    // The pointers are not owned. The fixture adds its own definition, which lives as long as the
    // manager does.
    std::vector<upapi::system_def*> systems;
};

// Items stop hard unless told otherwise.
upapi::sp_item* item_of(const char* effect, u32 start = 0, u32 stop = 0, float probability = 1,
                        u8 flags = upapi::sp_item::fl_enabled)
{
    // The caller owns the item until set_items or a direct push puts it into the definition, whose
    // items set_items deletes.
    auto* item = new upapi::sp_item;
    item->flags = flags;
    item->main_effect_name = str_shared(effect);
    item->timetable_1 = start;
    item->timetable_2 = stop;
    item->probability = probability;
    return item;
}

class system_fixture : public ::testing::Test {
protected:
    // The body runs once all members are built, so the definition's address is good by then. The
    // manager in use before is kept for the destructor to put back.
    system_fixture() : previous(std::exchange(g_particles, &manager)) { manager.systems.push_back(&definition); }
    ~system_fixture() override
    {
        // The order matters. The model is let go and the dying models are destroyed while this
        // manager is still installed and the items still exist; then the items are deleted and the
        // earlier manager returns.
        model = nullptr;
        rimpl.meshes().destroy_all_dying();
        set_items({});
        g_particles = previous;
    }

    void set_items(const std::vector<upapi::sp_item*>& items)
    {
        // Deletes the items of the previous call, so a test may call this once per row. An empty
        // list just clears the definition.
        for (upapi::sp_item* item : definition.items)
            delete item;
        definition.items.clear();
        for (upapi::sp_item* item : items)
            (void)definition.items.push_back(item);
    }

    urender::model_particle_system& made()
    {
        // The name matches the fixture's definition, so items and time limit must be set before
        // this call. The member holds the model: the returned reference is good until the next
        // made() or the end of the test.
        model = rimpl.model_create_particles(str_shared("demo"));
        return *static_cast<urender::model_particle_system*>(model->dcast_model_base());
    }
    // The next frame's update at `clock`.
    void update_at(urender::model_particle_system& system, u32 clock)
    {
        manager.clock = clock;
        // The frame number rises on each call even if the clock stands still, so a repeated clock
        // value still counts as a new frame.
        system.update_in_frame(++frame);
    }
    static bool effect_playing(const urender::model_particle_system& system, u32 index)
    {
        // An index past the children gives false, the same answer as a stopped effect. Tests that
        // need to tell the two apart check child_count first.
        const urender::model_base* child = index < system.child_count() ? system.child(index) : nullptr;
        const auto* effect = static_cast<const urender::model_particle_effect*>(child);
        return effect && effect->playing();
    }

    clocked_manager manager;
    upapi::particle_manager* previous;
    upapi::system_def definition{str_shared("demo")};
    gtl::intrusive_ptr<urender::model> model;
    u32 frame = engine.frame() + 100;
};

TEST_F(system_fixture, items_start_and_stop_when_their_moments_fall_in_an_update)
{
    // Moments in ms after play; the clock before play is 1000.
    struct row {
        u32 start, stop;
        u32 clock;
        bool playing;
        const char* why;
    };
    // With play at 1000, a start of 100 falls at 1100: an update at 1050 is too early, one at 1101
    // has passed it. A stop of 200 falls at 1200, between 1150 and 1300. A stop of 0 means no
    // stop, as the first row shows.
    const row rows[] = {
        {0, 0, 1000, true, "timetable 0 plays at play's own update"},
        {100, 0, 1050, false, "before its start"},
        {100, 0, 1101, true, "its start fell in the update"},
        {0, 200, 1150, true, "before its stop"},
        {0, 200, 1300, false, "its stop fell in the update"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.why);
        set_items({item_of("flash", r.start, r.stop)});
        manager.clock = 1000;
        urender::model_particle_system& system = made();
        system.play(m43f_identity, {0, 0, 0}, 0, 1);
        // The first row makes no update of its own, which shows that play already runs one.
        if (r.clock != 1000)
            update_at(system, r.clock);
        // The child is there even when its effect does not play, so a false below means a silent
        // effect and not a missing one.
        ASSERT_EQ(system.child_count(), 1u);
        EXPECT_EQ(effect_playing(system, 0), r.playing);
    }
}

TEST_F(system_fixture, probabilities_are_strict_and_reject_nan_and_negatives)
{
    // A seed whose next draw is exactly 1.
    u32 seed = 0;
    // The arithmetic wraps at 32 bits, and the shift binds before the mask, so bits 16 to 30 of
    // the next state are compared with the largest 15-bit value.
    while (((seed * 214013u + 2531011u) >> 16 & 0x7FFF) != 0x7FFF)
        ++seed;
    struct row {
        float probability;
        u32 seed;
        bool playing;
    };
    // An item starts if the draw is less than its probability. A draw of 1 is not less than 1, so
    // the first row fails. Seed 1 gives 2745024 >> 16 = 41, about 0.00125 of the range: less than
    // 1, but not less than 0 or -1, and any comparison with NaN is false.
    const row rows[] = {{1, seed, false},
                        {1, 1, true},
                        {-1, 1, false},
                        {std::numeric_limits<float>::quiet_NaN(), 1, false},
                        {0, 1, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.probability);
        set_items({item_of("flash", 0, 0, r.probability)});
        urender::model_particle_system::seed_sys_random(r.seed);
        urender::model_particle_system& system = made();
        system.play(m43f_identity, {0, 0, 0}, 0, 1);
        EXPECT_EQ(effect_playing(system, 0), r.playing);
    }
}

TEST_F(system_fixture, a_standing_clock_applies_only_the_pending_request)
{
    set_items({item_of("flash", 50)});
    urender::model_particle_system& system = made();
    system.play(m43f_identity, {0, 0, 0}, 0, 1);
    // The clock has not moved since play, so the start at 1050 is still ahead.
    update_at(system, 1000);
    EXPECT_FALSE(effect_playing(system, 0)) << "no time passed: its start did not fall";
    system.stop(1);
    update_at(system, 1000);
    EXPECT_TRUE(system.stopping()) << "the soft stop is applied all the same";
    // The start at 1050 lies inside this update, so it is the soft stop that keeps the item from
    // starting.
    update_at(system, 1100);
    EXPECT_FALSE(effect_playing(system, 0)) << "a stopping system starts nothing";
    EXPECT_FALSE(system.playing()) << "nothing alive: the system is done";
}

TEST_F(system_fixture, the_time_limit_asks_for_a_soft_stop_applied_at_the_next_update)
{
    set_items({item_of("flash", 0, 0, 1, upapi::sp_item::fl_enabled | upapi::sp_item::fl_soft_stop)});
    // A limit of 0 means no limit, which is what looped reports.
    definition.time_limit = 0;
    urender::model_particle_system& looped = made();
    EXPECT_TRUE(looped.looped());
    definition.time_limit = 5000;
    urender::model_particle_system& system = made();
    EXPECT_FALSE(system.looped());
    system.play(m43f_identity, {0, 0, 0}, 0, 1);
    // Played at 1000: the clock started at 999.
    update_at(system, 999 + 5000);
    // 5001 ms have passed, the first value over the limit. Had the update at 5000 already asked
    // for the stop, this one would have applied it and the check below would fail.
    update_at(system, 999 + 5001);
    EXPECT_FALSE(system.stopping()) << "past the limit: the request waits for the next update";
    update_at(system, 999 + 5002);
    EXPECT_TRUE(system.stopping());
}

TEST_F(system_fixture, a_rewind_after_a_soft_stop_restarts_the_clock_and_the_items)
{
    // A soft stop lets the effect live out: the system stays.
    set_items({item_of("flash", 100, 0, 1, upapi::sp_item::fl_enabled | upapi::sp_item::fl_soft_stop)});
    urender::model_particle_system& system = made();
    system.play(m43f_identity, {0, 0, 0}, 0, 1);
    update_at(system, 1200);
    ASSERT_TRUE(effect_playing(system, 0));
    system.stop(1);
    update_at(system, 1300);
    EXPECT_TRUE(system.stopping());
    system.rewind();
    update_at(system, 1350);
    EXPECT_FALSE(system.stopping());
    EXPECT_TRUE(system.playing());
    EXPECT_FALSE(effect_playing(system, 0)) << "stopped hard by the rewind, not started yet";
    // Whether the clock restarts from 1300 or from 1350, a start 100 ms later falls after the
    // update at 1350 and before this one.
    update_at(system, 1460);
    EXPECT_TRUE(effect_playing(system, 0)) << "its start fell again after the rewind";
}

TEST_F(system_fixture, a_hard_stop_ends_the_system_at_the_next_update)
{
    set_items({item_of("flash"), item_of("smoke")});
    urender::model_particle_system& system = made();
    system.play(m43f_identity, {0, 0, 0}, 0, 1);
    EXPECT_EQ(system.child_count(), 2u);
    system.stop(0);
    // The stop is a request: the system still counts as playing until an update carries it out and
    // drops its children.
    EXPECT_TRUE(system.playing());
    update_at(system, 1100);
    EXPECT_FALSE(system.playing());
    EXPECT_EQ(system.child_count(), 0u);
}

TEST_F(system_fixture, models_past_64_are_left_out_and_logged_once_a_play)
{
    // Six more than the limit, so several items are refused in the same play, yet one log line is
    // expected. The items are pushed straight into the definition, and the destructor's set_items
    // deletes them.
    for (int i = 0; i < 70; ++i)
        (void)definition.items.push_back(item_of("spark"));
    support::log_capture log;
    urender::model_particle_system& system = made();
    system.play(m43f_identity, {0, 0, 0}, 0, 1);
    for (u32 clock = 1100; clock < 1500; clock += 33)
        update_at(system, clock);
    EXPECT_EQ(system.child_count(), 64u);
    u32 skipped = 0;
    for (const std::string& line : log.lines())
        skipped += line.find("!skipped spawn of particle model: spark (MORE THAN 64)") != std::string::npos;
    EXPECT_EQ(skipped, 1u);
}

TEST_F(system_fixture, an_item_without_an_effect_definition_starts_nothing)
{
    set_items({item_of("missing"), item_of("flash")});
    urender::model_particle_system& system = made();
    system.play(m43f_identity, {0, 0, 0}, 0, 1);
    // The item without a definition keeps its place among the children, so child indices still
    // match item indices.
    ASSERT_EQ(system.child_count(), 2u);
    EXPECT_FALSE(effect_playing(system, 0));
    EXPECT_TRUE(effect_playing(system, 1));
}

TEST_F(system_fixture, the_modifier_goes_only_with_its_own_definition_and_object)
{
    // The address is just a value to compare with. No modif_def lies behind it, so the calls below
    // must not read through it.
    upapi::modif_def* wind = reinterpret_cast<upapi::modif_def*>(&manager);
    urender::model_particle_system& system = made();
    system.append_modifier(wind, gtl::weak_ptr<uobject>(), str_shared("bone"), _matrix{});
    EXPECT_TRUE(system.has_modifier());
    // The object matches here and the definition does not: one match of the two is not enough to
    // remove the modifier.
    system.remove_modifier(nullptr, gtl::weak_ptr<uobject>());
    EXPECT_TRUE(system.has_modifier()) << "another definition keeps it";
    system.remove_modifier(wind, gtl::weak_ptr<uobject>());
    EXPECT_FALSE(system.has_modifier());
}

} // namespace
