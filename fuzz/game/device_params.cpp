// A hand device kind's static data over arbitrary bytes, after its
// "version", read as each kind's record in turn: the device's (the item's,
// the hud container's and the screen part, then the device's keys, then
// its view model's block: the hud item's part and the three camera
// tracks) and the gas mask's (the device's record, the mask's keys and its
// condition stages, then the mask's view model with its three keys), the
// charger's (the device's record, its keys, its view model with four tracks
// and four motions) and the night vision's (the device's record, its keys,
// the device's view model), the medkit's (the device's record, its keys,
// the device view model with the ampoule prefix), the lighter's (its keys,
// then the view model with the wick's fields) and the shield's.
// Without a view model every motion set is empty; what was kept saves and
// loads back without failure and with the same names and flags.
#include <cstdint>
#include <cstring>

#include "archive_input.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "game/items/battery/charger.h"
#include "game/items/battery/nightvision.h"
#include "game/items/device.h"
#include "game/items/gasmask.h"
#include "game/items/left_hand/lighter.h"
#include "game/items/left_hand/shield.h"
#include "game/items/map/player_map.h"
#include "game/items/medkit.h"
#include "fuzz_target.h"
#include "objects/spawning/uobject_t.h"
#include "uRender/lights/light.h"

namespace {

bool same_text(const str_shared& a, const str_shared& b) { return std::strcmp(a.c_str(), b.c_str()) == 0; }

template <class Record, class View>
struct device_block {
    Record record;
    View view;

    void load(u_archive& in, u16 version)
    {
        record.load(in, version);
        view.load(in, record.hud_model, version);
    }
};

void check_same(const device::static_params& a, const device::static_params& b)
{
    check(b.hud_device_id == a.hud_device_id);
    check(b.dress_by_event == a.dress_by_event);
    check(b.ui.ui_type == a.ui.ui_type);
    check(same_text(b.event_dress, a.event_dress));
    check(same_text(b.device_idle_anim.name, a.device_idle_anim.name));
}

void check_same(const gasmask::static_params& a, const gasmask::static_params& b)
{
    check_same(static_cast<const device::static_params&>(a), static_cast<const device::static_params&>(b));
    check(b.max_filter_time == a.max_filter_time);
    check(b.health_sets.size() == a.health_sets.size());
    for (size_t i = 1; i < a.health_sets.size(); ++i)
        check(!(a.health_sets[i].threshold > a.health_sets[i - 1].threshold));
}

// The static voltage is kept within 0..1 whatever was read.
void check_same(const charger::static_params& a, const charger::static_params& b)
{
    check_same(static_cast<const device::static_params&>(a), static_cast<const device::static_params&>(b));
    check(a.voltage >= 0 && a.voltage <= 1);
    check(b.voltage == a.voltage);
    check(same_text(b.anim_pumping, a.anim_pumping));
}

// The lamp a record sets up has a range above 0 and not above 600.
void check_same(const nightvision::static_params& a, const nightvision::static_params& b)
{
    check_same(static_cast<const device::static_params&>(a), static_cast<const device::static_params&>(b));
    check(same_text(b.event_deactivate, a.event_deactivate));
    gtl::intrusive_ptr<uobject_t<nightvision, 0, 25>> vision = new uobject_t<nightvision, 0, 25>;
    vision->params = &a;
    gtl::intrusive_ptr<urender::light> lamp = new urender::light;
    vision->set_up_lamp(lamp);
    check(lamp->data.range > 0 && lamp->data.range <= 600);
    vision->params = nullptr;
}

void check_same(const medkit::static_params& a, const medkit::static_params& b)
{
    check_same(static_cast<const device::static_params&>(a), static_cast<const device::static_params&>(b));
    check(b.cost == a.cost);
    check(same_text(b.event_heal, a.event_heal));
}

void check_same(const lighter::static_params& a, const lighter::static_params& b)
{
    check_same(static_cast<const device::static_params&>(a), static_cast<const device::static_params&>(b));
    check(same_text(b.start_wick, a.start_wick));
    check(same_text(b.no_hud_idle, a.no_hud_idle));
}

void check_same(const shield::static_params& a, const shield::static_params& b)
{
    check_same(static_cast<const device::static_params&>(a), static_cast<const device::static_params&>(b));
    check(same_text(b.device_no_hud.name, a.device_no_hud.name));
}

void check_view(const device_hud_item::static_params& a, const device_hud_item::static_params& b)
{
    check(same_text(b.camera_track_dress, a.camera_track_dress));
}

// The light's offset stays within reach whatever was read.
void check_view(const lighter_hud_item::static_params& a, const lighter_hud_item::static_params& b)
{
    check_view(static_cast<const device_hud_item::static_params&>(a), static_cast<const device_hud_item::static_params&>(b));
    for (float v : {a.wick.wick_light_offset.x, a.wick.wick_light_offset.y, a.wick.wick_light_offset.z})
        check(v >= -lighters_wick::offset_limit && v <= lighters_wick::offset_limit);
    check(b.wick.wick_light_offset.x == a.wick.wick_light_offset.x);
    check(same_text(b.device_no_hud, a.device_no_hud));
}

// `second` reads back what `first`'s record and view write, with its
// version.
template <class Block>
void read_again(Block& first, u16 version, Block& second)
{
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", version);
        first.record.save(out);
        first.view.save(out);
    });
    archive_input reread(again.data(), again.size());
    check(reread.archive != nullptr);
    second.load(*reread.archive, reread.archive->r_u16(0, "version"));
    check(!reread.archive->failed());
}

template <class Record, class View>
void round_trip(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return;
    const u16 version = input.archive->r_u16(0, "version");
    device_block<Record, View> first;
    first.load(*input.archive, version);
    if (!first.record.hud_model) {
        check(first.record.device_idle_anim.count == 0);
        check(first.record.device_dress_anim.count == 0);
    }
    device_block<Record, View> second;
    read_again(first, version, second);
    check_same(first.record, second.record);
    check_view(first.view, second.view);
}

using map_block = device_block<player_map::static_params, player_map_hud_item::static_params>;

void check_same(const map_block& a, const map_block& b)
{
    for (u32 i = 0; i < player_map::motion_count; ++i)
        check(same_text(b.record.motions[i].name, a.record.motions[i].name));
    check(same_text(b.record.milestone_change_trk, a.record.milestone_change_trk));
    check(same_text(b.record.map_texture_name, a.record.map_texture_name));
    check(same_text(b.record.stop_wick, a.record.stop_wick));
    for (float v : {a.view.wick.wick_light_offset.x, a.view.wick.wick_light_offset.y, a.view.wick.wick_light_offset.z})
        check(v >= -lighters_wick::offset_limit && v <= lighters_wick::offset_limit);
    check(b.view.header_font_size == a.view.header_font_size && b.view.task_offset == a.view.task_offset &&
          b.view.line_spacing == a.view.line_spacing);
}

void map_round_trip(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return;
    const u16 version = input.archive->r_u16(0, "version");
    map_block first;
    first.load(*input.archive, version);
    if (!first.record.hud_model)
        for (const chud_item_container::motions_t& set : first.record.motions)
            check(set.count == 0);
    map_block second;
    read_again(first, version, second);
    check_same(first, second);
}

} // namespace

FUZZ_TARGET(device_params)(const uint8_t* data, size_t size)
{
    round_trip<device::static_params, device_hud_item::static_params>(data, size);
    round_trip<gasmask::static_params, gasmask_hud_item::static_params>(data, size);
    round_trip<charger::static_params, charger_hud_item::static_params>(data, size);
    round_trip<nightvision::static_params, device_hud_item::static_params>(data, size);
    round_trip<medkit::static_params, medkit_hud_item::static_params>(data, size);
    round_trip<lighter::static_params, lighter_hud_item::static_params>(data, size);
    round_trip<shield::static_params, shield_hud_item::static_params>(data, size);
    map_round_trip(data, size);
    return 0;
}
