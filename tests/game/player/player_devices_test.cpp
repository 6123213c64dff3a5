// The player's torch and civil modes without an engine: the civil stack
// keeps one record per script block and pops the newest, an empty pop does
// nothing, the torch goes out and comes back with the modes and night
// vision as the table says, a saved record comes back by the block's
// identity only, and a torch answers whose torch it is through its parents.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/hud/chudmanager.h"
#include "game/world/torchlight.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/uobject_t.h"
#include "objects/vs/vs_block.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "uRender/lights/light.h"

namespace player_devices_cases {

using torch_object = uobject_t<torchlight, 0, 25>;
using player_object = uobject_t<cplayer, 0, 25>;

// Gives each test a living player, a torch with a light of its own and the link through which the
// player finds that torch. Tests push and pop modes with set_custom_civil and apply a mode to the
// torch with the longer civil_torch overload; a push alone leaves a lit torch lit.
class player_devices : public ::testing::Test {
protected:
    void SetUp() override
    {
        player->health = 1;
        torch->health = 1;
        torch->light = new urender::light;
        player->links[cplayer::torch].object = torch.get();
    }

    bool lit() const { return torch->enabled(); }
    size_t records() const { return player->custom_civil.size(); }

    gtl::intrusive_ptr<player_object> player = new player_object;
    gtl::intrusive_ptr<torch_object> torch = new torch_object;
    // Script blocks whose graphs have no owner: known by their address.
    vs::block first_block, second_block;
};

TEST_F(player_devices, one_record_per_block_and_a_pop_takes_the_newest_whoever_pushed_it)
{
    // The arguments are: begin (1) or end (0), torch allowed, inventory mask, the owning block,
    // weapons allowed. The second push carries other values, but the block already has a record,
    // so the mask stays 5 and does not become 6.
    player->set_custom_civil(1, 1, 5, &first_block, 1);
    player->set_custom_civil(1, 0, 6, &first_block, 0);
    ASSERT_EQ(records(), 1u) << "a second push of the same block changes nothing";
    EXPECT_EQ(player->custom_civil.back().inventory_mask, 5u);

    player->set_custom_civil(1, 0, 0, &second_block, 0);
    ASSERT_EQ(records(), 2u);
    EXPECT_TRUE(player->civil_inventory_ui()) << "the newest mode's mask is 0";
    EXPECT_EQ(player->civil_torch(), 1) << "the newest mode forbids the torch";

    // This pop names first_block, yet the top of the stack is what goes, so the mask 5 and the
    // allowed torch of the very first push are in force again.
    player->set_custom_civil(0, 0, 0, &first_block, 0);
    ASSERT_EQ(records(), 1u);
    EXPECT_EQ(player->custom_civil.back().owner, cplayer::civil_owner::of(&first_block))
        << "the newest record went though another block ended it";
    EXPECT_FALSE(player->civil_inventory_ui());
    EXPECT_EQ(player->civil_torch(), 0);
}

TEST_F(player_devices, ending_a_mode_with_none_left_does_nothing)
{
    player->set_custom_civil(0, 0, 0, &first_block, 0);
    player->set_custom_civil(0, 1, 3, nullptr, 1);
    EXPECT_EQ(records(), 0u);
    EXPECT_EQ(player->civil_torch(), 0);
    EXPECT_TRUE(player->torch_available());
    player->set_custom_civil(1, 1, 2, &first_block, 1);
    EXPECT_EQ(records(), 1u) << "the stack still works after the empty pops";
}

// A HUD that reads the player's civil stack when told, as the HUD's own
// reads take the stack's lock: it notes whether the lock was free.
class civil_reading_hud final : public chudmanager {
public:
    // A call made while the player still held civil_lock would leave an entry ending in "locked",
    // which the test's exact comparison rejects. A lock taken here is given back at once, since
    // the next push or pop needs it.
    void allow_inventory(int allow, int civil) override
    {
        const bool free = player->civil_lock.try_lock();
        if (free)
            player->civil_lock.unlock();
        told.push_back(std::to_string(allow) + "/" + std::to_string(civil) + (free ? "" : " locked"));
    }
    cplayer* player = nullptr;
    std::vector<std::string> told;
};

TEST_F(player_devices, the_hud_hears_each_change_of_the_stack_with_the_lock_released)
{
    civil_reading_hud hud;
    hud.player = player.get();
    support::plain_game game;
    game.hud = &hud;
    g_game = &game;
    player->set_custom_civil(1, 1, 5, &first_block, 0);
    player->set_custom_civil(1, 1, 6, &first_block, 1);
    // The second number told is the reverse of the last argument: the first push has mask 5 and
    // weapons 0 and is heard as 5/1, while this one has mask 0 and weapons 1 and is heard as 0/0.
    player->set_custom_civil(1, 0, 0, &second_block, 1);
    player->set_custom_civil(0, 0, 9, &second_block, 1);
    player->set_custom_civil(0, 0, 9, &first_block, 1);
    player->set_custom_civil(0, 0, 9, &first_block, 1);
    g_game = nullptr;
    EXPECT_EQ(hud.told, (std::vector<std::string>{"5/1", "0/0", "5/1", "9/0"}))
        << "a second push of a block and a pop of the empty stack tell nothing; a pop tells the new top, or the "
           "given mask with weapons once none is left";
}

TEST_F(player_devices, a_mode_forbidding_the_torch_puts_it_out_and_its_end_lights_it_again)
{
    torch->enable(true);
    player->set_custom_civil(1, 0, 1, &first_block, 1);
    player->civil_torch(torch.get(), 1, 0, 1, &first_block, "civil");
    EXPECT_FALSE(lit());
    EXPECT_TRUE(player->torch_restore);
    EXPECT_FALSE(player->torch_available());
    player->switch_torch();
    EXPECT_FALSE(lit()) << "the torch key does nothing while the mode forbids the torch";

    // The pop comes first because the end of a mode looks at what is left on the stack: a
    // forbidding record of another block would keep the torch out. Here nothing is left,
    // torch_restore is set and restoring is asked for, so the torch lights and the flag is used
    // up.
    player->set_custom_civil(0, 0, 1, &first_block, 1);
    player->civil_torch(torch.get(), 0, 1, 1, &first_block, "civil");
    EXPECT_TRUE(lit());
    EXPECT_FALSE(player->torch_restore);

    player->switch_torch();
    EXPECT_FALSE(lit()) << "the torch key puts it out";
    player->switch_torch();
    EXPECT_TRUE(lit());
}

TEST_F(player_devices, the_torch_table_over_its_cases)
{
    // on, torch_allowed and restore are the call's arguments; lit, restore_flag and
    // forbidding_mode_left are the state before it. The flag remembers that a mode put out a lit
    // torch, so a beginning that allows the torch lights it when flag and argument are both set.
    // With restore 0 the flag is kept.
    const struct {
        const char* name;
        int on, torch_allowed, restore;
        bool lit, restore_flag, forbidding_mode_left;
        bool lit_after, restore_after;
    } cases[] = {
        {"begin forbidding, lit", 1, 0, 0, true, false, false, false, true},
        {"begin forbidding, unlit", 1, 0, 0, false, false, false, false, false},
        {"begin allowing, unlit, restoring", 1, 1, 1, false, true, false, true, false},
        {"begin allowing, unlit, not asked to restore", 1, 1, 0, false, true, false, false, true},
        {"begin allowing, unlit, nothing put it out", 1, 1, 1, false, false, false, false, false},
        {"end, restoring, unlit", 0, 1, 1, false, true, false, true, false},
        {"end, restoring, already lit", 0, 1, 1, true, true, false, true, false},
        {"end, another mode still forbids, lit", 0, 1, 1, true, true, true, false, true},
        {"end, allowed, nothing to restore", 0, 1, 1, true, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one player, so the stack is emptied before each. The forbidding record
        // belongs to second_block while the call names first_block, which makes it another block's
        // mode.
        player->custom_civil.clear();
        if (c.forbidding_mode_left)
            player->set_custom_civil(1, 0, 1, &second_block, 1);
        torch->enable(c.lit);
        player->torch_restore = c.restore_flag;
        player->civil_torch(torch.get(), c.on, c.torch_allowed, c.restore, &first_block, "case");
        EXPECT_EQ(lit(), c.lit_after);
        EXPECT_EQ(player->torch_restore, c.restore_after);
    }
}

TEST_F(player_devices, night_vision_puts_a_lit_torch_out_and_does_not_light_it_again)
{
    torch->enable(true);
    player->nv_civil_torch(1);
    EXPECT_FALSE(lit());
    // No mode is on the stack here, so this 1 comes from night vision alone: the query joins both
    // reasons for holding the torch off.
    EXPECT_EQ(player->civil_torch(), 1);
    player->set_custom_civil(1, 1, 1, &first_block, 1);
    EXPECT_FALSE(player->torch_available()) << "night vision holds the torch off whatever the mode allows";
    player->switch_torch();
    EXPECT_FALSE(lit());

    player->nv_civil_torch(0);
    EXPECT_FALSE(lit()) << "switching night vision off leaves the torch out";
    EXPECT_TRUE(player->torch_available());
}

TEST_F(player_devices, without_a_torch_nothing_is_switched_or_available)
{
    player->links[cplayer::torch].object = nullptr;
    EXPECT_FALSE(player->torch_available());
    EXPECT_FALSE(player->torchlignt_activated());
    player->switch_torch();
    player->nv_civil_torch(1);
    player->civil_torch(nullptr, 1, 0, 1, nullptr, "none");
    EXPECT_FALSE(lit());
}

TEST_F(player_devices, a_tap_of_the_torch_key_switches_the_torch_and_a_hold_does_not)
{
    level_test::manual_clock clock;
    // The timer queue belongs to the global engine, so timers left by earlier tests are dropped
    // here and this test's own at its end.
    engine.timing().queue().clear();
    constexpr int torch_key = 34;
    const auto run_timers = [] { engine.timing().queue().execute(engine.timing().engine_time()); };

    player->rcv_key_press(torch_key, 0, 0, 0);
    // Time counts from the press: 199 + 100 = 299 ms is still a tap, 200 + 101 = 301 ms below is a
    // hold.
    clock.advance(199);
    clock.advance(100);
    run_timers();
    player->rcv_key_release(torch_key, 0, 0, 0);
    EXPECT_TRUE(lit()) << "a tap";

    player->rcv_key_press(torch_key, 0, 0, 0);
    clock.advance(200);
    clock.advance(101);
    run_timers();
    player->rcv_key_release(torch_key, 0, 0, 0);
    EXPECT_TRUE(lit()) << "a hold is the charger's";

    // Only the stack changes here, so the torch stays lit. A press and release with no time
    // between them is a tap, which would put the torch out; finding it still lit shows that the
    // key was refused.
    player->set_custom_civil(1, 0, 1, &first_block, 1);
    player->rcv_key_press(torch_key, 0, 0, 0);
    player->rcv_key_release(torch_key, 0, 0, 0);
    EXPECT_TRUE(lit()) << "a mode forbidding the torch leaves the key without effect";
    engine.timing().queue().clear();
}

// A "custom_civil" array of one record naming a block by the four values.
vfx::bytes civil_array(u16 entity, const char* name, u8 flags)
{
    return vfx::archive_bytes(1, [&](u_archive& out) {
        if (auto records = out.w_array(0, "custom_civil", "rec_%04d", 1)) {
            u_archive& fields = **records->next();
            fields.w_bool(0, "has_data", "bool", true);
            write_block_ref(fields, {entity, str_shared(name), 0, 0});
            fields.w_bool8_bits(0, "flagsc", "bool8", flags);
        }
    });
}

bool load_civil(cplayer& player, const vfx::bytes& bytes)
{
    // The reader is built over the caller's bytes, which stay alive for the whole call. The result
    // tells whether the archive was read without failure; what was loaded is for the caller to
    // check.
    u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
    player.load_custom_civil(*in);
    return !in->failed();
}

TEST_F(player_devices, a_saved_record_comes_back_by_identity_and_a_gone_block_owns_nothing)
{
    support::log_capture log;
    ASSERT_TRUE(load_civil(*player, civil_array(77, "no such graph", 0x2)));
    ASSERT_EQ(records(), 1u);
    const cplayer::custom_civil_rec& loaded = player->custom_civil.back();
    EXPECT_EQ(loaded.owner, cplayer::civil_owner{}) << "a block that does not live owns nothing";
    EXPECT_FALSE(loaded.torch_allowed);
    EXPECT_EQ(loaded.inventory_mask, 1u);
    EXPECT_FALSE(loaded.weapons_allowed);
    EXPECT_EQ(player->civil_torch(), 1);

    // The loaded record has the empty owner, which equals no block's identity. The push is
    // therefore not taken for a repeat, and the stack grows to 2.
    player->set_custom_civil(1, 1, 1, &first_block, 1);
    EXPECT_EQ(records(), 2u) << "no block matches the loaded record";

    // Saved again, the ownerless record names no block; the flags stay.
    const vfx::bytes again = vfx::archive_bytes(1, [&](u_archive& out) { player->save_custom_civil(out); });
    gtl::intrusive_ptr<player_object> other = new player_object;
    ASSERT_TRUE(load_civil(*other, again));
    ASSERT_EQ(other->custom_civil.size(), 2u);
    EXPECT_FALSE(other->custom_civil[0].torch_allowed);
    EXPECT_EQ(other->custom_civil[0].inventory_mask, 1u);
    EXPECT_TRUE(other->custom_civil[1].torch_allowed);
    EXPECT_TRUE(other->custom_civil[1].weapons_allowed);
    EXPECT_EQ(other->custom_civil[1].owner, cplayer::civil_owner{}) << "an address is never saved";
}

TEST_F(player_devices, a_torch_is_the_players_only_under_the_player_whose_link_leads_to_it)
{
    // The weak pointer starts out on the torch, so the null found after the refusal proves that
    // is_player_torch clears its output when it answers false, and does not merely leave it alone.
    gtl::weak_ptr<uobject> whose(torch.get());
    EXPECT_FALSE(is_player_torch(torch.get(), &whose)) << "no parent";
    EXPECT_EQ(whose.get(), nullptr);

    torch->set_parent(player.get(), parent_context{});
    ASSERT_EQ(torch->parent.get(), player.get());
    EXPECT_TRUE(is_player_torch(torch.get(), &whose));
    EXPECT_EQ(whose.get(), player.get());
    EXPECT_TRUE(torch->is_players_torch());

    // The parent is still the player; only the link is gone. Both are needed, and the output that
    // held the player a moment ago is cleared again.
    player->links[cplayer::torch].object = nullptr;
    EXPECT_FALSE(is_player_torch(torch.get(), &whose)) << "carried, but not as the torch";
    EXPECT_EQ(whose.get(), nullptr);
}

} // namespace player_devices_cases
