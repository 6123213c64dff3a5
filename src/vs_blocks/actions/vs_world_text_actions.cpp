/*
 * Lists script-owned lines of text with the subtitle manager and takes them out again. Activation
 * goes through the virtual add_text, which the price and leaderboard blocks override to build
 * `key` from current game values before the base version lists the record. The manager holds a
 * pointer to the block, so a listed text has to be removed before the block goes away, and the
 * overrides also remove it before they rewrite it. Loading and saving share the field code in
 * text_3d_fields.
 */
#include "vs_blocks/actions/vs_world_text_actions.h"

#include <string>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/services/leaderboard.h"
#include "vEdiroz/services/stable.h"
#include "vs_blocks/logic/vs_delay_hud.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// About 57.29578. Loading divides by it and saving multiplies by it, so both directions use the
// same factor.
constexpr float degrees_per_radian = 180.0f / 3.1415927f;

} // namespace

// ---- the record ------------------------------------------------------------------------------

bool text_3d_fields::load_3d_text(u_archive& in)
{
    // Everything is read into locals first; the members change only below the failure check, which
    // makes the load all or nothing.
    const _vec3<float> read_offset = in.r_vec3f(0, "offset");
    const float degrees = in.r_fp32(0, "rotation");
    const str_shared read_key = archive_fields::r_reference(in, 0, "key", "choose");
    const float read_size = in.r_fp32(0, "size");
    const u8 h = in.r_u8(0, "h_alignment");
    const u8 v = in.r_u8(0, "v_alignment");
    const u32 read_color = pack_color(in.r_color_vec4f(0, "color"));
    const str_shared read_bone = archive_fields::r_reference(in, 0, "bone", "bone_str");
    const str_shared read_font = archive_fields::r_reference(in, 0, "font", "choose");
    const u8 read_flags = in.r_bool8(0, "flags0");
    if (in.failed())
        return false;
    offset = read_offset;
    // Degrees in the level data, radians in memory: 90 becomes about 1.5708.
    rotation = degrees / degrees_per_radian;
    key = locale{read_key};
    size = read_size;
    h_alignment = h;
    v_alignment = v;
    color = read_color;
    bone = read_bone;
    font = read_font;
    // Keeps bits 0 to 2 only: a stored 0xFD becomes 0x05.
    flags = read_flags & 0x7;
    return true;
}

void text_3d_fields::save_3d_text(u_archive& out) const
{
    out.w_vec3f(0, "offset", "vec3f", offset);
    out.w_fp32(0, "rotation", "fp32", rotation * degrees_per_radian);
    out.w_str(0, "key", "choose", key.key);
    out.w_fp32(0, "size", "fp32", size);
    // The alignments are u32 in memory but one byte in the record, so only values up to 255
    // survive a save.
    out.w_u8(0, "h_alignment", "u8", u8(h_alignment));
    out.w_u8(0, "v_alignment", "u8", u8(v_alignment));
    out.w_color_vec4f(0, "color", "color, vec4f", unpack_color(color));
    // The editor picks the bone from the first target's model; the stream
    // holds its name.
    out.w_str(0, "bone", "bone_str", bone);
    out.w_str(0, "font", "choose", font);
    out.w_bool8_bits(0, "flags0", "bool8", flags);
}

// ---- 3D text ---------------------------------------------------------------------------------

action_3d_text::~action_3d_text()
{
    // The subtitle manager would otherwise keep a pointer to a destroyed block.
    remove_text();
}

gtl::weak_ptr<uobject> action_3d_text::get_entity() const
{
    return target_ref::get_target(target, 0, 0, 0);
}

void action_3d_text::add_text()
{
    subtitle_manager::vs_add_wms(this);
}

void action_3d_text::remove_text()
{
    subtitle_manager::vs_del_wms(this);
}

void action_3d_text::refresh_text()
{
    remove_text();
    // add_text is virtual, so a refresh also takes a new price or score.
    add_text();
}

void action_3d_text::on_activate()
{
    // The price block inherits this activation and gets its own add_text called through the
    // virtual.
    add_text();
    on_end();
}

void action_3d_text::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    // A failed load has left the fields untouched, so only the log line remains to be done.
    if (!load_3d_text(in))
        rlog("!G script [%s]: damaged 3D text, defaults kept", dbg_script());
}

void action_3d_text::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    save_3d_text(out);
}

// ---- weapon price ----------------------------------------------------------------------------

void action_wpn_price::enumerate_output_pins(output_enumerator each)
{
    action::enumerate_output_pins(each);
    each(weapon_entity, "weapon entity");
}

void action_wpn_price::add_text()
{
    // Removed before the item is looked up: if the weapon is gone or is no inventory item, the
    // early return then leaves no outdated price on show.
    remove_text();
    uobject* object = target_ref::get_target(weapon_entity, 0, 0, 0).get();
    const inventory_item* item = object ? object->dcast_inventory_item() : nullptr;
    if (!item)
        return;
    // Replaces whatever key the level data gave; the price is fixed here until the text is listed
    // again.
    key = locale::number(item->get_price());
    action_3d_text::add_text();
}

// ---- leaderboard -----------------------------------------------------------------------------

str_shared leaderboard_line(const str_shared& label, const str_shared& number, u8 score_align, u32 limit)
{
    if (label.size() == 0)
        return number;
    // The label's characters that leave room for the number.
    u32 room = 0;
    // Counts characters, while `room` and `at` count bytes; the two differ as soon as a character
    // takes more than one byte.
    u32 characters = 0;
    for (u32 number_chars = 0, at = 0; at < number.size(); ++number_chars) {
        char one[4];
        const u32 bytes = localization::stable::extract_char(number.c_str() + at, one, sizeof one);
        // A zero length would leave `at` where it is and loop forever, so counting stops there.
        // The same holds for the label below.
        if (!bytes)
            break;
        at += bytes;
        characters = number_chars + 1;
    }
    // The comparison keeps the unsigned subtraction from wrapping: limit 5 with a two-character
    // number leaves 3, limit 2 with a three-character number leaves 0. The number itself is never
    // cut.
    const u32 label_limit = limit > characters ? limit - characters : 0;
    for (u32 count = 0; count < label_limit && room < label.size(); ++count) {
        char one[4];
        const u32 bytes = localization::stable::extract_char(label.c_str() + room, one, sizeof one);
        if (!bytes)
            break;
        room += bytes;
    }
    // `room` has grown by whole characters, so the cut does not split one. With label "Score",
    // number "42" and limit 5 this is "Sco", and the line is "Sco42" with score_align set or
    // "4242"-free "42Sco" without.
    const std::string shown(label.c_str(), room);
    const std::string line = score_align ? shown + number.c_str() : std::string(number.c_str()) + shown;
    return str_shared(line.c_str());
}

void action_3d_leaderboard::on_activate()
{
    // An unset label is the text's own key; never the line a former
    // activation made of it.
    if (!label.found && key.kind != locale::literal_kind)
        label = key;
    // Has to follow the label step, because add_text overwrites `key` with the finished line.
    add_text();
    on_end();
}

void action_3d_leaderboard::add_text()
{
    remove_text();
    const cleaderboard* board = cleaderboard::running();
    // With no leaderboard running the text shows a score of 0 rather than nothing.
    const s32 score = board ? s32(local_counting ? board->local_score() : board->current_score()) : 0;
    const str_shared text = label.value();
    const str_shared number = locale::number(score).value();
    // The line is rebuilt from `label` each time, never from the previous `key`, so listing again
    // does not pile up numbers.
    key = locale::literal(label.found ? leaderboard_line(text, number, score_align, line_limit) : number);
    action_3d_text::add_text();
}

void action_3d_leaderboard::load_dynamic(u_archive& in, u16 version)
{
    // Calls the action's load, not action_3d_text's, because that one would store the text fields
    // before the leaderboard's own had been read.
    action::load_dynamic(in, version);
    // A copy takes the text fields, so damage in the label or flags that follow can still discard
    // them.
    text_3d_fields text = *this;
    const bool whole = text.load_3d_text(in);
    const str_shared read_label = archive_fields::r_reference(in, 0, "_key", "choose");
    const bool read_local = in.r_bool(0, "_local_counting");
    const u8 read_align = in.r_u8(0, "score_align");
    if (!whole || in.failed()) {
        rlog("!G script [%s]: damaged leaderboard text, defaults kept", dbg_script());
        return;
    }
    // Assigns only the text_3d_fields part; the rest of the block, including what the subtitle
    // manager uses, is untouched.
    static_cast<text_3d_fields&>(*this) = text;
    label = locale{read_label};
    local_counting = read_local;
    score_align = read_align;
}

void action_3d_leaderboard::save_dynamic(u_archive& out) const
{
    // Writes the action's data and then the text fields, the same order the load goes through by
    // hand.
    action_3d_text::save_dynamic(out);
    out.w_str(0, "_key", "choose", label.key);
    out.w_bool(0, "_local_counting", "bool", local_counting);
    out.w_u8(0, "score_align", "u8", score_align);
}

} // namespace vs
