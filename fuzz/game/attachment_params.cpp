// Attachment records come from the configuration: the input is the record
// (its options byte first, then the version), read with a renderer that
// names the per-firearm view models, and after it a laser sight's world
// laser part and view-model part; the same bytes are read again as an
// under-barrel shotgun's record (the attachment's, then the shotgun's
// block) and as an under-barrel launcher's (the attachment's, then the
// launcher block: its grenade kinds as names up to version 26, keys
// after). Every count the records hold is checked against their data; the
// saved records then load back without a fault and answer the same
// queries.
#include <cstdint>
#include <cstring>

#include "archive_input.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "game/weapons/attachments/weapon_item_laser.h"
#include "game/weapons/attachments/weapon_item_launcher.h"
#include "game/weapons/attachments/weapon_item_params.h"
#include "game/weapons/magazined/weapon_shotgun.h"
#include "graphics/naming_render.h"
#include "uRender/front/server.h"
#include "fuzz_target.h"

namespace {

using laser_params = weapon_item_laser_hud_item::static_params;

void load(weapon_item_laser::static_params& record, laser_params& laser, u_archive& in)
{
    const u16 version = in.r_u16(0, "version");
    record.load(in, version);
    laser.load(in, gtl::intrusive_ptr<urender::model>(), version);
}

// Every key answers the offsets of its first record, as stored.
void holds(const laser_params& laser)
{
    for (const laser_sight::light_position& position : laser.light_pos) {
        const laser_sight::light_position* first = laser.light_pos.begin();
        while (first->weapon_key != position.weapon_key)
            ++first;
        const _vec3<float> offset = laser.laser_light_offset(position.weapon_key);
        const _vec3<float> aim = laser.laser_light_aim_offset(position.weapon_key);
        check(std::memcmp(&offset, &first->offset, sizeof offset) == 0);
        check(std::memcmp(&aim, &first->aim_offset, sizeof aim) == 0);
    }
}

void holds(const weapon_item_static_params& record)
{
    check(record.kinds.id.size() <= 0xFFFF);
    for (eweapon_item_id kind : record.kinds.id)
        check(kind <= 0xFFFF);
    for (const weapons_array& firearm : record.modifiers) {
        check(firearm.weapon_sdata_key.size() != 0 || firearm.lookup_id == 0xFFFFFFFF);
        const weapons_array* first = record.current_modifier(firearm.lookup_id);
        check(firearm.lookup_id == 0xFFFFFFFF ? first == nullptr : first != nullptr);
        for (const weapon_item_anims& state : firearm.weapon_motions)
            for (const weapon_item_data& variant : state.anim)
                check(variant.animation.count <= weapon_items::motions_t::max_motions);
    }
}

// The under-barrel shotgun's record loads, saves and loads back the same.
void shotgun_loads_and_saves_back(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return;
    weapon_item_shotgun::static_params first;
    first.load(*input.archive, input.archive->r_u16(0, "version"));
    holds(first);
    check(first.shotgun.cartridge.ammo_class == first.shotgun.noobe_ammo_sdata);
    const vfx::bytes once = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 30);
        first.save(out);
    });
    archive_input again(once.data(), once.size());
    check(again.archive != nullptr);
    weapon_item_shotgun::static_params second;
    second.load(*again.archive, again.archive->r_u16(0, "version"));
    check(!again.archive->failed());
    holds(second);
    check(second.shotgun.noobe_ammo_sdata == first.shotgun.noobe_ammo_sdata);
    check(second.shotgun.cartridge.buck_shot == first.shotgun.cartridge.buck_shot);
}

// The launcher block's cartridge names the first grenade kind, or none.
void holds(const launcher_base::static_params& block)
{
    const auto& kinds = block.noobe_ammo_sdata_arr;
    check(block.cartridge.ammo_class == (kinds.empty() ? 0xFFFFFFFFu : kinds[0].value()));
}

// The under-barrel launcher's record loads, saves (kinds as keys) and
// loads back the same.
void launcher_loads_and_saves_back(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return;
    weapon_item_launcher::static_params first;
    first.load(*input.archive, input.archive->r_u16(0, "version"));
    holds(first);
    holds(first.launcher);
    const vfx::bytes once = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 30);
        first.save(out);
    });
    archive_input again(once.data(), once.size());
    check(again.archive != nullptr);
    weapon_item_launcher::static_params second;
    second.load(*again.archive, again.archive->r_u16(0, "version"));
    check(!again.archive->failed());
    holds(second.launcher);
    check(second.launcher.noobe_ammo_sdata_arr.size() == first.launcher.noobe_ammo_sdata_arr.size());
    for (u32 i = 0; i < first.launcher.noobe_ammo_sdata_arr.size(); ++i)
        check(second.launcher.noobe_ammo_sdata_arr[i].value() == first.launcher.noobe_ammo_sdata_arr[i].value());
    check(second.launcher.collision_exp_delay == first.launcher.collision_exp_delay);
}

} // namespace

FUZZ_TARGET(attachment_params)(const uint8_t* data, size_t size)
{
    static vfx::naming_render render;
    g_render = &render;
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    weapon_item_laser::static_params first;
    laser_params first_laser;
    load(first, first_laser, *input.archive);
    holds(first);
    holds(first_laser);
    const vfx::bytes once = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 1);
        first.save(out);
        first_laser.save(out);
    });
    archive_input again(once.data(), once.size());
    check(again.archive != nullptr);
    weapon_item_laser::static_params second;
    laser_params second_laser;
    load(second, second_laser, *again.archive);
    check(!again.archive->failed());
    holds(second);
    holds(second_laser);
    check(second.modifiers.size() == first.modifiers.size());
    check(second_laser.light_pos.size() == first_laser.light_pos.size());
    shotgun_loads_and_saves_back(data, size);
    launcher_loads_and_saves_back(data, size);
    return 0;
}
