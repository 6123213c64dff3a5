// The gas mask without the engine, worn by a player whose inventory holds
// the filter stock: its record (stages sorted, a stage count past the data
// refused), the stage of a condition, the filter time spent, ramped,
// loaded from and given back to the stock, the empty mask taken off, the
// low-filter warning, the saved and loaded times, the quiet activation
// after a load, the scaled hits, the worn mask that cannot break, the
// rules of taking a mask, the held use that swaps a found mask in and the
// transition a lost view model finishes; the glass: the fogging curve, the forced and the
// dead player's glass, the rules that switch the camera's effect on and
// off, the crash events, the overlay textures of the stages; the filters:
// whole seconds, the room a found one needs, the stock it pours into, the
// change that reloads the worn mask.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/items/filter.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "game_data/device_writer.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/uobject_t.h"
#include "support/journal_sounds.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame_hud.h"
#include "uRender/front/texture.h"

namespace gasmask_cases {

// The reader gets the pointer and length of the caller's bytes, so each caller keeps them in a
// local that lives until the archive has been read.
u_archive_ptr archive_of(const vfx::bytes& data)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

using mask_kind = object_manager_hud<gasmask, gasmask_hud_item, 0>;
using mask_object = mask_kind::records::object_type;
using stock_object = uobject_t<filter, 0, 25>;
// The class id given to the mask manager and the first half of the key under which its records are
// loaded and looked up. The filters further down use a different id.
constexpr u32 mask_class = 0x7E5710E1u;

// The base record, whose numbers the expectations below rest on. A mask holds 60 s, so a stock of
// 100 s fills it and keeps 40 s; the low-filter border is 10 s; an emptied mask gets 3 s for its
// removal. Change a value here and the sums in the tests change with it.
vfx::gasmask_record staged_record()
{
    vfx::gasmask_record r;
    r.after_take_off_time = 3;
    r.critical_usage_time = 10;
    r.snd_lowfilter = "low_filter";
    r.snd_lowfilter_surv = "low_filter_survival";
    r.max_filter_time = 60;
    // The share of a passed-on hit that grows back per second since the last one: at 2, a gap of
    // 100 ms lets through 0.1 x 2 = 0.2 of the force.
    r.single_hit_apply_speed = 2;
    // Out of order: the reader sorts them, highest first.
    r.stages = {{.threshold = 0.25f, .crash_bone = "crack_3", .gh_sound = "crack_sound_3"},
                {.threshold = 0.75f, .crash_bone = "crack_1", .gh_sound = "crack_sound_1"},
                {.threshold = 0.5f, .crash_bone = "crack_2", .gh_sound = "crack_sound_2"}};
    r.camera_gasmask_blink = "masks\\blink";
    return r;
}

// ---- the record ----

TEST(gasmask_record, reads_its_stages_sorted_and_the_view_models_keys)
{
    const vfx::bytes data = vfx::gasmask_static_data(staged_record(), false);
    u_archive_ptr in = archive_of(data);
    // The version stands first in the archive and both loaders take it as an argument, so it has
    // to be read before either of them runs.
    const u16 version = in->r_u16(0, "version");
    gasmask::static_params params;
    params.load(*in, version);
    gasmask_hud_item::static_params view;
    // The view model's keys follow the mask's in the same archive, so this load continues where
    // the first one stopped. Swapping the two would read the wrong bytes.
    view.load(*in, params.hud_model, version);
    EXPECT_FALSE(in->failed());
    // Nothing left over shows that the two loaders together consume exactly what the writer wrote.
    EXPECT_EQ(in->unread(), 0);
    ASSERT_EQ(params.health_sets.size(), 3u);
    // The record lists 0.25, 0.75, 0.5; checking the first, middle and last entries shows the
    // order 0.75, 0.5, 0.25, with each bone name moved along with its threshold.
    EXPECT_EQ(params.health_sets[0].threshold, 0.75f);
    EXPECT_EQ(params.health_sets[2].threshold, 0.25f);
    EXPECT_STREQ(params.health_sets[1].crash_bone.c_str(), "crack_2");
    EXPECT_EQ(params.max_filter_time, 60);
    EXPECT_STREQ(view.camera_gasmask_blink.c_str(), "masks\\blink");
}

TEST(gasmask_record, a_stage_count_past_its_data_fails_the_record_with_one_line)
{
    // One count is just too large for 16 bits and the other is the largest u32. In both cases the
    // writer still stores three stages, so the claim runs far past the data.
    for (const u32 claimed : {70000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(claimed);
        vfx::gasmask_record r = staged_record();
        r.claimed_stage_count = claimed;
        const vfx::bytes data = vfx::gasmask_static_data(r, false);
        u_archive_ptr in = archive_of(data);
        const u16 version = in->r_u16(0, "version");
        support::log_capture log;
        gasmask::static_params params;
        params.load(*in, version);
        EXPECT_TRUE(in->failed());
        // No half-read list may remain: the three stages that are present are not kept either, and
        // the archive itself is marked as failed.
        EXPECT_TRUE(params.health_sets.empty());
        EXPECT_EQ(log.count("!"), 1) << "one line";
    }
}

TEST(gasmask_record, the_stage_of_a_condition_is_the_lowest_threshold_not_below_it)
{
    gasmask::static_params params;
    EXPECT_EQ(params.current_health_set(0.5f), nullptr) << "no stages: none";
    // The stages are filled in by hand in the order the loader would leave them, highest first,
    // because the lookup relies on that order.
    params.health_sets.resize(3);
    params.health_sets[0].threshold = 0.75f;
    params.health_sets[1].threshold = 0.5f;
    params.health_sets[2].threshold = 0.25f;
    // A stage of -1 stands for a null result, a mask still intact. A condition equal to a
    // threshold already counts as that stage: 0.5 gives stage 1. For 0.6 the thresholds 0.5 and
    // 0.25 lie below it, which leaves 0.75, stage 0; for 0.0 all three qualify and the lowest,
    // stage 2, wins.
    const struct {
        float condition;
        int stage;
    } cases[] = {{0.9f, -1}, {0.75f, 0}, {0.6f, 0}, {0.5f, 1}, {0.3f, 1}, {0.25f, 2}, {0.1f, 2}, {0.2f, 2}, {0.0f, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        const gasmask::health_set* got = params.current_health_set(c.condition);
        // Compares addresses, not values: the lookup returns a pointer into the list itself.
        EXPECT_EQ(got, c.stage < 0 ? nullptr : &params.health_sets[size_t(c.stage)]);
    }
}

// ---- the worn mask ----

// The filter stock in slot 8 and the mask in slot 4; never busy unless
// told.
class mask_inventory final : public inventory {
public:
    // An absent slot reads as null, so a test can take the filter stock away by erasing slot 8.
    // The second parameter is ignored.
    inventory_item* get_item(u32 slot, int) const override
    {
        const auto found = slots.find(slot);
        return found == slots.end() ? nullptr : found->second;
    }
    bool busy(int, int) const override { return is_busy; }
    bool action(u32 id, u32 flags) override
    {
        actions.push_back(std::to_string(id) + "/" + std::to_string(flags));
        return true;
    }
    // Drops and takes are only noted here and no item changes hands, so a test that expects a take
    // looks in these lists and not at the slots.
    void drop_task(inventory_item* item, const gtl::weak_ptr<uobject>&, bool) override { dropped.push_back(item); }
    void take_task(inventory_item* item) override { taken.push_back(item); }
    // A number the test sets by hand. It is not summed from the stock in slot 8, so the capacity
    // rule can be tried at exact borders.
    u32 filters_time() const override { return total_filters; }

    // Plain pointers that own nothing. The fixture's smart pointers keep the items alive.
    std::map<u32, inventory_item*> slots;
    std::vector<std::string> actions;
    std::vector<inventory_item*> dropped;
    std::vector<inventory_item*> taken;
    bool is_busy = false;
    u32 total_filters = 0;
};

class wearer : public cplayer {
public:
    // A health above zero makes the wearer count as living for the glass, and without
    // spend_filters an update would leave the filter time alone.
    wearer()
    {
        health = 1;
        spend_filters = true;
    }
    ::inventory* player_inventory() const override { return carried; }
    // Counts the request without taking the mask off. The mask therefore stays on after it asked,
    // and a further update can show whether it asks twice.
    void action_gasmask() override { ++gasmask_actions; }
    // Both notices go into one list, so a test can check their order as well as their values.
    void notify_gasmask_begin(int value) override { notices.push_back("begin " + std::to_string(value)); }
    void notify_gasmask(int value) override { notices.push_back("mask " + std::to_string(value)); }
    mask_inventory* carried = nullptr;
    int gasmask_actions = 0;
    std::vector<std::string> notices;
};
using wearer_object = uobject_t<wearer, 0, 25>;

// The level whose player and control entity are the wearer.
class wearer_level final : public igame_level {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uobject* controlled_entity() const override { return hero; }
    uobject* player() const override { return hero; }
    dialog_mode& dialog() override { return m_dialog; }
    // Both getters return this one pointer. Setting it to null leaves the level with no control
    // entity, which is how a test makes the mask belong to somebody else.
    uobject* hero = nullptr;

private:
    support::quiet_dialog m_dialog;
};

// Builds a small world around one player: a level that names him, an inventory double he carries
// and a filter stock in slot 8. Masks come from the real manager through make() and found_mask(),
// and time moves only when a test advances the clock or passes milliseconds to update_state().
class gasmask_fixture : public ::testing::Test {
protected:
    gasmask_fixture() : manager(mask_class) {}

    void SetUp() override
    {
        // The timer queue and the network mode belong to the engine, which outlives a single test,
        // so both are reset before the test and again after it.
        engine.timing().queue().clear();
        engine.network_mode = 0;
        hero->carried = &items;
        level.hero = hero.get();
        // The global level is pointed at a member of this fixture and must be put back in
        // TearDown, or it would dangle once the fixture is gone.
        previous_level = g_level;
        g_level = &level;
        // The item is told its slot and the inventory map is told about the item; the two do not
        // inform each other here.
        stock->item_slot(8);
        items.slots[8] = stock.get();
        // The stock's capacity (its record's "slot_max_num" else).
        hero->vs_slot_max_num = 600;
    }
    void TearDown() override
    {
        engine.timing().queue().clear();
        engine.network_mode = 0;
        // Every object that was handed out is detached from its parent while the hero and the
        // level still exist. The level pointer is restored after that.
        for (auto& object : objects)
            (void)object->set_parent(gtl::weak_ptr<uobject>(), parent_context{});
        g_level = previous_level;
    }

    // Writes the record to bytes, loads it as static data under the class and static id, then
    // creates a mask from it in the state of a carried one: full health, inventory known, the hero
    // as parent, slot 4 filled. A test with a different record passes a static id of its own. The
    // mask is off and holds no filter time until it is activated.
    mask_object* make(const vfx::gasmask_record& record = staged_record(), u32 static_id = 1)
    {
        const vfx::bytes data = vfx::gasmask_static_data(record, false);
        static_params_base* params = manager.cache().load_static_data({mask_class, static_id}, archive_of(data));
        mask_object* made = static_cast<mask_object*>(manager.set_static_data(manager.cache().create_object(), params));
        made->health = 1;
        made->holding_inventory(&items);
        (void)made->set_parent(gtl::weak_ptr<uobject>(static_cast<uobject*>(hero.get())), parent_context{});
        items.slots[4] = made;
        // This list holds the reference that keeps the mask alive, so the plain pointer returned
        // is good for the whole test.
        objects.push_back(made);
        return made;
    }
    // A mask of the record lying in the world, which the player may take.
    gtl::intrusive_ptr<mask_object> found_mask(u32 static_id = 1)
    {
        // Looks the record up and does not load it, so make() must have run with the same static
        // id first. The result is not entered in the objects list: the caller holds the only
        // reference, and a caller that gives it a parent has to remove that itself.
        gtl::intrusive_ptr<mask_object> found = static_cast<mask_object*>(manager.set_static_data(
            manager.cache().create_object(), manager.cache().static_data({mask_class, static_id})));
        found->health = 1;
        found->flags0 |= inventory_item_object::take_flag;
        return found;
    }
    // Puts the mask on and ends its dress motion.
    void wear(gasmask& mask)
    {
        // A failed ASSERT leaves only this helper, and the test goes on, so look for the first
        // failure in the output.
        ASSERT_TRUE(mask.activate());
        // No animation plays without the engine, so the end of the dress motion is reported by
        // hand. Until then the mask is still dressing.
        mask.on_animation_end(str_shared("dress"), -1);
        ASSERT_TRUE(mask.activated_state());
    }

    level_test::manual_clock clock;
    support::journal_sounds sounds;
    // Members are destroyed in reverse order. The manager stands above the objects list so that
    // the masks are released before the manager that made them.
    mask_kind manager;
    mask_inventory items;
    wearer_level level;
    igame_level* previous_level = nullptr;
    gtl::intrusive_ptr<wearer_object> hero = new wearer_object;
    gtl::intrusive_ptr<stock_object> stock = new stock_object;
    std::vector<gtl::intrusive_ptr<uobject>> objects;
};

TEST_F(gasmask_fixture, put_on_empty_it_loads_the_stock_and_taken_off_gives_the_rest_back)
{
    gasmask* mask = make();
    // Set before the mask goes on, because activation is what moves time out of the stock: 100 -
    // 60 leaves 40.
    stock->time = 100;
    wear(*mask);
    EXPECT_EQ(mask->current_time, 60.0f);
    EXPECT_EQ(mask->total_time, 60.0f);
    EXPECT_EQ(stock->time, 40.0f);
    EXPECT_TRUE(mask->is_hidden()) << "a worn mask is not seen in first person";

    // Pretends that 35 of the 60 s were used. The return is then 40 + 25 = 65, and both times of
    // the mask fall to zero.
    mask->current_time = 25;
    mask->deactivate();
    EXPECT_EQ(stock->time, 65.0f) << "the 25 s left go back";
    EXPECT_EQ(mask->current_time, 0.0f);
    EXPECT_EQ(mask->total_time, 0.0f);
    EXPECT_FALSE(mask->is_hidden()) << "seen while it comes off";
}

TEST_F(gasmask_fixture, the_stock_takes_back_no_more_than_its_capacity)
{
    gasmask* mask = make();
    hero->vs_slot_max_num = 50;
    stock->time = 40;
    // The dress motion is not ended here, yet the time has already arrived: loading belongs to the
    // start of the activation.
    mask->activate();
    EXPECT_EQ(mask->current_time, 40.0f) << "the whole stock, less than the mask holds";
    // Refilled by hand so that the return overshoots: 40 + 25 = 65 against a capacity of 50. The
    // 15 s above it are lost.
    stock->time = 40;
    mask->current_time = 25;
    mask->deactivate();
    EXPECT_EQ(stock->time, 50.0f);
}

TEST_F(gasmask_fixture, each_update_spends_its_frame_and_a_script_speed_ramps_in)
{
    gasmask* mask = make();
    stock->time = 100;
    wear(*mask);
    // The argument is in milliseconds while the filter time is in seconds, so at the normal speed
    // of 1 this costs 0.016.
    mask->update_state(16);
    EXPECT_NEAR(mask->current_time, 60.0f - 0.016f, 1e-5f);

    // Asks for double consumption, reached over 500 ms. From 1 to 2 in half a second is 2 per
    // second, or 0.032 for each 16 ms update.
    mask->vs_gasmask_ss(2, 500);
    float before = mask->current_time;
    float expected_x = 1;
    // The speed reaches 2 at the 32nd update, since 31 x 0.032 is only 0.992. The remaining
    // updates check that it stays there and does not overshoot.
    for (int i = 0; i < 40; ++i) {
        mask->update_state(16);
        expected_x = std::fmin(expected_x + 0.032f, 2.0f);
        ASSERT_NEAR(mask->active_vec.x, expected_x, 1e-4f) << i;
        // The update ramps the speed first and spends afterwards: the first step already costs
        // 0.016 x 1.032.
        ASSERT_NEAR(before - mask->current_time, 0.016f * expected_x, 1e-4f) << i;
        before = mask->current_time;
    }
    EXPECT_EQ(mask->active_vec.x, 2.0f);

    mask->vs_gasmask_ss(1, 0);
    mask->update_state(16);
    EXPECT_EQ(mask->active_vec.x, 1.0f) << "a change in 0 ms takes one update";
}

TEST_F(gasmask_fixture, nothing_is_spent_while_off_switched_off_by_script_or_changing_filters)
{
    gasmask* mask = make();
    stock->time = 100;
    // The stock is full but the mask was not put on, so there is no time to spend and none is
    // fetched.
    mask->update_state(16);
    EXPECT_EQ(mask->current_time, 0.0f) << "off";
    wear(*mask);
    // The three reasons are tried one at a time, and the script switch is put back before the
    // pending filter change is set, so each must stop the spending alone.
    hero->spend_filters = false;
    mask->update_state(16);
    EXPECT_EQ(mask->current_time, 60.0f);
    hero->spend_filters = true;
    mask->filter_change_pending = true;
    mask->update_state(16);
    EXPECT_EQ(mask->current_time, 60.0f);
}

TEST_F(gasmask_fixture, an_empty_mask_with_an_empty_stock_is_taken_off_once)
{
    gasmask* mask = make();
    // Less than one update costs, yet not zero: the mask goes on with something in it and the
    // first 16 ms use it up.
    stock->time = 0.0005f;
    wear(*mask);
    ASSERT_NEAR(mask->current_time, 0.0005f, 1e-7f);
    mask->update_state(16);
    EXPECT_EQ(hero->gasmask_actions, 1) << "the take-off action";
    // The refill is set in the same update that asks for the removal, so the wearer still has air
    // while the mask comes off. Total time is set with it, which makes the fraction left start at
    // full again.
    EXPECT_EQ(mask->current_time, 3.0f) << "after_take_off_time";
    EXPECT_EQ(mask->total_time, 3.0f);
    EXPECT_TRUE(mask->flags_active & gasmask::take_off_started);
    // The take_off_started flag is what stops a second request, for the player double leaves the
    // mask on.
    mask->update_state(16);
    EXPECT_EQ(hero->gasmask_actions, 1) << "no second take-off";

    mask->deactivate();
    // The full 3 s arrive although another 16 ms update ran after the refill.
    EXPECT_EQ(stock->time, 3.0f) << "the take-off time goes to the stock";
}

TEST_F(gasmask_fixture, a_busy_inventory_defers_the_take_off)
{
    gasmask* mask = make();
    stock->time = 0.0005f;
    wear(*mask);
    items.is_busy = true;
    mask->update_state(16);
    // The request is remembered in this flag and tried again on later updates. It is cleared once
    // the action has gone out, so a long busy spell still ends in a single take-off.
    EXPECT_TRUE(mask->take_off_pending);
    EXPECT_EQ(hero->gasmask_actions, 0);
    mask->update_state(16);
    EXPECT_EQ(hero->gasmask_actions, 0) << "still busy";
    items.is_busy = false;
    mask->update_state(16);
    EXPECT_EQ(hero->gasmask_actions, 1);
    EXPECT_FALSE(mask->take_off_pending);
}

TEST_F(gasmask_fixture, in_a_network_game_the_mask_never_runs_empty)
{
    gasmask* mask = make();
    stock->time = 0.0005f;
    wear(*mask);
    // Switched on after the mask is worn, so only the spending runs under network rules. The time
    // is held at 0.001 s, here even raised from 0.0005, and so the empty branch with its take-off
    // is not reached.
    engine.network_mode = 1;
    mask->update_state(16);
    EXPECT_EQ(mask->current_time, 0.001f);
    EXPECT_EQ(hero->gasmask_actions, 0);
}

TEST_F(gasmask_fixture, the_low_filter_warning_plays_once_per_descent)
{
    gasmask* mask = make();
    stock->time = 100;
    wear(*mask);
    const auto warnings = [&] {
        int n = 0;
        // The flags are compared too, so a sound of the same name started in another way would not
        // count; nor does the survival variant, which has its own name.
        for (const auto& played : sounds.journal)
            n += played.name == "low_filter" && played.params.flags == 0x1006;
        return n;
    };
    // Just above the border of 10 s: the first update brings it to 9.994 and crosses, the next two
    // are already below and must stay silent.
    mask->current_time = 10.01f;
    mask->update_state(16);
    mask->update_state(16);
    mask->update_state(16);
    EXPECT_EQ(warnings(), 1);
    mask->current_time = 20;
    // This update is needed for the mask to notice the time above the border. Without it the value
    // would jump from below to below and the warning would not be armed again.
    mask->update_state(16);
    mask->current_time = 9;
    mask->update_state(16);
    EXPECT_EQ(warnings(), 2) << "again after the time rose above the border";
}

TEST_F(gasmask_fixture, an_unloaded_mask_breathes_as_an_empty_one)
{
    gasmask* mask = make();
    mask->current_time = 5;
    // With a total of zero the plain quotient would be a division by zero; the fraction is defined
    // as 0 whatever the current time says.
    mask->total_time = 0;
    EXPECT_EQ(mask->filter_fraction(), 0.0f);
    mask->total_time = 10;
    EXPECT_EQ(mask->filter_fraction(), 0.5f);
}

TEST_F(gasmask_fixture, saved_times_out_of_range_are_clamped_with_one_line)
{
    gasmask* mask = make();
    // The total is brought into 0 to 60 first and the current time then into 0 to that total. So
    // {30, 90} keeps its 30, while {10, -1} ends at 0 of 0. Not-a-number becomes 0 in either
    // field. The last two cases have both values corrected and still log a single line.
    const struct {
        float current, total, want_current, want_total;
        bool logged;
    } cases[] = {
        {30, 40, 30, 40, false},    {-5, 40, 0, 40, true},           {50, 40, 40, 40, true},
        {30, 90, 30, 60, true},     {std::nanf(""), 40, 0, 40, true}, {10, -1, 0, 0, true},
        {10, std::nanf(""), 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        mask->current_time = c.current;
        mask->total_time = c.total;
        // Saving writes the bad values as they stand; it is the load that corrects them. That lets
        // a damaged save be made without editing bytes.
        const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { mask->save_active(out); });
        support::log_capture log;
        u_archive_ptr in = archive_of(saved);
        mask->load_active(*in, 1);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(mask->current_time, c.want_current);
        EXPECT_EQ(mask->total_time, c.want_total);
        EXPECT_EQ(log.count("filter time"), c.logged ? 1 : 0);
    }
}

TEST_F(gasmask_fixture, a_worn_mask_loaded_finishes_its_quiet_activation_on_the_next_tick)
{
    gasmask* mask = make();
    // These two lines stand for what a load leaves behind: the filter time and the mark that the
    // mask was on. Neither state nor queue knows of it until activate_on_load().
    mask->current_time = mask->total_time = 42.4f;
    mask->activated_flag_to(true);
    mask->activate_on_load();
    // The state is reached at once, before the queued callback runs, so code that asks in between
    // already sees a worn mask.
    EXPECT_EQ(mask->current_state(), device::state_activated);
    EXPECT_EQ(engine.timing().queue().size(), 1u) << "gasmask:silent_activation_cb";
    mask->activate_on_load();
    EXPECT_EQ(engine.timing().queue().size(), 1u) << "queued once";
    // The callback runs from the timer queue, so the clock has to move and the queue has to be
    // executed by hand. It finishes the job without changing the state or the time.
    clock.advance(5);
    engine.timing().queue().execute(engine.timing().engine_time());
    EXPECT_EQ(engine.timing().queue().size(), 0u);
    EXPECT_EQ(mask->current_state(), device::state_activated);
    EXPECT_EQ(mask->current_time, 42.4f) << "its time kept";
    EXPECT_TRUE(sounds.journal.empty()) << "no dress reaction";
}

TEST_F(gasmask_fixture, a_take_off_mark_in_the_past_fires_once)
{
    gasmask* mask = make();
    // Moves the engine's time beyond the mark of 1 set next, so that the mark counts as due.
    clock.advance(100);
    mask->take_off_timemark = 1;
    mask->on_set_off_gasmask();
    // Resetting the mark is what makes it fire once: a further call finds no mark. One that lies
    // ahead is left untouched for a later call.
    EXPECT_EQ(mask->take_off_timemark, gasmask::no_mark);
    mask->take_off_timemark = engine.timing().engine_time() + 1000;
    mask->on_set_off_gasmask();
    EXPECT_NE(mask->take_off_timemark, gasmask::no_mark) << "not yet due";
}

// ---- hits ----

TEST_F(gasmask_fixture, hits_passed_on_close_together_do_little_damage)
{
    gasmask* mask = make();
    stock->time = 100;
    wear(*mask);
    // on_hit() multiplies the power by this force, while hit(), used in the next test, takes the
    // power off as it is. With a power of 1 the first hit costs 0.3 in full.
    mask->hit_force = 0.3f;
    hit_info h;
    h.power = 1;
    clock.advance(1000);
    mask->on_hit(h);
    EXPECT_NEAR(mask->health, 0.7f, 1e-5f) << "after a pause: full force";
    clock.advance(100);
    mask->on_hit(h);
    EXPECT_NEAR(mask->health, 0.7f - 0.06f, 1e-5f) << "100 ms later at speed 2: 0.3 x 0.2";
}

TEST_F(gasmask_fixture, a_worn_mask_cannot_break_and_a_new_stage_plays_its_sound)
{
    gasmask* mask = make();
    stock->time = 100;
    wear(*mask);
    // A plain subtraction would give 0.05 - 0.2 = -0.15. The worn mask stops at 0.01 instead and
    // so stays alive.
    mask->health = 0.05f;
    hit_info h;
    h.power = 0.2f;
    EXPECT_TRUE(mask->hit(h));
    EXPECT_NEAR(mask->health, 0.01f, 1e-5f);
    EXPECT_TRUE(mask->is_alive());

    // From 0.8 the light hit leads to 0.79, still above the first threshold of 0.75. The stronger
    // one then leads to 0.69, which enters the first stage, and that change is what plays the
    // sound.
    mask->health = 0.8f;
    // Dressing and the earlier hit may have left entries, and the counts below must start from
    // nothing.
    sounds.journal.clear();
    h.power = 0.01f;
    EXPECT_TRUE(mask->hit(h));
    EXPECT_TRUE(sounds.journal.empty()) << "the same stage: nothing plays";
    h.power = 0.1f;
    EXPECT_TRUE(mask->hit(h));
    ASSERT_EQ(sounds.journal.size(), 1u);
    EXPECT_EQ(sounds.journal[0].name, "crack_sound_1");
    EXPECT_EQ(sounds.journal[0].params.flags, 0x26u) << "worn by the control entity";
}

TEST_F(gasmask_fixture, a_mask_below_the_last_stage_cannot_be_taken_and_a_better_one_replaces)
{
    gasmask* worn = make();
    gtl::intrusive_ptr<mask_object> found = found_mask();
    found->health = 0.2f;
    // Starts at a value the rule does not return, so that the 0 checked below must have been
    // written by the call. It is reset before the later calls for the same reason.
    int out = -1;
    EXPECT_FALSE(found->can_be_taken(hero.get(), 5, out, 0, 0)) << "below 0.25";
    EXPECT_EQ(out, 0);

    // Masks are compared by stage. The worn one at 0.4 is in the 0.5 stage, and 0.6 lies in the
    // 0.75 stage, one better.
    worn->health = 0.4f;  // the 0.5 stage
    found->health = 0.6f;
    out = -1;
    EXPECT_TRUE(found->can_be_taken(hero.get(), 5, out, 0, 0)) << "better than the worn one";
    // A higher condition than the worn 0.4, but the same 0.5 stage, so it is no improvement and
    // the code 5 passed by the caller comes back.
    found->health = 0.45f;
    out = -1;
    (void)found->can_be_taken(hero.get(), 5, out, 0, 0);
    EXPECT_EQ(out, 5) << "not better than the worn one: the caller's refusal code";
}

TEST_F(gasmask_fixture, a_kind_without_stages_counts_every_mask_as_intact)
{
    vfx::gasmask_record r = staged_record();
    r.stages.clear();
    // A second static id keeps this record apart from the staged one, and found_mask(2) then
    // shares it.
    gasmask* mask = make(r, 2);
    gtl::intrusive_ptr<mask_object> found = found_mask(2);
    // With the staged record 0.01 would be refused as below the last threshold. With no thresholds
    // there is nothing to fall below, and both masks count as equal at best.
    found->health = 0.01f;
    mask->health = 0.5f;
    int out = -1;
    EXPECT_TRUE(found->can_be_taken(hero.get(), 5, out, 0, 0));
    hit_info h;
    h.power = 0.5f;
    // The hit crosses what would be two stages elsewhere; here the lookup must cope with an empty
    // list and return null.
    EXPECT_TRUE(mask->hit(h)) << "no crack meshes, nothing read from an empty list";
    EXPECT_EQ(mask->current_health_set(), nullptr);
}

// The use events the masks send, as "<mode> " each.
class use_recorder final : public net_core {
public:
    // Keeps the mode alone, as its number and a space, so a test can compare a whole sequence of
    // uses at once. By the expectations below, 3 is the replace use and 2 the use that begins and
    // ends in one.
    void send_use(const uobject::object_ref&, const uobject::object_ref&, euse_mode mode, u8) override
    {
        sent += std::to_string(u32(mode)) + " ";
    }
    std::string sent;
};

// Adds a recording network core to the mask fixture, so that uses sent by a mask end up in a
// string and go nowhere else.
class mask_uses : public gasmask_fixture {
protected:
    void SetUp() override
    {
        gasmask_fixture::SetUp();
        // Swaps the recorder in and remembers the old core. TearDown puts it back before anything
        // else, since the recorder dies with the fixture.
        previous_core = std::exchange(unet, &core);
    }
    void TearDown() override
    {
        unet = previous_core;
        gasmask_fixture::TearDown();
    }
    // In steps of at most 100 ms: the engine's clock takes no longer frame.
    void run_timers(u32 ms)
    {
        // For 250 ms the steps are 100, 100 and 50. The increment takes off the step that was just
        // used, which ends the loop at exactly zero.
        for (u32 step; ms != 0; ms -= step) {
            step = ms < 100 ? ms : 100;
            clock.advance(step);
        }
        // The queue runs once, after the last step, so whatever fell due on the way fires here and
        // not in between.
        engine.timing().queue().execute(engine.timing().engine_time());
    }

    use_recorder core;
    net_core* previous_core = nullptr;
    // Built from the hero, which is a member of the base fixture and therefore exists before this
    // one is initialised.
    const uobject::object_ref user{hero.get()};
};

TEST_F(mask_uses, the_use_key_held_its_interval_swaps_the_mask_and_let_go_before_sends_a_plain_use)
{
    (void)make();
    gtl::intrusive_ptr<mask_object> found = found_mask();
    // Starting the use sends nothing yet. It queues the replacement and makes this mask the
    // player's nearest item, and how long the key stays down decides which use goes out.
    found->net_use_begin(user);
    EXPECT_TRUE(found->net_use_active);
    EXPECT_EQ(hero->nearest_item.get(), found.get());
    // The staged record does not set the interval, so the default record has the same one. The two
    // runs stop 1 ms before it and 1 ms after it.
    run_timers(vfx::gasmask_record{}.replace_interval - 1);
    EXPECT_EQ(core.sent, "") << "the interval has not passed";
    run_timers(2);
    EXPECT_EQ(core.sent, "3 ") << "held its interval: the replace use";
    EXPECT_EQ(found->replaced_by.get(), hero.get());
    found->net_use_end(user);
    EXPECT_EQ(core.sent, "3 ") << "a swap that went out ends no second use";

    // A fresh mask, because the first one has already sent its swap. This time the key is released
    // long before the interval.
    gtl::intrusive_ptr<mask_object> other = found_mask();
    other->net_use_begin(user);
    run_timers(100);
    other->net_use_end(user);
    EXPECT_EQ(core.sent, "3 2 ") << "let go early: a begin-and-end use";
    EXPECT_FALSE(other->net_use_active);
    // Had the timer stayed in the queue, the replace use would follow the plain one although the
    // key was let go.
    EXPECT_EQ(engine.timing().queue().size(), 0u) << "the replacement is called off";
    EXPECT_EQ(hero->nearest_item.get(), nullptr);
    other->net_use_end(user);
    EXPECT_EQ(core.sent, "3 2 ") << "one end for one begin";
}

TEST_F(mask_uses, a_player_with_a_mask_swaps_only_for_one_a_body_holds_and_offers)
{
    (void)make();
    gtl::intrusive_ptr<mask_object> found = found_mask();
    // Not taken by the plain use: what the swap sends is all that happens.
    found->flags0 &= u8(~inventory_item_object::take_flag);
    // The player already owns a mask from make(), so a use is either a swap or nothing. The three
    // tries add one condition at a time: lying free, held by a body, held and offered.
    found->use_begin(user);
    EXPECT_EQ(core.sent, "") << "lying in the world";
    // The body is local to this test and does not belong to the objects list, so the mask has to
    // be detached from it at the end by the test itself.
    gtl::intrusive_ptr<wearer_object> body = new wearer_object;
    (void)found->set_parent(gtl::weak_ptr<uobject>(static_cast<uobject*>(body.get())), parent_context{});
    found->use_begin(user);
    EXPECT_EQ(core.sent, "") << "held but not offered with its holder";
    found->flags0 |= inventory_item_object::taken_with_holder_flag;
    found->use_begin(user);
    EXPECT_EQ(core.sent, "3 ");
    // Recording the use moved nothing. This call plays the receiving side, which hands the mask to
    // the player's inventory.
    found->use_replace(user);
    EXPECT_EQ(items.taken, (std::vector<inventory_item*>{found.get()})) << "the replace use takes it";
    (void)found->set_parent(gtl::weak_ptr<uobject>(), parent_context{});
}

TEST_F(mask_uses, a_saved_filter_link_follows_the_ids_given_anew)
{
    gasmask* mask = make();
    entities_core::id_map moved;
    // The map names a single move, 12 to 40. Since 40 is not itself a key, applying the map again
    // must change nothing, and 0xFFFF passes through as it is.
    moved.get(12) = 40;
    mask->current_filter_id = 12;
    mask->correct_links(&moved);
    EXPECT_EQ(mask->current_filter_id, 40);
    mask->correct_links(&moved);
    EXPECT_EQ(mask->current_filter_id, 40) << "an id the map does not name stays";
    mask->current_filter_id = 0xFFFF;
    mask->correct_links(&moved);
    EXPECT_EQ(mask->current_filter_id, 0xFFFF);
}

TEST_F(gasmask_fixture, a_network_body_puts_it_on_and_takes_it_off_at_once)
{
    gasmask* mask = make();
    stock->time = 100;
    // The network way skips the dress motion: one call loads the stock, sets the worn state and
    // sends the closing notice, with no begin notice before it.
    ASSERT_TRUE(mask->net_activate());
    EXPECT_TRUE(mask->activated_state()) << "worn without a dress motion";
    EXPECT_TRUE(mask->activated_item());
    EXPECT_EQ(mask->current_time, 60.0f) << "loaded from the stock";
    EXPECT_EQ(stock->time, 40.0f);
    EXPECT_EQ(hero->notices, (std::vector<std::string>{"mask 1"}));

    hero->notices.clear();
    mask->current_time = 5;
    // The flag is raised as well, to show that neither it nor the 5 s left makes a network removal
    // pay into the stock or change the time.
    mask->flags_active |= gasmask::take_off_started;
    mask->net_deactivate();
    EXPECT_EQ(mask->current_state(), device::state_deactivated) << "off without a remove motion";
    EXPECT_FALSE(mask->activated_item());
    EXPECT_EQ(hero->notices, (std::vector<std::string>{"begin 0", "mask 0"}));
    EXPECT_EQ(mask->current_time, 5.0f) << "a network take-off gives nothing back to the stock";

    hero->notices.clear();
    mask->net_deactivate();
    EXPECT_TRUE(hero->notices.empty()) << "an off mask is left alone";
}

TEST_F(gasmask_fixture, a_view_model_taken_mid_transition_finishes_it)
{
    gasmask* mask = make();
    // Left in the middle of dressing on purpose, with no animation end reported.
    ASSERT_TRUE(mask->activate());
    // With its view model gone no animation can end any more, so the destruction completes
    // whichever transition is running: dressing ends worn, removal ends off. Without that the mask
    // would be stuck between the two.
    mask->inventory_hud_destroy();
    EXPECT_TRUE(mask->activated_state()) << "dressing: worn at once";
    mask->deactivate();
    ASSERT_TRUE(mask->deactivation());
    mask->inventory_hud_destroy();
    EXPECT_EQ(mask->current_state(), device::state_deactivated);
    mask->inventory_hud_destroy();
    EXPECT_EQ(mask->current_state(), device::state_deactivated) << "off: nothing to finish";
}

// ---- the glass ----

vfx::gasmask_record curve_record()
{
    // The fog runs through the points 300 s at 0.2, 60 s at 0.6 and 0 s at 1, starting from 0 at a
    // full 600 s, with straight lines between them. At 180 s, halfway from 300 to 60, that makes
    // 0.4.
    vfx::gasmask_record r = staged_record();
    r.max_filter_time = 600;
    r.mid_usage_time = 300;
    r.mid_usage_value = 0.2f;
    r.critical_usage_time = 60;
    r.critical_usage_value = 0.6f;
    r.event_enable_crash = "crash_on";
    r.event_disable_crash = "crash_off";
    return r;
}

// The worn mask in the HUD's gas-mask mode, the camera's effect at rest.
class glass_fixture : public gasmask_fixture {
protected:
    void SetUp() override
    {
        gasmask_fixture::SetUp();
        // The HUD flags are global and shared with other tests, so the old value is kept and
        // written back as a whole.
        previous_flags = igame_hud::flags.load();
        igame_hud::flags |= 0x4u;
        // The camera belongs to the engine and may still carry fog from an earlier test, hence the
        // clearing both here and in TearDown.
        gasmask::clear_effect();
        mask = make(curve_record(), 7);
        // With no time in the stock the mask gets none from it, and the tests set the time left
        // directly.
        stock->time = 0;
    }
    void TearDown() override
    {
        gasmask::clear_effect();
        igame_hud::flags = previous_flags;
        gasmask_fixture::TearDown();
    }
    engine_camera& camera() { return engine.camera(); }

    u32 previous_flags = 0;
    gasmask* mask = nullptr;
};

TEST_F(glass_fixture, the_fog_follows_the_three_segments_of_the_filter_left)
{
    // Each pair sits on a corner or in the middle of a segment: 450 is halfway to 300 and gives
    // 0.1, 30 is halfway from 60 to 0 and gives 0.8. At 600 the curve yields 0, so the clear
    // minimum stays as the target.
    const struct {
        float left, target;
    } cases[] = {{600, engine_camera::min_value_gasmask}, {450, 0.1f}, {300, 0.2f}, {180, 0.4f},
                 {60, 0.6f},                              {30, 0.8f},  {0, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        // The target keeps its value when the fog is too low to be applied, so without this reset
        // one case would leak into the next.
        camera().gasmask_target = engine_camera::min_value_gasmask;
        mask->current_time = c.left;
        mask->apply_pp();
        EXPECT_NEAR(camera().gasmask_target, c.target, 1e-6f) << "a full mask leaves the clear glass";
    }
}

TEST_F(glass_fixture, a_forced_effect_wins_and_nothing_changes_without_a_stock_or_out_of_the_mode)
{
    // The automatic fog for 30 s is 0.8, a value that differs from both the forced 0.5 and the old
    // target 0.25, so the result tells which rule acted.
    mask->current_time = 30;
    // A forced value of zero or more replaces the curve, even when it is too small to be shown. A
    // negative one hands the glass back to the curve.
    const struct {
        float forced, target;
    } cases[] = {{0.5f, 0.5f}, {0.0f, 0.25f}, {-1.0f, 0.8f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.forced);
        camera().gasmask_target = 0.25f;
        mask->vs_gasmask_effect(c.forced);
        mask->apply_pp();
        EXPECT_NEAR(camera().gasmask_target, c.target, 1e-6f) << "0 is below the minimum: the target stays";
    }
    camera().gasmask_target = 0.25f;
    items.slots.erase(8);
    mask->apply_pp();
    EXPECT_EQ(camera().gasmask_target, 0.25f) << "no filter item: the automatic fog holds";
    items.slots[8] = stock.get();
    // Slot 8 is filled again before this bit is cleared, so the unchanged target can come from the
    // missing mode alone. TearDown restores the bit.
    igame_hud::flags &= ~0x4u;
    mask->apply_pp();
    EXPECT_EQ(camera().gasmask_target, 0.25f) << "out of the HUD's gas-mask mode";
}

TEST_F(glass_fixture, a_dead_wearer_sees_clear_glass_and_the_rules_switch_the_effect)
{
    mask->current_time = 30;
    hero->health = 0;
    // The current value is checked along with the target: for a dead wearer the glass clears at
    // once and does not fade.
    camera().gasmask_target = camera().gasmask_current = 0.8f;
    mask->apply_pp();
    EXPECT_EQ(camera().gasmask_target, engine_camera::min_value_gasmask);
    EXPECT_EQ(camera().gasmask_current, engine_camera::min_value_gasmask);
    hero->health = 1;

    // The smoothed value is the third one the camera keeps. If it were not cleared as well, a
    // trace of fog would linger while it caught up.
    camera().gasmask_smoothed = 0.5f;
    mask->clear_effect_of_control();
    EXPECT_EQ(camera().gasmask_target, 0.0f);
    EXPECT_EQ(camera().gasmask_current, 0.0f);
    EXPECT_EQ(camera().gasmask_smoothed, 0.0f);

    // With no control entity, both switching on and clearing must leave the camera alone, or
    // another body's mask would change what the player sees.
    level.hero = nullptr;
    mask->switch_on_effect();
    EXPECT_EQ(camera().gasmask_target, 0.0f) << "not the control entity's mask";
    camera().gasmask_target = 0.3f;
    mask->clear_effect_of_control();
    EXPECT_EQ(camera().gasmask_target, 0.3f);
    level.hero = hero.get();
}

TEST_F(glass_fixture, the_crash_events_switch_on_with_the_fog_and_clear)
{
    mask->current_time = 30;
    // The event names come from the record. At 30 s the fog rule would ask for 0.8, but the
    // switch-on rule runs after it and resets the target to the clear minimum.
    mask->on_event(uskeleton::time_tag{0, str_shared("crash_on"), 0}, 0, 0);
    EXPECT_EQ(camera().gasmask_current, engine_camera::min_value_gasmask) << "switched on, clear";
    EXPECT_EQ(camera().gasmask_target, engine_camera::min_value_gasmask) << "the switch-on rule comes last";
    camera().gasmask_target = 0.8f;
    // An event with an unknown name touches nothing, so the 0.8 set by hand must survive it.
    mask->on_event(uskeleton::time_tag{0, str_shared("other"), 0}, 0, 0);
    EXPECT_EQ(camera().gasmask_target, 0.8f);
    mask->on_event(uskeleton::time_tag{0, str_shared("crash_off"), 0}, 0, 0);
    EXPECT_EQ(camera().gasmask_target, 0.0f);
    EXPECT_EQ(camera().gasmask_current, 0.0f);
}

TEST_F(glass_fixture, worn_the_glass_switches_on_fogs_with_use_and_taken_off_clears)
{
    stock->time = 600;
    wear(*mask);
    EXPECT_GE(camera().gasmask_current, engine_camera::min_value_gasmask) << "on";
    mask->current_time = 30;
    // The update spends its 16 ms before the fog is taken, so the result is a hair above 0.8; the
    // tolerance allows for that.
    mask->update_state(16);
    EXPECT_NEAR(camera().gasmask_target, 0.8f, 0.01f);
    mask->deactivate();
    EXPECT_EQ(camera().gasmask_target, 0.0f);
    EXPECT_EQ(camera().gasmask_current, 0.0f);
}

TEST_F(glass_fixture, the_camera_takes_a_third_of_the_frame_time_and_smooths_by_a_tenth)
{
    camera().gasmask_current = camera().gasmask_smoothed = 0.8f;
    camera().gasmask_target = 0.2f;
    int frames = 0;
    // Each frame moves the current value by 1/180, so the way from 0.8 to 0.2 takes 108 of them.
    // The limit of 1000 ends the loop if the value stops moving.
    while (camera().gasmask_current > 0.2f && frames < 1000) {
        camera().approach_step(1.0f / 60.0f);
        ++frames;
        EXPECT_GT(camera().gasmask_smoothed, camera().gasmask_current) << "the smoothed value lags";
    }
    // One frame of tolerance, because the rounding of 108 small steps may end a frame early or
    // late.
    EXPECT_NEAR(frames, 108, 1) << "0.6 at a third of a second per second: 1.8 s of 60 frames";
}

TEST(gasmask_glass_record, a_curve_that_would_divide_by_nothing_says_so_once_and_stays_finite)
{
    // A usable curve needs 0 < critical < mid < capacity, as its three segments divide by the gaps
    // between them. The cases break that in turn: critical at zero, critical above mid, mid equal
    // to the capacity, mid beyond it, and negative times with no capacity.
    const struct {
        float critical, mid;
        u16 capacity;
    } cases[] = {{0, 30, 60}, {40, 30, 60}, {10, 60, 60}, {10, 90, 60}, {-5, -5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.critical);
        vfx::gasmask_record r = staged_record();
        r.critical_usage_time = c.critical;
        r.mid_usage_time = c.mid;
        r.max_filter_time = c.capacity;
        const vfx::bytes data = vfx::gasmask_static_data(r, false);
        u_archive_ptr in = archive_of(data);
        const u16 version = in->r_u16(0, "version");
        support::log_capture log;
        gasmask::static_params params;
        params.load(*in, version);
        EXPECT_EQ(log.count("fogging curve"), 1);
        EXPECT_FALSE(params.curve_sound);
        // The times left include a negative one, values beyond the capacity and not-a-number. No
        // particular fog is asked for, only a finite one that the camera can use.
        for (const float left : {-1.0f, 0.0f, 5.0f, 10.0f, 30.0f, 40.0f, 60.0f, 90.0f, std::nanf("")}) {
            const float fog = params.fog(left, float(c.capacity));
            EXPECT_TRUE(std::isfinite(fog)) << left;
        }
    }
    // The counterpart: a curve in the right order loads without a complaint and reaches full fog
    // at zero.
    vfx::gasmask_record sound = curve_record();
    const vfx::bytes data = vfx::gasmask_static_data(sound, false);
    u_archive_ptr in = archive_of(data);
    const u16 version = in->r_u16(0, "version");
    support::log_capture log;
    gasmask::static_params params;
    params.load(*in, version);
    EXPECT_EQ(log.count("!"), 0);
    EXPECT_EQ(params.fog(0, 600), 1.0f);
}

// A texture that remembers what it was told to show.
class shown_texture final : public urender::texture {
public:
    // By default a texture is described with an edge of 0, so two of them have equal sizes and
    // copying is not refused. The size test gives edges of its own.
    explicit shown_texture(bool is_described = true, u32 edge = 0) : m_described(is_described), m_edge(edge) {}
    const str_shared& surface_name() const override { return str_shared::empty; }
    const str_shared& handle_name() const override { return str_shared::empty; }
    void get_bounds(u32& width, u32& height, u32& resident) override
    {
        width = height = m_edge;
        resident = 0;
    }
    // Remembers the source by pointer and counts the call. The tests compare identity, and the
    // count reveals copies that were not needed.
    void copy_surface(urender::texture* other) override
    {
        shows = other;
        ++copies;
    }
    bool described() const override { return m_described; }
    u32 average_color() const override { return 0; }
    void force_priority(float) override {}

    urender::texture* shows = nullptr;
    int copies = 0;

private:
    bool m_described;
    u32 m_edge;
};

TEST(gasmask_glass_record, the_overlays_show_the_stage_crossed_else_the_intact_pair_of_the_place)
{
    gasmask::static_params params;
    // Everything handed to the params is made here or set to null, which is what makes the casts
    // to shown_texture below valid.
    const auto made = [] { return urender::texture_ptr(new shown_texture); };
    params.hud_gasmask = made();
    params.hud_gasmask_dist = made();
    params.indoor_surface = made();
    params.indoor_dist_surface = made();
    params.outdoor_surface = made();
    params.outdoor_dist_surface = made();
    params.health_sets.resize(2);
    params.health_sets[0].threshold = 0.75f;
    params.health_sets[0].dif_surface = made();
    params.health_sets[0].dis_surface = made();
    // A stage whose names found no texture: the intact glass stays.
    params.health_sets[1].threshold = 0.5f;
    auto& overlay = static_cast<shown_texture&>(*params.hud_gasmask);
    auto& dist = static_cast<shown_texture&>(*params.hud_gasmask_dist);
    // A crossed stage decides alone, indoors or outdoors: 0.7 and 0.6 both lie in the 0.75 stage.
    // Its dis_surface goes to the overlay and its dif_surface to hud_gasmask_dist, so mind the
    // pairing. At 0.3 the second stage applies but has no textures, and the outdoor pair is shown.
    const struct {
        bool indoor;
        float condition;
        urender::texture *overlay, *dist;
    } cases[] = {
        {true, 1.0f, params.indoor_surface.get(), params.indoor_dist_surface.get()},
        {false, 1.0f, params.outdoor_surface.get(), params.outdoor_dist_surface.get()},
        {true, 0.7f, params.health_sets[0].dis_surface.get(), params.health_sets[0].dif_surface.get()},
        {false, 0.6f, params.health_sets[0].dis_surface.get(), params.health_sets[0].dif_surface.get()},
        {false, 0.3f, params.outdoor_surface.get(), params.outdoor_dist_surface.get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        params.assign_textures(c.indoor, c.condition);
        EXPECT_EQ(overlay.shows, c.overlay);
        EXPECT_EQ(dist.shows, c.dist);
    }
    const int copies = overlay.copies;
    // The same place and condition as the last case, so the surface wanted is the one already
    // shown and the count must stay.
    params.assign_textures(false, 0.3f);
    EXPECT_EQ(overlay.copies, copies) << "the same surface is not copied again each frame";
}

TEST(gasmask_glass_record, a_copy_between_described_textures_of_different_sizes_is_refused_with_one_line)
{
    gasmask::static_params params;
    const auto made = [](bool described, u32 edge) { return urender::texture_ptr(new shown_texture(described, edge)); };
    // The overlay is described at 128 and the dist target is not described at all. Indoors that
    // gives 128 to 128, which fits. Outdoors the overlay is offered 64 and refuses, while the dist
    // target takes both 64 and 256.
    params.hud_gasmask = made(true, 128);
    params.hud_gasmask_dist = made(false, 0);
    params.indoor_surface = made(true, 128);
    params.indoor_dist_surface = made(true, 64);
    params.outdoor_surface = made(true, 64);
    params.outdoor_dist_surface = made(true, 256);
    auto& overlay = static_cast<shown_texture&>(*params.hud_gasmask);
    auto& dist = static_cast<shown_texture&>(*params.hud_gasmask_dist);
    support::log_capture log;
    params.assign_textures(true, 1.0f);
    EXPECT_EQ(overlay.shows, params.indoor_surface.get()) << "the same size";
    EXPECT_EQ(dist.shows, params.indoor_dist_surface.get()) << "a target without a description takes any size";
    EXPECT_EQ(log.count("!"), 0);
    params.assign_textures(false, 1.0f);
    EXPECT_EQ(overlay.shows, params.indoor_surface.get()) << "128 cannot show 64: it keeps its surface";
    EXPECT_EQ(dist.shows, params.outdoor_dist_surface.get());
    EXPECT_EQ(log.count("!"), 1);
    // The refused surface still differs from the one shown, so the call tries again; the refusal
    // has to be remembered or it would log on every frame.
    params.assign_textures(false, 1.0f);
    EXPECT_EQ(log.count("!"), 1) << "the refusal is said once, not each frame";
    EXPECT_EQ(overlay.copies, 1);
}

// ---- the filters ----

using filter_kind = object_manager_hud<filter, filter_hud_item, 0>;
using filter_object = filter_kind::records::object_type;
constexpr u32 filter_class = 0x7E5710E2u;

// Adds a manager for real filters. The plain stock of the base fixture stays in slot 8 until
// carried_stock() puts a filter made from the record in its place.
class filter_fixture : public gasmask_fixture {
protected:
    filter_fixture() : filters(filter_class) {}

    // A filter of the record with `seconds`, lying in the world.
    filter_object* found_filter(float seconds)
    {
        // The record is loaded once per test on first use, and later filters share the same
        // params.
        if (!filter_params) {
            const vfx::bytes data = vfx::filter_static_data(vfx::filter_record{}, false);
            filter_params = filters.cache().load_static_data({filter_class, 1}, archive_of(data));
        }
        filter_object* made = static_cast<filter_object*>(filters.set_static_data(filters.cache().create_object(), filter_params));
        made->time = seconds;
        made->flags0 |= inventory_item_object::take_flag;
        objects.push_back(made);
        return made;
    }
    // The stock item of slot 8 made from the record, held by the player.
    filter_object* carried_stock(float seconds)
    {
        // Call this before a mask is put on, since the mask draws from whatever slot 8 holds at
        // that moment. The base fixture's stock loses the slot but remains alive.
        filter_object* made = found_filter(seconds);
        made->holding_inventory(&items);
        (void)made->set_parent(gtl::weak_ptr<uobject>(static_cast<uobject*>(hero.get())), parent_context{});
        made->item_slot(8);
        items.slots[8] = made;
        return made;
    }

    filter_kind filters;
    static_params_base* filter_params = nullptr;
};

TEST_F(filter_fixture, whole_seconds_round_and_saturate)
{
    // Halves round up, negative values and not-a-number count as zero, and a time too large for
    // u32 stops at its maximum, where a bare conversion would be undefined.
    const struct {
        float time;
        u32 units;
    } cases[] = {{59.5f, 60}, {59.4f, 59}, {0, 0}, {-1, 0}, {std::nanf(""), 0}, {1e30f, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        stock->time = c.time;
        EXPECT_EQ(stock->units(), c.units);
    }
}

TEST_F(filter_fixture, a_found_filter_needs_a_minute_of_room_under_the_capacity)
{
    filter_object* found = found_filter(20);
    int out = -1;
    // The filter found holds 20 s, but the rule asks for a fixed 60 s of room: with a capacity of
    // 600 the last total that passes is 540.
    items.total_filters = 541;
    EXPECT_FALSE(found->can_be_taken(hero.get(), 0, out, 0, 0)) << "541 > 600 - 60";
    EXPECT_EQ(out, 0);
    items.total_filters = 540;
    EXPECT_TRUE(found->can_be_taken(hero.get(), 0, out, 0, 0));
    EXPECT_FALSE(found->can_be_taken(nullptr, 0, out, 0, 0)) << "only a player takes one";
    float factor = 0;
    EXPECT_TRUE(found->get_loot(hero.get(), factor));
    EXPECT_EQ(factor, 1.0f) << "no balance set: the plain factor";
    EXPECT_FALSE(found->get_loot(nullptr, factor));
}

TEST_F(filter_fixture, a_taken_filter_pours_into_the_stock_or_becomes_it)
{
    filter_object* held = carried_stock(100);
    filter_object* found = found_filter(30);
    // True means the filter was used up by the stock and does not enter the inventory as an item:
    // 100 + 30 = 130.
    EXPECT_TRUE(found->before_item_take(hero.get(), false, false, take_info{}, true)) << "absorbed";
    EXPECT_EQ(held->units(), 130u);
    EXPECT_EQ(found->units(), 0u) << "emptied, it goes";

    // With slot 8 empty there is nothing to pour into, so the answer is false and the filter
    // itself is to be carried on as the stock. Of its 30 s only the 10 named in the take_info
    // remain.
    items.slots.erase(8);
    filter_object* first = found_filter(30);
    EXPECT_FALSE(first->before_item_take(hero.get(), false, false, take_info{10, 8}, true)) << "the new stock";
    EXPECT_EQ(first->units(), 10u) << "cut to what the inventory lets in";
}

TEST_F(filter_fixture, the_change_marks_the_mask_and_its_end_reloads_it)
{
    filter_object* held = carried_stock(100);
    gasmask* mask = make();
    wear(*mask);
    ASSERT_EQ(mask->current_time, 60.0f);
    EXPECT_EQ(held->time, 40.0f);
    // Leaves room for 50 s while the stock has 40, so the change must be limited by the stock: 10
    // + 40 = 50 and nothing remains.
    mask->current_time = 10;
    EXPECT_TRUE(mask->can_refresh_filters());

    // Activating the filter starts the change and marks the worn mask, which stops its spending.
    // The time moves over when the dress motion ends, and that also clears the mark.
    ASSERT_TRUE(held->activate());
    EXPECT_TRUE(mask->filter_change_pending) << "the mask spends nothing meanwhile";
    EXPECT_EQ(held->current_state(), device::state_dressing);
    held->on_animation_end(str_shared("dress"), -1);
    EXPECT_FALSE(mask->filter_change_pending);
    EXPECT_EQ(mask->current_time, 50.0f) << "40 s were all the stock had";
    EXPECT_EQ(held->time, 0.0f);
    EXPECT_EQ(held->current_state(), device::state_activated);
    EXPECT_TRUE(held->is_hidden());

    // A second change with the stock at zero still runs through its states but adds nothing, and
    // the total stays at the 50 s set by the first one.
    ASSERT_TRUE(held->activate());
    held->on_animation_end(str_shared("dress"), -1);
    EXPECT_EQ(mask->current_time, 50.0f) << "an empty stock leaves the time";
    EXPECT_EQ(mask->total_time, 50.0f);
    EXPECT_EQ(held->current_state(), device::state_activated);
}

} // namespace gasmask_cases
