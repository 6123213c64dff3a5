// The game's queries over its type tables, read by a started game object
// from a configuration the table writers wrote: lookups by position and by
// id, compact weapon ids, network properties, key and action names, the
// hints' context texts, the ammunition chooser, the weapon tables and
// prices, object links, and the diary.
//
// The engine is created once for this binary; its configuration holds the
// demo tables with a few replaced by tables made for these tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/u_core.h"
#include "game/cgame/cgame.h"
#include "game/cgame/object_link.h"
#include "game/game_actions.h"
#include "game/items/inventory.h"
#include "objects/base/base_npc.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "menu/ui_list_box.h"
#include "menu/ui_menu.h"
#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"
#include "formats/package_writer.h"
#include "core/fs/package_registry.h"
#include "physics/shells/physics_shell.h"
#include "support/engine_environment.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "formats/type_record_writers.h"
#include "game/level/level_params.h"
#include "objects/base/object_doubles.h"
#include "objects/spawning/clsid.h"

namespace {

using support::log_capture;
using texts = std::vector<std::string>;

// ---- the configuration ----------------------------------------------------------

void add_query_tables(vfx::chunk_file& config)
{
    // Builds the full script path from the short name and stores the table under the id of that
    // path, so a short name here must be the name the game looks for.
    const auto add = [&](const char* file, const vfx::bytes& data) {
        config.chunk(vfx::config_chunk_id(std::string("content\\scripts\\") + file + ".bin"), data);
    };
    // After the name and the kind come the lowest, the default and the highest value. "range" has
    // 0, 5 and 10, so 12 is cut to 10 and the default handed out is 5. "choice" lists the values
    // it allows, 3 and -1, and has the default 7.
    add("net_props", vfx::records_table<vfx::net_prop_record>(
                         "net_props",
                         {{"bits", 0, 0, 0, 0, 1, 1, {"a", "b"}, 0, {}},
                          {"range", 1, 0, 5, 10, 1, 0, {}, 0, {}},
                          {"choice", 2, 0, 7, 9, 0, 0, {}, 1, {3, -1}},
                          {"team", 3, 0, 0, 1, 0, 0, {}, 0, {}},
                          {"extra", 4, -3, 0, 3, 0, 0, {}, 0, {}}},
                         vfx::write_net_prop));
    add("player_props", vfx::records_table<vfx::player_prop_record>(
                            "player_props", {{"", {"unnamed"}}, {"upgrades", {"armor", "lamp"}}}, vfx::write_player_prop));
    // The two icons differ only in their texture, which is how a test tells the normal icon from
    // the bw one.
    vfx::ui_item_record icon;
    icon.texture = "ui_weapons";
    vfx::ui_item_record bw = icon;
    bw.texture = "ui_weapons_bw";
    // The records are written as 3, 1 and the filters item (132), yet the tests expect the tokens
    // as 1, 3, 132 and index 1 for weapon 3: positions follow the ids, not the order written here.
    // The two numbers after the texts are the price and the price used in multiplayer mode 2, for
    // example 101 and 50 for the pistol.
    add("weapon_icons", vfx::records_table<vfx::weapon_info_record>(
                            "weapon_icons",
                            {{"shotgun", 3, icon, bw, 103, "shotgun_desc", "shotgun_long", 180, 90, 1, 12},
                             {"pistol", 1, icon, bw, 101, "pistol_desc", "pistol_long", 101, 50, 0, 10},
                             {"filter", trade_context::filters_item, {}, {}, 0, "", "", 10, 10, 0, 0}},
                            vfx::write_weapon_info));
    // Each pair holds an attachment and its mask. Weapon 2 has two records, which lets a test see
    // that attachment 5, found only in the later one, is not reached.
    add("weapon_attaches", vfx::records_table<vfx::weapon_attach_record>(
                               "weapon_attaches", {{2, {{1, 0x1}, {2, 0x2}}}, {3, {{1, 0x4}}}, {2, {{5, 0x8}}}},
                               vfx::write_weapon_attach));
    // The number after the name decides the order: the market level is written first, but with
    // number 2 it comes after "Oska\\000" with number 1. The market's notes have ids 1 and 3, so
    // that a note's id and its position in the level differ.
    add("diary_Oska", vfx::records_table<vfx::diary_level_record>(
                          "levels",
                          {{"Oska\\l02_market", 2, "t2", "c2", "x2", {{1, "m1"}, {3, "m3"}}},
                           {"Oska\\000", 1, "t1", "c1", "x1", {{1, "n1"}, {2, "n2"}, {3, "n3"}}},
                           {"Oska\\l03_tunnel", 3, "t3", "c3", "x3", {}}},
                          vfx::write_diary_level));
    add("diary_Tuvo", vfx::records_table<vfx::diary_level_record>(
                          "levels", {{"Tuvo\\l20_d6_defense", 1, "tt", "tc", "tx", {{1, "tn1"}, {2, "tn2"}}}},
                          vfx::write_diary_level));
}

bool write_content(const std::string& root)
{
    vfx::chunk_file config;
    add_query_tables(config);
    // After the tables above: where both name one file, those are found first.
    vfx::add_demo_type_tables(config);
    const std::vector<vfx::content_file> files = {{"content\\config.bin", config.get(), true}};
    vfx::package_writer writer(root);
    return writer.write_base({{"content0", {}, files}});
}

const auto* const s_engine = ::testing::AddGlobalTestEnvironment(new support::engine_environment(write_content));

// ---- doubles ------------------------------------------------------------------------

class query_level final : public igame_level {
public:
    const str_shared& name() const override { return level_name; }
    uobject* controlled_entity() const override { return controlled; }
    dialog_mode& dialog() override { return m_dialog; }

    // The name of the first diary level, so the diary has a running level unless a test changes
    // it.
    str_shared level_name{"Oska\\000"};
    // A plain pointer that keeps nothing alive; the test that sets it has to hold the object for
    // as long as the level is asked.
    uobject* controlled = nullptr;

private:
    support::quiet_dialog m_dialog;
};

// Outside a network game: the local record for the level's controlled
// object.
class local_records final : public net_core {
public:
    // `count` property values, all 0.
    bool values(u32 count)
    {
        // The old values go first, so a second call sets the count afresh and does not add to it.
        // The values are indexed by note id, so notes up to id 3 need four of them.
        local.props.release();
        for (u32 i = 0; i < count; ++i)
            if (!local.props.push_back(0))
                return false;
        return true;
    }
    const net_player* find_player(const gtl::weak_ptr<uobject>& object) const override
    {
        // Without a level nobody has a record. Otherwise the comparison is by address, so an empty
        // pointer also matches a level that controls nothing.
        return g_level && object.get() == g_level->controlled_entity() ? &local : nullptr;
    }
    net_player local;
};

class test_item final : public uobject, public inventory_item {
public:
    explicit test_item(const char* display) : display(display) {}
    inventory_item* dcast_inventory_item() override { return this; }
    bool can_take() const override { return true; }
    u32 units() const override { return 1; }
    // The display text is what the context texts are expected to contain when they name this item.
    const str_shared& hr_class() const override { return display; }
    // The object is not a weapon_ammo, so the pointer can only mean "yes, this is ammunition";
    // nothing may be read through it.
    weapon_ammo* dcast_weapon_ammo() override { return is_ammo ? reinterpret_cast<weapon_ammo*>(this) : nullptr; }
    weapon_magazined* dcast_weapon_magazined() override { return magazine; }

    str_shared display;
    bool is_ammo = false;
    weapon_magazined* magazine = nullptr;
};

// A magazine weapon outside the class registry: it answers its
// ammunition key and holds no view model.
class test_magazine final : public weapon_magazined {
public:
    u32 ammo_sdata_key() const override { return 77; }
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name(); }
};

class test_inventory final : public inventory {
public:
    // 77 is the key that test_magazine gives for its ammunition. This ties the two doubles
    // together: a magazine weapon asks for 77 and gets the ammo item, and other keys find nothing.
    inventory_item* get_item_sdata_key(int key, int) const override { return key == 77 ? ammo : nullptr; }
    take_info how_much(const inventory_item* item, int, int, u32, const inventory_item*) const override
    {
        // Only the ammo item has an amount. A count of 0 is the case of a player who has the
        // item's kind but none to take.
        return {item == ammo ? count : 0, 2};
    }
    inventory_item* ammo = nullptr;
    u32 count = 0;
};

class test_player final : public cplayer {
public:
    u8 difficulty_id() const override { return difficulty; }
    const balance_set_rec* balance_set(u8 index) const override
    {
        // Null beyond the sets, so a player with no sets at all is one whose difficulty has no
        // balance.
        return index < sets.size() ? &sets[index] : nullptr;
    }
    ::inventory* player_inventory() const override { return carried; }
    uobject* activated_weapon() const override { return weapon; }

    u8 difficulty = 0;
    std::vector<balance_set_rec> sets;
    ::inventory* carried = nullptr;
    uobject* weapon = nullptr;
};

// The game object started once for every test; each test gets a level and
// no network core.
class game_queries : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The suites derived from this fixture inherit these two functions, so the game is started
        // and ended once for each of the three suites, not once for the binary.
        s_game = new cgame;
        s_game->on_app_start();
    }
    static void TearDownTestSuite()
    {
        s_game->on_app_end();
        delete s_game;
        s_game = nullptr;
    }
    void SetUp() override
    {
        g_game = s_game;
        g_level = &level;
        // The network core and the mode set by net_core::mp are global. They are put to a known
        // state here and again in TearDown, so that a test which changes them leaves no trace for
        // the next.
        m_previous_net = unet;
        unet = nullptr;
        net_core::mp(0);
    }
    void TearDown() override
    {
        net_core::mp(0);
        unet = m_previous_net;
        g_level = nullptr;
    }

    static cgame* s_game;
    // The fixture object is built after SetUpTestSuite has run, so s_game is set when the
    // reference is bound.
    cgame& game = *s_game;
    query_level level;

private:
    net_core* m_previous_net = nullptr;
};

cgame* game_queries::s_game = nullptr;

texts names_of(const u_token* tokens)
{
    texts out;
    // A token list ends at the first entry without a name. A null list gives no texts, the same as
    // an empty one.
    for (; tokens && tokens->name; ++tokens)
        out.push_back(std::string(tokens->name) + "=" + std::to_string(tokens->value));
    return out;
}

// ---- lookups --------------------------------------------------------------------------

TEST_F(game_queries, token_lists_of_the_weapon_tables_and_the_lists_nothing_fills)
{
    EXPECT_EQ(names_of(game.class_icons_tokens()), (texts{"stalker=1", "ranger=2"}));
    EXPECT_EQ(names_of(game.weapon_icons_tokens()), (texts{"pistol=1", "shotgun=3", "filter=132"}));
    // Null although the demo tables hold three trade presets, as the test for lookups by position
    // shows.
    EXPECT_EQ(game.trade_presets_tokens(), nullptr);
    // Its on_app_start is not called, so its tables stay empty: the token lists answer null and
    // the count answers 0.
    cgame unstarted;
    EXPECT_EQ(unstarted.achievement_tokens(), nullptr);
    EXPECT_EQ(unstarted.location_tokens(), nullptr);
    EXPECT_EQ(unstarted.action_tokens(), nullptr);
    EXPECT_EQ(unstarted.net_prop_count(), 0u);
    // The second game was built while the started one was current, so the global is set again
    // explicitly.
    g_game = s_game;
}

TEST_F(game_queries, lookups_by_position_answer_inside_the_table_and_log_beyond_it)
{
    log_capture log;
    EXPECT_EQ(game.sound_event_name(1), str_shared("step_run"));
    EXPECT_FLOAT_EQ(game.sound_range(1), 10.0f);
    EXPECT_EQ(game.sound_feel2real(3), 3u);
    EXPECT_EQ(game.sound_event_type(2), 2u);
    EXPECT_EQ(game.inner_shape_type_size(), 2u);
    EXPECT_FLOAT_EQ(game.inner_shape_type_radius(1), 1.2f);
    EXPECT_EQ(game.inner_shape_type_name(0), str_shared("human"));
    EXPECT_EQ(game.shape_type_inner_type(2), 1u);
    ASSERT_NE(game.behaviour_type(1), nullptr);
    EXPECT_FLOAT_EQ(game.behaviour_type(1)[0], 0.25f);
    ASSERT_NE(game.damage_handle_preset(1), nullptr);
    EXPECT_EQ(game.damage_handle_preset(1)->name, str_shared("heavy"));
    EXPECT_EQ(game.achievement_trophy_id(1), 2u);
    EXPECT_EQ(game.achievement_trophy_id(2), 3u);
    EXPECT_EQ(game.get_trade_presets().size(), 3u);
    // Checked before the out-of-range rows are built, as those fill the same log.
    EXPECT_TRUE(log.lines().empty());

    struct beyond {
        const char* query;
        bool neutral;
    };
    // All the queries run while this array is initialized, so the log already holds every message
    // when the loop starts. The neutral answer is zero, an empty name or null, except for
    // shape_type_inner_type, where 0 is a valid type and 0xFFFFFFFF means none.
    const beyond rows[] = {
        {"sound_range", game.sound_range(39) == 0.0f},
        {"sound_event_type", game.sound_event_type(1000) == 0},
        {"sound_feel2real", game.sound_feel2real(39) == 0},
        {"sound_event_name", game.sound_event_name(0xFFFFFFFF).size() == 0},
        {"inner_shape_type_radius", game.inner_shape_type_radius(2) == 0.0f},
        {"inner_shape_type_name", game.inner_shape_type_name(2).size() == 0},
        {"shape_type_inner_type", game.shape_type_inner_type(3) == 0xFFFFFFFFu},
        {"behaviour_type", game.behaviour_type(2) == nullptr},
        {"damage_handle_preset", game.damage_handle_preset(2) == nullptr},
        {"achievement_trophy_id", game.achievement_trophy_id(3) == 0},
    };
    for (const beyond& row : rows) {
        EXPECT_TRUE(row.neutral) << row.query;
        EXPECT_TRUE(log.has((std::string("!P ") + row.query + ": position").c_str())) << row.query;
    }
}

TEST_F(game_queries, lookups_by_id_answer_the_first_match_or_the_neutral_value)
{
    EXPECT_EQ(game.hit_type_name(2), str_shared("fall"));
    EXPECT_EQ(game.hit_type_name(9).size(), 0u);
    EXPECT_TRUE(game.hit_type_blood(0));
    EXPECT_FALSE(game.hit_type_blood(2));
    // An unknown hit type answers like one without blood.
    EXPECT_FALSE(game.hit_type_blood(9));
    ASSERT_NE(game.hud_particles_type(1), nullptr);
    EXPECT_TRUE(game.hud_particles_type(1)->controlled);
    EXPECT_EQ(game.hud_particles_type(7), nullptr);
    EXPECT_EQ(game.is_wipe_particles(str_shared("hud_blood_wipe")), 1);
    // The answer is a number and not a yes or no, so a miss has a value of its own, 255.
    EXPECT_EQ(game.is_wipe_particles(str_shared("no_such_wipe")), 255);
}

TEST_F(game_queries, compact_weapon_ids_go_both_ways)
{
    const u_identifier_typed<1> dshk("WEAPON_DSHK");
    const u32 index = game.weapon_id(dshk);
    // The compact id itself is not fixed by the test, only that it exists and leads back to the
    // same weapon.
    ASSERT_NE(index, 0xFFFFFFFFu);
    EXPECT_EQ(game.weapon_by_id(index).value(), dshk.value());
    // Both 0 and 0xFFFFFFFF shrink to the compact id 0, so 0xFFFFFFFF does not survive the round
    // trip: it comes back as 0. An identifier the table lacks gives 0xFFFFFFFF instead, and so
    // does a compact id beyond the table in the other direction.
    EXPECT_EQ(game.weapon_id(u_identifier_typed<1>(0u)), 0u);
    EXPECT_EQ(game.weapon_id(u_identifier_typed<1>(0xFFFFFFFFu)), 0u);
    EXPECT_EQ(game.weapon_id(u_identifier_typed<1>("NOT_A_WEAPON")), 0xFFFFFFFFu);
    EXPECT_EQ(game.weapon_by_id(0).value(), 0u);
    EXPECT_EQ(game.weapon_by_id(5000).value(), 0xFFFFFFFFu);
}

// ---- network and player properties ------------------------------------------------

TEST_F(game_queries, network_property_values_are_checked_and_corrected)
{
    // The table has five records and position 4 can still be looked up below, so this count must
    // not be taken for the length of the table.
    EXPECT_EQ(game.net_prop_count(), 4u);
    struct row {
        u32 position;
        int value;
        bool accepted;
        int corrected;
        bool logged;
    };
    // Ranges cut the value to the nearer end and log it: for 0 to 10, 12 becomes 10 and -1 becomes
    // 0; for -3 to 3, -9 becomes -3. The list of "choice" replaces 4 by the default 7 without a
    // message. The bits at position 0 take any number here, and a position outside the table
    // refuses the value but leaves it alone.
    const row rows[] = {
        {1, 12, false, 10, true},  {1, 10, true, 10, false}, {1, 0, true, 0, false},
        {1, -1, false, 0, true},   {4, -9, false, -3, true}, {2, 3, true, 3, false},
        // -1 allows nothing: it becomes the default.
        {2, -1, false, 7, false},  {2, 4, false, 7, false},  {0, 123456, true, 123456, false},
        {5, 99, false, 99, false}, {0xFFFFFFFF, 1, false, 1, false},
    };
    for (const row& each : rows) {
        // A capture for each row, so a message from one row cannot satisfy the next.
        log_capture log;
        int value = each.value;
        EXPECT_EQ(game.net_prop_value_check(each.position, value, 0), each.accepted) << each.position << " " << each.value;
        EXPECT_EQ(value, each.corrected) << each.position << " " << each.value;
        EXPECT_EQ(log.has("!NET PROP value range check failed"), each.logged) << each.position << " " << each.value;
    }
    log_capture log;
    int value = 12;
    game.net_prop_value_check(1, value, 0);
    // The message shows the value as it was passed in, 12, not the corrected 10.
    EXPECT_TRUE(log.has("!NET PROP value range check failed [range] [0] <= [12] <= [10]"));
}

TEST_F(game_queries, network_and_player_property_records_hand_out_names_and_bits)
{
    EXPECT_EQ(game.net_prop_name(2), str_shared("choice"));
    EXPECT_EQ(game.net_prop_name(5).size(), 0u);
    // A value that no record has as its default, so it shows whether the query wrote to it.
    int def = -100;
    EXPECT_TRUE(game.net_prop_persistent(1, def));
    EXPECT_EQ(def, 5);
    // The answer is false, but the default is still handed out. Only a position without a record
    // leaves def as it was.
    EXPECT_FALSE(game.net_prop_persistent(2, def));
    EXPECT_EQ(def, 7);
    def = -100;
    EXPECT_FALSE(game.net_prop_persistent(5, def));
    EXPECT_EQ(def, -100);

    const str_shared* bits = nullptr;
    // A pointer that is not null and is never followed. It proves that the query writes null for
    // the missing token list and does not just leave the variable alone.
    const u_token* tokens = reinterpret_cast<const u_token*>(1);
    EXPECT_TRUE(game.net_prop_bitwise(0, &bits, &tokens));
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[1], str_shared("b"));
    EXPECT_EQ(tokens, nullptr);
    // Both outputs may be null.
    EXPECT_FALSE(game.net_prop_bitwise(1, nullptr, nullptr));
    EXPECT_FALSE(game.net_prop_bitwise(9, &bits, nullptr));

    // Cleared so that the pointer checked below can only come from the player properties.
    bits = nullptr;
    EXPECT_TRUE(game.player_prop_bitwise("upgrades", &bits, nullptr));
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[1], str_shared("lamp"));
    // The nameless record compares as the empty name.
    EXPECT_TRUE(game.player_prop_bitwise("", &bits, nullptr));
    EXPECT_EQ(bits[0], str_shared("unnamed"));
    EXPECT_FALSE(game.player_prop_bitwise("perks", &bits, nullptr));
}

// ---- names, texts and choosers ----------------------------------------------------------

TEST_F(game_queries, key_action_and_property_names)
{
    u32 keys = 0;
    // The key list ends at the entry without a name, which is not counted.
    for (const u_token* token = key_bindings; token->name; ++token)
        ++keys;
    EXPECT_EQ(keys, 118u);
    struct row {
        int code;
        const char* key;
        const char* action;
    };
    // A code can have a key name, an action, both or neither, and what is missing answers the
    // empty text, not null. Code 1 has an action but no key name, and -1 lies outside the table.
    const row rows[] = {{14, "UK_BACK", "sprint"},        {1, "", "forward"},        {91, "", ""},
                        {58, "UK_CAPSLOCK", "team_chat"}, {247, "UK_MOUSE_7", ""},    {11, "UK_0", "jump"},
                        {211, "UK_DELETE", ""},           {-1, "", ""}};
    for (const row& each : rows) {
        EXPECT_STREQ(game.key_name(each.code), each.key) << each.code;
        EXPECT_STREQ(game.action_name(each.code), each.action) << each.code;
    }
    // Compares the pointers, not the letters: a code without an action answers the name of the
    // first action entry, which is empty.
    EXPECT_EQ(game.action_name(91), game_actions[0].name);

    const user_property* score = game.find_property("LEADERBOARD_TIME");
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->id, 0x20000008u);
    EXPECT_EQ(score->size, 8u);
    EXPECT_EQ(score->type(), user_property::type_int64);
    EXPECT_EQ(game.find_property("VICTORY_POINTS")->type(), user_property::type_int32);
    // The search is case-sensitive, and a miss answers null.
    EXPECT_EQ(game.find_property("victory_points"), nullptr);
    EXPECT_EQ(engine_properties, xuser_properties_list);
}

TEST_F(game_queries, the_ammunition_chooser_offers_every_type_by_name)
{
    u_vector<choose::item> items;
    game.ammo_types_fill_chooser(nullptr, items);
    texts seen;
    for (const choose::item& item : items) {
        // Value and caption are joined into one text, so the comparison below shows that both are
        // the type's name and that the order is that of the table.
        seen.push_back(std::string(item.value.c_str()) + "/" + item.caption.c_str());
        EXPECT_EQ(item.flags, 0x01FEFFFFu);
        EXPECT_EQ(item.object, nullptr);
    }
    EXPECT_EQ(seen, (texts{"pistol/pistol", "rifle/rifle", "shotgun/shotgun", "money/money"}));
}

TEST_F(game_queries, context_texts_name_the_item_in_hand_or_in_reach)
{
    auto player = gtl::intrusive_ptr<test_player>(new test_player);
    auto rifle = gtl::intrusive_ptr<test_item>(new test_item("item_rifle"));
    auto box = gtl::intrusive_ptr<test_item>(new test_item("item_box"));
    auto shells = gtl::intrusive_ptr<test_item>(new test_item("item_shells"));
    shells->is_ammo = true;
    test_magazine magazine;
    test_inventory carried;
    carried.ammo = box.get();
    player->carried = &carried;
    player->weapon = rifle.get();

    struct row {
        const char* key;
        uobject* target;
        weapon_magazined* target_magazine;
        u32 carried_ammo;
        const char* expected;  // null: false
    };
    // "active_item" names the weapon in hand and "use_item" the object in reach. "use_ammo" names
    // the object in reach if it is ammunition; if it is a magazine weapon, it names the matching
    // ammunition the player carries. With the rifle and a count of 2, key 77 leads to the box,
    // hence "item_box". The box itself is neither kind, so a count of 5 does not help.
    const row rows[] = {
        {"active_item", nullptr, nullptr, 0, "item_rifle"},
        {"use_item", nullptr, nullptr, 0, nullptr},
        {"use_item", shells.get(), nullptr, 0, "item_shells"},
        {"use_ammo", shells.get(), nullptr, 0, "item_shells"},
        {"use_ammo", rifle.get(), &magazine, 2, "item_box"},
        // A magazine weapon whose ammunition the player does not carry.
        {"use_ammo", rifle.get(), &magazine, 0, nullptr},
        {"use_ammo", box.get(), nullptr, 5, nullptr},
        {"other", shells.get(), nullptr, 0, nullptr},
    };
    level.controlled = player.get();
    for (const row& each : rows) {
        player->use_target = each.target ? gtl::weak_ptr<uobject>(each.target) : gtl::weak_ptr<uobject>();
        // The rifle is the weapon in hand in all the rows and also the target in two of them, so
        // its magazine is set anew each time.
        rifle->magazine = each.target_magazine;
        carried.count = each.carried_ammo;
        // The key and the flags start with values the query would not produce. A refusal must
        // leave both, and a success must replace the key and set the flags to 0.
        locale text{str_shared("unchanged"), 9};
        EXPECT_EQ(game.get_context_text(each.key, text), each.expected != nullptr) << each.key;
        EXPECT_STREQ(text.key.c_str(), each.expected ? each.expected : "unchanged") << each.key;
        EXPECT_EQ(text.flags, each.expected ? 0u : 9u) << each.key;
    }
    player->use_target = gtl::weak_ptr<uobject>(shells.get());
    locale text{str_shared("unchanged"), 0};
    // The target is still in reach, so what makes the query refuse is the missing player and,
    // after that, the missing level.
    level.controlled = nullptr;
    EXPECT_FALSE(game.get_context_text("use_item", text));
    g_level = nullptr;
    EXPECT_FALSE(game.get_context_text("use_item", text));
    EXPECT_STREQ(text.key.c_str(), "unchanged");
}

// ---- the weapon tables ------------------------------------------------------------------

TEST_F(game_queries, weapon_table_lookups_answer_the_first_record_or_the_neutral_value)
{
    ASSERT_NE(game.get_class_icon(1), nullptr);
    EXPECT_EQ(game.get_class_icon(1)->texture, str_shared("ui_classes"));
    EXPECT_EQ(game.get_class_name(2), str_shared("class_ranger"));
    EXPECT_EQ(game.find_weapon_index(3), 1u);
    EXPECT_EQ(game.get_attach_prop(3), 12u);
    EXPECT_EQ(game.get_weapon_ui_type(1), 1u);
    EXPECT_EQ(game.get_weapon_icon(1, false)->texture, str_shared("ui_weapons"));
    EXPECT_EQ(game.get_weapon_icon(1, true)->texture, str_shared("ui_weapons_bw"));
    EXPECT_EQ(game.get_weapon_desc(3), str_shared("shotgun_desc"));
    EXPECT_EQ(game.get_weapon_longdesc(1), str_shared("pistol_long"));

    // The neutral answer depends on the kind of result: null for an icon, an empty text for a
    // name, 0xFFFFFFFF for an index or a type, and 0 for a price. Weapon 2 has attachment records
    // but no record in the weapon table.
    EXPECT_EQ(game.get_class_icon(9), nullptr);
    EXPECT_EQ(game.get_class_name(9).size(), 0u);
    EXPECT_EQ(game.find_weapon_index(2), 0xFFFFFFFFu);
    EXPECT_EQ(game.get_attach_prop(2), 0xFFFFFFFFu);
    EXPECT_EQ(game.get_weapon_ui_type(2), 0xFFFFFFFFu);
    EXPECT_EQ(game.get_weapon_icon(2, true), nullptr);
    EXPECT_EQ(game.get_weapon_desc(2).size(), 0u);
    EXPECT_EQ(game.get_weapon_longdesc(2).size(), 0u);
    EXPECT_EQ(game.get_item_cost(2, 0, 0, false), 0);
}

TEST_F(game_queries, attachment_masks_come_from_the_first_record_of_the_weapon)
{
    struct row {
        u32 weapon;
        u32 attachment;
        bool found;
        u32 mask;
    };
    const row rows[] = {{2, 2, true, 0x2}, {2, 1, true, 0x1}, {3, 1, true, 0x4},
                        // The second record of weapon 2 is never consulted.
                        {2, 5, false, 0},  {3, 2, false, 0},  {9, 1, false, 0}};
    for (const row& each : rows) {
        // Starts as neither 0 nor one of the masks, so the rows without a match also show that the
        // query writes 0.
        u32 mask = 0xDEAD;
        EXPECT_EQ(game.weapon_attach_mask(each.weapon, each.attachment, mask), each.found)
            << each.weapon << "/" << each.attachment;
        EXPECT_EQ(mask, each.mask) << each.weapon << "/" << each.attachment;
    }
}

TEST_F(game_queries, trade_presets_list_the_weapons_they_offer_and_append)
{
    // Returns the texts of everything in the list, not just of what this call added, so that a
    // second call with the same list shows the old entries followed by the new.
    const auto offered = [&](u32 preset, u_vector<weapon_trade_data>& list) {
        game.get_weapon_trade_data(list, preset);
        texts out;
        for (const weapon_trade_data& each : list)
            out.push_back(std::to_string(each.weapon_group) + "/" + std::to_string(each.weapon_id));
        return out;
    };
    u_vector<weapon_trade_data> list;
    EXPECT_EQ(offered(0, list), (texts{"0/1", "1/3"}));
    EXPECT_EQ(offered(0, list), (texts{"0/1", "1/3", "0/1", "1/3"}));
    u_vector<weapon_trade_data> other;
    EXPECT_EQ(offered(1, other), (texts{"0/1", "1/2"}));
    u_vector<weapon_trade_data> none;
    // There are three presets, so these numbers select none and the list stays empty.
    EXPECT_EQ(offered(5, none), texts{});
    EXPECT_EQ(offered(32, none), texts{});
    EXPECT_EQ(offered(0xFFFFFFFF, none), texts{});
}

TEST_F(game_queries, prices_take_the_difficulty_and_trade_factors_up_to_a_whole_number)
{
    auto player = gtl::intrusive_ptr<test_player>(new test_player);
    // Each set holds the step for filters already bought, then the weapon factor and the
    // ammunition factor, both in parts of 128. The second set therefore means 1.5 for each filter
    // bought, 192/128 = 1.5 for weapons and 64/128 = 0.5 for ammunition.
    player->sets = {{1.0f, 128, 128}, {1.5f, 192, 64}, {2.0f, 0xFFFF, 0xFFFF}};
    level.controlled = player.get();
    struct row {
        u32 key;
        int coefficients;
        bool ammo;
        u8 difficulty;
        u8 filters_bought;
        s32 mp_mode;
        s32 price;
    };
    // Fractions are rounded up: 101 x 1.5 = 151.5 gives 152, and 101 x 0.5 = 50.5 gives 51. With
    // coefficients 0 the table's price stands, 101 or, in mode 2, 50. In mode 2 the shotgun costs
    // 90 x 1.5 = 135. The largest factor gives 101 x 65535/128 = 51711.2, so 51712. A key without
    // a record costs 0.
    const row rows[] = {
        {1, 0, false, 1, 0, 0, 101},  {1, 0, false, 1, 0, 2, 50},   {1, 1, false, 0, 0, 0, 101},
        {1, 1, false, 1, 0, 0, 152},  {1, 1, true, 1, 0, 0, 51},    {3, 1, false, 1, 0, 2, 135},
        {trade_context::filters_item, 1, false, 0, 2, 0, 10},
        {trade_context::filters_item, 1, false, 1, 2, 0, 34},  // 10 x 1.5^2 x 1.5 = 33.75
        {1, 1, false, 2, 0, 0, 51712}, {2, 1, false, 1, 0, 0, 0},
    };
    for (const row& each : rows) {
        player->difficulty = each.difficulty;
        level.params->trade.bought_count = each.filters_bought;
        net_core::mp(each.mp_mode);
        EXPECT_EQ(game.get_item_cost(each.key, 0, each.coefficients, each.ammo), each.price)
            << each.key << " difficulty " << int(each.difficulty) << " ammo " << each.ammo;
    }
    net_core::mp(0);
    player->difficulty = 1;
    // The two short forms must agree with get_item_cost for the same weapon and difficulty,
    // without and with the ammunition flag.
    EXPECT_EQ(game.get_weapon_cost(1, 0, 1), 152);
    EXPECT_EQ(game.get_ammo_cost(1, 0, 1), 51);
    level.params->trade.bought_count = 0;
}

TEST_F(game_queries, a_price_with_factors_but_no_player_takes_the_factor_one)
{
    struct row {
        bool with_level;
        bool with_player;
        bool with_balance;
    };
    auto player = gtl::intrusive_ptr<test_player>(new test_player);
    auto stranger = gtl::intrusive_ptr<test_item>(new test_item("thing"));
    // The three ways to have no factor: no level, a controlled object that is not a player, and a
    // player whose difficulty has no balance set.
    for (const row& each : {row{false, false, false}, row{true, false, false}, row{true, true, false}}) {
        log_capture log;
        g_level = each.with_level ? &level : nullptr;
        level.controlled = each.with_player ? static_cast<uobject*>(player.get()) : stranger.get();
        // The price stays at the table's 101 and does not drop to 0. The message in the log is the
        // only sign that a factor was missing.
        EXPECT_EQ(game.get_item_cost(1, 0, 1, false), 101);
        EXPECT_TRUE(log.has("!P price of item 1")) << each.with_level << each.with_player;
    }
}

// ---- object links -------------------------------------------------------------------------

class link_entity final : public centity {
public:
    cphysics_shell* slow_physics_shell() const override { return shell; }
    cphysics_shell* shell = nullptr;
};

class link_soft final : public uobject {
public:
    // The object is not a soft_entity. The pointer only says which kind of object this is and must
    // not be used to reach members.
    soft_entity* dcast_soft_entity() override { return reinterpret_cast<soft_entity*>(this); }
    cphysics_shell* slow_physics_shell() const override { return shell; }
    cphysics_shell* shell = nullptr;
};

// A plain uobject that is neither an entity, a soft entity nor an NPC, for the case of an unknown
// type.
class link_plain final : public uobject {};

class link_npc final : public base_npc {
public:
    mov_control* slow_mov_control() const override { return control; }
    // Holds its own address, which is enough where the control is only compared with null. There
    // is no mov_control behind it.
    mov_control* control = reinterpret_cast<mov_control*>(&control);
};

class object_links : public game_queries {
protected:
    template <class Kind>
    Kind& make(const char* name)
    {
        Kind* made = new Kind;
        made->name(str_shared(name));
        // The fixture takes ownership here, so the returned reference stays valid until TearDown
        // clears the list.
        held.push_back(made);
        return *made;
    }
    link_entity& entity(const char* name, cphysics_shell* shell)
    {
        link_entity& made = make<link_entity>(name);
        made.shell = shell;
        // The order of the names gives the bone indices: "root" is 0 and "hand" is 1. Soft objects
        // and NPCs get no model in this fixture.
        made.model = new object_test::test_model(
            "model", std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root", "hand"}));
        return made;
    }
    link_soft& soft(const char* name, cphysics_shell* shell)
    {
        link_soft& made = make<link_soft>(name);
        made.shell = shell;
        return made;
    }
    void TearDown() override
    {
        // The objects go while the level and the game are still set, before the base fixture
        // clears g_level.
        held.clear();
        game_queries::TearDown();
    }
    // Links a (bone "hand") to b (bone "root").
    bool link(uobject& a, uobject& b, const char* bone_a = "hand", const char* bone_b = "root")
    {
        first = gtl::weak_ptr<uobject>(&a);
        second = gtl::weak_ptr<uobject>(&b);
        // A mark that is no bone index of the test models, so a test can tell a bone that was
        // written from one that was left alone.
        first_bone = second_bone = 0x1234;
        shell = nullptr;
        // The pointers and bones are passed as members because the call may exchange them; the
        // tests read the outcome from first, second and the two bones.
        return game.prepare_physic_link(shell, str_shared(bone_a), first_bone, first, str_shared(bone_b), second_bone,
                                        second, "#!Cannot link object without physics shell [%s]");
    }

    std::vector<gtl::intrusive_ptr<uobject>> held;
    cphysics_shell rigid_shell{};
    cphysics_shell soft_shell{};
    cphysics_shell* shell = nullptr;
    gtl::weak_ptr<uobject> first;
    gtl::weak_ptr<uobject> second;
    u16 first_bone = 0;
    u16 second_bone = 0;
};

TEST_F(object_links, one_object_offers_its_shell_bone_or_movement_control)
{
    // Only this shell is raised to rigid; soft_shell keeps its flags as they were, and that
    // difference separates the two.
    rigid_shell.raise_flag(phys_flag_rigid);
    struct row {
        uobject* object;
        const char* bone;
        bool accepted;
        u16 bone_index;
        cphysics_shell* shell;
        bool control;
        const char* message;
    };
    link_entity& crate = entity("crate", &rigid_shell);
    link_entity& ghost = entity("ghost", nullptr);
    link_soft& cloth = soft("cloth", &soft_shell);
    link_soft& rag = soft("rag", nullptr);
    link_npc& npc = make<link_npc>("npc");
    uobject& plain = make<link_plain>("plain");
    // An entity needs a bone name, but an unknown one is still accepted, with index 0xFFFF. Soft
    // objects and NPCs take no notice of the name and also give 0xFFFF. The refusals differ: a
    // missing bone name or missing physics leaves the index at 0x1234, while an unknown type and
    // an empty pointer set it to 0xFFFF.
    const row rows[] = {
        {&crate, "hand", true, 1, &rigid_shell, false, nullptr},
        {&crate, "tail", true, 0xFFFF, &rigid_shell, false, nullptr},
        {&crate, "", false, 0x1234, nullptr, false, "!G Bone isn't passed, link cannot be applied! Entity: [crate]"},
        {&ghost, "hand", false, 0x1234, nullptr, false, "!G Entity [ghost] has no physics, link cannot be applied!"},
        {&cloth, "", true, 0xFFFF, &soft_shell, false, nullptr},
        {&rag, "", false, 0x1234, nullptr, false, "!G Soft Entity [rag] has no physics, link cannot be applied!"},
        {&npc, "hand", true, 0xFFFF, nullptr, true, nullptr},
        {&plain, "hand", false, 0xFFFF, nullptr, false, "!P unknown type of object passed to link: [plain]"},
        {nullptr, "", false, 0xFFFF, nullptr, false, "!P unknown type of object passed to link: []"},
    };
    for (const row& each : rows) {
        log_capture log;
        u16 bone = 0x1234;
        cphysics_shell* found = nullptr;
        mov_control* control = nullptr;
        const gtl::weak_ptr<uobject> object = each.object ? gtl::weak_ptr<uobject>(each.object) : nullptr;
        EXPECT_EQ(prepare_object_link(object, str_shared(each.bone), bone, found, control), each.accepted)
            << (each.message ? each.message : each.bone);
        EXPECT_EQ(bone, each.bone_index) << each.bone;
        EXPECT_EQ(found, each.shell) << each.bone;
        EXPECT_EQ(control != nullptr, each.control);
        if (each.message) {
            EXPECT_TRUE(log.has(each.message)) << each.message;
        }
    }
}

TEST_F(object_links, pairs_are_joined_on_the_soft_shell_with_movement_controls_first)
{
    rigid_shell.raise_flag(phys_flag_rigid);
    link_entity& crate = entity("crate", &rigid_shell);
    link_entity& box = entity("box", &rigid_shell);
    link_soft& cloth = soft("cloth", &soft_shell);
    link_soft& rope = soft("rope", &soft_shell);
    link_npc& npc = make<link_npc>("npc");
    link_npc& dog = make<link_npc>("dog");
    link_npc& still = make<link_npc>("still");
    // An NPC without a control offers neither a shell nor a control, so no pair can be made with
    // it. It is used for the last refusal.
    still.control = nullptr;

    // Both rigid: the second's shell, nothing exchanged.
    EXPECT_TRUE(link(crate, box));
    EXPECT_EQ(shell, &rigid_shell);
    EXPECT_EQ(first.get(), &crate);
    EXPECT_EQ(first_bone, 1);
    // The default second bone is "root", index 0, so the two bones can be told apart if they are
    // exchanged by mistake.
    EXPECT_EQ(second_bone, 0);

    // A soft first and a rigid second change places.
    EXPECT_TRUE(link(cloth, crate, "", "hand"));
    EXPECT_EQ(shell, &soft_shell);
    EXPECT_EQ(first.get(), &crate);
    EXPECT_EQ(second.get(), &cloth);
    // The bones move together with their objects: the crate was passed second with "hand", and its
    // index 1 is now the first bone. The cloth was passed without a name and has 0xFFFF.
    EXPECT_EQ(first_bone, 1);
    EXPECT_EQ(second_bone, 0xFFFF);

    // A rigid first and a soft second stay.
    EXPECT_TRUE(link(crate, cloth, "hand", ""));
    EXPECT_EQ(shell, &soft_shell);
    EXPECT_EQ(first.get(), &crate);

    // An NPC without physics second: exchanged, first bone none, on the
    // entity's shell.
    EXPECT_TRUE(link(crate, npc));
    EXPECT_EQ(shell, &rigid_shell);
    EXPECT_EQ(first.get(), &npc);
    EXPECT_EQ(second.get(), &crate);
    EXPECT_EQ(first_bone, 0xFFFF);
    EXPECT_EQ(second_bone, 1);

    // An NPC first: stays, on the second's shell.
    EXPECT_TRUE(link(npc, cloth, "", ""));
    EXPECT_EQ(shell, &soft_shell);
    EXPECT_EQ(first.get(), &npc);
    EXPECT_EQ(first_bone, 0xFFFF);

    struct refusal {
        uobject* a;
        uobject* b;
        const char* reason;
    };
    // The reasons name the second object before the first: linking the cloth to the rope reports
    // [rope]-[cloth].
    const refusal refusals[] = {
        {&cloth, &rope, "G: both objects in link cannot be soft enitity! [rope]-[cloth]"},
        {&npc, &dog, "G: both objects in link cannot be mov control! [dog]-[npc]"},
        {&cloth, &still, "G: unsuported combination of objects for link! [still]-[cloth]"},
    };
    for (const refusal& each : refusals) {
        log_capture log;
        EXPECT_FALSE(link(*each.a, *each.b, "", ""));
        // A refusal writes two lines: the reason, then the message that the caller passed in,
        // filled with the name of the first object.
        ASSERT_EQ(log.lines().size(), 2u) << each.reason;
        EXPECT_NE(log.lines()[0].find(each.reason), std::string::npos) << log.lines()[0];
        EXPECT_NE(log.lines()[1].find("#!Cannot link object without physics shell [" +
                                      std::string(each.a->name().c_str()) + "]"),
                  std::string::npos)
            << log.lines()[1];
    }
}

TEST_F(object_links, a_second_object_that_cannot_link_stops_before_the_first_is_looked_at)
{
    link_entity& ghost = entity("ghost", nullptr);
    link_entity& crate = entity("crate", nullptr);
    log_capture log;
    EXPECT_FALSE(link(crate, ghost));
    // Neither object has physics, so both could be refused. That both lines name the ghost, the
    // second object, shows that it is examined first and that the crate is not examined after it.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[0].find("!G Entity [ghost] has no physics"), std::string::npos);
    EXPECT_NE(log.lines()[1].find("#!Cannot link object without physics shell [ghost]"), std::string::npos);
}

// ---- the diary ------------------------------------------------------------------------------

TEST_F(game_queries, diary_notes_count_as_collected_by_the_players_network_record)
{
    auto player = gtl::intrusive_ptr<test_player>(new test_player);
    local_records records;
    unet = &records;
    level.controlled = player.get();
    // The values have the indices 0 to 2 and are looked up by note id, so there is none for id 3.
    ASSERT_TRUE(records.values(3));
    records.local.props[2] = 1;  // only the third note ("n3", id 3) lies beyond: not collected
    const diary_level_rec& oska = game.diary_levels(str_shared("Oska"))[0];
    ASSERT_EQ(oska.name, str_shared("Oska\\000"));

    struct row {
        bool placeholder;
        texts expected_texts;
        std::vector<u32> expected_ids;
        u32 count;
    };
    const str_shared missing("missing");
    // With a placeholder each note has a line: the collected one, n2, keeps its text and id, and
    // the others get the placeholder and 0xFFFFFFFF. Without one only the number of collected
    // notes counts: one is collected, so the first note is listed, n1 with id 1, although it was
    // n2 that was found.
    const row rows[] = {
        {true, {"missing", "n2", "missing"}, {0xFFFFFFFFu, 2, 0xFFFFFFFFu}, 3},
        {false, {"n1"}, {1}, 1},
    };
    for (const row& each : rows) {
        u_vector16<str_shared> notes;
        u_vector<u32> ids;
        // An entry that was there before, to show that notes are appended. The new ones are
        // therefore read from index 1.
        ASSERT_TRUE(notes.push_back(str_shared("kept")));
        // Both counts start with a wrong value, so they have to be written and not added to.
        u32 count = 99, total = 99;
        oska.active_entries(notes, ids, count, total, each.placeholder ? &missing : nullptr);
        texts seen;
        for (u32 i = 1; i < notes.size(); ++i)
            seen.push_back(notes[i].c_str());
        EXPECT_STREQ(notes[0].c_str(), "kept");
        EXPECT_EQ(seen, each.expected_texts);
        EXPECT_EQ(std::vector<u32>(ids.begin(), ids.end()), each.expected_ids);
        EXPECT_EQ(count, each.count);
        EXPECT_EQ(total, 3u);
    }

    // No controlled object, no record, or no level: nothing collected.
    for (int absent = 0; absent < 3; ++absent) {
        // Each round takes away one of the three things and puts the other two back. The total
        // must still be 3, as it comes from the table and needs no player.
        level.controlled = absent == 0 ? nullptr : player.get();
        unet = absent == 1 ? nullptr : &records;
        g_level = absent == 2 ? nullptr : &level;
        u_vector16<str_shared> notes;
        u_vector<u32> ids;
        u32 count = 99, total = 0;
        oska.active_entries(notes, ids, count, total, nullptr);
        EXPECT_EQ(count, 0u) << absent;
        EXPECT_EQ(notes.size(), 0u) << absent;
        EXPECT_EQ(total, 3u) << absent;
    }
}

// The diary page's list box: its items as text, and what the game asked.
class diary_list final : public umainmenu::ui_list_box {
public:
    bool on_activate() override
    {
        ++activations;
        return true;
    }
    void select_item(u32 position) override { selected = position; }
    texts rows() const
    {
        texts out;
        for (const list_item& item : items) {
            char flags[8];
            std::snprintf(flags, sizeof(flags), "%02x", item.flags);
            // One text for each item: the flags in hexadecimal, then caption, hint and argument,
            // separated by bars. Collected notes show as 21, placeholders as 23, level headings as
            // 01 and separators as 03.
            out.push_back(std::string(flags) + " " + item.caption.key.c_str() + "|" + item.hint.key.c_str() + "|" +
                          item.argument.c_str());
        }
        return out;
    }
    int activations = 0;
    // Not a row the tests expect, so a fill that selects nothing would be noticed.
    u32 selected = 0xFFFF;
};

class diary_page final : public umainmenu::ui_menu {
public:
    umainmenu::ui_control* get_control_by_name(const str_shared& control) override
    {
        return control == str_shared("list_box") ? &list : nullptr;
    }
    diary_list list;
};

class diary_menu : public game_queries {
protected:
    void SetUp() override
    {
        game_queries::SetUp();
        // The edition depends on the content root and decides which diary table is used, so it is
        // chosen again before the tests rely on "Oska".
        core.choose_edition();
        ASSERT_EQ(core.edition(), str_shared("Oska"));
        player = new test_player;
        level.controlled = player.get();
        unet = &records;
        ASSERT_TRUE(records.values(4));
        // The game is shared by all the tests of the suite, so the opened levels and the pending
        // diary request of an earlier test have to be removed.
        game.opened_levels.clear();
        game.diary_show_request = 0;
        game.diary_added_note = -1;
    }
    void TearDown() override
    {
        game.opened_levels.clear();
        game_queries::TearDown();
    }
    void open(std::initializer_list<const char*> levels)
    {
        for (const char* each : levels)
            ASSERT_TRUE(game.opened_levels.push_back(str_shared(each)));
    }

    gtl::intrusive_ptr<test_player> player;
    local_records records;
    diary_page page;
};

TEST_F(diary_menu, one_open_level_lists_its_notes_with_placeholders_and_a_separator)
{
    open({"Oska\\000"});
    records.local.props[2] = 1;
    // A leftover from an earlier fill. It must be gone afterwards, as the expected rows do not
    // contain it.
    ASSERT_TRUE(page.list.items.push_back({}));
    game.fill_diary_menu(&page);
    EXPECT_EQ(page.list.rows(), (texts{"01 t1|x1|c1", "23 diary_not_collected|diary_not_collected|diary_not_collected",
                                       "21 diary_note_2|n2|diary_note_2",
                                       "23 diary_not_collected|diary_not_collected|diary_not_collected", "03 ||"}));
    EXPECT_EQ(page.list.activations, 1);
    EXPECT_EQ(page.list.selected, 0u);
}

TEST_F(diary_menu, two_open_levels_follow_the_table_and_select_the_running_one)
{
    open({"Oska\\000", "Oska\\l02_market"});
    // Any value other than 0 counts as collected, not just 1. The ids of the two levels overlap,
    // so this one value marks both n1 and m1.
    records.local.props[1] = 5;
    records.local.props[3] = 1;
    level.level_name = str_shared("Oska\\000");
    game.fill_diary_menu(&page);
    // Captions are numbered by the position in the level, not by id: m3 has id 3 but is the
    // market's second note and so becomes diary_note_2.
    EXPECT_EQ(page.list.rows(), (texts{"01 t1|x1|c1", "21 diary_note_1|n1|diary_note_1",
                                       "23 diary_not_collected|diary_not_collected|diary_not_collected",
                                       "21 diary_note_3|n3|diary_note_3", "03 ||", "01 t2|x2|c2",
                                       "21 diary_note_1|m1|diary_note_1", "21 diary_note_2|m3|diary_note_2", "03 ||"}));
    EXPECT_EQ(page.list.selected, 0u);
    level.level_name = str_shared("Oska\\l02_market");
    game.fill_diary_menu(&page);
    // The first level takes five rows, its heading, three notes and the separator, so the heading
    // of the second is at position 5.
    EXPECT_EQ(page.list.selected, 5u);
}

TEST_F(diary_menu, a_shown_note_is_selected_once)
{
    open({"Oska\\000", "Oska\\l02_market"});
    records.local.props[2] = 1;
    level.level_name = str_shared("Oska\\l02_market");
    game.diary_added_note = 2;
    game.diary_show_request = 1;
    game.fill_diary_menu(&page);
    // Row 0 is the heading, so note 2 of the first level is row 2. The request wins over the
    // running level, which would give row 5.
    EXPECT_EQ(page.list.selected, 2u);
    EXPECT_EQ(game.diary_show_request, 0);
    EXPECT_EQ(game.diary_added_note, -1);
    // The request and the note were used up by the first fill, so the same call now falls back to
    // the running level.
    game.fill_diary_menu(&page);
    EXPECT_EQ(page.list.selected, 5u);
    // A request without a recorded note selects the running level.
    game.diary_show_request = 1;
    game.fill_diary_menu(&page);
    EXPECT_EQ(page.list.selected, 5u);
}

TEST_F(diary_menu, levels_stop_at_the_first_closed_one_and_pages_without_a_list_or_level_stay)
{
    open({"Oska\\l02_market"});
    game.fill_diary_menu(&page);
    // The market level is open, but "Oska\\000" comes before it in the table and is closed, so the
    // listing ends before it begins. The list is still activated and its first position selected.
    EXPECT_EQ(page.list.rows(), texts{});
    EXPECT_EQ(page.list.selected, 0u);
    EXPECT_EQ(page.list.activations, 1);

    umainmenu::ui_menu bare;
    // Neither a page without a list box nor a null page gives the game anything to fill; both
    // calls must simply return.
    game.fill_diary_menu(&bare);
    game.fill_diary_menu(nullptr);

    ASSERT_TRUE(page.list.items.push_back({}));
    g_level = nullptr;
    log_capture log;
    game.fill_diary_menu(&page);
    // Without a level the list is not even emptied: the item pushed above stays, and there is no
    // second activation.
    EXPECT_EQ(page.list.items.size(), 1u);
    EXPECT_EQ(page.list.activations, 1);
    EXPECT_TRUE(log.has("!P diary: no level"));
}

// The running edition follows the menu levels of the content: another
// content root for a while.
class edition_root {
public:
    explicit edition_root(const std::vector<const char*>& menu_levels)
    {
        std::vector<vfx::content_file> files;
        // One byte is enough content, since only the paths of the levels matter for choosing the
        // edition.
        for (const char* level : menu_levels)
            files.push_back({level, {1}, false});
        vfx::package_writer writer(m_folder.path());
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // write is reported and the switch still happens.
        EXPECT_TRUE(writer.write_base({{"content0", {}, files}})) << writer.error();
        switch_to(m_folder.path());
    }
    // The members are destroyed after this body, so the old root is back in use before the
    // temporary folder goes.
    ~edition_root() { switch_to(m_saved); }

private:
    static void switch_to(const std::string& root)
    {
        // The order matters: the folder changes first, then the registry made for the old root is
        // dropped, and only then is the edition chosen, from the new content.
        vfs::set_bundle_folder(root.c_str());
        if (vfs::registry_exists())
            vfs::registry_destroy();
        core.choose_edition();
    }

    support::temp_folder m_folder;
    // Set before the constructor's body runs, so it holds the root that was in use before the
    // switch.
    const std::string m_saved = vfs::bundle_folder();
};

TEST_F(diary_menu, other_editions_list_the_first_collected_count_of_notes_then_greyed_placeholders)
{
    open({"Oska\\000", "Tuvo\\l20_d6_defense"});
    records.local.props[2] = 1;
    const std::string placeholder = "23 diary_not_collected|diary_not_collected|diary_not_collected";
    struct row {
        std::vector<const char*> menu_levels;
        const char* edition;
        texts expected;
    };
    const row rows[] = {
        // One collected note: the first note is listed, whichever it is.
        {{"content\\maps\\Tuvo\\000\\level"},
         "Tuvo",
         {"01 tt|tx|tc", "21 diary_note_1|tn1|diary_note_1", placeholder}},
        // Both editions: the first one's table, without placeholder mode.
        {{"content\\maps\\Oska\\000\\level", "content\\maps\\Tuvo\\000\\level"},
         "Oska_Tuvo",
         {"01 t1|x1|c1", "21 diary_note_1|n1|diary_note_1", placeholder, placeholder, "03 ||"}},
    };
    for (const row& each : rows) {
        // The new root holds only level files and no configuration, so the diary tables are still
        // those the game read at its start. Only the edition changes, and it changes back at the
        // end of each round.
        edition_root root(each.menu_levels);
        ASSERT_EQ(core.edition(), str_shared(each.edition));
        game.fill_diary_menu(&page);
        EXPECT_EQ(page.list.rows(), each.expected) << each.edition;
    }
    EXPECT_EQ(core.edition(), str_shared("Oska"));
}

} // namespace
