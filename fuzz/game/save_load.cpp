// The game's checks of saves before a load: the input is a file of the user
// data folder (stored with its checksum, as the game writes it), touched as
// a save or a player file, resolved by check_save as the map set-up does,
// and its header accepted from the record; the same bytes as text go
// through the checks of names that become file names or console lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/u_core.h"
#include "fuzz_check.h"
#include "game/cgame/cgame.h"
#include "game/saves/save_names.h"
#include "fuzz_target.h"

namespace {

cgame& game()
{
    static cgame* made = [] {
        char folder[] = "/tmp/vediroz_fuzz_save_XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        core.set_user_data_folder((std::string(folder) + "/").c_str());
        core.choose_edition();
        return new cgame;
    }();
    return *made;
}

void check_names(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* name = text.c_str();
    const str_shared save = make_save_name("Oska", name);
    check(!save.size() || save_file_name_allowed(save.c_str()));
    const str_shared player = make_level_save_name(name);
    check(!player.size() || save_file_name_allowed(player.c_str()));
    if (save_name_allowed(name))
        check(save.size() != 0);
    (void)save_level_allowed(name);
}

} // namespace

FUZZ_TARGET(save_load)(const uint8_t* data, size_t size)
{
    cgame& the_game = game();
    check_names(data, size);

    vfs::istorage file;
    file.w(data, u32(size));
    if (!file.write("Oska_fuzz", true))
        return 0;
    gtl::intrusive_ptr<vfs::ireader> reader;
    str_shared level;
    int is_player_file = 0;
    bool failed = false;
    const bool touched = the_game.touch_save("Oska_fuzz", reader, level, is_player_file, 1, &failed);
    check(!(touched && failed));

    const char* name = "fuzz";
    str_shared resolved;
    if (the_game.check_save(resolved, name, 0))
        check(name != nullptr && resolved.size() != 0);

    vfs::ireader in(data, s32(size));
    save_data record;
    if (igame::load_save_bin(record, in, 0)) {
        str_shared record_level;
        (void)the_game.touch_save(record, record_level);
    }
    the_game.cancel_save();
    return 0;
}
