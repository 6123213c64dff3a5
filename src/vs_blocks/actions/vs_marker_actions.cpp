/*
 * Notes which object or player a marker block concerns and carries the marker and panel
 * descriptions through level data. Both execute methods ignore the object they are handed and look
 * up the first target themselves, so repeated calls in one activation work on the same pin.
 * Deactivation of either marker goes through one shared helper that checks the first target again.
 * The noted object and slot stay out of the archives; only the descriptions are saved.
 */
#include "vs_blocks/actions/vs_marker_actions.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/base/uobject.h"
#include "vs_blocks/logic/vs_delay_hud.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

gtl::weak_ptr<uobject> first_of(const pin_output& pin)
{
    return target_ref::get_target(pin, 0, 0, 0);
}

bool lives(const gtl::weak_ptr<uobject>& object)
{
    const uobject* found = object.get();
    // An expired handle and an object that is present but dead both count as not living.
    return found && found->is_alive();
}

// Walks the targets back only while the first of them lives.
void deactivate_while_target_lives(action& block)
{
    // The target is looked up afresh, so the answer reflects the pin at deactivation and not what
    // execute noted. The qualified call is needed: a plain block.on_deactivate() would dispatch to
    // the marker's override, which calls this helper again without end.
    if (lives(first_of(block.target)))
        block.action::on_deactivate();
}

} // namespace

// ---- team marker ---------------------------------------------------------------------

void action_marker::execute(const gtl::weak_ptr<uobject>&)
{
    // A weak handle, so the marker does not keep the object alive; users have to resolve it and
    // test for null.
    marked = first_of(target);
}

void action_marker::on_deactivate()
{
    deactivate_while_target_lives(*this);
}

void action_marker::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    // Fields are gathered in a fresh marker_settings, so a record that breaks off halfway cannot
    // mix new values with old ones.
    marker_settings read;
    read.text = locale{archive_fields::r_reference(in, 0, "text", "choose")};
    // Colours are four floats in the archive and one packed u32 in memory; save_dynamic unpacks
    // them again. The same holds for icon_color and enemy_icon_color.
    read.color = pack_color(in.r_color_vec4f(0, "color"));
    read.text_size = in.r_fp32(0, "text_size");
    read.text_offset = in.r_fp32(0, "text_offset");
    read.icon_type = in.r_u16(0, "icon_type");
    read.icon_offset = in.r_fp32(0, "icon_offset");
    read.icon_position = in.r_u8(0, "icon_position");
    read.team = in.r_u8(0, "team");
    read.geometry_vis = in.r_u8(0, "geometry_vis");
    read.visibility_dist = in.r_fp32(0, "visibility_dist");
    read.scalable = in.r_u8(0, "scalable");
    read.marker_id = in.r_str(0, "marker_id");
    read.add_icon_type = in.r_u16(0, "add_icon_type");
    read.add_icon_offset = in.r_fp32(0, "add_icon_offset");
    read.min_icon_scale = in.r_fp32(0, "min_icon_scale");
    read.icon_scale_dist = in.r_fp32(0, "icon_scale_dist");
    read.class_visibility = in.r_u8(0, "class_visibility");
    read.enemy_class_visibility = in.r_u8(0, "enemy_class_visibility");
    read.icon_color = pack_color(in.r_color_vec4f(0, "icon_color"));
    read.enemy_icon_color = pack_color(in.r_color_vec4f(0, "enemy_icon_color"));
    read.accrue_time = in.r_u32(0, "accrue_time");
    read.falloff_time = in.r_u32(0, "falloff_time");
    read.ttl = in.r_u32(0, "ttl");
    // Bits above 2 are dropped here, so they do not come back on the next save: 0x0F is kept as
    // 0x07.
    read.flags = in.r_bool8(0, "flags0") & 0x7;
    if (in.failed()) {
        rlog("!G script [%s]: damaged team marker, defaults kept", dbg_script());
        return;
    }
    // The one place where loaded values take effect, after all reads have passed.
    settings = read;
}

void action_marker::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    // Writes the locale key, not the translated text, in the same field order as load_dynamic
    // reads. A field added to one method needs the same place in the other.
    out.w_str(0, "text", "choose", settings.text.key);
    out.w_color_vec4f(0, "color", "color, vec4f", unpack_color(settings.color));
    out.w_fp32(0, "text_size", "fp32", settings.text_size);
    out.w_fp32(0, "text_offset", "fp32", settings.text_offset);
    out.w_u16(0, "icon_type", "u16", settings.icon_type);
    out.w_fp32(0, "icon_offset", "fp32", settings.icon_offset);
    out.w_u8(0, "icon_position", "u8", settings.icon_position);
    out.w_u8(0, "team", "u8", settings.team);
    out.w_u8(0, "geometry_vis", "u8", settings.geometry_vis);
    out.w_fp32(0, "visibility_dist", "fp32", settings.visibility_dist);
    out.w_u8(0, "scalable", "u8", settings.scalable);
    out.w_str(0, "marker_id", "stringz", settings.marker_id);
    out.w_u16(0, "add_icon_type", "u16", settings.add_icon_type);
    out.w_fp32(0, "add_icon_offset", "fp32", settings.add_icon_offset);
    out.w_fp32(0, "min_icon_scale", "fp32", settings.min_icon_scale);
    out.w_fp32(0, "icon_scale_dist", "fp32", settings.icon_scale_dist);
    out.w_u8(0, "class_visibility", "u8", settings.class_visibility);
    out.w_u8(0, "enemy_class_visibility", "u8", settings.enemy_class_visibility);
    out.w_color_vec4f(0, "icon_color", "color, vec4f", unpack_color(settings.icon_color));
    out.w_color_vec4f(0, "enemy_icon_color", "color, vec4f", unpack_color(settings.enemy_icon_color));
    out.w_u32(0, "accrue_time", "u32", settings.accrue_time);
    out.w_u32(0, "falloff_time", "u32", settings.falloff_time);
    out.w_u32(0, "ttl", "u32", settings.ttl);
    out.w_bool8_bits(0, "flags0", "bool8", settings.flags);
}

// ---- communication marker ------------------------------------------------------------

void action_comm_marker::enumerate_output_pins(output_enumerator each)
{
    // This list stands alone, as the base version is not called; target and finish must therefore
    // be named along with initiator.
    each(target, "target");
    each(finish, "finish");
    each(initiator, "initiator");
}

void action_comm_marker::execute(const gtl::weak_ptr<uobject>&)
{
    const gtl::weak_ptr<uobject> marked = first_of(target);
    const gtl::weak_ptr<uobject> from = first_of(initiator);
    // Both ends must live and differ, so a player cannot mark himself. The unet test guards the
    // lookups below. Each early return leaves marked_player at its earlier value, which is -1
    // until a first success.
    if (!lives(marked) || !lives(from) || marked.get() == from.get() || !unet)
        return;
    const net_player* marked_record = unet->find_player(marked);
    const net_player* from_record = unet->find_player(from);
    // Living objects that are not both known to the network core as players end here, before their
    // teams are compared.
    if (!marked_record || !from_record)
        return;
    const bool same_team = marked_record->team() == from_record->team();
    // The right side is true for a team mate's icon and false for icon 3. Icon 0 thus needs equal
    // teams and icon 3 needs different ones; any other pairing notes nothing.
    if (same_team == (icon_type != enemy_icon))
        marked_player = s32(unet->find_player_idx(marked) & 0xFFFF);
}

void action_comm_marker::on_deactivate()
{
    deactivate_while_target_lives(*this);
}

void action_comm_marker::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const u8 read = in.r_u8(0, "icon_type");
    if (in.failed()) {
        rlog("!G script [%s]: damaged communication marker, defaults kept", dbg_script());
        return;
    }
    // No range check is made: every value other than enemy_icon is treated as a team mate's icon
    // by execute.
    icon_type = read;
}

void action_comm_marker::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_u8(0, "icon_type", "u8", icon_type);
}

// ---- multiplayer info ----------------------------------------------------------------

void action_mp_info::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const u8 type = in.r_u8(0, "info_type");
    const bool empty = in.r_bool(0, "draw_empty");
    // Tested after both reads, so the two fields are replaced together or not at all.
    if (in.failed()) {
        rlog("!G script [%s]: damaged multiplayer info, defaults kept", dbg_script());
        return;
    }
    info_type = type;
    draw_empty = empty;
}

void action_mp_info::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_u8(0, "info_type", "u8", info_type);
    out.w_bool(0, "draw_empty", "bool", draw_empty);
}

} // namespace vs
