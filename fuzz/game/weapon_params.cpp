// Weapon records come from the configuration: the input is a record (its
// options byte first, then the version) that the weapon's parameters read
// with the shot records and the view model's part after them, against no
// view model. The saved record then loads back without a fault.
#include <cstdint>

#include "archive_input.h"
#include "content_writers.h"
#include "fuzz_check.h"
#include "game/weapons/weapon_hud_item.h"
#include "game/weapons/weapon_params.h"

namespace {

struct record {
    weapon_static_params weapon;
    weapon_hud_item::static_params hud;

    void load(u_archive& in)
    {
        const u16 version = in.r_u16(0, "version");
        weapon.load(in, version);
        hud.load(in, nullptr, version);
    }
    vfx::bytes saved() const
    {
        return vfx::archive_bytes(0, [&](u_archive& out) {
            out.w_u16(0, "version", "u16", 1);
            weapon.save(out);
            hud.save(out, nullptr);
        });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    record first;
    first.load(*input.archive);
    check(first.weapon.sounds.size() == weapon_data::sound_count);
    check(first.weapon.weapon.camera_tracks.size() <= 0xFFFF);
    check((first.weapon.attach_flags & (1u << 5)) == 0 && (first.hud.flags & (1u << 5)) == 0);
    check(first.weapon.sprint2run_time <= 10000 && first.weapon.run2sprint_time <= 10000);
    const vfx::bytes once = first.saved();
    archive_input again(once.data(), once.size());
    check(again.archive != nullptr);
    record second;
    second.load(*again.archive);
    check(!again.archive->failed());
    check(second.weapon.weapon.camera_tracks.size() == first.weapon.weapon.camera_tracks.size());
    return 0;
}
