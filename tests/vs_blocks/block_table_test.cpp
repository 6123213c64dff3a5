// The block type table: every row registered under the CRC-32 of its exact
// name, blocks stamped with that id, the five classes that stand in two
// rows, editor paths that are no ids.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "formats/content_writers.h"
#include "core/archive/archive_fixtures.h"
#include "vEdiroz/game/igame.h"
#include "level/script_writer.h"
#include "objects/vs/vs_core.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vs_blocks/motion/vs_motion_actions.h"
#include "vs_blocks/pending_blocks.h"
#include "vs_blocks/triggers/vs_zone_triggers.h"
#include "vs_blocks/vs_register.h"

namespace {

// Blocks of one class share its table of virtual functions; without
// run-time type information that is how a test tells classes apart.
const void* class_of(const vs::block& item)
{
    const void* table;
    // The virtual table pointer is taken to sit in the object's first bytes, as on the usual C++
    // ABIs. The copy by memcpy avoids reading the object through a pointer of another type.
    std::memcpy(&table, static_cast<const void*>(&item), sizeof(table));
    return table;
}

u32 id_of(const char* type_name)
{
    return u_identifier(type_name).value();
}

// An unregistered name gives an empty pointer instead of a failure, so the tests can also use this
// to show that a name is absent. The caller owns the block.
std::unique_ptr<vs::block> make(const char* type_name)
{
    const auto* manager = vs_object_factory().find(id_of(type_name));
    return std::unique_ptr<vs::block>(manager ? manager->object_instance() : nullptr);
}

class block_table : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry outlives a single test, so it is emptied before registering: the exact
        // counts below then cover the library's own rows and no type another test has added.
        vs_object_factory_destroy();
        vs_register();
    }
    void TearDown() override { vs_object_factory_destroy(); }
};

TEST_F(block_table, every_row_makes_blocks_carrying_its_id_and_five_classes_stand_twice)
{
    ASSERT_EQ(vs_object_factory().size(), 596u);
    // The key is the address of a class's virtual table, which belongs to the class and not to the
    // block. It stays comparable after `made` is released at the end of each pass.
    std::map<const void*, std::set<std::string>> rows_of_class;
    for (const vs_block_row& each : vs_block_rows()) {
        const std::unique_ptr<vs::block> made = make(each.type_name);
        ASSERT_TRUE(made) << each.type_name;
        EXPECT_EQ(made->block_clsid(), id_of(each.type_name)) << each.type_name;
        // This goes the other way, from the stamped id back to a name, and expects the exact text
        // of the row.
        EXPECT_STREQ(u_identifier_typed<2>(made->block_clsid()).name().c_str(), each.type_name);
        rows_of_class[class_of(*made)].insert(each.type_name);
    }
    // Each class in two rows folds two names into one key: 596 rows less 5 repeats leaves 591
    // classes. Adding a row changes the first number, and the second too unless the row reuses a
    // class.
    EXPECT_EQ(rows_of_class.size(), 591u);

    const std::set<std::set<std::string>> shared = {
        {"actions/monster/aqua_male_mode", "actions/monster/aqua_monster_mode"},
        {"actions/cover_combat", "actions/ai/cover combat"},
        {"actions/play motion control", "actions/gateway"},
        {"actions/play animation", "actions/play motion"},
        {"actions/net/check_prop", "triggers/net/check_prop"},
    };
    // The map is ordered by table addresses, which can differ from build to build. Collecting the
    // name groups in a set of sets makes the comparison independent of that order.
    std::set<std::set<std::string>> found;
    for (const auto& [table, names] : rows_of_class)
        if (names.size() > 1)
            found.insert(names);
    EXPECT_EQ(found, shared);

    // Built directly and not by the factory, this block ties the shared class to a concrete type.
    // The gateway block matches its class and still carries another id, since the id comes from
    // the row it was made for.
    const vs::action_motion_control motion_control;
    const std::unique_ptr<vs::block> gateway = make("actions/gateway");
    EXPECT_EQ(class_of(*gateway), class_of(motion_control));
    EXPECT_NE(gateway->block_clsid(), id_of("actions/play motion control"));
}

TEST_F(block_table, editor_paths_are_menu_entries_and_never_ids)
{
    u32 same = 0, none = 0;
    std::set<std::string> paths;
    for (const vs_block_row& each : vs_block_rows()) {
        const auto* manager = vs_object_factory().find(id_of(each.type_name));
        ASSERT_TRUE(manager);
        // Rows without a path are counted and left here, so the uniqueness check below covers just
        // the rows that have one. Their manager reports an empty string.
        if (!each.editor_path) {
            ++none;
            EXPECT_EQ(manager->editor_path(), str_shared());
            continue;
        }
        same += std::strcmp(each.editor_path, each.type_name) == 0;
        EXPECT_TRUE(paths.insert(each.editor_path).second) << "repeated path " << each.editor_path;
        EXPECT_STREQ(manager->editor_path().c_str(), each.editor_path);
    }
    EXPECT_EQ(same, 123u);
    EXPECT_EQ(none, 34u);

    // The first name finds no manager at all, while "triggers/generic" makes a block of the zone
    // trigger class.
    EXPECT_EQ(vs_object_factory().find(id_of("triggers/zone/generic")), nullptr);
    const vs::trigger_zone zone;
    const std::unique_ptr<vs::block> generic = make("triggers/generic");
    ASSERT_TRUE(generic);
    EXPECT_EQ(class_of(*generic), class_of(zone));
    // Blanks and capitals are part of the name.
    EXPECT_FALSE(make("triggers/any_player"));
    EXPECT_TRUE(make("triggers/any player"));
}

// A graph of block types whose classes are placeholders: their settings are
// kept as read where the record's end is known, and never guessed at where
// it is not.
TEST_F(block_table, graphs_of_placeholder_blocks_keep_their_settings_or_are_refused)
{
    support::game_double game;
    // The double lives on this function's stack, so the global pointer must not be left aimed at
    // it once the test is over.
    g_game = &game;
    vfx::script_graph graph;
    graph.blocks = {
        {"actions/engine/slowmo",
         [](u_archive& out) {
             out.w_fp32(0, "min", "fp32", 1.5f);
             out.w_str(0, "name", "stringz", str_shared("wait"));
         }},
        {"triggers/game/spectator trigger", [](u_archive& out) { out.w_u32(0, "mask", "u32", 7); }},
    };
    struct form {
        u8 options;
        bool kept;
    };
    // The forms combine two option bits. Bit 0x01 does not change the outcome, whereas both forms
    // with 0x10 set must be refused.
    const form forms[] = {{0x00, true}, {0x01, true}, {0x10, false}, {0x11, false}};
    for (const form& each : forms) {
        const std::vector<u8> written =
            vfx::archive_bytes(each.options, [&](u_archive& out) { vfx::write_script_graph(out, graph); });
        support::log_capture log;
        vs::core loaded;
        {
            archive_test::reading in(written);
            EXPECT_EQ(loaded.load(*in, 0, true, false), each.kept) << int(each.options);
        }
        // A refusal has to leave no blocks behind, not even the ones listed ahead of the block
        // that stopped the load, and it has to be logged.
        if (!each.kept) {
            EXPECT_TRUE(loaded.blocks().empty());
            EXPECT_TRUE(log.has("!G")) << int(each.options);
            continue;
        }
        ASSERT_EQ(loaded.blocks().size(), 2u);
        EXPECT_EQ(class_of(*loaded.blocks()[0]), class_of(vs::pending::action_slowmo()));
        // Saving under the same options must give back the very bytes that were read, so 1.5,
        // "wait" and 7 all survive although the placeholder classes give them no meaning.
        EXPECT_EQ(vfx::archive_bytes(each.options, [&](u_archive& out) { loaded.save(out, 0); }), written)
            << int(each.options);
        loaded.unload();
    }
    g_game = nullptr;
}

} // namespace
