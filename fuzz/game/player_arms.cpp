// The player's arms record comes from the configuration: the input is the
// record (its options byte first). A record read whole saves and loads
// back the same; one cut short leaves the record as it was.
#include <cstdint>

#include "archive_input.h"
#include "formats/content_writers.h"
#include "core/archive/archive_types.h"
#include "fuzz_check.h"
#include "game/hud/items/chud_item_arms.h"
#include "fuzz_target.h"

FUZZ_TARGET(player_arms)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    player_arms::record first;
    first.idle = str_shared("kept");
    if (!first.load(*input.archive)) {
        check(first.idle == str_shared("kept"));
        return 0;
    }
    const vfx::bytes flat = vfx::archive_bytes(archive_def::inline_sections, [&](u_archive& out) { first.save(out); });
    archive_input again(flat.data(), flat.size());
    check(again.archive != nullptr);
    player_arms::record second;
    check(second.load(*again.archive));
    check(second.idle == first.idle);
    check(second.camera_timer_track == first.camera_timer_track);
    check(second.hud.disable_hud_anim == first.hud.disable_hud_anim);
    return 0;
}
