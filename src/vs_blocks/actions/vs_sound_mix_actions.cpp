/*
 * Passes sound-mix settings from script blocks to the sound manager and lists the level's portals
 * as editor choices. Both blocks load their settings into members and send them unchanged in
 * meaning on each activation, keeping no other state. The portal listing is separate from them and
 * asks the renderer instead.
 */
#include "vs_blocks/actions/vs_sound_mix_actions.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "sound/sound_manager.h"
#include "uRender/front/server.h"
#include "uRender/sectors/portal_def.h"

namespace vs {

void action_portal_throughput::load_dynamic(u_archive& in, u16 version)
{
    simple_action::load_dynamic(in, version);
    // The key and the "choose" tag are the same ones save_dynamic writes.
    portal_name = archive_fields::r_reference(in, 0, "portal_name", "choose");
    throughput = in.r_fp32(0, "throughput");
    transition_time = in.r_fp32(0, "transition_time");
    geom_culling = in.r_bool(0, "geom_culling");
}

void action_portal_throughput::save_dynamic(u_archive& out) const
{
    simple_action::save_dynamic(out);
    out.w_str(0, "portal_name", "choose", portal_name);
    out.w_fp32(0, "throughput", "fp32", throughput);
    out.w_fp32(0, "transition_time", "fp32", transition_time);
    out.w_bool(0, "geom_culling", "bool", geom_culling);
}

// transition_time is already in seconds and goes on unscaled, unlike the volume block's time.
void action_portal_throughput::do_activate()
{
    (void)g_sound->portal_throughput(portal_name, throughput, transition_time, geom_culling);
}

void action_logical_volume::load_dynamic(u_archive& in, u16 version)
{
    // This block derives from `block` directly and declares its own activate pin, so the base call
    // is not simple_action's.
    block::load_dynamic(in, version);
    volume = in.r_fp32(0, "volume");
    time = in.r_u32(0, "time");
    bus = in.r_u8(0, "bus");
}

void action_logical_volume::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_fp32(0, "volume", "fp32", volume);
    out.w_u32(0, "time", "u32", time);
    out.w_u8(0, "bus", "u8", bus);
}

void action_logical_volume::on_activate()
{
    // Milliseconds become seconds here: the default time of 10 gives 0.01.
    g_sound->blend_volume(bus, volume, float(time) / 1000.0f);
}

void fill_portals_cb(choose::pattern* pattern, u_vector<choose::item>& items)
{
    (void)pattern;
    // Without a renderer `items` is left as the caller passed it.
    if (!g_render)
        return;
    u_vector<urender::portal_def> portals;
    (void)g_render->get_level_portals(portals);
    bool unnamed = false;
    for (const urender::portal_def& portal : portals) {
        // Unnamed portals are skipped but remembered, so the names "door", "" and "" give one item
        // and a single log line.
        if (portal.name.size() == 0) {
            unnamed = true;
            continue;
        }
        choose::item item;
        item.value = portal.name;
        item.caption = portal.name;
        // Stops at the first item that cannot be added; the items before it stay in the list.
        if (!grown(items.push_back(item), "portal choices"))
            break;
    }
    if (unnamed)
        rlog("#!Empty portal name. Reexport portals.");
}

} // namespace vs
