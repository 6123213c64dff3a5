// A weapon's left-hand motion record comes from the configuration: the
// input is the record (its options byte first): the slot "id" and the
// string array "motions" of motion-set base names, read against a view
// model. The saved record loads back with the same id and base names.
#include <cstdint>

#include "archive_input.h"
#include "core/archive/archive_types.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "hud_view_model.h"
#include "objects/base/chud_item.h"
#include "fuzz_target.h"

using left_hand = chud_item_container::static_params::left_hand_motions;

FUZZ_TARGET(hud_left_hand)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    const gtl::intrusive_ptr<urender::model> model(new fuzz_hud::view_model);
    left_hand first;
    first.load(*input.archive, model);
    if (input.archive->failed())
        return 0;
    check(first.sets.size() <= 0xFFFF);
    const vfx::bytes flat = vfx::archive_bytes(archive_def::inline_sections, [&](u_archive& out) { first.save(out); });
    archive_input again(flat.data(), flat.size());
    check(again.archive != nullptr);
    left_hand second;
    second.load(*again.archive, model);
    check(!again.archive->failed());
    check(second.id == first.id);
    check(second.sets.size() == first.sets.size());
    for (u32 i = 0; i < first.sets.size(); ++i)
        check(second.sets[i].name == first.sets[i].name);
    return 0;
}
