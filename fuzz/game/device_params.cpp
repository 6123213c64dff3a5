// A hand device kind's static data over arbitrary bytes, after its
// "version": the device's record (the item's, the hud container's and the
// screen part, then the device's keys), then its view model's block (the
// hud item's part and the three camera tracks). Without a view model every
// motion set is empty; what was kept saves and loads back without failure
// and with the same names and flags.
#include <cstdint>
#include <cstring>

#include "archive_input.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "game/items/device.h"
#include "fuzz_target.h"

namespace {

bool same_text(const str_shared& a, const str_shared& b) { return std::strcmp(a.c_str(), b.c_str()) == 0; }

struct device_block {
    device::static_params record;
    device_hud_item::static_params view;

    void load(u_archive& in, u16 version)
    {
        record.load(in, version);
        view.load(in, record.hud_model, version);
    }
};

} // namespace

FUZZ_TARGET(device_params)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    const u16 version = input.archive->r_u16(0, "version");
    device_block first;
    first.load(*input.archive, version);
    if (!first.record.hud_model) {
        check(first.record.device_idle_anim.count == 0);
        check(first.record.device_dress_anim.count == 0);
    }
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", version);
        first.record.save(out);
        first.view.save(out);
    });
    archive_input reread(again.data(), again.size());
    check(reread.archive != nullptr);
    device_block second;
    second.load(*reread.archive, reread.archive->r_u16(0, "version"));
    check(!reread.archive->failed());
    check(second.record.hud_device_id == first.record.hud_device_id);
    check(second.record.dress_by_event == first.record.dress_by_event);
    check(second.record.ui.ui_type == first.record.ui.ui_type);
    check(same_text(second.record.event_dress, first.record.event_dress));
    check(same_text(second.record.device_idle_anim.name, first.record.device_idle_anim.name));
    check(same_text(second.view.camera_track_dress, first.view.camera_track_dress));
    return 0;
}
