// The player's gas mask, night vision and charger without an engine: the
// slot queries answer only for the right kind in the right slot, the mask's
// screen values switch as the inventory and the switch block allow, a found
// mask replaces the worn one after its delay (and no replacement timer
// outlives the player), the control entity's mask voice, the frame's
// texture refresh, night vision with the torch, and AI vision's priority.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/camera/camera_track_data.h"
#include "game/cameras/ccamera_track_game.h"
#include "game/hud/chudmanager.h"
#include "game/items/battery/charger.h"
#include "game/items/battery/nightvision.h"
#include "game/items/filter.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "game/items/player_items.h"
#include "game/items/player_timer_entity.h"
#include "game/npc/human/net_human.h"
#include "game/player/player_static_params.h"
#include "game/world/torchlight.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/level_doubles.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "game/player/watch_double.h"
#include "uRender/lights/light.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace player_gasmask_cases {

using mask_object = uobject_t<gasmask, 0, 25>;
// Keeps the charge the battery step handed it (-1 before any).
class powered_nightvision : public nightvision {
public:
    // Notes the charge and then passes it on, so the device still reacts as it would without the
    // note. Charges handed out are 0 or more, which leaves -1 free to mean that no call came.
    void update_power(float charge) override
    {
        power = charge;
        nightvision::update_power(charge);
    }
    float power = -1;
};
using nightvision_object = uobject_t<powered_nightvision, 0, 25>;
using charger_object = uobject_t<charger, 0, 25>;
using stock_object = uobject_t<filter, 0, 25>;
using torch_object = uobject_t<torchlight, 0, 25>;

// An inventory whose answers the tests set by hand. The player looks for the gas mask in slot 4,
// night vision in slot 5, the filter stock in slot 8 and the charger in slot 12. The pointers own
// nothing; the fixture or the test keeps the items alive.
class slot_inventory final : public inventory {
public:
    inventory_item* get_item(u32 slot, int) const override
    {
        // Looks up with find because the method is const and a query must not add an entry. An
        // empty slot answers null, and the second argument plays no part.
        const auto found = slots.find(slot);
        return found == slots.end() ? nullptr : found->second;
    }
    bool is_gasmask() const override { return mask_busy; }
    bool is_nightvision() const override { return nightvision_busy; }
    bool can_use_gasmask(int, int) const override { return mask_allowed; }
    void take_task(inventory_item* item) override { taken.push_back(item); }
    // Writes the request down as "id/flags" and answers false, so a test can see that the player
    // handed the matter to the inventory without anything being carried out.
    bool action(u32 id, u32 flags) override
    {
        actions.push_back(std::to_string(id) + "/" + std::to_string(flags));
        return false;
    }

    std::map<u32, inventory_item*> slots;
    std::vector<inventory_item*> taken;
    std::vector<std::string> actions;
    bool mask_busy = false, nightvision_busy = false, mask_allowed = true;
};

// A living player whose inventory is whatever carried points to. It is null until a test or the
// fixture sets it, so a player made inside a test has no inventory unless it is given one.
class test_player : public cplayer {
public:
    test_player() { health = 1; }
    ::inventory* player_inventory() const override { return carried; }
    slot_inventory* carried = nullptr;
};
using player_object = uobject_t<test_player, 0, 25>;

// Every sound made and played, by name.
class naming_sounds final : public support::recording_sound {
public:
    // Leaves the handle a default sound and keeps only the name, so nothing is loaded. play counts
    // calls without asking which sound it was given.
    void create(usound::sound& sound, const str_shared& name) override
    {
        sound = usound::sound();
        made.push_back(name.c_str());
    }
    void play(usound::sound&, const usound::play_params&) override { ++played; }
    std::vector<std::string> made;
    int played = 0;
};

class nightvision_hud final : public chudmanager {
public:
    void allow_inventory(int, int) override {}
};

class player_gasmask : public ::testing::Test {
protected:
    void SetUp() override
    {
        player->carried = &items;
        engine.timing().queue().clear();
        // The manager found here is put back in TearDown, because g_sound would otherwise go on
        // pointing at a member of a destroyed fixture.
        previous_sound = g_sound;
        g_sound = &sounds;
        game.hud = &hud;
        g_game = &game;
        g_level = &level;
        level.controlled = player.get();
        // The camera belongs to the global engine and outlives each test, so the mask values an
        // earlier test left behind are zeroed here.
        engine.camera().gasmask_target = engine.camera().gasmask_smoothed = engine.camera().gasmask_current = 0;
    }
    // Runs before the members are destroyed. The level, the game, the HUD and the sounds are
    // declared after the player and so go before it; with the globals already reset, the player's
    // destructor cannot reach them through stale pointers. Queued timers and frame callbacks are
    // dropped while their targets still live.
    void TearDown() override
    {
        engine.timing().queue().clear();
        game.frame_callbacks.clear();
        g_level = nullptr;
        g_game = nullptr;
        g_sound = previous_sound;
    }

    // Worn, with the filter stock in slot 8.
    void wear_mask()
    {
        // Sets the worn flag directly, without the dressing action. The call to holding_inventory
        // comes after the slots are filled and ties the mask to the inventory that holds its
        // filter stock.
        mask->activated = 1;
        items.slots[4] = mask.get();
        items.slots[8] = stock.get();
        mask->holding_inventory(&items);
    }
    // The three gas-mask values: target, smoothed, current.
    std::vector<float> screen() const
    {
        const engine_camera& c = engine.camera();
        return {c.gasmask_target, c.gasmask_smoothed, c.gasmask_current};
    }

    level_test::manual_clock clock;
    slot_inventory items;
    gtl::intrusive_ptr<player_object> player = new player_object;
    gtl::intrusive_ptr<mask_object> mask = new mask_object;
    gtl::intrusive_ptr<nightvision_object> goggles = new nightvision_object;
    gtl::intrusive_ptr<charger_object> crank = new charger_object;
    gtl::intrusive_ptr<stock_object> stock = new stock_object;
    naming_sounds sounds;
    usound::manager* previous_sound = nullptr;
    nightvision_hud hud;
    support::plain_game game;
    support::controlling_level level;
};

TEST_F(player_gasmask, each_slot_answers_only_for_its_own_kind)
{
    EXPECT_EQ(player->gasmask_item(), nullptr);
    EXPECT_EQ(player->nightvision_item(), nullptr);
    EXPECT_EQ(player->charger_item(), nullptr);
    EXPECT_FALSE(player->gasmask_activated() || player->nightvision_activated() || player->charger_activated());
    EXPECT_FALSE(player->charger_is_busy() || player->charger_is_hidding());
    EXPECT_EQ(player->current_filter_time(), 0.0f);
    EXPECT_EQ(player->voice_gasmask(), str_shared::empty);

    // Another kind in each slot is no device of that slot.
    items.slots = {{4, goggles.get()}, {5, crank.get()}, {12, mask.get()}};
    EXPECT_EQ(player->gasmask_item(), nullptr);
    EXPECT_EQ(player->nightvision_item(), nullptr);
    EXPECT_EQ(player->charger_item(), nullptr);

    items.slots = {{4, mask.get()}, {5, goggles.get()}, {12, crank.get()}};
    EXPECT_EQ(player->gasmask_item(), mask.get());
    EXPECT_EQ(player->nightvision_item(), goggles.get());
    EXPECT_EQ(player->charger_item(), crank.get());
    EXPECT_FALSE(player->gasmask_activated()) << "carried, not worn";
    mask->current_time = 42;
    // The mask has 42 on its own clock, yet the player reports 0 until slot 8 holds a stock and
    // the mask knows its inventory. Callers therefore cannot tell a used-up filter from a missing
    // stock by this value.
    EXPECT_EQ(player->current_filter_time(), 0.0f) << "no filter stock";
    items.slots[8] = stock.get();
    mask->holding_inventory(&items);
    EXPECT_EQ(player->current_filter_time(), 42.0f);

    mask->activated = goggles->activated = crank->activated = 1;
    // The qualified name calls the base class's version directly and skips any override, so the
    // state changes without an animation or sound having to run. The removing state counts both as
    // busy and as hiding.
    crank->operable_item::do_state_switch(device::state_removing, 1);
    EXPECT_TRUE(player->gasmask_activated() && player->nightvision_activated() && player->charger_activated());
    EXPECT_TRUE(player->charger_is_busy());
    EXPECT_TRUE(player->charger_is_hidding());
    EXPECT_EQ(player->voice_gasmask(), player->voice()) << "the voice sounds through the worn mask";
}

TEST_F(player_gasmask, the_scripts_settings_reach_the_mask)
{
    player->vs_gasmask_ss(2.5f, 700);
    player->vs_gasmask_effect(0.25f);
    player->change_gasmask(0);
    EXPECT_EQ(mask->vs_effect, -1.0f) << "nothing without a mask";

    items.slots[4] = mask.get();
    player->vs_gasmask_ss(2.5f, 700);
    player->vs_gasmask_effect(0.25f);
    EXPECT_EQ(mask->active_vec.y, 2.5f) << "the target multiplier";
    // The time is kept as a rate per second: 1000 / 700 is about 1.43.
    EXPECT_FLOAT_EQ(mask->active_vec.z, 1000.0f / 700.0f) << "reached in 700 ms";
    EXPECT_EQ(mask->vs_effect, 0.25f);
    // A forced change loads the stock up to the player's capacity.
    wear_mask();
    (void)mask->set_parent(gtl::weak_ptr<uobject>(static_cast<uobject*>(player.get())), parent_context{});
    player->vs_max_filter_time = 60;
    stock->time = 100;
    mask->current_time = 1;
    // The mask has 1 left and a capacity of 60, so it takes 59 from the stock: 100 - 59 = 41. The
    // parent was set above because the capacity is a field of the player and not of the mask.
    player->vs_gasmask_change_filters();
    EXPECT_EQ(mask->current_time, 60.0f);
    EXPECT_EQ(mask->total_time, 60.0f);
    EXPECT_EQ(stock->time, 41.0f);
    (void)mask->set_parent(gtl::weak_ptr<uobject>(), parent_context{});

    mask->do_state_switch(3, 1);
    // A nonzero argument keeps the mask's state, here 3; zero puts it back to 0.
    player->change_gasmask(1);
    EXPECT_EQ(mask->current_state(), 3) << "kept";
    player->change_gasmask(0);
    EXPECT_EQ(mask->current_state(), 0);

    player->force_filter_timer(1234);
    // One call sets the time on both watch faces, but in different fields: shown_time on the first
    // kind and filter_time on the second.
    EXPECT_EQ(player->items().timer().view()->face().shown_time, 1234u);
    EXPECT_EQ(player->items().timer_Oska().view()->face().filter_time, 1234u);
}

TEST_F(player_gasmask, the_switch_sets_the_screen_values_as_the_block_and_the_inventory_allow)
{
    constexpr float least = engine_camera::min_value_gasmask;
    // Switching on sets target and current to the least value and leaves smoothed at 0. The checks
    // before that are a mask in slot 4, its worn flag, the inventory's permission and the block;
    // the second argument of switch_gasmask overrides the block.
    const std::vector<float> on = {least, 0.0f, least}, off = {0.0f, 0.0f, 0.0f};
    player->switch_gasmask(1, 0);
    EXPECT_EQ(screen(), off) << "no mask";
    items.slots[4] = mask.get();
    player->switch_gasmask(1, 0);
    EXPECT_EQ(screen(), off) << "a mask not activated";

    wear_mask();
    items.mask_allowed = false;
    player->switch_gasmask(1, 0);
    EXPECT_EQ(screen(), off) << "the inventory refuses the mask";
    items.mask_allowed = true;

    player->gasmask_switch_blocked = true;
    player->switch_gasmask(1, 0);
    EXPECT_EQ(screen(), off) << "blocked, without force";
    player->switch_gasmask(1, 1);
    EXPECT_EQ(screen(), on) << "forced";

    // Smoothed is 0 even while the mask is on, so it is given 0.5 here; otherwise the check could
    // not show that switching off clears it as well.
    engine.camera().gasmask_smoothed = 0.5f;
    player->gasmask_switch_blocked = false;
    player->switch_gasmask(0, 0);
    EXPECT_EQ(screen(), off) << "off clears all three";

    player->switch_gasmask(1, 0);
    player->deinit_view();
    EXPECT_EQ(screen(), off) << "the view's end clears them too";
}

// A camera track without "enable_gasmask" takes the worn mask's screen
// away from the controlled player while it plays, "disable_nightvision"
// the night vision; its stop gives back what its start took, once.
TEST_F(player_gasmask, a_camera_track_takes_the_masks_screen_and_the_night_vision_while_it_plays)
{
    constexpr float least = engine_camera::min_value_gasmask;
    const std::vector<float> on = {least, 0.0f, least}, off = {0.0f, 0.0f, 0.0f};
    wear_mask();
    items.slots[5] = goggles.get();
    items.nightvision_busy = true;
    // mask_kept and vision_kept say what survives the start of the track. The two flags work in
    // opposite directions: the mask's screen is lost unless its flag is set, night vision is lost
    // when its flag is set.
    const struct {
        u16 flags;
        bool mask_kept, vision_kept;
    } rows[] = {{0, false, true},
                {track_disable_nightvision, false, false},
                {track_enable_gasmask, true, true},
                {track_enable_gasmask | track_disable_nightvision, true, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.flags);
        player->switch_gasmask(1, 0);
        player->switch_nightvision(true);
        camera_track_data record;
        record.flags = r.flags;
        {
            ccamera_track_game track;
            track.data(record);
            track.start(0, 0);
            EXPECT_EQ(screen(), r.mask_kept ? on : off);
            EXPECT_EQ(goggles->switched(), r.vision_kept);
            // Switching the mask off during playback makes the stop's work visible. If the start
            // took the screen, the stop turns it on again; if the track never touched it, it stays
            // off as the player left it.
            player->switch_gasmask(0, 0);
            track.stop(0);
            EXPECT_EQ(screen(), r.mask_kept ? off : on) << "the stop gives back only what the start took";
            EXPECT_TRUE(goggles->switched());
            // Off once more before the track is destroyed at the end of this block. A destructor
            // that gave the screen back a second time would turn it on and fail the check that
            // follows.
            player->switch_gasmask(0, 0);
        }
        EXPECT_EQ(screen(), off) << "and only once";
    }
}

// "third_person_view" raises the controlled body's third-person counter
// while the track plays, each track once; "disable_moving" stops the
// player's commands. The stops give back what the starts took.
TEST_F(player_gasmask, a_camera_track_asks_the_controlled_body_for_a_third_person_view_and_stops_it)
{
    // Each playing track adds at most 1 to the counter, so two tracks make 2. Each row allows the
    // gas mask, which keeps the mask's part of a track out of this test.
    const struct {
        const char* what;
        u16 flags;
        s32 counter_while_playing;
        bool stopped;
    } rows[] = {
        {"third person", u16(track_enable_gasmask | track_third_person_view), 1, false},
        {"disable moving", u16(track_enable_gasmask | track_disable_moving), 0, true},
        {"neither", track_enable_gasmask, 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        player->state_target = player_state::crouch | 0x1;
        camera_track_data record;
        record.flags = r.flags;
        {
            ccamera_track_game first, second;
            first.data(record);
            second.data(record);
            first.start(0, 0);
            first.start(0, 0);
            EXPECT_EQ(player->third_person_view, r.counter_while_playing) << "a second start adds nothing";
            second.start(0, 0);
            EXPECT_EQ(player->third_person_view, 2 * r.counter_while_playing) << "two tracks, two requests";
            EXPECT_EQ(player->state_target, r.stopped ? 0u : u32(player_state::crouch | 0x1));
            // Only the first track is stopped by hand; the second is still playing when the block
            // ends, and its destructor must take back its request. The first one's destructor must
            // take back nothing, or the counter would fall below 0.
            first.stop(0);
            EXPECT_EQ(player->third_person_view, r.counter_while_playing);
        }
        EXPECT_EQ(player->third_person_view, 0) << "the destroyed track's undo, once";
    }
}

TEST_F(player_gasmask, a_found_mask_replaces_the_worn_one_after_its_delay)
{
    gtl::intrusive_ptr<mask_object> found = new mask_object;
    player->on_replace_gasmask(300, found.get());
    EXPECT_EQ(player->nearest_item.get(), found.get());
    EXPECT_EQ(engine.timing().queue().size(), 1u);
    // 200 + 99 = 299 ms is too early, and one more makes exactly 300, at which the timer still
    // waits. It runs at 301, because the delay has to be exceeded and not just reached.
    clock.advance(200);
    clock.advance(99);
    engine.timing().queue().execute(engine.timing().engine_time());
    EXPECT_EQ(found->replaced_by.get(), nullptr) << "299 ms: not yet";
    clock.advance(1);
    engine.timing().queue().execute(engine.timing().engine_time());
    EXPECT_EQ(found->replaced_by.get(), nullptr) << "a timer runs once its time has passed";
    clock.advance(1);
    engine.timing().queue().execute(engine.timing().engine_time());
    EXPECT_EQ(found->replaced_by.get(), player.get()) << "past 300 ms: the replacement starts";

    gtl::intrusive_ptr<mask_object> other = new mask_object;
    player->on_replace_gasmask(100, other.get());
    // A reset must undo both halves of the request, the queued timer and the remembered item. A
    // timer left in the queue would still start the replacement later.
    player->replace_gasmask_reset();
    EXPECT_EQ(engine.timing().queue().size(), 0u);
    EXPECT_EQ(player->nearest_item.get(), nullptr);

    // The last step of the replacement, called directly: the item goes to the inventory as a task
    // to take, and the player forgets it so that it is not offered twice.
    player->nearest_item = gtl::weak_ptr<uobject>(other.get());
    player->do_replace_gasmask(other.get());
    EXPECT_EQ(items.taken, (std::vector<inventory_item*>{other.get()}));
    EXPECT_EQ(player->nearest_item.get(), nullptr);

    {
        // This player is destroyed at the closing brace with its 100 ms timer still queued. Its
        // destruction has to remove the timer, since the queue lives on in the engine.
        gtl::intrusive_ptr<player_object> doomed = new player_object;
        doomed->on_replace_gasmask(100, other.get());
        EXPECT_EQ(engine.timing().queue().size(), 1u);
    }
    EXPECT_EQ(engine.timing().queue().size(), 0u) << "no replacement runs on a destroyed player";
}

TEST_F(player_gasmask, the_control_entity_speaks_through_the_mask)
{
    player->on_gasmask_dress();
    player->on_gasmask_remove();
    player->on_gasmask_take_off();
    EXPECT_EQ(sounds.made, (std::vector<std::string>{"gmSndDressed", "gmSndRemoved", "gmSndTakenOff"}));
    EXPECT_EQ(sounds.played, 3);

    // With no control entity in the level, the same calls must not even create a sound, so the
    // names are what is checked here and not the play count.
    level.controlled = nullptr;
    sounds.made.clear();
    player->on_gasmask_dress();
    player->on_gasmask_take_off();
    EXPECT_TRUE(sounds.made.empty()) << "another player is silent";
}

TEST_F(player_gasmask, the_frame_refreshes_a_worn_masks_textures_and_clears_the_screen_without_one)
{
    engine.camera().gasmask_target = 0.5f;
    update_gasmask_effect();
    EXPECT_EQ(screen(), (std::vector<float>{0, 0, 0})) << "no mask: cleared";

    wear_mask();
    mask->vs_gasmask_effect(0.75f);
    update_gasmask_effect();
    // update_gasmask_effect works in two steps: for a worn mask it queues a refresh among the
    // game's frame callbacks, and process runs it. The target stays 0 after both, although the
    // script effect was set to 0.75, so neither step writes the fog.
    EXPECT_EQ(engine.camera().gasmask_target, 0.0f) << "queued, not yet run";
    game.frame_callbacks.process();
    EXPECT_EQ(engine.camera().gasmask_target, 0.0f)
        << "the queued refresh gives the glass its textures; the fog is the mask's own update";

    level.controlled = nullptr;
    engine.camera().gasmask_target = 0.5f;
    update_gasmask_effect();
    EXPECT_EQ(engine.camera().gasmask_target, 0.0f) << "no control entity: cleared";
}

// Quit while the mask is put on: the level's player goes between the frame
// that queued its texture refresh and the next, which ran it on the freed
// player.
TEST_F(player_gasmask, a_player_that_goes_takes_its_queued_texture_refresh_with_it)
{
    gtl::intrusive_ptr<player_object> leaving = new player_object;
    leaving->carried = &items;
    wear_mask();
    level.controlled = leaving.get();
    update_gasmask_effect();
    ASSERT_EQ(game.frame_callbacks.pending(), 1u) << "the worn mask's refresh is queued";
    // The level lets go of the player first, so that it never points at a destroyed one. leaving
    // holds the only reference, and reset therefore destroys the player while its callback is
    // pending.
    level.controlled = nullptr;
    leaving.reset();
    EXPECT_EQ(game.frame_callbacks.pending(), 0u);
    game.frame_callbacks.process();
}

TEST_F(player_gasmask, night_vision_switches_with_the_inventory_and_holds_the_torch_off)
{
    gtl::intrusive_ptr<torch_object> torch = new torch_object;
    torch->light = new urender::light;
    torch->health = 1;
    player->links[cplayer::torch].object = torch.get();
    torch->enable(true);

    player->switch_nightvision(true);
    EXPECT_TRUE(torch->enabled()) << "no night vision in its slot";
    items.slots[5] = goggles.get();
    player->switch_nightvision(true);
    // Goggles in slot 5 are not enough. Here they are neither worn by their own state nor reported
    // by the inventory's is_nightvision, so the request is dropped.
    EXPECT_FALSE(goggles->switched()) << "the inventory is not busy with it";

    items.nightvision_busy = true;
    player->switch_nightvision(true);
    EXPECT_TRUE(goggles->switched());
    EXPECT_FALSE(torch->enabled()) << "night vision puts the torch out";
    EXPECT_FALSE(player->torch_available());
    player->switch_nightvision(false);
    EXPECT_FALSE(goggles->switched());
    EXPECT_FALSE(torch->enabled()) << "and does not light it again";

    // switch2: the inventory busy with it switches it on, else the action.
    player->switch2_nightvision();
    EXPECT_TRUE(goggles->switched());
    items.nightvision_busy = false;
    // The goggles are on at this point, and the inventory no longer reports them. The call passes
    // the request to the inventory and leaves them switched on, which the HUD check below relies
    // on.
    player->switch2_nightvision();
    EXPECT_EQ(items.actions, (std::vector<std::string>{"43/1"}));

    // The HUD flags are static and shared with other tests, so the bit is cleared before the check
    // and again at the end.
    igame_hud::flags &= ~0x8u;
    player->force_update();
    EXPECT_EQ(igame_hud::flags & 0x8u, 0u) << "not worn: no effects";
    // The inventory still answers false for night vision, so it is the device's own activated
    // state that makes it count as worn. The HUD bit needs that state together with the switch
    // left on above.
    goggles->operable_item::do_state_switch(device::state_activated, 1);
    player->force_update();
    EXPECT_EQ(igame_hud::flags & 0x8u, 0x8u) << "worn and switched on: the HUD's night-vision view";
    igame_hud::flags &= ~0x8u;
}

TEST_F(player_gasmask, ai_vision_takes_an_enemy_npc_near_and_ahead_as_priority)
{
    // A hostile NPC body in front of the player (yaw 0 looks along +z).
    class enemy : public net_human {
    public:
        bool is_alive() const override { return alive; }
        _vector center() const override { return at; }
        _vector at = {0, 1.6f, 10, 1};
        bool alive = true;
    };
    class hostile_player : public cplayer {
    public:
        bool is_enemy(const uobject*) const override { return true; }
        _vector eye_position() const override { return {0, 1.6f, 0, 1}; }
    };
    gtl::intrusive_ptr<uobject_t<enemy, 0, 25>> npc = new uobject_t<enemy, 0, 25>;
    gtl::intrusive_ptr<uobject_t<hostile_player, 0, 25>> viewer = new uobject_t<hostile_player, 0, 25>;
    viewer->head_angles(0, 0, 0);
    // The rows close in on both limits. In distance 20 m passes and 21 m does not. In angle the
    // last two points lie 10 m away: x 7.66 and z 6.43 make 50 degrees and pass, x 9.4 and z 3.42
    // make 70 degrees and fail.
    struct vision_case {
        const char* what;
        _vector at;
        bool alive;
        bool priority;
    } cases[] = {
        {"ahead at 10 m", {0, 1.6f, 10, 1}, true, true},
        {"ahead at 20 m", {0, 1.6f, 20, 1}, true, true},
        {"ahead at 21 m", {0, 1.6f, 21, 1}, true, false},
        {"dead", {0, 1.6f, 10, 1}, false, false},
        {"behind", {0, 1.6f, -10, 1}, true, false},
        {"70 degrees aside", {9.4f, 1.6f, 3.42f, 1}, true, false},
        {"50 degrees aside", {7.66f, 1.6f, 6.43f, 1}, true, true},
    };
    for (const vision_case& each : cases) {
        SCOPED_TRACE(each.what);
        npc->at = each.at;
        npc->alive = each.alive;
        u32 priority = 77;
        EXPECT_EQ(viewer->vision_priority(*npc, priority), each.priority);
        EXPECT_EQ(priority, 77u) << "the value is never written";
    }
    u32 priority = 0;
    // After the loop the NPC is alive and stands 50 degrees aside at 10 m, a place that gave
    // priority to the hostile viewer. What is missing for this player is the enmity.
    EXPECT_FALSE(player->vision_priority(*npc, priority)) << "a player that is nobody's enemy";
}

// The death switches the worn night vision off (the HUD's view of it too).
TEST_F(player_gasmask, a_death_switches_the_night_vision_off)
{
    items.slots[5] = goggles.get();
    items.nightvision_busy = true;
    player->switch_nightvision(true);
    ASSERT_TRUE(goggles->switched());
    hit_info blow;
    blow.power = 1;
    ASSERT_TRUE(player->die(blow));
    EXPECT_FALSE(goggles->switched());
}

// A night vision drawing 0.05 a second, worn and switched on.
void wear_switched_on(nightvision& goggles, bool on)
{
    // The goggles keep a pointer to the record, so it is static and outlives them. The switch is
    // then set directly, which leaves out the checks that switch_nightvision makes.
    static nightvision::static_params record;
    record.power_consumption = 0.05f;
    goggles.params = &record;
    goggles.operable_item::do_state_switch(on ? device::state_activated : device::state_deactivated, 1);
    goggles.switch_bit(on);
}

TEST_F(player_gasmask, the_charger_feeds_the_lit_torch_and_the_switched_on_night_vision)
{
    gtl::intrusive_ptr<torch_object> torch = new torch_object;
    torch->light = new urender::light;
    torch->health = 1;
    player->links[cplayer::torch].object = torch.get();
    items.slots[5] = goggles.get();
    const float torch_draw = torchlight::power_consumption_ex;
    // The torch is handed the voltage before the step's draw, the night
    // vision the charge after it.
    struct voltage_case {
        // In the first row night vision draws 0.05 * 2 = 0.1 and the torch twice its own rate. The
        // torch is handed 0.8, the goggles what remains. With only 0.05 in the battery the draw is
        // larger than the charge, so the result stops at 0. A wanted -1 means the device is not
        // called at all.
        const char* what;
        bool charger, torch_lit, vision_on;
        float voltage;
        float want_voltage, want_torch, want_vision;
    } cases[] = {
        {"both draw for 2 s", true, true, true, 0.8f, 0.8f - 2 * torch_draw - 0.1f, 0.8f, 0.8f - 2 * torch_draw - 0.1f},
        {"the torch alone", true, true, false, 0.8f, 0.8f - 2 * torch_draw, 0.8f, -1},
        {"nothing on draws nothing", true, false, false, 0.8f, 0.8f, -1, -1},
        {"an empty battery stays at 0", true, true, true, 0.05f, 0.0f, 0.05f, 0.0f},
        {"without a charger both get 0", false, true, true, 0.8f, 0.8f, 0.0f, 0.0f},
    };
    for (const voltage_case& each : cases) {
        SCOPED_TRACE(each.what);
        // Two methods share this name: the charger's sets its voltage outright, the player's below
        // advances the battery by a time in seconds. Without a charger in slot 12 the first value
        // simply remains.
        crank->update_voltage(each.voltage);
        if (each.charger)
            items.slots[12] = crank.get();
        else
            items.slots.erase(12);
        torch->enable(each.torch_lit);
        wear_switched_on(*goggles, each.vision_on);
        torch->power = goggles->power = -1;
        player->update_voltage(2.0f);
        EXPECT_NEAR(crank->voltage(), each.want_voltage, 1e-6f);
        EXPECT_FLOAT_EQ(torch->power, each.want_torch);
        EXPECT_FLOAT_EQ(goggles->power, each.want_vision);
    }
}

TEST_F(player_gasmask, the_difficultys_discharge_scales_the_draw_and_a_bad_draw_charges_nothing)
{
    // Outlives the player, which keeps a pointer to it.
    static cplayer::static_params record;
    // Every balance set gets the same discharge, so the result does not depend on which difficulty
    // is selected.
    record.balance_sets.resize(6);
    for (auto& set : record.balance_sets)
        set.discharge = 256;
    player->current_params(record);
    items.slots[5] = goggles.get();
    items.slots[12] = crank.get();
    wear_switched_on(*goggles, true);
    crank->update_voltage(0.5f);
    // One second at 0.05, doubled, draws 0.1: 0.5 - 0.1 = 0.4.
    player->update_voltage(1.0f);
    EXPECT_NEAR(crank->voltage(), 0.4f, 1e-6f) << "discharge 256 / 128 doubles the draw";

    // Each bad value is tried both as the rate and as the time. NaN needs its own row because
    // every ordering comparison with it is false: a guard that only rejects values at or below 0
    // would let it through and turn the voltage into NaN.
    for (float amount : {-1.0f, 0.0f, std::nanf("")}) {
        crank->consume_voltage(amount, 1.0f, player.get());
        crank->consume_voltage(1.0f, amount, player.get());
    }
    EXPECT_NEAR(crank->voltage(), 0.4f, 1e-6f) << "no negative, zero or NaN draw changes the battery";
}

TEST_F(player_gasmask, the_worn_watch_shows_the_masks_filter_time_in_whole_seconds)
{
    using watch = uobject_t<watch_test::test_watch, 0, 25>;
    gtl::intrusive_ptr<watch> shown = new watch;
    shown->health = 1;
    player->links[cplayer::timer].object = shown.get();
    wear_mask();
    // Worn as the hands' state says, or as the mask says when its own
    // action put it on (a device's key goes to the device, and the hands'
    // state hears nothing of it).
    struct filter_case {
        // The seconds are cut down, not rounded: 42.7 shows 42 and 0.5 shows 0. Converting a
        // negative number below -1, a NaN or 1e30 to an unsigned integer is undefined in C++, so
        // these rows require limits before the conversion: 0 for the first two, the largest u32
        // for the last.
        float seconds;
        bool worn;
        u32 want;
        u32 want_mode;
        bool mask_activated = false;
    } cases[] = {
        {42.7f, true, 42, player_timer_entity_base::gasmask_worn},
        {0.5f, true, 0, player_timer_entity_base::gasmask_worn},
        {-3.0f, true, 0, player_timer_entity_base::gasmask_worn},
        {std::nanf(""), true, 0, player_timer_entity_base::gasmask_worn},
        {1e30f, true, 0xFFFFFFFFu, player_timer_entity_base::gasmask_worn},
        {42.7f, false, 0, player_timer_entity_base::no_gasmask},
        {42.7f, false, 42, player_timer_entity_base::gasmask_worn, true},
    };
    for (const filter_case& each : cases) {
        SCOPED_TRACE(testing::Message() << each.seconds << (each.mask_activated ? ", put on by its own action" : ""));
        mask->current_time = each.seconds;
        // The two sources of "worn" are set apart here. In the last row the inventory says no and
        // the mask says yes, and the time is still shown; with both saying no the watch gets 0 and
        // the other mode.
        mask->activated = each.mask_activated ? 1 : 0;
        items.mask_busy = each.worn;
        player->update_timer_device(16);
        EXPECT_EQ(shown->told.seconds, each.want);
        EXPECT_EQ(shown->told.mode, each.want_mode);
    }
}

// Listeners of night vision, of a night vision taken and of ready
// ammunition, writing down what they hear.
struct device_listener final : vs::itrigger_nightvision, vs::itrigger_nightvision_added, vs::itrigger_ammo_ready {
    void trigger(int value) override { heard.push_back("nightvision " + std::to_string(value)); }
    void trigger() override { heard.push_back("added"); }
    void on_trigger(int ready, u32, int) override { heard.push_back("ammo " + std::to_string(ready)); }
    std::vector<std::string> heard;
};

TEST_F(player_gasmask, scripts_hear_night_vision_switched_and_taken_and_ammunition_taken)
{
    device_listener listener;
    ASSERT_TRUE(player->script_triggers.nightvision.add(&listener));
    ASSERT_TRUE(player->script_triggers.nightvision_added.add(&listener));
    ASSERT_TRUE(player->script_triggers.ammo_ready.add(&listener));
    items.slots[5] = goggles.get();
    items.nightvision_busy = true;
    player->switch_nightvision(true);
    player->switch_nightvision(false);

    // The first call reaches the listener because the player is the level's control entity. The
    // next is made after that role is taken away, and the last passes null; neither may add an
    // entry.
    notify_nightvision_added(player.get());
    level.controlled = nullptr;
    notify_nightvision_added(player.get());
    notify_nightvision_added(nullptr);

    // The single "ammo 0" expected below comes from on_item_activate. on_take_ammo adds nothing,
    // as no golden ammunition is ready.
    player->on_take_ammo();
    player->on_item_activate();
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"nightvision 1", "nightvision 0", "added", "ammo 0"}))
        << "a night vision taken is told to the control entity only; taken ammunition without golden "
           "ammunition ready is not told, an activated item always is";
}

// The night vision's own key (N) puts it on through the device, of which
// the hands' state hears nothing: worn, it switches all the same. Its dress
// end and its fade-in's end both switch it on, and each change is told to
// the scripts once.
TEST_F(player_gasmask, night_vision_worn_by_its_own_key_switches_and_tells_each_change_once)
{
    device_listener listener;
    ASSERT_TRUE(player->script_triggers.nightvision.add(&listener));
    items.slots[5] = goggles.get();
    // The inventory's night-vision answer stays false throughout, so the device's state alone
    // decides. Dressing and removing refuse a switch to on; activated accepts it. The repeated
    // rows ask for what already holds, and their null means that the scripts must not be told
    // again.
    const struct {
        u8 state;
        bool on;
        bool switched;
        const char* heard;
    } steps[] = {
        {device::state_dressing, true, false, nullptr},
        {device::state_activated, true, true, "nightvision 1"},
        {device::state_activated, true, true, nullptr},
        {nightvision::state_drop_prepared, false, false, "nightvision 0"},
        {nightvision::state_drop_prepared, false, false, nullptr},
        {device::state_removing, true, false, nullptr},
    };
    std::vector<std::string> want;
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "state " << unsigned(step.state) << ", on " << step.on);
        goggles->operable_item::do_state_switch(step.state, 0);
        player->switch_nightvision(step.on);
        EXPECT_EQ(goggles->switched(), step.switched);
        // want grows over all steps and the whole list is compared each time, so a notice that is
        // missing, doubled or out of order fails at the step that caused it.
        if (step.heard)
            want.push_back(step.heard);
        EXPECT_EQ(listener.heard, want);
    }
}

} // namespace player_gasmask_cases
