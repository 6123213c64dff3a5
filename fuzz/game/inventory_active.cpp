// An inventory's saved state: the layout every body's inventory reads (the
// item and action, the ten phases, the "civil" stack, the fast slot) read
// by the base inventory and by civil_load into a stack of its own: a
// stack never holds more than 65,535 entries, and the base's neutral save
// reads back whole.
#include <cstdint>

#include "archive_input.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "game/items/inventory.h"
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

    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { plain.save_active(out); });
    archive_input reread(saved.data(), saved.size());
    check(reread.archive != nullptr);
    plain.load_active(*reread.archive, 1);
    check(!reread.archive->failed() && reread.archive->unread() == 0);
    return 0;
}
