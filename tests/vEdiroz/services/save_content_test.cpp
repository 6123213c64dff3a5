#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/fs/os_file.h"
#include "core/u_core.h"
#include "vEdiroz/services/save_content.h"

namespace {

// The game and engine as saving sees them: writes a fixed save body and
// answers the enumeration from a table.
class fake_host final : public save_host {
public:
    void storage_icon_lock(s32 delta) override { icon_holds += delta; }
    void storage_icon_show(bool write) override { write ? ++write_icons : ++read_icons; }
    void storage_icon_hide() override { ++hides; }
    bool save_data_ready(u32& size) override
    {
        size = 4;
        return ready;
    }
    void load_levels_source(const str_shared& level) override { visited = level; }
    bool save_long_save(vfs::istorage& out) override
    {
        out.w_printf("long");
        return true;
    }
    bool save_player_bin(vfs::istorage*, vfs::istorage& out) override
    {
        out.w_printf("player");
        return true;
    }
    void enum_player_saves(u_vector<str_shared>& names) override
    {
        for (const char* name : {"user.cfg", "good_save", "broken_save"})
            names.push_back(str_shared(name));
    }
    str_shared get_save_name(const char* name) override { return str_shared(name); }
    str_shared user_config_name() override { return str_shared("user.cfg"); }
    bool touch_save(const str_shared& name, str_shared& map_name, s32& player_data, bool) override
    {
        if (strcmp(name.c_str(), "broken_save") == 0)
            return false;
        map_name = str_shared("map_of_save");
        player_data = 1;
        return true;
    }
    void delete_save(const str_shared& name) override { deleted.push_back(name); }
    bool start_profile_load() override { return true; }
    bool profile_load_next() override { return true; }
    void on_profile_loaded(u_vector<profile_file>* files) override { handed = files ? files->size() : 0u; }

    bool ready = true;
    s32 icon_holds = 0;
    s32 write_icons = 0;
    s32 read_icons = 0;
    s32 hides = 0;
    str_shared visited;
    u_vector<str_shared> deleted;
    u32 handed = 0;
};

class save_content : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = core.user_data_folder();
        char pattern[] = "/tmp/save_content_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        ASSERT_TRUE(core.set_user_data_folder((m_folder + "/").c_str()));
        g_save_host = &host;
    }
    void TearDown() override
    {
        g_save_host = nullptr;
        core.set_user_data_folder(m_saved.c_str());
        std::filesystem::remove_all(m_folder);
    }

    bool save(const char* name, const char* level, s32 mode, const char* text = nullptr)
    {
        gtl::intrusive_ptr<vfs::istorage> source;
        if (text) {
            source = new vfs::istorage;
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
        const std::string path = m_folder + "/" + name;
        std::string text;
        if (FILE* file = fopen(path.c_str(), "rb")) {
            char buffer[64];
            text.assign(buffer, fread(buffer, 1, sizeof(buffer), file));
            fclose(file);
        }
        return text;
    }

    const profile_file* record(const char* name)
    {
        for (const profile_file& file : state.profile_files())
            if (strcmp(file.name.c_str(), name) == 0)
                return &file;
        return nullptr;
    }

    xbox_state state;
    fake_host host;
    std::string m_folder;
    std::string m_saved;
};

} // namespace

TEST_F(save_content, configuration_saved_twice_keeps_one_record)
{
    EXPECT_TRUE(save("user.cfg", "", save_content_wi::mode_storage, "first"));
    EXPECT_TRUE(save("user.cfg", "", save_content_wi::mode_storage, "second"));
    EXPECT_EQ(file_text("user.cfg"), "second");
    ASSERT_EQ(state.profile_files().size(), 1u);
    EXPECT_EQ(state.profile_files()[0].kind, profile_file::kind_user_config);
    EXPECT_EQ(state.profile_files()[0].player_data, 0);
    EXPECT_EQ(state.profile_files()[0].check, 1);
    EXPECT_EQ(host.icon_holds, 0);
    EXPECT_EQ(host.write_icons, 0);  // mode 2 access: log only
}

TEST_F(save_content, later_save_of_same_name_replaces_the_record)
{
    struct {
        s32 mode;
        s32 kind;
        s32 player_data;
        const char* body;
    } cases[] = {
        {save_content_wi::mode_level_save, profile_file::kind_level_save, 1, "player"},
        {save_content_wi::mode_checkpoint, profile_file::kind_checkpoint_save, 1, "player"},
        {save_content_wi::mode_checkpoint_full, profile_file::kind_checkpoint_save, 0, "long"},
    };
    for (const auto& item : cases) {
        EXPECT_TRUE(save("slot", "level_a", item.mode));
        ASSERT_EQ(state.profile_files().size(), 1u);
        const profile_file* file = record("slot");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->kind, item.kind);
        EXPECT_EQ(file->player_data, item.player_data);
        EXPECT_STREQ(file->map_name.c_str(), "level_a");
        EXPECT_EQ(file_text("slot"), item.body);
    }
    EXPECT_EQ(host.write_icons, 3);
    EXPECT_EQ(host.hides, 3);
}

TEST_F(save_content, failed_write_is_not_recorded)
{
    // A folder where the file should go makes the write fail.
    ASSERT_EQ(mkdir((m_folder + "/blocked").c_str(), 0700), 0);
    EXPECT_FALSE(save("blocked", "level_a", save_content_wi::mode_level_save));
    EXPECT_FALSE(save("blocked", "", save_content_wi::mode_storage, "text"));
    EXPECT_TRUE(state.profile_files().empty());
    EXPECT_EQ(host.hides, 2);
    // The lock was released: the next save goes through.
    EXPECT_TRUE(save("free", "level_a", save_content_wi::mode_level_save));
}

TEST_F(save_content, item_not_ready_is_destroyed_unwritten)
{
    host.ready = false;
    save_content_wi* item = new save_content_wi(str_shared("slot"), str_shared("lvl"), {}, L"x", 1);
    s32 retry = 0;
    EXPECT_FALSE(item->check(retry));
    EXPECT_EQ(retry, 1);
    EXPECT_EQ(host.icon_holds, 1);
    item->save(false);
    EXPECT_EQ(host.icon_holds, 0);
    EXPECT_TRUE(state.profile_files().empty());

    host.ready = true;
    (new save_content_wi(str_shared("slot"), str_shared("lvl"), {}, L"x", 1))->save(false);
    EXPECT_STREQ(host.visited.c_str(), "lvl");
    EXPECT_NE(record("slot"), nullptr);
}

TEST_F(save_content, content_check_answers)
{
    u_vector<profile_file> files;
    profile_file good{str_shared("a"), str_shared("map_a"), 1, 0, 2};
    profile_file bad{str_shared("b"), str_shared("map_b"), 0, 0, 2};
    files.push_back(good);
    files.push_back(bad);
    bool exists = true;
    str_shared map;
    EXPECT_FALSE(content_check(str_shared("a"), nullptr, exists, &map));
    EXPECT_FALSE(content_check(str_shared("zz"), &files, exists, &map));
    EXPECT_TRUE(exists);
    EXPECT_TRUE(content_check(str_shared("b"), &files, exists, &map));
    EXPECT_FALSE(exists);
    EXPECT_EQ(map.size(), 0u);
    EXPECT_TRUE(content_check(str_shared("a"), &files, exists, &map));
    EXPECT_TRUE(exists);
    EXPECT_STREQ(map.c_str(), "map_a");
}

TEST_F(save_content, delete_saves_of_failed_checks)
{
    u_vector<profile_file> files;
    files.push_back({str_shared("user.cfg"), {}, 0, 0, 1});
    files.push_back({str_shared("ok"), {}, 1, 1, 2});
    files.push_back({str_shared("bad_level"), {}, 0, 1, 2});
    files.push_back({str_shared("bad_checkpoint"), {}, 0, 0, 3});
    state.update_profile_files(files);

    delete_saves(state, true);
    ASSERT_EQ(state.profile_files().size(), 2u);
    EXPECT_NE(record("user.cfg"), nullptr);
    EXPECT_NE(record("ok"), nullptr);
    EXPECT_EQ(host.deleted.size(), 2u);
    EXPECT_EQ(host.handed, 2u);

    delete_saves(state, false);
    ASSERT_EQ(state.profile_files().size(), 1u);
    EXPECT_NE(record("user.cfg"), nullptr);
}

TEST_F(save_content, profile_enumeration_keeps_files_that_pass)
{
    ASSERT_EQ(g_streamer, nullptr);
    EXPECT_TRUE(init_profile_wi::init_profile());
    // good_save and the checkpoint pass; the configuration and the broken
    // save are not listed.
    ASSERT_EQ(state.profile_files().size(), 2u);
    const profile_file* good = record("good_save");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->kind, profile_file::kind_level_save);
    EXPECT_STREQ(good->map_name.c_str(), "map_of_save");
    const profile_file* checkpoint = record("auto_save");
    ASSERT_NE(checkpoint, nullptr);
    EXPECT_EQ(checkpoint->kind, profile_file::kind_checkpoint_save);
    EXPECT_EQ(host.write_icons, 0);  // reads show the background only
    xbox_state::xbox_message message;
    EXPECT_TRUE(state.pop_message(0, message));
    EXPECT_EQ(message.id, u32(xbox_state::xmsg_profile_files_updated));
}

TEST_F(save_content, cloud_without_service_reports_false)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    storage->w_printf("net data");
    EXPECT_FALSE(content_cloud_save("user.cfg", *storage));
    gtl::intrusive_ptr<vfs::ireader> reader;
    EXPECT_FALSE(content_cloud_load("user.cfg", reader));
    EXPECT_FALSE(reader);
}
