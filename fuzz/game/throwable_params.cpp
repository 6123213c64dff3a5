// A hand grenade kind's static data (the weapon, thrown-object and
// explosive parts, the grenade's own keys, the charges' keys, then the view
// model's block) over arbitrary bytes, after its "version", read as the
// remote charge's record, whose parts hold the others': at least one
// direction set is kept, every sector finds a set however few were read,
// the blast keeps its limits, the view model's bones are none without a
// model, and what was kept saves and loads back with as many sets and no
// failure, and its texts read back the same. The same bytes are read as a
// mounted gun's record too (a name for "ammo_class" up to version 26): its
// cartridge takes the record's class, and what was kept saves (in version
// 27) and loads back the same. And as a throwing knife's record with its
// view model's block: the cartridge takes the record's class and its
// material is always the game material "knife" (none here), the knife bone
// is none without a model, and what was kept saves (in version 27) and
// loads back the same; as a trip mine's record with its view model's
// block, likewise; and as a loot bundle's record with its view model and
// an objective bomb's (loot_records).
#include <cstdint>
#include <cstring>

#include "archive_input.h"
#include "formats/content_writers.h"
#include "core/math/matrix4.h"
#include "fuzz_check.h"
#include "game/throwables/claymore/claymore.h"
#include "game/throwables/grenades/c4.h"
#include "game/throwables/grenades/dynamite_hud_item.h"
#include "game/throwables/knife/dagger.h"
#include "game/throwables/kulemet.h"
#include "game/throwables/loot/heap.h"
#include "game/throwables/siege_bomb.h"
#include "fuzz_target.h"

namespace {

void holds(const dynamite_static_params& params)
{
    check(!params.explosion_dir_sets.empty());
    check(params.explosive.frags_num <= explosive_data::max_frags);
    check(params.explosive.flame_interval >= explosive_data::flame_interval_min);
    const _matrix identity = matrix4::identity();
    for (const auto& sector : dynamite_static_params::hit_sectors) {
        _vector point;
        (void)params.explosion_dir_set(sector.bound, identity, 0.1f, point);
    }
}

// The same text: a null handle (a read that failed) and the empty node are
// both the empty text, though different handles.
bool same_text(const str_shared& a, const str_shared& b) { return std::strcmp(a.c_str(), b.c_str()) == 0; }

void gun_record(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return;
    const u16 version = input.archive->r_u16(0, "version");
    kulemet::static_params first;
    first.load(*input.archive, version);
    check(first.cartridge.ammo_class == first.ammo_class);
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 27);
        first.save(out);
    });
    archive_input reread(again.data(), again.size());
    check(reread.archive != nullptr);
    const u16 saved = reread.archive->r_u16(0, "version");
    kulemet::static_params second;
    second.load(*reread.archive, saved);
    check(!reread.archive->failed());
    check(second.ammo_class == first.ammo_class);
    check(second.cartridge.buck_shot == first.cartridge.buck_shot);
    check(same_text(second.type_kulemet, first.type_kulemet));
    check(same_text(second.type_idle, first.type_idle));
}

void knife_record(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return;
    const u16 version = input.archive->r_u16(0, "version");
    const gtl::intrusive_ptr<urender::model> no_model;
    dagger::static_params first;
    dagger_hud_item::static_params first_view;
    first.load(*input.archive, version);
    first_view.load(*input.archive, no_model, version);
    check(first.cartridge.ammo_class == first.ammo_class);
    check(first.cartridge.material == dagger::static_params::knife_material());
    check(first_view.weapon_knife_bone == dagger_hud_item::no_bone);
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 27);
        first.save(out);
        first_view.save(out, no_model);
    });
    archive_input reread(again.data(), again.size());
    check(reread.archive != nullptr);
    const u16 saved = reread.archive->r_u16(0, "version");
    dagger::static_params second;
    dagger_hud_item::static_params second_view;
    second.load(*reread.archive, saved);
    second_view.load(*reread.archive, no_model, saved);
    check(!reread.archive->failed());
    check(second.ammo_class == first.ammo_class);
    check(second.max_in_slot == first.max_in_slot);
    check(same_text(second.track_fast, first.track_fast));
    check(same_text(second.fly_parts, first.fly_parts));
}

void mine_record(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return;
    const u16 version = input.archive->r_u16(0, "version");
    claymore::static_params first;
    device_hud_item::static_params first_view;
    first.load(*input.archive, version);
    first_view.load(*input.archive, first.hud_model, version);
    check(first.cartridge.ammo_class == first.ammo_class);
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 27);
        first.save(out);
        first_view.save(out);
    });
    archive_input reread(again.data(), again.size());
    check(reread.archive != nullptr);
    const u16 saved = reread.archive->r_u16(0, "version");
    claymore::static_params second;
    device_hud_item::static_params second_view;
    second.load(*reread.archive, saved);
    second_view.load(*reread.archive, second.hud_model, saved);
    check(!reread.archive->failed());
    check(second.ammo_class == first.ammo_class);
    check(second.cartridge.buck_shot == first.cartridge.buck_shot);
    check(second.delay_exp == first.delay_exp && second.delay_destroy == first.delay_destroy);
    check(same_text(second.track_explosion, first.track_explosion));
}

// The same bytes as a loot bundle's record with its view model's block, and
// as an objective bomb's: what was kept saves and loads back the same, the
// view model's locator is none without a model, and the bomb's icon has
// its fit field at 1.
void loot_records(const uint8_t* data, size_t size)
{
    const gtl::intrusive_ptr<urender::model> no_model;
    {
        archive_input input(data, size);
        if (!input.archive)
            return;
        const u16 version = input.archive->r_u16(0, "version");
        heap::static_params first;
        heap_hud_item::static_params first_view;
        first.load(*input.archive, version);
        first_view.load(*input.archive, no_model, version);
        check(first_view.spawn_attp == heap_hud_item::no_attp);
        const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) {
            first.save(out);
            first_view.save(out, no_model);
        });
        archive_input reread(again.data(), again.size());
        check(reread.archive != nullptr);
        heap::static_params second;
        heap_hud_item::static_params second_view;
        second.load(*reread.archive, version);
        second_view.load(*reread.archive, no_model, version);
        check(!reread.archive->failed());
        check(second.delay_drop == first.delay_drop);
        check(same_text(second.anim_heap, first.anim_heap));
    }
    archive_input input(data, size);
    if (!input.archive)
        return;
    const u16 version = input.archive->r_u16(0, "version");
    siege_bomb::static_params first;
    first.load(*input.archive, version);
    check(((first.icon.flags >> ui_item::flag_fit_shift) & 7) == siege_bomb::icon_fit);
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { first.save(out); });
    archive_input reread(again.data(), again.size());
    check(reread.archive != nullptr);
    siege_bomb::static_params second;
    second.load(*reread.archive, version);
    check(!reread.archive->failed());
    check(same_text(second.using_action, first.using_action));
    check(same_text(second.hr_class, first.hr_class));
}

} // namespace

FUZZ_TARGET(throwable_params)(const uint8_t* data, size_t size)
{
    gun_record(data, size);
    knife_record(data, size);
    mine_record(data, size);
    loot_records(data, size);
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    const u16 version = input.archive->r_u16(0, "version");
    const gtl::intrusive_ptr<urender::model> no_model;
    c4::static_params first;
    dynamite_hud_item::static_params first_view;
    first.load(*input.archive, version);
    first_view.load(*input.archive, no_model, version);
    holds(first);
    check(first_view.bone_grenade == dynamite_hud_item::no_bone && first_view.lighter.bone == dynamite_hud_item::no_bone);
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) {
        first.save(out);
        first_view.save(out, no_model);
    });
    archive_input reread(again.data(), again.size());
    check(reread.archive != nullptr);
    c4::static_params second;
    dynamite_hud_item::static_params second_view;
    second.load(*reread.archive, version);
    second_view.load(*reread.archive, no_model, version);
    check(!reread.archive->failed());
    holds(second);
    check(second.explosion_dir_sets.size() == first.explosion_dir_sets.size());
    check(same_text(second.event_blank_throw, first.event_blank_throw));
    check(same_text(second.anim_blank_throw.name, first.anim_blank_throw.name));
    check(same_text(second_view.track_burn, first_view.track_burn));
    check(same_text(second_view.track_throw0, first_view.track_throw0));
    return 0;
}
