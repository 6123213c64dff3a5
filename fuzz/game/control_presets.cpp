// Arbitrary bytes as the game data's section of control presets: loading
// must stay inside the bytes, keep at most eight presets of each kind, and
// hand out an empty list for any index beyond them. What loaded saves and
// loads again with the same lists.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "fuzz_check.h"
#include "vEdiroz/game/control_presets.h"
#include "fuzz_target.h"

FUZZ_TARGET(control_presets)(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    if (!in)
        return 0;
    control_presets_storage storage;
    storage.load(*in);

    check(storage.get_gamepad_presets_count() <= control_presets_storage::max_presets);
    check(storage.get_popup_presets_count() <= control_presets_storage::max_presets);
    check(storage.get_gamepad_preset(storage.get_gamepad_presets_count()).empty());
    check(storage.get_popup_preset(storage.get_popup_presets_count()).empty());

    const u8 options = in->options() & archive_def::debug_info;
    gtl::intrusive_ptr<vfs::istorage> saved(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(saved, options);
        if (!out)
            return 0;
        storage.save(*out);
    }
    const gtl::intrusive_ptr<vfs::ireader> back(new vfs::ireader(saved->begin(), s32(saved->size())));
    u_archive_ptr again = create_u_archive_stream(back);
    if (!again)
        return 0;
    control_presets_storage reloaded;
    reloaded.load(*again);
    check(reloaded.get_gamepad_presets_count() == storage.get_gamepad_presets_count());
    check(reloaded.get_popup_presets_count() == storage.get_popup_presets_count());
    check(reloaded.get_keyboard_defaults().size() == storage.get_keyboard_defaults().size());
    for (u32 i = 0; i < storage.get_gamepad_presets_count(); ++i)
        check(reloaded.get_gamepad_preset(i).size() == storage.get_gamepad_preset(i).size());
    for (u32 i = 0; i < storage.get_popup_presets_count(); ++i)
        check(reloaded.get_popup_preset(i).size() == storage.get_popup_preset(i).size());
    return 0;
}
