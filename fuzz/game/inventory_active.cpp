// An inventory's saved state: the layout every body's inventory reads (the
// item and action, the ten phases, the "civil" stack, the fast slot, the
// step mode) read by the base inventory, by civil_load into a stack of its
// own and by the player inventory's state record: a stack never holds more
// than 65,535 entries, a state holds only codes its rules have rows for,
// and the base's neutral save and the state's saveable form read back
// whole.
#include <cstdint>

#include "archive_input.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "game/items/inventory.h"
#include "game/items/inventory_player.h"
#include "fuzz_target.h"

FUZZ_TARGET(inventory_active)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    inventory plain;
    plain.load_active(*input.archive, 1);

    archive_input again(data, size);
    if (again.archive) {
        u_vector<inventory::s_civil> stack;
        inventory::civil_load(*again.archive, stack);
        check(stack.size() <= 0xFFFF);
    }

    archive_input as_state(data, size);
    if (as_state.archive) {
        inventory_player::inventory_state state;
        state.load(*as_state.archive);
        check(state.item == inventory_player::no_kind || (state.item >= 0 && state.item <= 3));
        check(state.action == 0 || state.action == 1 || state.action == 5 || state.action == 255);
        check(state.civil.size() <= 0xFFFF);
        for (s32* phase : state.phase_fields())
            check(*phase <= 5 || *phase == 255);
        const vfx::bytes form = vfx::archive_bytes(0, [&](u_archive& out) { state.smart_save(out); });
        archive_input reform(form.data(), form.size());
        check(reform.archive != nullptr);
        inventory_player::inventory_state back;
        back.load(*reform.archive);
        check(!reform.archive->failed() && reform.archive->unread() == 0);
    }

    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { plain.save_active(out); });
    archive_input reread(saved.data(), saved.size());
    check(reread.archive != nullptr);
    plain.load_active(*reread.archive, 1);
    check(!reread.archive->failed() && reread.archive->unread() == 0);
    return 0;
}
