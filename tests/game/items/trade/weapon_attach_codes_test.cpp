// The attachment codes: the table both ways, the group orders, the lists
// and the defaults; over a real firearm whose level offers templates, and
// the rounds put back into a player's stock.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "game/items/inventory.h"
#include "game/items/trade/weapon_attach_codes.h"
#include "game/level/level_params.h"
#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/firearms.h"
#include "game/weapons/weapon.h"
#include "game_data/weapon_data_writer.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "support/level_doubles.h"
#include "vEdiroz/level/igame_level.h"

namespace attach_codes_cases {

// Builds the 64-bit mask of installed attachments from ids. The order of the ids is lost, so no
// expectation may depend on how a list is written.
u64 flags_of(std::initializer_list<u32> ids)
{
    u64 flags = 0;
    for (u32 id : ids)
        flags |= weapon::get_attach_flag(id);
    return flags;
}

// Packs one code per group in the layout that convert_attach_codes produces: group 1 from bit 22,
// group 2 from 18, group 3 from 14 and group 5 from bit 3. Group 5 codes reach 128, so that field
// takes bits 3 to 10. Group 4 has no parameter because no attachment belongs to it.
weapon_code code_of(u32 g1, u32 g2, u32 g3, u32 g5)
{
    return weapon_code((g1 << 22) | (g2 << 18) | (g3 << 14) | (g5 << 3));
}

TEST(weapon_attach_codes, one_attachment_per_group_goes_to_its_code_and_back)
{
    struct row {
        u32 id;
        u8 group, code;
    };
    // Every id with a group, by the table.
    const row rows[] = {{0, 1, 2},   {3, 1, 1},   {14, 1, 3},  {11, 1, 4},  {1, 2, 1},   {15, 2, 2},  {16, 2, 3},
                        {5, 2, 4},   {6, 2, 5},   {12, 3, 1},  {13, 3, 2},  {18, 3, 3},  {19, 3, 4},  {27, 3, 5},
                        {4, 3, 6},   {23, 3, 7},  {7, 3, 8},   {9, 3, 9},   {22, 3, 11}, {8, 5, 1},   {10, 5, 2},
                        {2, 5, 4},   {25, 5, 8},  {26, 5, 16}, {24, 5, 32}, {28, 5, 64}, {17, 5, 128}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.id);
        // The two overloads run in opposite directions: code and group give an id, while an id
        // alone gives its code. The cast to eweapon_item_id selects the second.
        EXPECT_EQ(get_attach_item_id(r.code, r.group), r.id);
        EXPECT_EQ(get_attach_item_id(eweapon_item_id(r.id)), r.code);
        weapon_trade_data entry{};
        set_weapon_trade_data(entry, r.id);
        EXPECT_EQ(entry.weapon_group, r.group);
        EXPECT_EQ(entry.weapon_id, r.code);
        EXPECT_EQ(weapon_codes::group_field(convert_attach_codes(flags_of({r.id})), r.group), r.code);
        EXPECT_EQ(convert_attach_codes_back(convert_attach_codes(flags_of({r.id}))), flags_of({r.id}));
    }
    // One of each of groups 1 to 3 with extras of group 5, and flags that
    // have no group (ids 20, 21, 29 to 34), which the round trip drops.
    const u64 grouped = flags_of({14, 6, 22, 8, 17, 24});
    EXPECT_EQ(convert_attach_codes_back(convert_attach_codes(grouped | flags_of({20, 21, 29, 34}))), grouped);
}

TEST(weapon_attach_codes, a_later_attachment_of_a_group_wins_and_ids_without_a_place_answer_none)
{
    // A field holds one code, so the later attachment replaces the earlier one and the two are not
    // combined. Ids 4 and 22 have the codes 6 and 11, and 11 stays; joined as bits they would give
    // 15, which is no code of the group.
    EXPECT_EQ(weapon_codes::group_field(convert_attach_codes(flags_of({4, 22})), 3), 11u);
    EXPECT_EQ(weapon_codes::group_field(convert_attach_codes(flags_of({0, 11})), 1), 4u);
    EXPECT_EQ(weapon_codes::group_field(convert_attach_codes(flags_of({3, 14})), 1), 3u);
    EXPECT_EQ(u32(convert_attach_codes(flags_of({20, 21, 29, 30, 31, 32, 33, 34}))), 0u);

    struct row {
        u8 code, group;
    };
    // These are the gap at 10 in group 3, codes past a group's end, code 0, and groups that are
    // empty or do not exist. In group 5 the codes 3, 5 and 129 have two bits set, and a mix of
    // attachments has no single id.
    for (const row& r : {row{10, 3}, row{1, 4}, row{0, 4}, row{3, 5}, row{5, 5}, row{129, 5}, row{0, 5}, row{1, 0},
                         row{1, 6}, row{12, 3}, row{0, 1}, row{5, 1}, row{6, 2}}) {
        SCOPED_TRACE(testing::Message() << "group " << int(r.group) << " code " << int(r.code));
        EXPECT_EQ(get_attach_item_id(r.code, r.group), weapon_item_none);
    }
    // In this direction a missing place is answered with 0, not with weapon_item_none.
    // set_weapon_trade_data leaves the entry as it was, so the caller must fill it beforehand or
    // check the id.
    for (u32 id : {20u, 21u, 29u, 34u, 35u, 0xFFFFu}) {
        EXPECT_EQ(get_attach_item_id(eweapon_item_id(id)), 0u) << id;
        weapon_trade_data entry{7, 9};
        set_weapon_trade_data(entry, id);
        EXPECT_EQ(entry.weapon_group, 7) << id;
        EXPECT_EQ(entry.weapon_id, 9) << id;
    }
    EXPECT_EQ(next_weapon_item_id(34), 35u);
    // Ids are 16 bits wide, so the one after 0xFFFF is 0.
    EXPECT_EQ(next_weapon_item_id(0xFFFF), 0u);
}

TEST(weapon_attach_codes, the_first_attachment_of_a_code_by_group_then_group_5s_order)
{
    // Group 2 is looked at before group 5, so code 3 of group 2 gives id 16 although group 5 is
    // filled as well.
    EXPECT_EQ(get_attach_item_id(code_of(0, 3, 0, 1 | 64)), 16u);
    EXPECT_EQ(get_attach_item_id(code_of(0, 0, 0, 1 | 32)), 24u);
    EXPECT_EQ(get_attach_item_id(code_of(0, 0, 10, 4 | 2)), 2u) << "group 3 code 10 counts as empty";
    // The 0 here is a real id, the attachment with code 2 in group 1. Finding nothing is reported
    // as weapon_item_none, so a caller must not test the result for zero.
    EXPECT_EQ(get_attach_item_id(code_of(2, 3, 0, 0)), 0u);
    EXPECT_EQ(get_attach_item_id(weapon_code(1u << 13)), weapon_item_none) << "group 4 holds nothing";
    EXPECT_EQ(get_attach_item_id(weapon_code(0)), weapon_item_none);
}

TEST(weapon_attach_codes, merging_adds_what_is_missing_once)
{
    u_vector<weapon_trade_data> into, from;
    ASSERT_TRUE(into.push_back({1, 2}));
    for (weapon_trade_data e : {weapon_trade_data{1, 2}, weapon_trade_data{3, 5}, weapon_trade_data{3, 5}})
        ASSERT_TRUE(from.push_back(e));
    // The pair {1, 2} is already there, and {3, 5} comes twice but is added once. So each entry
    // has to be compared with the list as it grows, not only with its first contents.
    merge_vectors(into, from);
    ASSERT_EQ(into.size(), 2u);
    EXPECT_EQ(into[1].weapon_group, 3);
    EXPECT_EQ(into[1].weapon_id, 5);

    u_vector<u16> ids;
    for (u16 id : {u16(22), u16(20), u16(24), u16(99)})
        ASSERT_TRUE(ids.push_back(id));
    u_vector<weapon_trade_data> out;
    // Id 22 becomes group 3 code 11 and id 24 becomes group 5 code 32, in the order of the input.
    // Ids 20 and 99 are skipped and leave no blank entry behind.
    convert_unistalled_weapon_items(out, ids);
    ASSERT_EQ(out.size(), 2u) << "ids without a group add nothing";
    EXPECT_EQ(out[0].weapon_group, 3);
    EXPECT_EQ(out[0].weapon_id, 11);
    EXPECT_EQ(out[1].weapon_group, 5);
    EXPECT_EQ(out[1].weapon_id, 32);
}

TEST(weapon_attach_codes, defaults_without_an_item_follow_their_alternatives)
{
    weapon_attaches none = 0;
    // Without an item there is no weapon to ask, so all four defaults are set.
    set_default_attaches(nullptr, none);
    EXPECT_EQ(none, flags_of({9, 7, 21, 20}));
    // Id 10 stands in for the default 9, so 9 is not added. Id 3 replaces none of them and is
    // simply kept.
    weapon_attaches with_10 = flags_of({10, 3});
    set_default_attaches(nullptr, with_10);
    EXPECT_EQ(with_10, flags_of({10, 3, 7, 21, 20}));
    // Defaults that are already set are also removed when their alternatives are present, so the
    // call can take flags away as well as add them.
    weapon_attaches all_defaults = flags_of({9, 7, 21, 20, 10, 8, 27, 28});
    set_default_attaches(nullptr, all_defaults);
    EXPECT_EQ(all_defaults, flags_of({10, 8, 27, 28}));

    // Called with false and then with true, since one value alone could not tell "untouched" from
    // "written with the same value".
    bool is_new = false;
    EXPECT_FALSE(weapon_has_attaches(nullptr, nullptr, is_new));
    is_new = true;
    EXPECT_FALSE(weapon_has_attaches(nullptr, nullptr, is_new));
    EXPECT_TRUE(is_new) << "no item leaves is_new untouched";
}

// ---- over a real firearm ------------------------------------------------------------------------

using abzac_manager = object_manager_hud<weapon_abzac, weapon_abzac_hud_item, 0>;
using plain_manager = object_manager_hud<weapon_item, weapon_item_hud_item, 0>;

u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

// A stock of rounds.
class stock_item final : public inventory_item {
public:
    bool can_take() const override { return true; }
    u32 units() const override { return count; }
    void units(u32 n) override { count = n; }
    u32 count = 0;
};

// The player's inventory: the stock answers every key.
class stock_inventory final : public inventory {
public:
    inventory_item* get_item_sdata_key(int, int) const override { return stock; }
    // Null stands for a player without any stock of these rounds.
    stock_item* stock = nullptr;
};

class stocked_player final : public cplayer {
public:
    ::inventory* player_inventory() const override { return const_cast<stock_inventory*>(&carried); }
    stock_inventory carried;
};

// Builds one firearm from a written record and a level that offers five attachment templates. The
// templates decide which kinds count as available, and the firearm's spawner keys decide which of
// them it takes.
class firearm_case : public testing::Test {
protected:
    // Template keys of the kinds 9, 7, 21, 20 (the defaults) and 8.
    static constexpr u32 template_kinds[] = {9, 7, 21, 20, 8};

    void SetUp() override
    {
        // The level is installed before any object is created and stays until the last one has
        // been destroyed.
        previous_level = std::exchange(g_level, &level);
        level.params = std::make_unique<level_params>();
        vfx::weapon_record_fields weapon_fields;
        weapon_fields.version = 30;
        weapon_fields.hud_fire_bone = weapon_fields.hud_shell_bone = "";
        vfx::firearm_fields firearm;
        // The magazine size limits how many rounds can stay loaded in the test of put_ammo_back.
        firearm.mag_size = 20;
        // These are the keys under which the loop below registers the templates, 11 + i in the
        // order of template_kinds: 11 is kind 9 and 15 is kind 8. If the two lists drift apart,
        // the weapon no longer finds its attachments.
        firearm.spawner_keys = {11, 12, 13, 14, 15};
        abzacs.cache().load_static_data({CLSID_WEAPON_ABZAC, 1},
                                        reader_of(vfx::firearm_static_record("WEAPON_ABZAC", weapon_fields, firearm)));
        for (u32 i = 0; i < std::size(template_kinds); ++i) {
            vfx::attachment_record_fields fields;
            fields.version = 30;
            fields.kinds = {u16(template_kinds[i])};
            // The record is loaded under its key first, because object_instance below creates the
            // object from that same key.
            plain.cache().load_static_data({CLSID_WEAPON_ITEM, 11 + i}, reader_of(vfx::attachment_static_record(fields)));
            // Held here: the level's links hold no reference.
            templates.emplace_back(static_cast<uobject*>(plain.object_instance(11 + i)));
            level.params->add_item(gtl::weak_ptr<uobject>(templates.back().get()));
        }
        gun = static_cast<uobject*>(abzacs.object_instance(1));
        firearm_part = gun->dcast_weapon_magazined();
        ASSERT_NE(firearm_part, nullptr);
    }

    void TearDown() override
    {
        // The level's weak links go before the templates they point to. The hud item is destroyed
        // before the gun that holds it, and g_level is put back last, so all of this still runs
        // under the test's level.
        level.params.reset();
        templates.clear();
        gun->dcast_chud_item_container()->destroy_hud_item();
        factory_destroy(gun);
        g_level = previous_level;
    }

    support::player_level level;
    igame_level* previous_level = nullptr;
    abzac_manager abzacs{CLSID_WEAPON_ABZAC};
    plain_manager plain{CLSID_WEAPON_ITEM};
    std::vector<gtl::intrusive_ptr<uobject>> templates;
    // A plain pointer without a reference of its own, so TearDown destroys the object explicitly.
    uobject* gun = nullptr;
    weapon_magazined* firearm_part = nullptr;
};

TEST_F(firearm_case, defaults_are_set_only_where_the_weapon_takes_them)
{
    inventory_item* item = gun->dcast_inventory_item();
    weapon_attaches none = 0;
    set_default_attaches(item, none);
    // All four are set because the weapon's templates include their kinds; the template of kind 8
    // is no default and is not added.
    EXPECT_EQ(none, flags_of({9, 7, 21, 20}));
    weapon_attaches with_10 = flags_of({10});
    set_default_attaches(item, with_10);
    EXPECT_EQ(with_10, flags_of({10, 7, 21, 20}));

    // Kinds the level offers: the four defaults and id 8.
    EXPECT_EQ(available_attaches_code(firearm_part), flags_of({9, 7, 21, 20, 8}));
}

TEST_F(firearm_case, installed_attachments_by_group_in_group_5s_order)
{
    // Ids 24, 8 and 2 are of group 5 with the codes 32, 1 and 4, listed in that group's own order
    // and not by id or bit. Id 14 is of group 1 and has to stay out of the first list.
    firearm_part->set_attaches(flags_of({8, 2, 24, 14}));
    u_vector<weapon_trade_data> out;
    installed_attaches(firearm_part, 5, out, false);
    ASSERT_EQ(out.size(), 3u);
    const u8 expected[] = {32, 1, 4};
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].weapon_group, 5);
        EXPECT_EQ(out[i].weapon_id, expected[i]);
    }
    installed_attaches(firearm_part, 1, out, true);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[3].weapon_group, 1);
    EXPECT_EQ(out[3].weapon_id, 3);

    // Nothing installed in the group: `out` stays, with or without append.
    for (bool append : {false, true}) {
        // An empty result does not clear the list even without append. A caller that reuses a list
        // must empty it first, or it will read the previous group's entries.
        installed_attaches(firearm_part, 2, out, append);
        EXPECT_EQ(out.size(), 4u);
    }
    // Group numbers outside 1 to 5 are accepted and find nothing, so they must not be used as an
    // index unchecked.
    for (u8 group : {u8(0), u8(6), u8(255)}) {
        installed_attaches(firearm_part, group, out, false);
        EXPECT_EQ(out.size(), 4u) << int(group);
    }
    firearm_part->set_attaches(0);
}

TEST_F(firearm_case, a_group_is_customisable_by_its_installed_attachments_only_when_they_sell)
{
    // Without a screen there are no presets and no saved ids: only the
    // installed list speaks, and only when attachments may be sold. Id 8 is
    // of group 5, id 7 of group 3; both kinds are on the level.
    inventory_item* item = gun->dcast_inventory_item();
    firearm_part->set_attaches(flags_of({8, 7}));
    struct row {
        u8 group;
        bool can_sell, enabled;
    };
    // Group 1 is refused because nothing of it is installed, and the second row for group 5
    // because selling is off, although id 8 is installed. The last three are group numbers that do
    // not exist.
    const row rows[] = {{5, true, true}, {3, true, true}, {5, false, false}, {1, true, false},
                        {0, true, false}, {6, true, false}, {255, true, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "group " << int(r.group) << (r.can_sell ? ", selling" : ""));
        // Starts as true, so the false expected below must have been written by the call. This
        // differs from weapon_has_attaches without an item, which leaves the flag alone.
        bool is_new = true;
        EXPECT_EQ(check_group_enabled(item, r.group, nullptr, is_new, r.can_sell), r.enabled);
        EXPECT_FALSE(is_new) << "no player has seen anything";
    }
    // The menu's question: no screen, no selling, nothing to customise.
    bool is_new = true;
    // Ids 8 and 7 are still installed, yet the answer is false, because this question does not
    // count attachments that could only be sold.
    EXPECT_FALSE(weapon_has_attaches(item, nullptr, is_new));
    firearm_part->set_attaches(0);
}

TEST_F(firearm_case, rounds_go_back_to_the_stock_never_more_than_there_are)
{
    struct row {
        bool has_stock;
        u32 stock, loaded, rounds;
        u32 loaded_after, stock_after;
    };
    // Stock and loaded rounds are added up, the weapon keeps the least of the request, the total
    // and the magazine's 20, and the rest goes to the stock. With 50 and 0, asking for 30 leaves
    // 20 loaded and 30 in stock; with 2 and 10 it leaves 12 and 0. Without a stock there is
    // nothing to balance against, so the request of 8 replaces the 3 that were loaded.
    const row rows[] = {
        {true, 50, 0, 30, 20, 30},    // the magazine holds 20
        {true, 2, 10, 30, 12, 0},     // 12 in all
        {true, 5, 10, 0, 0, 15},      // everything back
        {true, 0, 0, 7, 0, 0},        // asked for more than there is
        {false, 0, 3, 8, 8, 0},       // no stock: the rounds as asked
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.stock << " in stock, " << r.loaded << " loaded, " << r.rounds);
        gtl::intrusive_ptr<stocked_player> player(new stocked_player);
        stock_item stock;
        stock.count = r.stock;
        player->carried.stock = r.has_stock ? &stock : nullptr;
        // Set directly, so each row starts from its own count and not from what the row before
        // left in the same firearm.
        firearm_part->ammo_loaded(r.loaded);
        put_ammo_back(firearm_part, player.get(), r.rounds);
        EXPECT_EQ(firearm_part->ammo_loaded(), r.loaded_after);
        EXPECT_EQ(stock.count, r.stock_after);
    }
}

} // namespace attach_codes_cases
