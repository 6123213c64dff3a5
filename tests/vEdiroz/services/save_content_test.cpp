/*
 * Saves configuration and game files into a temporary user folder and checks both the bytes on
 * disk and the list of profile files kept by xbox_state. A save item with a source writes that
 * text, and one without takes its body from the game object installed by the fixture. A record
 * enters the list only after a successful write, and a later save of the same name replaces it.
 * The other tests cover checking, deleting and enumerating the listed files, and the cloud calls
 * without a service. Many checks read the shared log of the doubles, which SetUp clears.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/fs/os_file.h"
#include "core/memory/u_memory.h"
#include "core/u_core.h"
#include "support/temp_folder.h"
#include "vEdiroz/services/save_content.h"
#include "vEdiroz/services/stand_ins.h"

namespace {

using igame_file = igame::profile_file;
using stand_ins::logged;

// Counts the lines that begin with the upper-case "ICON: SHOW:". The search is case-sensitive, so
// the separate "ICON: show, ttl" lines are not counted.
u32 icons_shown()
{
    u32 count = 0;
    for (const std::string& line : stand_ins::g_logged)
        if (line.rfind("ICON: SHOW:", 0) == 0)
            ++count;
    return count;
}

class save_content : public ::testing::Test {
protected:
    // The log and the game pointer are global, so both are set afresh for each test. The folder
    // changes first, so that every save lands in the temporary one.
    void SetUp() override
    {
        m_saved = core.user_data_folder();
        ASSERT_TRUE(core.set_user_data_folder(m_folder.path().c_str()));
        stand_ins::g_logged.clear();
        g_game = &game;
    }
    void TearDown() override
    {
        // Cleared before the game member is destroyed, so that the global never points at a dead
        // object.
        g_game = nullptr;
        core.set_user_data_folder(m_saved.c_str());
    }

    // Processes one item directly on this thread and reports whether it was written. Without a
    // text the source stays null, which is how a game save is made. The item is deleted here
    // because process, unlike save, leaves it alive.
    bool save(const char* name, const char* level, s32 mode, const char* text = nullptr)
    {
        gtl::intrusive_ptr<vfs::istorage> source;
        if (text) {
            source = new vfs::istorage;
            // The text is passed as an argument and not as the format, so a percent sign in it
            // would be written as it is.
            source->w_printf("%s", text);
        }
        save_content_wi* item = new save_content_wi(str_shared(name), str_shared(level), source, L"x", mode);
        item->process();
        const bool written = item->written();
        delete item;
        return written;
    }

    std::string file_text(const char* name)
    {
        const std::string path = m_folder.path() + name;
        std::string text;
        if (FILE* file = fopen(path.c_str(), "rb")) {
            // At most 64 bytes are read, so a size check through this helper holds only for
            // shorter files. A file that cannot be opened reads as empty.
            char buffer[64];
            text.assign(buffer, fread(buffer, 1, sizeof(buffer), file));
            fclose(file);
        }
        return text;
    }

    // A game save's body, which must pass the trailing checksum; empty when
    // it does not.
    std::string save_body(const char* name)
    {
        u8* data = nullptr;
        u32 size = 0;
        if (!vfs::read_direct(name, true, data, size))
            return "";
        std::string body(reinterpret_cast<const char*>(data), size);
        // The buffer from read_direct belongs to the caller, and asking for size 0 gives it back.
        // The body was copied out first.
        memory().main_realloc(data, 0, 4, "read_direct");
        return body;
    }

    // Finds a record by its exact name, or gives null. The pointer leads into the list itself, so
    // it must not be used after another save or a deletion.
    const igame_file* record(const char* name)
    {
        for (const igame_file& file : state.profile_files())
            if (strcmp(file.name.c_str(), name) == 0)
                return &file;
        return nullptr;
    }

    xbox_state state;
    stand_ins::game game;
    support::temp_folder m_folder;
    std::string m_saved;
    support::log_capture m_log;
};

} // namespace

TEST_F(save_content, configuration_saved_twice_keeps_one_record)
{
    EXPECT_TRUE(save("user.cfg", "", save_content_wi::mode_storage, "first"));
    EXPECT_TRUE(save("user.cfg", "", save_content_wi::mode_storage, "second"));
    EXPECT_EQ(file_text("user.cfg"), "second");
    // The second save overwrote the file, and its record replaced the first one.
    ASSERT_EQ(state.profile_files().size(), 1u);
    EXPECT_EQ(state.profile_files()[0].kind, igame_file::kind_user_config);
    EXPECT_EQ(state.profile_files()[0].player_data, 0);
    EXPECT_EQ(state.profile_files()[0].check, 1);
    EXPECT_TRUE(logged("*SL: content_open: user.cfg [write]"));
    EXPECT_FALSE(logged("ICON: show, ttl = 20000")) << "a mode 2 access only logs";
}

TEST_F(save_content, later_save_of_same_name_replaces_the_record)
{
    struct {
        s32 mode;
        s32 kind;
        s32 player_data;
        const char* body;
    } cases[] = {
        {save_content_wi::mode_level_save, igame_file::kind_level_save, 1, "player"},
        {save_content_wi::mode_checkpoint, igame_file::kind_checkpoint_save, 1, "player"},
        {save_content_wi::mode_checkpoint_full, igame_file::kind_checkpoint_save, 0, "long"},
    };
    // All rows save under the same name with no cleaning in between, so each must replace the
    // kind, flag and body left by the one before.
    for (const auto& item : cases) {
        EXPECT_TRUE(save("slot", "level_a", item.mode));
        ASSERT_EQ(state.profile_files().size(), 1u);
        const igame_file* file = record("slot");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->kind, item.kind);
        EXPECT_EQ(file->player_data, item.player_data);
        EXPECT_STREQ(file->map_name.c_str(), "level_a");
        EXPECT_EQ(save_body("slot"), item.body);
        // "player" makes a file of 6 + 4 = 10 bytes and "long" one of 4 + 4 = 8.
        EXPECT_EQ(file_text("slot").size(), strlen(item.body) + 4) << "the body and its CRC-32";
    }
    EXPECT_EQ(icons_shown(), 3u);
}

TEST_F(save_content, failed_write_is_not_recorded)
{
    // A folder where the file should go makes the write fail.
    ASSERT_EQ(mkdir((m_folder / "blocked").c_str(), 0700), 0);
    // Both ways of saving are tried on the blocked name: a body from the game here and a given
    // source below.
    EXPECT_FALSE(save("blocked", "level_a", save_content_wi::mode_level_save));
    EXPECT_FALSE(save("blocked", "", save_content_wi::mode_storage, "text"));
    EXPECT_TRUE(state.profile_files().empty());
    // The lock was released: the next save goes through.
    EXPECT_TRUE(save("free", "level_a", save_content_wi::mode_level_save));
}

TEST_F(save_content, item_not_ready_is_destroyed_unwritten)
{
    game.ready = false;
    save_content_wi* item = new save_content_wi(str_shared("slot"), str_shared("lvl"), {}, L"x", 1);
    s32 retry = 0;
    EXPECT_FALSE(item->check(retry));
    // A refused check also sets retry, which started at 0.
    EXPECT_EQ(retry, 1);
    // save destroys the item even when it is not ready, so the pointer must not be used or deleted
    // after this.
    item->save(false);
    EXPECT_TRUE(state.profile_files().empty());
    // The item gave up before asking the game for anything.
    EXPECT_FALSE(logged("= game load_levels_source lvl"));

    game.ready = true;
    (new save_content_wi(str_shared("slot"), str_shared("lvl"), {}, L"x", 1))->save(false);
    EXPECT_TRUE(logged("= game load_levels_source lvl"));
    EXPECT_NE(record("slot"), nullptr);

    // Without a game nothing of the game's can be saved.
    g_game = nullptr;
    (new save_content_wi(str_shared("other"), str_shared("lvl"), {}, L"x", 1))->save(false);
    // With no game there is nothing to write, and so no record appears.
    EXPECT_EQ(record("other"), nullptr);
}

TEST_F(save_content, content_check_answers)
{
    u_vector<igame_file> files;
    igame_file good{str_shared("a"), str_shared("map_a"), 1, 0, 2};
    igame_file bad{str_shared("b"), str_shared("map_b"), 0, 0, 2};
    EXPECT_TRUE(files.push_back(good));
    EXPECT_TRUE(files.push_back(bad));
    // Starts as true, so that the checks after the two failed lookups can show that the value was
    // left alone.
    bool exists = true;
    str_shared map;
    EXPECT_FALSE(content_check(str_shared("a"), nullptr, exists, &map));
    EXPECT_FALSE(content_check(str_shared("zz"), &files, exists, &map));
    EXPECT_TRUE(exists);
    // The return value says only that the name is listed. Whether the file passed its check comes
    // back in exists, here false for "b", and the map name is left empty in that case.
    EXPECT_TRUE(content_check(str_shared("b"), &files, exists, &map));
    EXPECT_FALSE(exists);
    EXPECT_EQ(map.size(), 0u);
    EXPECT_TRUE(content_check(str_shared("a"), &files, exists, &map));
    EXPECT_TRUE(exists);
    EXPECT_STREQ(map.c_str(), "map_a");
}

TEST_F(save_content, delete_saves_of_failed_checks)
{
    u_vector<igame_file> files;
    // The configuration has a zero check as well, so its survival in both rounds shows that
    // delete_saves does not touch it.
    EXPECT_TRUE(files.push_back({str_shared("user.cfg"), {}, 0, 0, 1}));
    EXPECT_TRUE(files.push_back({str_shared("ok"), {}, 1, 1, 2}));
    EXPECT_TRUE(files.push_back({str_shared("bad_level"), {}, 0, 1, 2}));
    EXPECT_TRUE(files.push_back({str_shared("bad_checkpoint"), {}, 0, 0, 3}));
    state.update_profile_files(files);

    // Drops whatever filling the list has logged, so that the comparison below sees the deletions
    // alone.
    stand_ins::g_logged.clear();
    // With true, only saves whose check failed are deleted, so "ok" stays.
    delete_saves(state, true);
    ASSERT_EQ(state.profile_files().size(), 2u);
    EXPECT_NE(record("user.cfg"), nullptr);
    EXPECT_NE(record("ok"), nullptr);
    // The later entry is deleted first, which fits a walk from the end of the list, where removing
    // an entry does not shift those still to come. The closing line gives the number of files
    // left, here 2.
    EXPECT_EQ(stand_ins::reached(), stand_ins::lines({"= game delete_save bad_checkpoint",
                                                      "= game delete_save bad_level",
                                                      "= game on_profile_loaded 2"}));

    stand_ins::g_logged.clear();
    // With false, a passed check no longer protects a save, and "ok" goes too.
    delete_saves(state, false);
    ASSERT_EQ(state.profile_files().size(), 1u);
    EXPECT_NE(record("user.cfg"), nullptr);
    EXPECT_EQ(stand_ins::reached(), stand_ins::lines({"= game delete_save ok", "= game on_profile_loaded 1"}));
}

TEST_F(save_content, profile_enumeration_keeps_files_that_pass)
{
    // The enumeration below is meant to run with no streamer present, so this condition is checked
    // first.
    ASSERT_EQ(g_streamer, nullptr);
    EXPECT_TRUE(init_profile_wi::init_profile());
    // good_save and the checkpoint pass; the configuration and the broken
    // save are not listed.
    ASSERT_EQ(state.profile_files().size(), 2u);
    const igame_file* good = record("good_save");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->kind, igame_file::kind_level_save);
    EXPECT_STREQ(good->map_name.c_str(), "map_of_save");
    const igame_file* checkpoint = record("auto_save");
    ASSERT_NE(checkpoint, nullptr);
    EXPECT_EQ(checkpoint->kind, igame_file::kind_checkpoint_save);
    EXPECT_TRUE(logged("ICON: show, ttl = 20000"));
    EXPECT_EQ(icons_shown(), 0u) << "reads pass no icon";
    xbox_state::xbox_message message;
    // Finishing the enumeration also queues a message, through which the new list is announced.
    EXPECT_EQ(state.pop_message(0, message), xbox_state::message_pop::taken);
    EXPECT_EQ(message.id, u32(xbox_state::xmsg_profile_files_updated));
}

TEST_F(save_content, cloud_without_service_reports_false)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    storage->w_printf("net data");
    EXPECT_FALSE(content_cloud_save("user.cfg", *storage));
    gtl::intrusive_ptr<vfs::ireader> reader;
    EXPECT_FALSE(content_cloud_load("user.cfg", reader));
    // A failed load must leave the caller's reader empty.
    EXPECT_FALSE(reader);
}
