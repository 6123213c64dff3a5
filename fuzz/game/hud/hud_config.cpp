// Arbitrary bytes as the HUD's configuration file (the archive's options
// byte says whether its fields are tagged and its sections in place) and as
// the HUD's record of a saved game. The configuration keeps its defaults
// from a damaged step on and saves again; the saved record, loaded, saved
// and loaded again, saves the same bytes.

#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "fuzz_check.h"
#include "game/hud/chudmanager.h"
#include "fuzz_target.h"

namespace {

std::vector<u8> saved_active(const chudmanager& hud)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        hud.save_active(*out);
    }
    if (storage->failed())
        return {};
    return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
}

void load_active(chudmanager& hud, const std::vector<u8>& bytes)
{
    archive_input input(bytes.data(), bytes.size());
    if (input.archive)
        hud.load_active(*input.archive, 1);
}

} // namespace

FUZZ_TARGET(hud_config)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    {
        chudmanager hud;
        hud.load(*input.archive);
        check_saves([&](u_archive& out) { hud.save(out); });
    }
    chudmanager first;
    load_active(first, input.bytes);
    check(first.hud_disabled() >= 0 && first.floating() >= 0 && first.current_ui_mode() <= 3);
    const std::vector<u8> once = saved_active(first);
    chudmanager second;
    load_active(second, once);
    check(saved_active(second) == once);
    return 0;
}
