// A thrown object's saved state over arbitrary bytes: a u16 version, then
// "_throw_pos" to "_throwing". Whatever was read, the missile is at rest or
// flying (never another state), and what it saves reads back to the same
// state, weapon and throw request.
#include <cstdint>

#include "archive_input.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "game/throwables/missile_weapon.h"
#include "objects/base/uobject.h"
#include "fuzz_target.h"

namespace {

class thrown final : public uobject, public missile_weapon {
public:
    thrown() : missile_weapon(static_cast<uobject&>(*this)) {}
    // Nothing here flies, so no pin is ever queued.
    serializable_callback on_pin_to_static_cb() override { return {}; }
    bool get_missile_loot(const cplayer*, float&) const override { return false; }
    u32 missile_slot() const override { return 0; }
};

} // namespace

FUZZ_TARGET(missile_state)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    static const missile_weapon_static_params params;
    const u16 version = input.archive->r_u16(0, "version");
    gtl::intrusive_ptr<thrown> first(new thrown);
    missile_weapon& missile = *first;
    missile.params(&params);
    missile.load_active(*input.archive, version);
    check(missile.missile_state() <= missile_weapon::ms_flying);

    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 27);
        missile.save_active(out);
    });
    archive_input reread(again.data(), again.size());
    check(reread.archive != nullptr);
    gtl::intrusive_ptr<thrown> second(new thrown);
    missile_weapon& copy = *second;
    copy.params(&params);
    copy.load_active(*reread.archive, reread.archive->r_u16(0, "version"));
    check(!reread.archive->failed());
    check(copy.missile_state() == missile.missile_state());
    check(copy.weapon_clsid == missile.weapon_clsid);
    check(copy.throwing == missile.throwing);
    return 0;
}
