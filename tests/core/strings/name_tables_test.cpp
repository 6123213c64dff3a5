// The engine's and the game's name tables: exact counts and order, the
// empty handles around the names, identity with handles docked elsewhere,
// and the first use (built once, only on demand, from any thread).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "core/fs/compression.h"
#include "core/strings/name_tables.h"
#include "game/name_tables.h"

namespace {

// Checks what every table promises, given its accessor's result, the count
// of names the table must hold and a few (index, text) samples of its order.
struct sample {
    u32 index;
    const char* text;
};

template <class Holder>
void check_table(const Holder* table, u32 count, std::initializer_list<sample> samples)
{
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Holder::name_count, count);
    EXPECT_EQ(sizeof(Holder), (count + 2) * sizeof(str_shared));
    EXPECT_EQ(table->leading.c_str()[0], '\0');
    EXPECT_EQ(table->leading.count(), 0) << "the leading handle stays null";
    EXPECT_EQ(table->trailing.count(), 0) << "the trailing handle stays null";

    std::set<const void*> nodes;
    for (u32 i = 0; i < count; ++i) {
        const str_shared& name = table->at(i);
        EXPECT_STREQ(name.c_str(), Holder::texts[i]);
        EXPECT_EQ(name.size(), std::strlen(Holder::texts[i]));
        EXPECT_EQ(name.type(), 0);
        EXPECT_TRUE(name == str_shared(Holder::texts[i])) << Holder::texts[i];
        EXPECT_TRUE(nodes.insert(name.c_str()).second) << "twice: " << name.c_str();
    }
    // Members lie one after another, so a run of them reads as an array.
    EXPECT_EQ(&table->at(0), &table->leading + 1);
    EXPECT_EQ(&table->at(count - 1), &table->trailing - 1);

    for (const sample& s : samples) {
        ASSERT_LT(s.index, count);
        EXPECT_STREQ(table->at(s.index).c_str(), s.text) << "index " << s.index;
    }
}

bool interned(const char* text)
{
    const u32 crc = compression::crc32(text, std::strlen(text));
    return str_shared::from_crc(crc, 0).c_str() == str_shared(text).c_str() &&
           str_shared::from_crc(crc, 0).count() != 0;
}

// Whether a node for the text exists at all, without making one.
bool docked(const char* text)
{
    return str_shared::from_crc(compression::crc32(text, std::strlen(text)), 0).size() != 0;
}

} // namespace

TEST(NameTables, EngineTablesHoldTheirNamesInOrder)
{
    check_table(engine_strings(), 121,
                {{0, "$lmb"}, {8, "x_left_thumb"}, {14, "$level"}, {63, "0"}, {67, "4"},
                 {68, "noname"}, {118, "jp"}, {119, "X_STRINGID_TITLENAME"}, {120, "special_symbols"}});
    check_table(font_names(), 10, {{0, "regular"}, {4, "menu"}, {9, "typewriter"}});
    check_table(menu_names(), 54,
                {{0, "message_menu"}, {11, "btn_ok"}, {33, "list_box"}, {53, "ranger_mode"}});
}

TEST(NameTables, GameTablesHoldTheirNamesInOrder)
{
    check_table(actions(), 302, {{0, "0"}, {1, "idle"}, {57, "move"}, {301, "flag"}});
    check_table(params(), 125, {{0, "move_yaw"}, {73, "drezina_speed"}, {124, "capture"}});
    check_table(cover_pose(), 12, {{0, "inside_sit_left"}, {11, "outside_up_right"}});
    check_table(events(), 37, {{0, "shoot"}, {36, "ready_to_fall"}});
    check_table(signals(), 60, {{0, "entering_cover"}, {12, "walk2idle_l"}, {59, "weapon_change"}});
    check_table(sounds(), 42, {{0, "idle"}, {14, "breath_0"}, {41, "gmSndTakenOff"}});
    check_table(hud_sounds(), 16, {{0, "default"}, {15, "cant_use"}});
    check_table(camera_track(), 8, {{0, "uboyhicheg_hit"}, {7, "on_explosion"}});
    check_table(boneparts(), 6, {{0, "default"}, {5, "swim_delta"}});
    check_table(body_states(), 2, {{0, "stand"}, {1, "crouch"}});
    check_table(anim_states(), 3, {{0, "danger"}, {2, "free"}});
    check_table(movement_types(), 5, {{0, "sprint"}, {4, "walk_slowly"}});
    check_table(attps(), 19, {{0, "loc_forward"}, {10, "loc_look_at_me_0"}, {18, "loc_device"}});
    check_table(strings(), 23, {{0, "$press_start_button_to_continue"}, {22, "$spectators"}});
    check_table(materials(), 4, {{0, "macheta"}, {3, "volt"}});
    check_table(seqs(), 90, {{0, "free_stand_idle_0"}, {8, "arrow"}, {89, "common_combat_attack"}});
    check_table(fonts(), 3, {{0, "regular"}, {1, "arial"}, {2, "menu"}});
    check_table(use_actions(), 2, {{0, "attached_loot"}, {1, "attached_loot_npc"}});
}

TEST(NameTables, MembersAreTheNodesOfTheirText)
{
    const str_shared docked_elsewhere("list_box");
    EXPECT_TRUE(menu_names()->list_box == docked_elsewhere);
    EXPECT_FALSE(menu_names()->list_box == str_shared("list_box", 8, 4)) << "another string type";

    EXPECT_TRUE(signals()->entering_cover == str_shared("entering_cover"));
    EXPECT_FALSE(signals()->entering_cover == str_shared("entering_cover", 14, 1));

    // Readers compare through the accessor without touching the count.
    const s32 before = menu_names()->list_box.count();
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(menu_names()->list_box == docked_elsewhere);
    EXPECT_EQ(menu_names()->list_box.count(), before);

    // The same text in two tables is one node.
    EXPECT_TRUE(font_names()->regular == fonts()->regular);
    EXPECT_TRUE(hud_sounds()->default_ == boneparts()->default_);
    EXPECT_TRUE(engine_strings()->n0 == actions()->n0);
    // The look manager's walk: loc_look_at_me_0 up to loc_look_at_me_5.
    const str_shared* first = &attps()->loc_look_at_me_0;
    EXPECT_STREQ(first[5].c_str(), "loc_look_at_me_5");
}

// The tests below need a process in which no table was used yet: each runs
// its checks in a freshly started copy of this test binary.
class NameTablesFirstUse : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(NameTablesFirstUse, ATableIsBuiltOnlyWhenAskedFor)
{
    EXPECT_EXIT(
        {
            bool ok = !docked("icons_kesh") && !docked("take_ammo_money") && !docked("loc_laser");
            attps();
            ok = ok && interned("loc_laser") && !docked("take_ammo_money");
            menu_names();
            ok = ok && interned("icons_kesh") && !docked("symbols_durango");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(NameTablesFirstUse, ConcurrentFirstCallsBuildOneTable)
{
    EXPECT_EXIT(
        {
            constexpr int thread_count = 8;
            const string_holder_menu_names* seen[thread_count] = {};
            const string_holder_signals* seen_game[thread_count] = {};
            std::vector<std::thread> threads;
            for (int i = 0; i < thread_count; ++i)
                threads.emplace_back([&seen, &seen_game, i] {
                    seen[i] = menu_names();
                    seen_game[i] = signals();
                });
            for (std::thread& thread : threads)
                thread.join();
            bool ok = true;
            for (int i = 1; i < thread_count; ++i)
                ok = ok && seen[i] == seen[0] && seen_game[i] == seen_game[0];
            // Only the table's own member holds each name: it was docked once.
            ok = ok && seen[0]->list_box.count() == 1 && seen_game[0]->walk2idle_r.count() == 1;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
