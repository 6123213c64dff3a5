// Arbitrary bytes as the game data ("gamedata" of the configuration file):
// the control presets and the four interface items; and as the menus' pad
// delay ("joystick_delay"). The readers must stay inside the bytes and keep
// their defaults for whatever is missing; the first byte is the archive's
// options byte. Whatever loaded must save again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/archive/u_archive.h"
#include "game/cgame/menu_input.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/ui_item.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

FUZZ_TARGET(game_data)(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    // An exact-size copy, so that any overrun lands outside it.
    std::vector<u8> bytes(data, data + size);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    if (!in)
        return 0;
    igame::game_data game_data;
    game_data.load(*in);
    check(in->unread() >= 0 && in->unread() <= in->lane().size());
    for (const ui_item* item : {game_data.ui_disk_reading, game_data.ui_disk_writing, game_data.ui_disable_save,
                                game_data.ui_disk_bg_icon})
        check((item->flags & ui_item::flag_real_time) != 0);
    check(game_data.controls.get_gamepad_presets_count() <= control_presets_storage::max_presets);
    check_saves([&](u_archive& out) { game_data.save(out); });

    gtl::intrusive_ptr<vfs::ireader> delay_reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr delay_in = create_u_archive_stream(delay_reader);
    if (delay_in) {
        const u32 delay = menu_input::read_pad_delay(*delay_in, menu_input::default_pad_delay);
        check(!delay_in->failed() || delay == menu_input::default_pad_delay);
    }
    return 0;
}
