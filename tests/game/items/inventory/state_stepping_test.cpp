// The hands' step and its scheduling: a met wish ends the step (the armed
// timer stays), the owner's timer (its floor, one entry), the whole wish at
// once while the HUD is disabled, a quiet restore's report, a step during a
// throw, the civil callback once, a refused put-away retried by the timer
// and a drawing no report will end brought on by the frame.
#include <gtest/gtest.h>

#include <vector>

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/hud/chudmanager.h"
#include "game/items/inventory_item_object.h"
#include "game/items/inventory_player.h"
#include "game/player/player_new.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/uobject_t.h"
#include "support/hand_item_double.h"
#include "support/level_doubles.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/game/igame.h"

namespace {

using state_t = inventory_player::inventory_state;
using phase = inventory_player::phase;
using object_ref = gtl::weak_ptr<uobject>;
using item_object = uobject_t<support::hand_item_double, 1, 25>;
using item_ptr = gtl::intrusive_ptr<item_object>;
using player_object = uobject_t<player_new, 0, 25>;

// A HUD for the fixture that empties allow_inventory and keeps the rest of chudmanager. The
// inherited ui_mode must stay real, since one test below disables the HUD through it and expects
// the step to notice.
class plain_hud final : public chudmanager {
public:
    void allow_inventory(int, int) override {}
};

// Counts how often its callback is invoked. The callback is bound to this object's address, so a
// listener must stay alive for as long as an entry may still call it.
struct listener {
    alignas(8) int calls = 0;
    void heard() { ++calls; }
    serializable_callback callback() { return serializable_callback::bind<&listener::heard>(this, 0); }
};

class stepping : public ::testing::Test {
public:
    void SetUp() override
    {
        // The level, the HUD and the game are in place before init_control runs on the player. The
        // queue is emptied last, so a timer queued during the setup cannot be counted by armed()
        // or fire in a test.
        g_level = &level;
        game.hud = &hud;
        g_game = &game;
        level.the_player = player.get();
        player->health = 1;
        player->init_control();
        engine.timing().queue().clear();
    }
    void TearDown() override
    {
        // The items let go of the player while it and the globals still exist. The globals are
        // cleared only after deinit_control and after the queue has lost its entries, so no timer
        // is left for a player about to be destroyed.
        for (item_ptr& item : held)
            (void)item->set_parent(object_ref(), parent_context{});
        player->deinit_control();
        engine.timing().queue().clear();
        g_game = nullptr;
        g_level = nullptr;
    }
    inventory_player& items() { return *static_cast<inventory_player*>(player->player_inventory()); }
    support::hand_item_double& take(u32 slot)
    {
        // The item gets its parameters, health and slot before set_parent, because taking it
        // already runs against the player's inventory. The reference returned at the end stays
        // valid only while held keeps the item.
        item_ptr made(new item_object);
        made->params = &record;
        made->health = 1;
        made->slot = slot;
        held.push_back(made);
        (void)made->set_parent(object_ref(player.get()), parent_context{});
        // The slot is written a second time because taking an item may place it elsewhere, for
        // example a rifle taken with no pistol before it. The item cache is then rebuilt so that
        // lookups by slot agree with the forced value.
        made->slot = slot;
        (void)items().update_item_cache();
        return *made;
    }
    // Fields other than the item and the action keep their defaults, so a test adds a throw or a
    // mask to the result itself.
    static state_t hands(s32 item, s32 action)
    {
        state_t s;
        s.item = item, s.action = action;
        return s;
    }
    // The current state and the wish become `now` and `wish`, nothing armed.
    void start(const state_t& now, const state_t& wish)
    {
        items().state(now);
        items().target_state() = wish;
        // Cancelling comes last, so that a step requested while the state and the wish were being
        // set does not survive into the test.
        items().update_fsm_remove();
    }
    // The due times of the owner's timed step.
    std::vector<u32> armed()
    {
        // Entries are matched by a callback built afresh for this player, so timers of other
        // owners or for other steps are not listed. The times are absolute, hence the comparisons
        // with now_ms() plus a delay.
        u_vector<u32> due;
        engine.timing().queue().gettime(human::fsm_step_callback(player.get()), due);
        return std::vector<u32>(due.begin(), due.end());
    }
    static u32 now_ms() { return engine.timing().engine_time(); }
    // An item's report with the given parameters (inventory_step's a to f).
    void report(u32 slot, int silent_done = 0)
    {
        // Goes through the same static entry point as an item's report, with the player as the
        // owner. A silent_done of 1 marks the report as the end of a quiet restore for that slot.
        inventory_item_object::inventory_step(player.get(), slot, 0, 0, 0, silent_done);
    }

    level_test::manual_clock clock;
    plain_hud hud;
    support::plain_game game;
    support::player_level level;
    gtl::intrusive_ptr<player_object> player{new player_object};
    // Items point at this record through params, so it is declared before held: members are
    // destroyed in reverse order, and the items are released first.
    weapon::static_params record;
    std::vector<item_ptr> held;
};

} // namespace

TEST_F(stepping, a_met_wish_ends_the_step_leaves_the_armed_timer_and_clears_the_pending_mark)
{
    (void)take(eslot::secondary);
    start(hands(inventory_player::secondary_kind, phase::done), hands(inventory_player::secondary_kind, phase::done));
    items().update_fsm_call(inventory_player::fsm_call_now);
    ASSERT_TRUE(items().fsm_call_pending());
    ASSERT_EQ(armed().size(), 1u);
    // The second pass runs on what the first left behind: the mark already cleared and the timer
    // still armed. Dropping the HUD must make no difference to either.
    for (int drop_hud : {0, 1}) {
        SCOPED_TRACE(drop_hud);
        items().on_fsm_step(0, eslot::none, 0, 0, 0, 0, 1, 0, 0, 0, drop_hud, 0);
        EXPECT_FALSE(items().fsm_call_pending());
        EXPECT_EQ(armed().size(), 1u) << "the armed step stays";
        EXPECT_EQ(items().state_count(), 3u);
        EXPECT_EQ(items().state().action, phase::done);
    }
}

TEST_F(stepping, the_timed_step_comes_at_least_324_ms_ahead_and_once_for_two_requests)
{
    // The expected lead is the larger of the delay and 324: 323 becomes 324, while 500 stays 500.
    struct row {
        u32 delay, ahead;
    } rows[] = {{0, 324}, {1, 324}, {323, 324}, {324, 324}, {500, 500}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.delay);
        player->on_fsm_cb(r.delay);
        // Comparing with a list of one also shows that the entry of the row before was replaced,
        // as nothing is removed between rows.
        EXPECT_EQ(armed(), std::vector<u32>{now_ms() + r.ahead});
    }
    // The later request wins even though it is the shorter one: 700 is dropped, and 10 is raised
    // to 324.
    player->on_fsm_cb(700);
    player->on_fsm_cb(10);
    EXPECT_EQ(armed(), std::vector<u32>{now_ms() + 324}) << "the second request replaces the first";

    // A state-change notice arms the shortest step only while a step waits
    // for it.
    player->on_fsm_remove();
    items().on_item_state_changed(0);
    EXPECT_TRUE(armed().empty()) << "nothing waits";
    // The notice uses up the waiting mode: it arms the step and sets the mode back to fsm_none, so
    // a further notice needs a new fsm_wait first.
    items().update_fsm_call(inventory_player::fsm_wait);
    items().on_item_state_changed(0);
    EXPECT_EQ(armed(), std::vector<u32>{now_ms() + 324});
    EXPECT_EQ(items().fsm_update_mode(), inventory_player::fsm_none);
    player->on_fsm_remove();
    EXPECT_TRUE(armed().empty());
}

TEST_F(stepping, the_timed_step_runs_when_due_and_a_destroyed_owner_leaves_no_entry)
{
    support::hand_item_double& rifle = take(eslot::primary_1);
    start(state_t{}, hands(inventory_player::primary_1_kind, phase::done));
    player->on_fsm_cb(0);
    // The first 200 ms fall short of the 324 ms floor; the next 200 bring the total to 400, past
    // the due time.
    clock.advance(200);
    engine.timing().queue().execute(now_ms());
    EXPECT_EQ(rifle.activations, 0) << "not before 324 ms";
    clock.advance(200);
    engine.timing().queue().execute(now_ms());
    EXPECT_EQ(rifle.activations, 1) << "the step shows the rifle";
    EXPECT_EQ(items().state().action, phase::starting);

    // The double plays no show motion, so the step armed its own timer
    // (nothing would report): only the other body's entries are counted.
    const u32 ours = engine.timing().queue().size();
    // A second player queues three different callbacks, giving three entries. Releasing its only
    // reference destroys it, and the count returning to ours shows that its entries go while this
    // player's stay.
    gtl::intrusive_ptr<player_object> other{new player_object};
    other->on_fsm_cb(0);
    other->on_fast_cb();
    other->item_deactivate_cb();
    EXPECT_EQ(engine.timing().queue().size(), ours + 3u);
    other.reset();
    EXPECT_EQ(engine.timing().queue().size(), ours) << "the body's timers go with it";
}

TEST_F(stepping, with_the_hud_disabled_the_whole_wish_is_applied_in_one_step)
{
    (void)take(eslot::secondary);
    start(hands(inventory_player::no_kind, phase::none), hands(inventory_player::secondary_kind, phase::done));
    hud.ui_mode(chudmanager::ui_menu);
    // With the HUD enabled, a single step from empty hands only reaches phase::starting, as the
    // rifle tests show. Here the same kind of call goes straight to phase::done.
    items().on_fsm_step(0, eslot::none, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
    hud.ui_mode(chudmanager::ui_game);
    EXPECT_EQ(items().state().item, inventory_player::secondary_kind);
    EXPECT_EQ(items().state().action, phase::done) << "shown at once, no showing step";
}

TEST_F(stepping, a_quiet_restores_report_for_the_gas_mask_ends_the_silent_mode)
{
    (void)take(eslot::secondary);
    (void)take(eslot::gasmask);
    state_t saved = hands(inventory_player::secondary_kind, phase::done);
    saved.gasmask = phase::done;
    const vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
        saved.smart_save(out);
        // These two values follow the saved state in the stream, in the order load_active is given
        // them; the state must be written first.
        out.w_u8(0, "_fast_slot", "u8", 22);
        out.w_u8(0, "_fsm_update_mode", "u8", 0);
    });
    items().load_active(*create_u_archive_stream(support::owning_reader(data.data(), data.size())), 0);
    // The silent slots are a bit mask with one bit per slot. Only the gas mask is waited for here,
    // although the restored state also names the pistol.
    ASSERT_EQ(items().silent_slots(), 1u << eslot::gasmask);
    // The hands are emptied so that they differ from the restored wish; otherwise the step started
    // by the report would find nothing to change.
    items().state(hands(inventory_player::no_kind, phase::none));
    // The report clears the gas mask's bit. As it was the last one, the silent mode ends too, and
    // the step that follows starts the mask before it touches the pistol.
    report(eslot::gasmask, 1);
    EXPECT_EQ(items().state().gasmask, phase::starting) << "the step applied a change: the carried mask goes on first";
    EXPECT_EQ(items().silent_slots(), 0u);
    EXPECT_EQ(items().silent_mode(), inventory_player::silent_none);
}

TEST_F(stepping, a_step_during_a_throw_changes_nothing_and_the_throws_report_ends_it)
{
    support::hand_item_double& pistol = take(eslot::secondary);
    (void)take(eslot::grenade);
    state_t throwing = hands(inventory_player::no_kind, phase::none);
    // The throw is set in both the current state and the wish, which is how a throw under way
    // looks: neither side may lose it before the grenade reports.
    throwing.dynamite = 1;
    state_t wish = hands(inventory_player::secondary_kind, phase::done);
    wish.dynamite = 1;
    start(throwing, wish);
    player->on_fsm_step();
    EXPECT_EQ(items().state().dynamite, 1);
    EXPECT_EQ(pistol.activations, 0) << "the wish waits for the throw";
    // One report does three things in order: it clears the throw from the wish, lets the state
    // follow, and goes on to activate the pistol that had been held back.
    report(eslot::grenade);
    EXPECT_EQ(items().target_state().dynamite, 0) << "the grenade's report ends the throw";
    EXPECT_EQ(items().state().dynamite, 0);
    EXPECT_EQ(pistol.activations, 1) << "and the same step shows the pistol";
}

TEST_F(stepping, the_civil_callback_comes_once_when_the_hands_comply)
{
    (void)take(eslot::secondary);
    start(hands(inventory_player::secondary_kind, phase::done), hands(inventory_player::secondary_kind, phase::done));
    listener ear;
    inventory::s_civil entry;
    entry.callback = ear.callback();
    // The hands already show the pistol, the one weapon this entry permits, so the first check
    // finds them complying and takes the callback.
    entry.civil = inventory_player::civil_bit::secondary;
    ASSERT_TRUE(items().target_state().civil.push_back(entry));
    items().civil_completion_check();
    items().civil_completion_check();
    EXPECT_EQ(ear.calls, 1) << "the second check finds the callback taken";
}

TEST_F(stepping, a_refused_put_away_pushes_nothing_and_the_timer_brings_the_step_back)
{
    support::hand_item_double& pistol = take(eslot::secondary);
    (void)take(eslot::primary_1);
    // A refusal leaves the state at phase::done but keeps the call pending with one timer armed.
    // Without that timer nothing would try again, because a weapon that was never put away sends
    // no report.
    pistol.deactivatable = false;
    start(hands(inventory_player::secondary_kind, phase::done), hands(inventory_player::primary_1_kind, phase::done));
    player->on_fsm_step();
    EXPECT_EQ(items().state().action, phase::done) << "nothing pushed";
    EXPECT_TRUE(items().fsm_call_pending());
    ASSERT_EQ(armed().size(), 1u);
    pistol.deactivatable = true;
    clock.advance(200);
    clock.advance(200);
    // After 400 ms the armed step is due. It only begins putting the pistol away; the rifle has to
    // wait for a later step.
    engine.timing().queue().execute(now_ms());
    EXPECT_EQ(pistol.deactivations, 1) << "retried once the pistol lets go";
    EXPECT_EQ(items().state().action, phase::ending);
}

TEST_F(stepping, hands_left_drawing_a_weapon_no_step_will_come_for_get_the_timed_step_from_the_frame)
{
    struct row {
        const char* what;
        bool quiet_step_first;
    } rows[] = {{"the rifle's report was lost", false},
                {"a quiet device step cancelled the armed timer and changed nothing", true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The rifle of the row before was detached from the player at the end of its pass, so
        // dropping the last reference here leaves the slot free for a new one.
        held.clear();
        support::hand_item_double& rifle = take(eslot::primary_1);
        // A rifle waiting for its callback promises a report, so the step that starts the drawing
        // arms no timer of its own.
        rifle.cb_waiting = true;
        start(state_t{}, hands(inventory_player::primary_1_kind, phase::done));
        items().on_fsm_step(0, eslot::none, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
        ASSERT_EQ(items().state().action, phase::starting);
        ASSERT_TRUE(armed().empty()) << "the drawing rifle is to report";
        if (r.quiet_step_first) {
            items().update_fsm_call(inventory_player::fsm_call_now);
            // The request just before armed a timer; this quiet step removes it without moving the
            // state, leaving the drawing with neither a timer nor a step to come.
            items().on_fsm_step(0, eslot::none, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0);
            ASSERT_TRUE(armed().empty());
            ASSERT_EQ(items().state().action, phase::starting);
        }
        // From here no report will come. The first update sees hands still in phase::starting with
        // nothing armed and arms the step; the second finds it armed and adds nothing.
        rifle.cb_waiting = false;
        items().update();
        items().update();
        EXPECT_EQ(armed().size(), 1u) << "the frame arms the timed step once";
        clock.advance(200);
        clock.advance(200);
        engine.timing().queue().execute(now_ms());
        EXPECT_EQ(items().state().action, phase::done) << "the timed step ends the drawing";
        EXPECT_TRUE(armed().empty());
        items().update();
        EXPECT_TRUE(armed().empty()) << "shown hands arm nothing";
        (void)rifle.set_parent(object_ref(), parent_context{});
    }
}

TEST_F(stepping, the_quick_throw_slot_becomes_the_first_useful_throwable)
{
    (void)take(eslot::secondary);
    (void)take(eslot::claymore);
    (void)take(eslot::grenade);
    // With no slot chosen, the step searches its own list of throwables: the pistol is passed over
    // and the claymore comes before the grenade.
    items().fast_slot(eslot::no_slot);
    player->on_fast_step();
    EXPECT_EQ(items().fast_slot(), u32(eslot::claymore)) << "the first in the list";
    // The grenade is held, so the step keeps it although the claymore stands earlier in the list;
    // the search is only for a slot that cannot be used.
    items().fast_slot(eslot::grenade);
    player->on_fast_step();
    EXPECT_EQ(items().fast_slot(), u32(eslot::grenade)) << "a throwable chosen stays";
}
