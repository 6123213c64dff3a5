// The concrete level in the real engine: its folder and name, the level
// description with its occlusion stamp, the level frame with its start-up
// hooks, the level files ("levl", packed or raw) and the spawn lists, and
// the entity registry's level set-up making and loading it from packed
// content written by the tools' level writer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/u_core.h"
#include "level/entity_list_writer.h"
#include "game/level/clevel.h"
#include "game/level/ilevel_trigger.h"
#include "game/saves/level_file.h"
#include "vEdiroz/game/igame.h"
#include "level/level_state_writers.h"
#include "level/level_writer.h"
#include "graphics/naming_render.h"
#include "formats/package_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_server.h"
#include "support/engine_environment.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using support::log_capture;

// A parent of 0xFFFF stands for no parent: objects_of prints 65535 both for such a crate and for
// an object whose parent pointer is empty. Passing another id hangs the crate under that object,
// as crate(41, "lid", 40) does.
vfx::entity_fields crate(u16 id, const char* name, u16 parent = 0xFFFF)
{
    vfx::entity_fields fields;
    fields.spawn = {.class_id = support::crate_class, .id = id, .parent_id = parent};
    fields.object = {.name = name};
    return fields;
}

// The spawn list shared by "l01" and "raw", so that a packed and an unpacked level.bin can be held
// to the same expected objects. The lid comes after the box it names as its parent.
const std::vector<vfx::entity_fields> l01_objects = {crate(40, "box"), crate(41, "lid", 40), crate(77, "barrel")};

// The path must agree with the folder a level derives from its name: level "l01" and file
// "level.bin" give content\maps\l01\level.bin. A level name here must also be listed in the
// package written by write_level_content.
vfx::content_file level_content(const std::string& level, const char* file, const vfx::bytes& data)
{
    return {"content\\maps\\" + level + "\\" + file, data, false};
}

// Four levels are written, each for its own case. "l01" has a stamp, a packed spawn file and an
// additional one; "raw" has no stamp, an unpacked spawn file and no additional one; "empty" has a
// description alone; "hollow" has a spawn file of zero bytes. No "nowhere" is written, and the
// missing-level cases rely on that, so the name must stay unused.
bool write_level_content(const std::string& root)
{
    const vfx::bytes spawns = vfx::level_bin_data(vfx::level_startup(), l01_objects);
    const std::vector<vfx::content_file> files = {
        level_content("l01", "level", vfx::level_description(0x1234u, {{3, {1, 2, 3}}})),
        level_content("l01", "level.bin", vfx::level_file(spawns)),
        level_content("l01", "level.add.bin", vfx::level_file(vfx::level_bin_data({}, {crate(90, "extra")}))),
        level_content("raw", "level", vfx::level_description(std::nullopt, {{3, {1}}})),
        level_content("raw", "level.bin", vfx::level_file(spawns, false)),
        level_content("empty", "level", vfx::level_description(5u)),
        level_content("hollow", "level", vfx::level_description(6u)),
        level_content("hollow", "level.bin", {}),
    };
    vfx::package_writer writer(root);
    return writer.write_base({{"content0", {"l01", "raw", "empty", "hollow"}, files}});
}

// Registered while statics are initialised, before the tests run, with write_level_content handed
// over as the source of the packed files. GoogleTest takes ownership of the environment, so
// nothing here deletes it.
const auto* const s_engine =
    ::testing::AddGlobalTestEnvironment(new support::engine_environment(write_level_content));

// A game that reads level files as the real one does.
class level_game final : public igame {
public:
    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}
};

struct counted_trigger final : ilevel_trigger {
    void signal() override { ++signals; }
    int signals = 0;
};

// Each test gets its own game, whose frame_callbacks queue shows which hooks a level has asked
// for. The entity registry is optional: tests that spawn objects call make_registry, and the
// others run with registry null. Levels are either locals of a test or made by map_setup, and the
// two end differently in TearDown.
class level_object : public ::testing::Test {
protected:
    void SetUp() override
    {
        support::install_level_kinds();
        g_game = &game;
    }
    void TearDown() override
    {
        // The registry is disconnected while g_entities still points at it, then the global is
        // cleared before the delete. Disconnecting also ends the level held in g_level, so a test
        // that put a local level there alongside a registry has to clear g_level itself first.
        if (registry) {
            registry->disconnect();
            g_entities = nullptr;
            delete registry;
        }
        // Levels that are locals of a test body are already destroyed by now, so the global must
        // not carry their address into the next test.
        g_level = nullptr;
        g_game = nullptr;
        // The engine outlives the single test, and the frame-counting test leaves it in the
        // quick-loading state; without this line the next test would start in that state.
        engine.set_state(cengine::state_running);
    }

    // To be called at most once in a test: a second call would overwrite the pointer to the first
    // registry, and TearDown deletes just the one it finds here.
    void make_registry()
    {
        registry = new entities_server;
        g_entities = registry;
    }
    // The objects of the registry, by id: "id base name parent" each.
    static std::vector<std::string> objects_of(const std::vector<u16>& ids)
    {
        // The result follows the order of the ids asked for, not the registry's own. An id with no
        // object is skipped, so a missing object shows as a shorter list. The lid of "l01" reads
        // "41 41 lid 40".
        std::vector<std::string> found;
        for (u16 id : ids) {
            uobject* object = g_entities->e_find_simple(id).get();
            if (!object)
                continue;
            const uobject* parent = object->parent.get();
            found.push_back(std::to_string(object->id) + " " + std::to_string(object->base_id) + " " +
                            object->name().c_str() + " " + std::to_string(parent ? parent->id : 0xFFFF));
        }
        return found;
    }

    level_game game;
    entities_server* registry = nullptr;
};

// A null name counts as an empty one, and an empty one leaves the folder at the maps root with no
// second separator. A name with a backslash inside is kept whole, giving a nested folder.
TEST_F(level_object, the_name_sets_the_folder)
{
    const struct {
        const char* name;
        const char* level;
        const char* folder;
    } cases[] = {
        {nullptr, "", "content\\maps\\"},
        {"", "", "content\\maps\\"},
        {"x", "x", "content\\maps\\x\\"},
        {"Oska\\000", "Oska\\000", "content\\maps\\Oska\\000\\"},
    };
    // One level is renamed through all the cases, so they also prove that a new name replaces the
    // former folder: after "x", the last case must not contain "x\".
    clevel level;
    EXPECT_STREQ(level.folder().c_str(), "content\\maps\\") << "no level named yet";
    for (const auto& c : cases) {
        level.name(c.name);
        EXPECT_STREQ(level.name().c_str(), c.level) << (c.name ? c.name : "null");
        EXPECT_STREQ(level.folder().c_str(), c.folder) << (c.name ? c.name : "null");
    }
}

// The stamp alone cannot tell a failed load from a description without one: "raw" loads and
// "nowhere" does not, yet both show 0xFFFFFFFF. The return value and the log line make the
// difference. "empty" loads with stamp 5 but ends with an empty name, its description having been
// written with the stamp alone.
TEST_F(level_object, the_description_gives_the_occlusion_stamp_and_a_missing_one_no_level)
{
    const struct {
        const char* level;
        bool loads;
        u32 stamp;
        const char* name_after;
    } cases[] = {
        {"l01", true, 0x1234, "l01"},
        {"raw", true, 0xFFFFFFFF, "raw"},
        {"empty", true, 5, ""},
        {"nowhere", false, 0xFFFFFFFF, "nowhere"},
    };
    for (const auto& c : cases) {
        log_capture log;
        clevel level;
        EXPECT_EQ(level.load_static(str_shared(c.level)), c.loads) << c.level;
        EXPECT_EQ(level.occlusion_stamp, c.stamp) << c.level;
        EXPECT_STREQ(level.name().c_str(), c.name_after) << c.level;
        EXPECT_EQ(level.trace_only(), 0u);
        EXPECT_EQ(log.has("! level: the description"), !c.loads) << c.level;
        EXPECT_EQ(log.has("- level-desc"), c.loads) << c.level;
        // Unloading puts the folder back to the maps root, the same state as a level never named,
        // and it must do so after a failed load too.
        level.unload();
        EXPECT_STREQ(level.folder().c_str(), "content\\maps\\");
    }
}

TEST_F(level_object, frames_count_while_running_and_queue_the_hooks_of_frames_one_and_five)
{
    clevel level;
    g_level = &level;
    // The level's hooks are saved as a world object's callbacks are.
    constexpr u64 saved = serializable_callback::mark_object;
    // These callbacks are built only to be compared: exist() looks for an equal one in the game's
    // queue. Object, method and the saved mark therefore have to be the same as those the level
    // uses when it queues its hooks.
    const auto begins = serializable_callback::bind<&igame_level::do_process_on_level_begin>(&level, saved);
    const auto starts = serializable_callback::bind<&igame_level::do_process_on_startgame>(&level, saved);
    const auto loads = serializable_callback::bind<&igame_level::do_process_on_loadgame>(&level, saved);

    level.on_frame();
    EXPECT_EQ(level.frames, 1u);
    EXPECT_TRUE(game.frame_callbacks.exist(begins));
    // Emptied without being run, so that what the next check finds can only have been queued by
    // the next frames.
    game.frame_callbacks.clear();

    engine.set_state(cengine::state_waiting);
    level.on_frame();
    EXPECT_EQ(level.frames, 1u) << "other engine states do not count";
    EXPECT_TRUE(game.frame_callbacks.exist(begins)) << "a counter resting on 1 queues the hook again";
    game.frame_callbacks.clear();

    // Quick loading counts frames just as running does. The counter goes from 1 to 5 in four
    // frames, and none of them queues the level-begin hook, which belongs to the value 1.
    engine.set_state(cengine::state_quick_loading);
    for (int i = 0; i < 4; ++i)
        level.on_frame();
    EXPECT_EQ(level.frames, 5u);
    EXPECT_EQ(level.frames_since_load, 5u);
    EXPECT_TRUE(game.frame_callbacks.exist(starts));
    EXPECT_TRUE(game.frame_callbacks.exist(loads));
    EXPECT_FALSE(game.frame_callbacks.exist(begins));
    game.frame_callbacks.clear();

    // A load restarts only the count since the load: after one more frame the total is 6 and the
    // other 1. A start, below, sets both back to 0.
    level.on_load();
    level.on_frame();
    EXPECT_EQ(level.frames, 6u);
    EXPECT_EQ(level.frames_since_load, 1u);
    level.on_start(false);
    EXPECT_EQ(level.frames, 0u);
    EXPECT_EQ(level.frames_since_load, 0u);
}

// Frame five queues the start and the load hook; which triggers are signalled depends on
// loaded_from_save. With 0 the start triggers get one signal and the loaded ones none, with 1 it
// is the other way round.
TEST_F(level_object, frame_five_fires_the_start_or_the_loaded_triggers_by_where_the_level_came_from)
{
    for (const bool from_save : {false, true}) {
        clevel level;
        g_level = &level;
        counted_trigger started, loaded;
        ASSERT_TRUE(level.level_start_triggers.push_back(&started));
        ASSERT_TRUE(level.game_loaded_triggers.push_back(&loaded));
        level.loaded_from_save = from_save ? 1 : 0;
        for (int i = 0; i < 5; ++i)
            level.on_frame();
        // The fifth frame only queues the hooks; the triggers are signalled when the game's queue
        // is processed, so the counts are read after this call.
        game.frame_callbacks.process();
        EXPECT_EQ(started.signals, from_save ? 0 : 1);
        EXPECT_EQ(loaded.signals, from_save ? 1 : 0);

        level.unload_dynamic();
        EXPECT_EQ(level.loaded_from_save, 0) << "cleared when the map ends";
    }
}

// The renderer's static wall marks belong to the game that made them: the
// map's end drops them, so a quick load shows only the loaded game's.
TEST_F(level_object, the_maps_end_drops_the_renderers_static_marks)
{
    struct counting_render final : urender::server {
        void unload_dynamic() override { ++unloads; }
        int unloads = 0;
    } render;
    urender::server* const previous = g_render;
    g_render = &render;
    clevel level;
    g_level = &level;
    level.unload_dynamic();
    EXPECT_EQ(render.unloads, 1);
    g_render = previous;
}

// The walk goes by position over the live list. At position 0 the first trigger erases itself, the
// second slides into position 0, and the walk moves on to position 1 of a list that now has one
// entry, so it ends. The second call finds the second trigger at position 0 and signals it.
TEST_F(level_object, a_trigger_that_leaves_while_signalled_shortens_the_walk)
{
    struct leaving final : ilevel_trigger {
        void signal() override
        {
            ++signals;
            list->erase(0);
        }
        u_vector<ilevel_trigger*>* list = nullptr;
        int signals = 0;
    };
    clevel level;
    leaving first;
    counted_trigger second;
    first.list = &level.any_input_triggers;
    ASSERT_TRUE(level.any_input_triggers.push_back(&first));
    ASSERT_TRUE(level.any_input_triggers.push_back(&second));
    level.process_any_input();
    EXPECT_EQ(first.signals, 1);
    EXPECT_EQ(second.signals, 0) << "the list moved under the walk";
    level.process_any_input();
    EXPECT_EQ(second.signals, 1);
}

// The old object's hook runs before the new one's. Step by step for the first probe: taken "+",
// taken again "- +", then let go "-" when the second probe takes over. Setting null lets the
// current object go and takes none.
TEST_F(level_object, control_and_view_move_between_objects_with_their_hooks)
{
    struct probe final : uobject {
        void init_control() override { calls += "+control "; }
        void deinit_control() override { calls += "-control "; }
        void init_view() override { calls += "+view "; }
        void deinit_view() override { calls += "-view "; }
        std::string calls;
    };
    clevel level;
    probe first, second;
    level.control_entity(&first);
    level.control_entity(&first);
    level.control_entity(&second);
    level.control_entity(nullptr);
    EXPECT_EQ(first.calls, "+control -control +control -control ") << "the same object is let go and taken again";
    EXPECT_EQ(second.calls, "+control -control ");
    EXPECT_EQ(level.controlled_entity(), nullptr);
    first.calls.clear();
    level.view_entity(&first);
    level.view_entity(&second);
    EXPECT_EQ(first.calls, "+view -view ");
    EXPECT_EQ(level.viewed_entity(), &second);
    // Lets the second probe go while it still exists: the probes are declared after the level and
    // so are destroyed before it.
    level.view_entity(nullptr);
}

// The three calls queue one hook each, bound to the level. Its destructor has to take them out
// again, or the next processing of the game's queue would call into a destroyed object.
TEST_F(level_object, a_destroyed_level_leaves_no_hook_queued)
{
    {
        clevel level;
        level.process_on_startgame();
        level.process_on_loadgame();
        level.process_on_level_begin();
        EXPECT_EQ(game.frame_callbacks.pending(), 3u);
    }
    EXPECT_EQ(game.frame_callbacks.pending(), 0u);
}

// ---- level files ----------------------------------------------------------------

gtl::intrusive_ptr<vfs::ireader> reader_over(const vfx::bytes& bytes)
{
    return support::owning_reader(bytes.data(), bytes.size());
}

// "none" means that no reader came back, which is how a refused file shows in the table. A reader
// with nothing left in it would give an empty string instead, so the two cannot be confused.
std::string data_text(const gtl::intrusive_ptr<vfs::ireader>& data)
{
    if (!data)
        return "none";
    // Taken from the read position to the end, so the text holds only what follows the head
    // already read.
    return std::string(reinterpret_cast<const char*>(data->pointer()), size_t(data->elapsed()));
}

TEST(level_file, takes_a_packet_only_when_its_head_matches_and_checks_every_size)
{
    const std::string text = "level data level data level data level data";
    const vfx::bytes data(text.begin(), text.end());
    const vfx::bytes packed = vfx::level_file(data);
    vfx::bytes wrong_magic = packed;
    wrong_magic[0] = 'x';
    vfx::bytes cut_packet = packed;
    // The head still states the full packet, but three bytes of it are gone. The file has to be
    // refused for its length before any unpacking is tried, which the logged line tells apart from
    // the damaged packet.
    cut_packet.resize(cut_packet.size() - 3);
    vfx::bytes damaged_packet = packed;
    // Index 16 lies past the four words of the packet head, so sizes and magic still agree and the
    // failure comes from the unpacking itself.
    damaged_packet[16] = 0xFF;
    // A raw file gives everything after its size word up to the end of the file. The added byte is
    // not covered by the stated size, yet it is expected in the data.
    vfx::bytes raw_longer = vfx::level_file(data, false);
    raw_longer.push_back('!');
    vfx::bytes huge_size = packed;
    // Bytes 7 and 15 are the top bytes of the raw size, which a packet head holds at offset 4 and
    // again at offset 12. Both change together so that the head still matches; with only one
    // changed the two would differ, and the file would be taken as raw.
    huge_size[7] = huge_size[15] = 0x7F;
    // A raw file whose first bytes happen to look like a packet head of a
    // different raw size is still raw.
    vfx::bytes lookalike;
    vfx::put_le32(lookalike, vfx::level_magic);
    vfx::put_le32(lookalike, 12);
    vfx::put_le32(lookalike, 12);
    // The word at offset 12 holds 99 where the size at offset 4 holds 12, so this is no packet.
    // The data are the twelve bytes after the size: the words 12, 99 and 0.
    vfx::put_le32(lookalike, 99);
    vfx::put_le32(lookalike, 0);

    const struct {
        const char* what;
        vfx::bytes file;
        std::string data;
        const char* logged;
    } cases[] = {
        {"packed", packed, text, nullptr},
        {"raw", vfx::level_file(data, false), text, nullptr},
        {"raw with bytes after", raw_longer, text + "!", nullptr},
        {"raw like a packet", lookalike, std::string("\x0c\0\0\0\x63\0\0\0\0\0\0\0", 12), nullptr},
        {"empty file", {}, "none", "not a 'levl' file"},
        {"magic only", {'l', 'e', 'v', 'l'}, "none", "its size is missing"},
        {"wrong magic", wrong_magic, "none", "not a 'levl' file"},
        {"cut packet", cut_packet, "none", "bytes of data where"},
        {"damaged packet", damaged_packet, "none", "does not unpack"},
        {"raw size beyond the packet", huge_size, "none", "cannot hold"},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case, so a line logged by one cannot satisfy the check of the
        // next.
        log_capture log;
        const auto data_read = level_file::data_of(level_file::levl_magic, reader_over(c.file), nullptr, "test");
        EXPECT_EQ(data_text(data_read), c.data) << c.what;
        if (c.logged) {
            EXPECT_TRUE(log.has(c.logged)) << c.what;
        } else {
            EXPECT_FALSE(log.has("! level file")) << c.what;
        }
    }
}

// ---- spawn files and the level set-up -------------------------------------------------

TEST_F(level_object, the_set_up_loads_both_spawn_files_with_base_ids_equal_to_ids)
{
    // Objects 40, 41 and 77 come from level.bin and 90 from level.add.bin. All four must have a
    // base id equal to their id, unlike records read by load_add_dynamic directly, which keep
    // 65535.
    make_registry();
    log_capture log;
    EXPECT_TRUE(registry->map_setup("l01", nullptr));
    // An ASSERT, since the lines below go through g_level.
    ASSERT_NE(g_level, nullptr);
    EXPECT_NE(g_level->dcast_igame_level(), nullptr);
    EXPECT_EQ(objects_of({40, 41, 77, 90}),
              (std::vector<std::string>{"40 40 box 65535", "41 41 lid 40", "77 77 barrel 65535", "90 90 extra 65535"}));
    EXPECT_EQ(g_level->frames_since_load, 0u);
    EXPECT_TRUE(log.has("- load dynamic bin"));

    // Disconnecting ends the level and the objects. TearDown will disconnect the same registry
    // once more, so a second call has to be harmless.
    registry->disconnect();
    EXPECT_EQ(g_level, nullptr);
    EXPECT_EQ(registry->size(), 0u) << "no object is left";
}

// This level has no level.add.bin, so the set-up must also succeed with the main spawn file alone.
TEST_F(level_object, a_raw_spawn_file_loads_the_same_objects)
{
    make_registry();
    registry->map_setup("raw", nullptr);
    ASSERT_NE(g_level, nullptr);
    EXPECT_EQ(objects_of({40, 41, 77}),
              (std::vector<std::string>{"40 40 box 65535", "41 41 lid 40", "77 77 barrel 65535"}));
}

// A level that cannot be read is not built, and the set-up says so: one
// without its description, and one whose spawn file is there but empty
// (which is not run as a level without objects).
TEST_F(level_object, a_level_that_cannot_be_read_is_not_built_and_the_set_up_says_so)
{
    const struct {
        const char* level;
        const char* line;
    } cases[] = {
        {"nowhere", "! map_setup: the level 'nowhere' cannot be loaded"},
        {"hollow", "! map_setup: the spawn file 'content\\maps\\hollow\\level.bin' is empty or damaged"},
    };
    // Both cases use one registry, so the second also shows that a failed set-up leaves it able to
    // try another level.
    make_registry();
    for (const auto& c : cases) {
        log_capture log;
        EXPECT_FALSE(registry->map_setup(c.level, nullptr)) << c.level;
        EXPECT_EQ(g_level, nullptr) << c.level;
        EXPECT_TRUE(log.has(c.line)) << c.level;
        EXPECT_FALSE(log.has("- load dynamic bin")) << c.level;
    }
}

TEST_F(level_object, saved_spawn_files_load_again_into_the_same_objects_and_ids)
{
    make_registry();
    registry->map_setup("l01", nullptr);
    ASSERT_NE(g_level, nullptr);
    const std::vector<std::string> before = objects_of({40, 41, 77, 90});
    // The two storages receive what would be the main and the additional spawn file. They are
    // declared outside the block so that they outlive the archives writing into them.
    gtl::intrusive_ptr<vfs::istorage> main(new vfs::istorage), add(new vfs::istorage);
    {
        u_archive_ptr main_out = create_u_archive_stream(main, vfx::entity_list_options);
        u_archive_ptr add_out = create_u_archive_stream(add, vfx::entity_list_options);
        g_level->save_dynamic_bin(*main_out, *add_out);
    }
    // Removes the objects but leaves the level in g_level, which then reads the saved lists back.
    // Without it the load would meet objects that still hold the same ids.
    registry->e_destroy();
    ASSERT_EQ(registry->size(), 0u);

    const vfx::bytes main_bytes = support::storage_bytes(*main), add_bytes = support::storage_bytes(*add);
    u_archive_ptr main_in = create_u_archive_stream(reader_over(main_bytes));
    u_archive_ptr add_in = create_u_archive_stream(reader_over(add_bytes));
    g_level->load_dynamic_bin(main_in.get(), add_in.get());
    // Run before the lookup, so that work the registry has put off during the load is done when
    // the objects are compared.
    registry->e_perform_deff_actions();
    EXPECT_EQ(objects_of({40, 41, 77, 90}), before);
    // The comparison above asks for four known ids only; the size also rules out a second copy or
    // a stray object.
    EXPECT_EQ(registry->size(), 4u) << "the additional list was empty";
}

TEST_F(level_object, additional_records_spawn_until_the_data_ends)
{
    make_registry();
    // Kept out of g_level, so TearDown's disconnect does not take this local for the level it has
    // to end.
    clevel level;
    // Builds the version word followed by bare entity records, with no count written between them.
    // The reader thus has nothing but the end of the data to tell it when to stop.
    const auto records = [](const std::vector<vfx::entity_fields>& entities) {
        return vfx::archive_bytes(vfx::entity_list_options, [&](u_archive& out) {
            out.w_u16(0, "version", "u16", vfx::entity_list_version);
            for (const vfx::entity_fields& entity : entities)
                vfx::write_entity(out, entity);
        });
    };
    const vfx::bytes both = records({crate(50, "a"), crate(51, "b")});
    // The data ends inside the second record's head.
    const vfx::bytes cut(both.begin(), both.begin() + records({crate(50, "a")}).size() + 3);
    const struct {
        const char* what;
        vfx::bytes data;
        std::vector<std::string> objects;
    } cases[] = {
        {"parameters only", records({}), {}},
        {"two records", both, {"50 65535 a 65535", "51 65535 b 65535"}},
        {"cut in the second", cut, {"50 65535 a 65535"}},
    };
    for (const auto& c : cases) {
        u_archive_ptr in = create_u_archive_stream(reader_over(c.data));
        log_capture log;
        level.load_add_dynamic(*in, 0);
        registry->e_perform_deff_actions();
        EXPECT_EQ(objects_of({50, 51}), c.objects) << c.what;
        EXPECT_TRUE(log.has("- load save bin add")) << c.what;
        // The cases share the ids 50 and 51, so the objects of one have to go before the next is
        // read.
        registry->e_destroy();
    }
}

TEST_F(level_object, an_empty_spawn_list_still_finishes_the_load)
{
    make_registry();
    clevel level;
    g_level = &level;
    const vfx::bytes empty = vfx::level_bin_data(vfx::level_startup(), {});
    u_archive_ptr in = create_u_archive_stream(reader_over(empty));
    // Starting from 10 shows that the load adds to the progress and does not set it: 10 + 7 + 14 =
    // 31. The frame count of 3 below is there to be seen falling to 0.
    core.load_progress.store(10);
    level.frames_since_load = 3;
    log_capture log;
    level.load_dynamic_bin(in.get(), nullptr);
    EXPECT_EQ(core.load_progress.load(), 31u) << "7, then 14";
    EXPECT_EQ(level.frames_since_load, 0u);
    EXPECT_EQ(engine.serialization, 0);
    EXPECT_TRUE(log.has("- load dynamic bin"));
    EXPECT_EQ(registry->size(), 0u);
    g_level = nullptr;  // the registry's tear-down must not delete it
}

} // namespace

namespace {

u_vector32<u8> byte_list(const vfx::bytes& bytes)
{
    u_vector32<u8> list;
    // EXPECT and not ASSERT: this helper returns a value, and GoogleTest's fatal checks work only
    // in functions returning void.
    for (u8 byte : bytes)
        EXPECT_TRUE(list.push_back(byte));
    return list;
}

TEST_F(level_object, weapon_previews_keep_their_spawn_data_and_the_models_of_an_object_that_is_gone_again)
{
    make_registry();
    vfx::naming_render render;
    urender::server* const previous = g_render;
    g_render = &render;
    vfx::entity_fields gun = crate(305, "gun");
    gun.object.visual = "gun_model";
    vfx::entity_fields scope = crate(306, "scope", 305);
    // The scope hangs under the gun and has a model of its own, so the list case proves that the
    // preview takes the model of the first object and not of its child.
    scope.object.visual = "scope_model";
    vfx::entity_fields unknown = crate(307, "nothing");
    // A class id that yields no object here. The bytes are well formed, so the case tests a list
    // that makes nothing, not a damaged one.
    unknown.spawn.class_id = 0xDEADBEEF;
    const vfx::bytes one = vfx::entity_records({gun});
    const vfx::bytes list = vfx::entity_list({gun, scope});
    const vfx::bytes no_object = vfx::entity_list({unknown});
    const struct {
        const char* what;
        bool complex;
        vfx::bytes bytes;
        const char* model;
        const char* logged;
    } cases[] = {
        {"no bytes", false, {}, nullptr, nullptr},
        {"no bytes, list", true, {}, nullptr, nullptr},
        {"one record", false, one, "gun_model", nullptr},
        {"a list", true, list, "gun_model", nullptr},
        {"a list that makes nothing", true, no_object, nullptr, "!G level weapon: its spawn list makes no object"},
    };
    for (const auto& c : cases) {
        log_capture log;
        clevel::spawn_preview preview;
        const u_vector32<u8> bytes = byte_list(c.bytes);
        if (c.complex)
            clevel::load_spawn_cmplx(preview, bytes);
        else
            clevel::load_spawn(preview, bytes);
        // The bytes go into the slot of the loader used, and the other slot must stay null. With
        // no bytes the slot may be null or empty, both counted as 0. The list that makes nothing
        // still keeps its bytes.
        const auto& kept = c.complex ? preview.complex_spawn : preview.simple_spawn;
        EXPECT_EQ(kept ? kept->size() : 0u, c.bytes.size()) << c.what;
        EXPECT_EQ(c.complex ? preview.simple_spawn : preview.complex_spawn, nullptr) << c.what;
        EXPECT_STREQ(preview.model ? preview.model->name().c_str() : "", c.model ? c.model : "") << c.what;
        if (c.logged) {
            EXPECT_TRUE(log.has(c.logged)) << c.what;
        }
        EXPECT_EQ(registry->size(), 0u) << c.what << ": the preview objects are gone";
    }
    // Each preview died at the end of its pass, so the models are released before the local
    // renderer is taken out of use.
    g_render = previous;
}

} // namespace
