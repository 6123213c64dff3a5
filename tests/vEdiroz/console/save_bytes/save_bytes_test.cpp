// "config_save" output byte for byte, over a console that holds only this
// test's commands (its own binary, since it replaces the console).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/fs/storage.h"
#include "core/u_core.h"
#include "support/temp_folder.h"
#include "vEdiroz/console/config.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/variables.h"

namespace {

// Opens in binary mode so that the \r\n line ends arrive unchanged. A file that cannot be opened
// gives an empty string, which then fails the comparison.
std::string read_file(const std::string& path)
{
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char block[1024];
        size_t got;
        while ((got = std::fread(block, 1, sizeof(block), file)) > 0)
            bytes.append(block, got);
        std::fclose(file);
    }
    return bytes;
}

// Saves what it received, with its own line form.
class custom_save final : public uconsole::command {
public:
    // Has no saved flag, yet its line is expected in the file: the override decides alone what is
    // written.
    custom_save() : command("m_custom", flag_enabled) {}
    void execute(const char*) override {}
    void save(const gtl::intrusive_ptr<vfs::istorage>& storage) override
    {
        storage->w_printf("m_custom (own line)\r\n");
    }
};

// Has the saved flag but no status text, so it adds no line.
class empty_status final : public uconsole::command {
public:
    empty_status() : command("e_empty", flag_enabled | flag_saved) {}
    void execute(const char*) override {}
};

TEST(config_save_bytes, sorted_crlf_lines_of_saved_commands_only)
{
    // Drops whatever the console held; the next call makes an empty one, which the variables below
    // then join.
    uconsole::destroy();
    console();

    const support::temp_folder temp;
    const std::string& folder = temp.path();
    ASSERT_TRUE(core.set_user_data_folder(folder.c_str()));

    // With word at 0x2 the mask 0x1 reads as off. The mask 0x2 would read as on, but its flags 3
    // lack the bit 8 that 11 has, and its line stays out.
    u32 word = 0x2;
    uconsole::c_int later("z_int", 11, 0, 10, 5);
    uconsole::cmd_mask mask("a_mask", 11, &word, 0x1);
    uconsole::cmd_mask unsaved("b_unsaved", 3, &word, 0x2);
    uconsole::c_fp gamma("r_gamma", 11, 0.5f, 2.0f, 1.0f);
    custom_save custom;
    empty_status empty;

    ASSERT_TRUE(uconsole::config_save("bytes.cfg", uconsole::config_origin::console_line));
    EXPECT_EQ(read_file(folder + "bytes.cfg"),
              "a_mask off\r\nm_custom (own line)\r\nr_gamma 1.\r\nz_int 5\r\n");
}

} // namespace
