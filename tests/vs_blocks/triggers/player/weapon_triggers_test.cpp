// The weapon, ammunition and money triggers: the is-fire trigger's masks
// (made on link, cleared on unlink) and what the weapon lets through, the
// dynamite flag, the body it hears; the low-ammunition trigger once or
// every time; the ammunition trigger's count against its minimum and its
// check without a weapon; the money trigger's pick-ups, spends and check;
// the pneumatic trigger's reports and its list on unlink and destruction;
// every record read back as written, and damaged records keeping the
// defaults.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "game/weapons/weapon.h"
#include "level/player_trigger_writer.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "vs_blocks/trigger_world.h"
#include "vs_blocks/triggers/player/player_trigger_fixture.h"
#include "vs_blocks/triggers/player/vs_weapon_triggers.h"

namespace player_trigger_cases {

// A weapon of one kind: its primary fire passes a mask with the kind's bit.
class kind_weapon : public weapon {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name(); }
    // Only the primary mask decides; the second argument is ignored. The shift brings this kind's
    // bit down to bit 0: a mask of 1 << 8 gives 1 for kind 8, while for kind 3 it gives 0x20,
    // whose lowest bit is 0.
    bool is_triggered(int primary, int) const override { return (u32(primary) >> kind) & 1; }
    u32 kind = 0;
};
using kind_weapon_object = uobject_t<kind_weapon, 1, 25>;

// Stands for a thrown dynamite: the body only tests the pointer.
dynamite* a_dynamite()
{
    // Static, so the address stays valid after the return and is never null. One char is no
    // dynamite, so nothing may read through the pointer.
    static char stand_in;
    return reinterpret_cast<dynamite*>(&stand_in);
}

using weapon_triggers = player_triggers;

// Each row links a fresh trigger to the same hero, fires one shot or one throw at it and unlinks
// it again, so a row starts without the trigger of the row before.
TEST_F(weapon_triggers, is_fire_fires_for_the_kinds_its_flags_let_through)
{
    struct row {
        const char* what;
        u32 primary;
        bool dynamite_flag;
        u32 shot_kind;
        bool thrown;
        bool fires;
    };
    // Bits 0 to 24, the mask a trigger has when all its flags are true.
    const u32 all = 0x1FFFFFF;
    const row rows[] = {
        {"every kind, a shot", all, false, 8, false, true},
        {"only kind 8, a shot of kind 8", 1u << 8, false, 8, false, true},
        {"only kind 8, a shot of kind 3", 1u << 8, false, 3, false, false},
        {"no kind, a shot", 0, false, 8, false, false},
        {"no kind, a dynamite", 0, false, 0, true, false},
        {"dynamite asked, a dynamite", 0, true, 0, true, true},
    };
    // One weapon serves every row; only its kind changes before the shot.
    gtl::intrusive_ptr<kind_weapon_object> gun(new kind_weapon_object);
    for (const row& r : rows) {
        vs::core& graph = graph_of(nullptr);
        auto* made = new vs::trigger_is_fire;
        // Unpacks the row's mask into the flags that linking packs again, so they must be set
        // before linked(). For 1 << 8 only primary[8] is true, and the mask read back below must
        // be 0x100.
        for (u32 i = 0; i < vs::trigger_is_fire::weapon_kinds; ++i)
            made->primary[i] = (r.primary >> i) & 1;
        // With no secondary kind set, only the primary flags and the dynamite flag can explain a
        // hit.
        made->secondary.fill(false);
        made->dynamite = r.dynamite_flag;
        auto& trigger = linked(made, graph);
        tally& heard = tally_on(graph, trigger.event);
        EXPECT_EQ(trigger.enabled_weapons_primary(), r.primary) << r.what;
        gun->kind = r.shot_kind;
        // Exactly one of the two pointers is non-null. A thrown dynamite comes without a weapon,
        // so the kind masks have nothing to test and the dynamite flag alone decides: the same
        // throw fires in the last row and not in the one before it.
        hero->notify_is_fire(r.thrown ? nullptr : gun.get(), r.thrown ? a_dynamite() : nullptr);
        EXPECT_EQ(heard.hits, r.fires ? 1 : 0) << r.what;
        // The cleared mask and the hero's list are checked only after process(), which completes
        // the pending unlink.
        trigger.on_deactivate();
        process();
        EXPECT_EQ(trigger.enabled_weapons_primary(), 0u) << "masks cleared on unlink";
        EXPECT_FALSE(hero->is_fire_triggers.contains(&trigger));
    }
}

TEST_F(weapon_triggers, is_fire_links_twice_to_the_same_bits_and_hears_only_a_body)
{
    vs::core& graph = graph_of(nullptr);
    // The number names the target object, here other_player; the triggers linked without one
    // listen to hero.
    auto& trigger = linked(new vs::trigger_is_fire, graph, 641);
    EXPECT_TRUE(other_player->is_fire_triggers.contains(&trigger));
    const u32 mask = trigger.enabled_weapons_primary();
    // Linking again must be harmless. Bits that were added instead of set would turn 0x1FFFFFF
    // into 0x3FFFFFE, and a second entry in the player's list would make every shot count twice.
    trigger.link();
    EXPECT_EQ(trigger.enabled_weapons_primary(), mask);
    EXPECT_EQ(mask, 0x1FFFFFFu) << "every flag true by default";
    EXPECT_EQ(other_player->is_fire_triggers.size(), 1u);
    // Called directly, without deactivation or process(), so the masks must be cleared by unlink()
    // itself.
    trigger.unlink();
    EXPECT_EQ(trigger.enabled_weapons_secondary(), 0u);

    auto& on_crate = linked(new vs::trigger_is_fire, graph, 642);
    EXPECT_FALSE(on_crate.linked()) << "a crate is no body";
}

// The argument tells whether this shot is the one that reaches the mark. Of the three reports only
// the first says true, so the once-only trigger counts 1 and the other counts 3.
TEST_F(weapon_triggers, low_ammo_once_hears_only_the_shot_that_reaches_the_mark)
{
    vs::core& graph = graph_of(nullptr);
    auto* once = new vs::trigger_low_ammo;
    once->once_only = true;
    auto& first = linked(once, graph);
    auto& every = linked(new vs::trigger_low_ammo, graph);
    tally& heard_once = tally_on(graph, first.event);
    tally& heard_every = tally_on(graph, every.event);
    hero->notify_low_ammo(true);
    hero->notify_low_ammo(false);
    hero->notify_low_ammo(false);
    EXPECT_EQ(heard_once.hits, 1);
    EXPECT_EQ(heard_every.hits, 3);
}

// Ammunition is present only when the count is strictly above the minimum. The rounds in the
// weapon are added only if loaded is set: with minimum 3, 2 + 1 = 3 is still absent and 2 + 2 = 4
// is present, while {0, false, 0, 5} ignores the 5 and compares 0 with 0.
TEST_F(weapon_triggers, ammo_absent_compares_the_count_with_its_minimum)
{
    struct row {
        u16 min;
        bool loaded;
        u32 carried, in_weapon;
        bool present;
    };
    const row rows[] = {
        {0, true, 0, 0, false}, {0, true, 0, 1, true},  {0, false, 0, 5, false},
        {3, true, 2, 1, false}, {3, true, 2, 2, true}, {3, false, 4, 0, true},
    };
    for (const row& r : rows) {
        vs::core& graph = graph_of(nullptr);
        auto* made = new vs::trigger_ammo_absent;
        made->min_ammo_count = r.min;
        made->loaded = r.loaded;
        auto& trigger = linked(made, graph);
        tally& absent = tally_on(graph, trigger.absent);
        tally& present = tally_on(graph, trigger.present);
        // One report must raise exactly one of the two outputs, so both tallies are checked for
        // each row.
        hero->nofify_ammo_absent(r.carried, r.in_weapon);
        EXPECT_EQ(present.hits, r.present ? 1 : 0) << r.min << " " << r.carried << "+" << r.in_weapon;
        EXPECT_EQ(absent.hits, r.present ? 0 : 1);
        trigger.on_deactivate();
        process();
    }

    vs::core& graph = graph_of(nullptr);
    auto& trigger = linked(new vs::trigger_ammo_absent, graph);
    tally& none = tally_on(graph, trigger.no_weapon);
    // The comparison covers the order as well as the names: inputs first, then outputs.
    EXPECT_EQ(trigger_test::pin_names(trigger),
              (std::vector<std::string>{"in activate", "in deactivate", "in check", "out Ammo absent",
                                        "out Ammo present", "out No weapon"}));
    // The hero holds no weapon with a magazine, so the check has no count to compare and answers
    // on the third output instead.
    trigger.on_check();
    EXPECT_EQ(none.hits, 1) << "no magazine weapon in hand";
}

TEST_F(weapon_triggers, money_hears_pick_ups_and_spends_and_checks_the_purse)
{
    vs::core& graph = graph_of(nullptr);
    auto* made = new vs::trigger_money;
    // A bill of 0 is met even by the hero's empty purse, so pick-ups fire without any money being
    // given to him.
    made->bill_money = 0;
    made->spend_money = 50;
    auto& trigger = linked(made, graph);
    tally& bill = tally_on(graph, trigger.bill_out);
    tally& spend = tally_on(graph, trigger.spend_out);
    tally& ok = tally_on(graph, trigger.check_ok);
    tally& fail = tally_on(graph, trigger.check_fail);

    // The bit marks the amount as a pick-up, and the rest is the sum, here 20. The same number
    // without the bit is a spend.
    hero->notify_money(vs::trigger_money::pick_up_bit | 20);
    hero->notify_money(vs::trigger_money::pick_up_bit | 20);
    EXPECT_EQ(bill.hits, 2) << "every pick-up while the purse is at the bill";
    EXPECT_TRUE(trigger.bill_signalled);
    // The bill is read at each report, so raising it on a linked trigger takes effect at once. The
    // signal already given does not let later pick-ups through.
    trigger.bill_money = 100;
    hero->notify_money(vs::trigger_money::pick_up_bit | 20);
    EXPECT_EQ(bill.hits, 2) << "a purse below the bill says nothing";

    // Spends add up across reports: 30 stays below the limit of 50, and 30 + 20 = 50 reaches it,
    // so the limit itself counts. The sum is not reset by the signal.
    hero->notify_money(30);
    EXPECT_EQ(spend.hits, 0);
    hero->notify_money(20);
    EXPECT_EQ(spend.hits, 1) << "the spends summed reach the limit";
    EXPECT_EQ(trigger.current_spend_money, 50u);
    // From 50, the first report gives 2147483697 and the second would pass the 32-bit top and wrap
    // to 48. The sum has to stop at the top instead, and the third report must leave it there.
    for (int i = 0; i < 3; ++i)
        hero->notify_money(0x7FFFFFFF);
    EXPECT_EQ(trigger.current_spend_money, 0xFFFFFFFFu) << "the sum holds at the top";

    // A money_check of 0 turns the check off, so neither output may answer. With 1, the empty
    // purse is short and the fail output fires.
    trigger.on_check();
    EXPECT_EQ(ok.hits + fail.hits, 0) << "no check at 0";
    trigger.money_check = 1;
    trigger.on_check();
    EXPECT_EQ(fail.hits, 1) << "an empty purse";
    // Restores the bill of 0 under which pick-ups fired at the start, so only the unlinking state
    // can explain the silence that follows.
    trigger.money_check = 0;
    trigger.bill_money = 0;
    trigger.state = vs::trigger_abstract::state_unlinking;
    hero->notify_money(vs::trigger_money::pick_up_bit | 20);
    EXPECT_EQ(bill.hits, 2) << "not while switching off";
}

TEST_F(weapon_triggers, pneumo_reports_and_leaves_its_players_list)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = linked(new vs::trigger_pneumo, graph);
    tally& pumped = tally_on(graph, trigger.event);
    tally& railgun = tally_on(graph, trigger.railgun);
    tally& hidden = tally_on(graph, trigger.hidden);
    tally& outside = tally_on(graph, trigger.railgun_outside);
    // These four reports together leave each of the four outputs at one hit. One of the three
    // pneumo reports therefore raises neither the pumped nor the hidden output.
    hero->notify_pneumo(0, true);
    hero->notify_pneumo(1, true);
    hero->notify_pneumo(1, false);
    hero->notify_railgun();
    EXPECT_EQ(pumped.hits, 1);
    EXPECT_EQ(railgun.hits, 1);
    EXPECT_EQ(hidden.hits, 1);
    EXPECT_EQ(outside.hits, 1) << "no charge gun in the first primary slot";
    // The check asks about the weapon slot without a new report and gives the same answer as
    // before.
    trigger.on_check();
    EXPECT_EQ(outside.hits, 2);

    trigger.link();
    EXPECT_EQ(hero->pneumo_listeners.size(), 1u) << "listed once";
    trigger.on_deactivate();
    process();
    EXPECT_EQ(hero->pneumo_listeners.size(), 0u);
    {
        // A trigger on the stack, in no graph and with no target named, still enters the hero's
        // list. The assertion proves it was listed, so the 0 after the scope shows the
        // destructor's work; an entry left behind would point at a dead object.
        vs::trigger_pneumo dropped;
        dropped.link();
        ASSERT_EQ(hero->pneumo_listeners.size(), 1u);
    }
    EXPECT_EQ(hero->pneumo_listeners.size(), 0u) << "a destroyed trigger withdrew";
}

TEST_F(weapon_triggers, records_read_back_as_written_and_damaged_ones_keep_the_defaults)
{
    // The writer and the trigger keep separate name tables. They must agree index by index,
    // because bit i of the written mask is expected back as flag i.
    for (u32 i = 0; i < vfx::weapon_kind_count; ++i)
        EXPECT_STREQ(vfx::weapon_kind_names[i], vs::trigger_is_fire::kind_names[i]);

    vfx::is_fire_trigger_settings fire;
    // 0x5 is bits 0 and 2, and 0x100 is bit 8, so the flags checked below include neighbours that
    // must stay false.
    fire.primary = 0x5;
    fire.secondary = 0x100;
    fire.dynamite = fire.shotgun = true;
    std::unique_ptr<vs::trigger_is_fire> is_fire(trigger_test::loaded<vs::trigger_is_fire>(vfx::is_fire_trigger_block(fire)));
    EXPECT_TRUE(is_fire->primary[0] && !is_fire->primary[1] && is_fire->primary[2]);
    EXPECT_TRUE(is_fire->secondary[8] && !is_fire->secondary[0]);
    EXPECT_TRUE(is_fire->dynamite && !is_fire->launcher && is_fire->shotgun);
    vs::trigger_is_fire fire_back;
    // False selects the level data, not the saved game's state.
    copy_through(*is_fire, fire_back, false);
    EXPECT_EQ(fire_back.primary, is_fire->primary);
    EXPECT_EQ(fire_back.secondary, is_fire->secondary);
    EXPECT_TRUE(fire_back.dynamite && fire_back.shotgun);

    // No graph takes these loaded triggers, so the test owns and frees them.
    std::unique_ptr<vs::trigger_low_ammo> low(trigger_test::loaded<vs::trigger_low_ammo>(vfx::low_ammo_trigger_block(true, true)));
    EXPECT_TRUE(low->once());
    std::unique_ptr<vs::trigger_ammo_absent> ammo(
        trigger_test::loaded<vs::trigger_ammo_absent>(vfx::ammo_absent_trigger_block(true, 7, false)));
    EXPECT_EQ(ammo->min_ammo_count, 7);
    EXPECT_FALSE(ammo->loaded);
    vs::trigger_ammo_absent ammo_back;
    copy_through(*ammo, ammo_back, false);
    EXPECT_EQ(ammo_back.min_ammo_count, 7);

    vfx::money_trigger_settings money;
    // The values differ from each other and from the defaults, so swapped or skipped fields would
    // show. spend_money is left alone and must come back as its default of 100.
    money.bill_money = 500;
    money.current_spend_money = 30;
    money.money_check = 250;
    money.spend_signalled = true;
    std::unique_ptr<vs::trigger_money> purse(trigger_test::loaded<vs::trigger_money>(vfx::money_trigger_block(money)));
    vs::trigger_money purse_back;
    copy_through(*purse, purse_back, false);
    EXPECT_EQ(purse_back.bill_money, 500u);
    EXPECT_EQ(purse_back.spend_money, 100u);
    EXPECT_EQ(purse_back.current_spend_money, 30u);
    EXPECT_EQ(purse_back.money_check, 250u);
    EXPECT_TRUE(purse_back.spend_signalled && !purse_back.bill_signalled);

    // Only the trigger's "active": every field is missing.
    support::log_capture log;
    const vfx::script_block bare_fire = vfx::trigger_block("triggers/is fire", true);
    std::unique_ptr<vs::trigger_is_fire> damaged_fire(trigger_test::loaded<vs::trigger_is_fire>(bare_fire));
    // True comes from the default flags, as the record holds no weapon kinds at all.
    EXPECT_EQ(damaged_fire->primary[3], true);
    std::unique_ptr<vs::trigger_money> damaged_money(
        trigger_test::loaded<vs::trigger_money>(vfx::trigger_block("triggers/money", true)));
    EXPECT_EQ(damaged_money->bill_money, 100u);
    std::unique_ptr<vs::trigger_ammo_absent> damaged_ammo(
        trigger_test::loaded<vs::trigger_ammo_absent>(vfx::trigger_block("triggers/ammo absent", true)));
    EXPECT_TRUE(damaged_ammo->loaded);
    // One entry for each of the three damaged records, not one for each missing field.
    EXPECT_EQ(log.count("!G script"), 3);
}

} // namespace player_trigger_cases
