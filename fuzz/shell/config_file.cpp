// User configuration files and the profile-data lists inside them come from
// the user folder unchecked. The input is written as a configuration file
// and loaded with the engine's commands registered, and read as an id list
// and as pair lists.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/u_core.h"
#include "vEdiroz/console/config.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/services/xbox_state.h"
#include "fuzz_target.h"

namespace {

// The run's user data folder, removed when the fuzzer exits.
char s_folder[] = "/tmp/vediroz_fuzz_config_XXXXXX";

void remove_folder()
{
    std::error_code error;
    std::filesystem::remove_all(s_folder, error);
}

std::string prepare()
{
    if (!mkdtemp(s_folder))
        std::abort();
    std::atexit(remove_folder);
    std::string folder = std::string(s_folder) + "/";
    core.set_user_data_folder(folder.c_str());
    cmd_register();
    return folder + "fuzz.cfg";
}

} // namespace

FUZZ_TARGET(config_file)(const uint8_t* data, size_t size)
{
    static const std::string path = prepare();
    static xbox_state state;

    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    uconsole::config_load("fuzz", uconsole::config_origin::console_line);

    const std::string text(reinterpret_cast<const char*>(data), size);
    u_set<u16, u16> ids;
    u_map<u32, s32> pairs;
    uconsole::read_pairs(uconsole::read_id_list(text.c_str(), ids), pairs);
    uconsole::read_pairs(text.c_str(), pairs);
    return 0;
}
