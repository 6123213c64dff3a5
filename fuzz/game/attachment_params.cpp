// Attachment records come from the configuration: the input is the record
// (its options byte first, then the version), read with a renderer that
// names the per-firearm view models. Every count the record holds is
// checked against its data; the saved record then loads back without a
// fault and answers the same queries.
#include <cstdint>

#include "archive_input.h"
#include "content_writers.h"
#include "fuzz_check.h"
#include "game/weapons/weapon_item_params.h"
#include "naming_render.h"
#include "uRender/front/server.h"

namespace {

void load(weapon_item_static_params& record, u_archive& in) { record.load(in, in.r_u16(0, "version")); }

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vfx::naming_render render;
    g_render = &render;
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    weapon_item_static_params first;
    load(first, *input.archive);
    holds(first);
    const vfx::bytes once = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 1);
        first.save(out);
    });
    archive_input again(once.data(), once.size());
    check(again.archive != nullptr);
    weapon_item_static_params second;
    load(second, *again.archive);
    check(!again.archive->failed());
    holds(second);
    check(second.modifiers.size() == first.modifiers.size());
    return 0;
}
