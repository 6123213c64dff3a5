/*
 * Makes an entity something that can be carried: it loads and saves the item's records, decides
 * who may take it, moves it to a user and places it on its holder. The saving methods write fields
 * in the order the loading ones read them, with the item's part ahead of the entity's, so both
 * sides must change together. Taking runs from can_be_taken, which asks the player's inventory for
 * room, to use_begin, which changes the parent; the placement methods then follow that parent.
 * Clock values are held as engine time but saved as time left or age.
 */
#include "game/items/inventory_item_object.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/archive/u_archive.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/math/matrix4.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "objects/base/base_npc.h"
#include "objects/base/human.h"
#include "physics/shells/physics_shell.h"
#include "animation/skeleton/model_value.h"
#include "uRender/models/model_fields.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/game/igame.h"

namespace {

u32 now_ms() { return engine.timing().engine_time(); }

float clamp_unit(float v) { return std::max(std::min(v, 1.0f), 0.0f); }

float from_bits(u32 bits)
{
    float v;
    // Copies the bit pattern unchanged; a cast would convert the number, and reading through a
    // float pointer would break the aliasing rules.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The attach point's transform of a model's skeleton; false when the model
// has none or its skeleton does not know the name.
bool attp_of(const uobject& object, const str_shared& name, _matrix& out)
{
    // A missing model, an empty name, no skeleton or an unknown name all end in the id 0xFFFF, and
    // `out` is then left untouched.
    uskeleton::skeleton* control = object.model && name.size() ? object.model->control() : nullptr;
    const uskeleton::skeleton_value* definition = control && control->model ? control->model->skeleton.get() : nullptr;
    const u16 id = definition ? definition->attp_id(name) : u16(0xFFFF);
    if (id == 0xFFFF)
        return false;
    out = matrix4::from_43T(control->attp_transform(id, 0));
    return true;
}

float det3(const _matrix& m)
{
    // Uses the three axes and leaves the translation out. A result of 0 means that they do not
    // span space, so the matrix cannot be inverted.
    return m.i.x * (m.j.y * m.k.z - m.j.z * m.k.y) - m.i.y * (m.j.x * m.k.z - m.j.z * m.k.x) +
           m.i.z * (m.j.x * m.k.y - m.j.y * m.k.x);
}

bool scaled(const _vec3<float>& s)
{
    // Deviations under 0.005 count as no scale: 1.004 on an axis passes as unscaled, 1.01 does
    // not.
    return std::fabs(s.x - 1) >= 0.005f || std::fabs(s.y - 1) >= 0.005f || std::fabs(s.z - 1) >= 0.005f;
}

} // namespace

const u_token inventory_item_object::static_params::flag_tokens[] = {
    {"can_be_taken", can_be_taken_flag},   {"allow_sprint", allow_sprint_flag}, {"using_condition", using_condition_flag},
    {"useful_for_npc", useful_for_npc_flag}, {"draw_inactive", draw_inactive_flag}, {"can_be_sold", can_be_sold_flag},
    {nullptr, 0},
};

void inventory_item_object::static_params::load_item_part(u_archive& in)
{
    // Checked once the entity part named the record (load).
    slot = in.r_u32(0, "slot");
    priority = in.r_u8(0, "priority");
    control_inertion_factor = in.r_fp32(0, "control_inertion_factor");
    speed_coef = in.r_fp32(0, "speed_coef");
    sens_coef = in.r_fp32(0, "sens_coef");
    // Signed: a negative stored time stays as it is.
    sprint2run_time = u32(std::min(s32(in.r_u32(0, "sprint2run_time")), s32(max_transition_time)));
    // The cap compares as signed, so a stored 0xFFFFFFFF counts as -1, lies below the maximum and
    // is kept.
    run2sprint_time = u32(std::min(s32(in.r_u32(0, "run2sprint_time")), s32(max_transition_time)));
    (void)in.r_fp32(0, "convergence");
    (void)in.r_fp32(0, "aimed_convergence");
    // The two stored values above are read just to move past them; the record takes fixed bit
    // patterns instead, and those are what a later save writes.
    convergence = from_bits(convergence_bits);
    aimed_convergence = from_bits(aimed_convergence_bits);
    flags = in.r_u8(0, "flags");
    slot_max_num = in.r_u32(0, "slot_max_num");
    // Lies slightly below the exact share: for 10 it is 0.099, so ten pieces add up to 0.99 and
    // not to 1. It is derived, so save_item_part does not write it.
    slot_max_inverse = 1.0f / float(slot_max_num) - 0.001f;
    animation_slot = in.r_u32(0, "animation_slot");
    keepsakes_count = in.r_u32(0, "keepsakes_count");
    attach_hud_loc = in.r_str(0, "attach_hud_loc");
    active_holder_attp = in.r_str(0, "active_holder_attp");
    holder_attp = in.r_str(0, "holder_attp");
    holder_attp1 = in.r_str(0, "holder_attp1");
    holder_attp2 = in.r_str(0, "holder_attp2");
    active_item_attp = in.r_str(0, "active_item_attp");
    item_attp = in.r_str(0, "item_attp");
}

void inventory_item_object::static_params::save_item_part(u_archive& out) const
{
    out.w_u32(0, "slot", "u32", slot);
    out.w_u8(0, "priority", "u8", priority);
    out.w_fp32(0, "control_inertion_factor", "fp32", control_inertion_factor);
    out.w_fp32(0, "speed_coef", "fp32", speed_coef);
    out.w_fp32(0, "sens_coef", "fp32", sens_coef);
    out.w_u32(0, "sprint2run_time", "u32", sprint2run_time);
    out.w_u32(0, "run2sprint_time", "u32", run2sprint_time);
    out.w_fp32(0, "convergence", "fp32", convergence);
    out.w_fp32(0, "aimed_convergence", "fp32", aimed_convergence);
    out.w_u8(0, "flags", "u8", flags);
    out.w_u32(0, "slot_max_num", "u32", slot_max_num);
    out.w_u32(0, "animation_slot", "u32", animation_slot);
    out.w_u32(0, "keepsakes_count", "u32", keepsakes_count);
    out.w_str(0, "attach_hud_loc", "stringz", attach_hud_loc);
    out.w_str(0, "active_holder_attp", "stringz", active_holder_attp);
    out.w_str(0, "holder_attp", "stringz", holder_attp);
    out.w_str(0, "holder_attp1", "stringz", holder_attp1);
    out.w_str(0, "holder_attp2", "stringz", holder_attp2);
    out.w_str(0, "active_item_attp", "stringz", active_item_attp);
    out.w_str(0, "item_attp", "stringz", item_attp);
}

void inventory_item_object::static_params::load(u_archive& in, u16 version)
{
    load_item_part(in);
    centity::static_params::load(in, version);
    slot = checked_slot(slot, caption.c_str());
    hr_class = in.r_str(0, "hr_class");
    using_action = in.r_str(0, "using_action");
    using_action_replace = in.r_str(0, "using_action_replace");
    take_impulse = in.r_fp32(0, "take_impulse");
    take_sound = in.r_str(0, "take_sound");
    can_be_taken_as_child = in.r_bool(0, "can_be_taken_as_child");
    // The section is optional. Without it the icon keeps the values it has, and the fit bits are
    // set below either way.
    if (const u_archive_ptr section = in.do_r_section(0, "icon"))
        icon.load(*section);
    // Icons of items are fitted by min-fit, whatever the file holds.
    icon.flags = u16((icon.flags & ~(7u << ui_item::flag_fit_shift)) | (1u << ui_item::flag_fit_shift));
    font_pos = in.r_vec2f(0, "font_pos");
}

void inventory_item_object::static_params::save(u_archive& out) const
{
    save_item_part(out);
    centity::static_params::save(out);
    out.w_str(0, "hr_class", "stringz", hr_class);
    out.w_str(0, "using_action", "stringz", using_action);
    out.w_str(0, "using_action_replace", "stringz", using_action_replace);
    out.w_fp32(0, "take_impulse", "fp32", take_impulse);
    out.w_str(0, "take_sound", "stringz", take_sound);
    out.w_bool(0, "can_be_taken_as_child", "bool", can_be_taken_as_child);
    if (const u_archive_ptr section = out.do_w_section(0, "icon", "section"))
        icon.save(*section);
    out.w_vec2f(0, "font_pos", "vec2f", font_pos);
}

// ---- the item part's state ----------------------------------------------------------------------

bool inventory_item_object::can_take() const
{
    // An item with no units or without the static flag is refused before the holder matters. After
    // that an unowned item can be taken, one held by the player needs take_flag, and one held by
    // another owner needs the useful_for_npc flag.
    if (units() == 0 || !has_flag(static_params::can_be_taken_flag))
        return false;
    const inventory_owner* owner = m_holding ? m_holding->owner() : nullptr;
    if (!owner)
        return true;
    if (owner->is_player())
        return (flags0 & take_flag) != 0;
    return has_flag(static_params::useful_for_npc_flag);
}

// Takes a signed change and does not ask using_condition_flag, unlike hit_condition; the result
// stays within 0 to 1.
void inventory_item_object::change_condition(float delta) { m_condition = clamp_unit(m_condition + delta); }

bool inventory_item_object::hit_condition(float power)
{
    if (has_flag(static_params::using_condition_flag))
        m_condition = clamp_unit(m_condition - power);
    return true;
}

float inventory_item_object::convergence() const
{
    // Blends linearly by the aiming progress: 0 gives the plain value, 1 the aimed one and 0.5 the
    // middle. The fixed bit patterns are used, so this works without a loaded record.
    const float c = from_bits(convergence_bits);
    const float a = from_bits(aimed_convergence_bits);
    return c + aim_progress() * (a - c);
}

bool inventory_item_object::item_sale()
{
    const u32 count = units();
    // The count is unsigned, so taking one from 0 would wrap round to a huge number; an empty item
    // reports false instead.
    if (count == 0)
        return false;
    units(count - 1);
    return true;
}

void inventory_item_object::on_after_cloned(const object_ref& holder)
{
    centity::on_after_cloned(holder);
    if (!holder.get())
        return;
    // The split mark is used up here and exchanged for take_flag, and the use flags are refreshed
    // because they may depend on it.
    if (flags0 & clone_split_flag) {
        flags0 = u8((flags0 | take_flag) & ~clone_split_flag);
        update_use_flags_rs();
    }
    // Added in 64 bits and capped, because a 32-bit sum could wrap near the end of the clock's
    // range and give a lock that has already passed.
    const u64 until = u64(now_ms()) + clone_lock_ms;
    m_clone_lock = until > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(until);
}

void inventory_item_object::on_was_cloned()
{
    centity::on_was_cloned();
    // Without this flag load_item_dynamic goes back to the static slot, so a forced slot does not
    // outlive the cloning in the dynamic record.
    flags0 = u8(flags0 & ~forced_slot_flag);
    if (flags0 & clone_split_flag) {
        flags0 = u8(flags0 & ~clone_split_flag);
        units(1);
    }
}

// ---- placement on the holder --------------------------------------------------------------------

void inventory_item_object::calc_item_xform(_matrix& out) const { (void)place_on_holder(out); }

bool inventory_item_object::place_on_holder(_matrix& out) const
{
    uobject* holder = parent.get();
    if (!holder)
        return false;
    // `out` is overwritten before the first test that can still fail. calc_item_xform ignores the
    // result and so leaves the item at the holder's own transform when there is no attach point;
    // update_xform works on a copy for the same reason.
    out = holder->xform;
    const base_npc* body = holder->dcast_base_npc();
    if (!body || !params)
        return false;
    const static_params& r = item_params();
    // The holder picks the point: 0 is the active one, 1 and 2 the next two, and any other value
    // falls to holder_attp2.
    const u32 sel = holder->holder_attp(this);
    const str_shared& holder_point = sel == 0 ? r.active_holder_attp
                                     : sel == 1 ? r.holder_attp
                                     : sel == 2 ? r.holder_attp1
                                                : r.holder_attp2;
    _matrix at;
    if (!attp_of(*holder, holder_point, at))
        return false;
    out = matrix4::mul(at, out);
    const str_shared& own_point = sel == 0 ? r.active_item_attp : r.item_attp;
    _matrix own;
    // An item without its own attach point still counts as placed; its origin then sits on the
    // holder's point.
    if (!attp_of(*this, own_point, own))
        return true;
    // A singular attach transform has no inverse: the item stays at the
    // holder's point rather than spreading NaN into the body's items.
    if (det3(own) == 0)
        return true;
    // The inverse of the item's own point is applied first, which brings that point, not the
    // item's origin, onto the holder's point.
    out = matrix4::mul(matrix4::inverse(own), out);
    return true;
}

void inventory_item_object::update_item_xform(_matrix& out) const
{
    const uobject* holder = parent.get();
    // An item with no holder, or one fixed to a bone, keeps the transform it came with.
    if (!holder || (att_bone_id != no_bone && holder))
        return;
    calc_item_xform(out);
    if (scaled(holder->scale)) {
        float x, y, z;
        // The holder's scale has entered the axes through its transform. Taking the angles out and
        // rebuilding the axes from sines and cosines gives them unit length again, while the
        // position is kept.
        _matrix::get_angles_xyz(x, y, z, out.i, out.j, out.k);
        const float sx = std::sin(-x), cx = std::cos(x), sy = std::sin(-y), cy = std::cos(y), sz = std::sin(-z),
                    cz = std::cos(z);
        out.i = {cy * cz - sx * sy * sz, -cx * sz, sx * cy * sz + sy * cz, 0};
        out.j = {sx * sy * cz + cy * sz, cx * cz, sy * sz - sx * cy * cz, 0};
        out.k = {-cx * sy, sx, cx * cy, 0};
        out.c.w = 1;
    }
    // The item's own scale comes after the rebuild, which would otherwise remove it. Each axis is
    // multiplied by its own factor, so the scale acts along the item's axes.
    if (scaled(scale)) {
        out.i = {out.i.x * scale.x, out.i.y * scale.x, out.i.z * scale.x, out.i.w * scale.x};
        out.j = {out.j.x * scale.y, out.j.y * scale.y, out.j.z * scale.y, out.j.w * scale.y};
        out.k = {out.k.x * scale.z, out.k.y * scale.z, out.k.z * scale.z, out.k.w * scale.z};
    }
}

void inventory_item_object::update_xform(u32 dt, _matrix& out)
{
    centity::update_xform(dt, out);
    // Only an item that hangs at one of its holder's attach points is
    // placed each frame; one without keeps the transform its own kind
    // gives it (a weapon in the hands), which saved games keep exactly.
    _matrix placed = out;
    if (att_bone_id == no_bone && place_on_holder(placed))
        update_item_xform(out);
}

void inventory_item_object::on_keepsakes_max()
{
    if (g_entities)
        g_entities->e_destroy(object_ref(this), 0);
}

::inventory* inventory_item_object::holder_inventory(const uobject* holder)
{
    // The casts on uobject are not const, hence the const_cast. Null comes back for no holder, for
    // one that is not human and for a human that is not the player.
    uobject* body = const_cast<uobject*>(holder);
    cplayer* player = body && body->dcast_human() ? body->dcast_cplayer() : nullptr;
    return player ? player->player_inventory() : nullptr;
}

void inventory_item_object::inventory_step(uobject* holder, u32 slot, int a, int b, int c, int d, int e, int f)
{
    human* body = holder ? holder->dcast_human() : nullptr;
    if (body)
        body->inventory_step(0, slot, a, 0, b, c, d, e, f);
}

u32 inventory_item_object::ui_type() const
{
    // Static-data keys repeat across classes: the class tells them apart.
    return params ? params->info.class_id + 0x9E3779B9u * (params->info.static_id + 1) : 0xFFFFFFFF;
}

s32 inventory_item_object::get_price() const { return g_game ? g_game->get_item_cost(ui_type(), 0, 1, false) : 0; }

const ui_item* inventory_item_object::get_icon() const
{
    return g_game ? g_game->item_icon(ui_type(), false) : nullptr;
}

void inventory_item_object::on_load_static_data()
{
    centity::on_load_static_data();
    // The record's slot is the starting value; a forced slot in the dynamic record or the slot in
    // the active record can replace it later.
    slot = item_params().slot;
}

void inventory_item_object::unload_dynamic()
{
    centity::unload_dynamic();
    // The holding link, the split mark and the taken mark belong to the state being unloaded and
    // must not carry over into the next load.
    m_holding = nullptr;
    flags0 = u8(flags0 & ~clone_split_flag);
    taken_mark = false;
}

void inventory_item_object::load_item_dynamic(u_archive& in)
{
    // The active pairs, flags and vector keep what the kind set up (a gas
    // mask's spend vector, a medkit's unused ampoule); the saved game
    // brings their values.
    for (u32 i = 0; i < 6; ++i)
        dynamic_u32[i] = i < 2 ? 0 : 0xFFFFFFFF;
    bp_flags_c = 0;
    item_place = in.r_u8(0, "item_place");
    flags0 = in.r_bool8(0, "flags0");
    trade_weight = in.r_u16(0, "trade_weight");
    slot = static_slot();
    const std::array<const char*, 6> fp_names = dynamic_fp32_names(), u_names = dynamic_u32_names();
    for (u32 i = 0; i < 6; ++i)
        dynamic_fp32[i] = in.r_fp32(0, fp_names[i]);
    for (u32 i = 0; i < 6; ++i)
        dynamic_u32[i] = in.r_u32(0, u_names[i]);
    bp_flags_c = in.r_u32(0, "bp_flags_c");
    // The byte is read whether or not it is used, or the fields after it would be read from the
    // wrong place. Without forced_slot_flag the static slot set above stands.
    const u8 forced = in.r_u8(0, "ui_force_slot_id");
    if (flags0 & forced_slot_flag)
        slot = checked_slot(forced, name().c_str());
}

void inventory_item_object::save_item_dynamic(u_archive& out) const
{
    out.w_u8(0, "item_place", "u8", item_place);
    out.w_bool8_bits(0, "flags0", "bool8", flags0);
    out.w_u16(0, "trade_weight", "u16", trade_weight);
    const std::array<const char*, 6> fp_names = dynamic_fp32_names(), u_names = dynamic_u32_names();
    for (u32 i = 0; i < 6; ++i)
        out.w_fp32(0, fp_names[i], "fp32", dynamic_fp32[i]);
    for (u32 i = 0; i < 6; ++i)
        out.w_u32(0, u_names[i], "u32", dynamic_u32[i]);
    out.w_u32(0, "bp_flags_c", "u32", bp_flags_c);
    // Written even when no slot is forced, to match the unconditional read; the flag in flags0
    // decides whether it counts.
    out.w_u8(0, "ui_force_slot_id", "u8", u8(slot));
}

std::array<const char*, 6> inventory_item_object::dynamic_u32_names() const
{
    return {p1_u32(), p2_u32(), p3_u32(), p4_u32(), p5_u32(), p6_u32()};
}

std::array<const char*, 6> inventory_item_object::dynamic_fp32_names() const
{
    return {p1_fp32(), p2_fp32(), p3_fp32(), p4_fp32(), p5_fp32(), p6_fp32()};
}

void inventory_item_object::load_dynamic(u_archive& in, u16 version)
{
    load_item_dynamic(in);
    centity::load_dynamic(in, version);
    // A countdown belongs to the active record, so loading the dynamic one cancels what was
    // pending.
    m_wish_spatial_register = 0;
}

void inventory_item_object::save_dynamic(u_archive& out)
{
    save_item_dynamic(out);
    centity::save_dynamic(out);
}

void inventory_item_object::load_item_active(u_archive& in)
{
    m_condition = in.r_fp32(0, "_condition");
    const u8 bits = in.r_bool8(0, "flags0");
    // Bits 0 to 2 go straight into flags0, and bit 3 stands for taken_with_holder_flag. A stored
    // 0x0A thus sets bit 1 and that flag, while the bits outside the cleared mask keep what they
    // had.
    flags0 = u8((flags0 & ~(activated_flag | take_flag | ammo_flag | taken_with_holder_flag)) | (bits & 0x07) |
                ((bits & 0x08) ? taken_with_holder_flag : 0));
    item_place = in.r_u8(0, "_item_place");
    const u32 left = in.r_u32(0, "_just_cloned");
    // Stored as time left: 500 read at engine time 2000 gives a lock until 2500. 0 means that
    // there was no lock and 0xFFFFFFFF that it had passed.
    if (left != 0 && left != 0xFFFFFFFF) {
        const u64 until = u64(now_ms()) + left;
        m_clone_lock = until > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(until);
    } else if (left == 0xFFFFFFFF && m_clone_lock == 0) {
        // A passed lock: no lock, kept as passed (the first millisecond),
        // so the item saves again as it was saved.
        m_clone_lock = 1;
    }
    slot = checked_slot(in.r_u8(0, "inv_slot"), name().c_str());
    const char* fp_names[5] = {p1_fp32_active(), "p2_fp32", "p3_fp32", "p4_fp32", "p5_fp32"};
    for (u32 i = 0; i < 5; ++i)
        active_fp32[i] = in.r_fp32(0, fp_names[i]);
    const char* u_names[6] = {"p1_u32", p2_u32_active(), "p3_u32", "p4_u32", "p5_u32", "p6_u32"};
    for (u32 i = 0; i < 6; ++i)
        active_u32[i] = in.r_u32(0, u_names[i]);
    // p6 is a time stamp stored as its age.
    const u32 age = active_u32[5];
    // 0xFFFFFFFF stays as it is and 0xFFFFFFFE stands for a stamp of 0. Another age is subtracted
    // from the clock: 300 at time 1000 gives 700. An age above the clock wraps, and the unsigned
    // subtraction on saving wraps back to the right age.
    active_u32[5] = age == 0xFFFFFFFF ? age : age == 0xFFFFFFFE ? 0 : now_ms() - age;
    flags_active = in.r_u32(0, "flags_active");
    active_vec = in.r_vec3f(0, "vec3f_active");
}

void inventory_item_object::save_item_active(u_archive& out) const
{
    out.w_fp32(0, "_condition", "fp32", m_condition);
    const u8 bits = u8((flags0 & 0x07) | ((flags0 & taken_with_holder_flag) ? 0x08 : 0));
    out.w_bool8_bits(0, "flags0", "bool8", bits);
    out.w_u8(0, "_item_place", "u8", item_place);
    const u32 now = now_ms();
    // The counterpart of the load: a lock until 2500 saves as 500 at time 2000 and as 0xFFFFFFFF
    // at time 3000. A lock of 0 stays 0.
    const u32 left = m_clone_lock == 0 ? 0 : m_clone_lock > now ? m_clone_lock - now : 0xFFFFFFFF;
    out.w_u32(0, "_just_cloned", "u32", left);
    out.w_u8(0, "inv_slot", "u8", u8(slot));
    const char* fp_names[5] = {p1_fp32_active(), "p2_fp32", "p3_fp32", "p4_fp32", "p5_fp32"};
    for (u32 i = 0; i < 5; ++i)
        out.w_fp32(0, fp_names[i], "fp32", active_fp32[i]);
    const char* u_names[6] = {"p1_u32", p2_u32_active(), "p3_u32", "p4_u32", "p5_u32", "p6_u32"};
    const u32 stamp = active_u32[5];
    for (u32 i = 0; i < 5; ++i)
        out.w_u32(0, u_names[i], "u32", active_u32[i]);
    out.w_u32(0, u_names[5], "u32", stamp == 0xFFFFFFFF ? stamp : stamp == 0 ? 0xFFFFFFFE : now - stamp);
    out.w_u32(0, "flags_active", "u32", flags_active);
    out.w_vec3f(0, "vec3f_active", "vec3f", active_vec);
}

void inventory_item_object::load_active(u_archive& in, u16 version)
{
    load_item_active(in);
    centity::load_active(in, version);
    m_wish_spatial_register = in.r_u8(0, "_wish_spatial_register");
}

void inventory_item_object::save_active(u_archive& out)
{
    save_item_active(out);
    centity::save_active(out);
    out.w_u8(0, "_wish_spatial_register", "u8", m_wish_spatial_register);
}

bool inventory_item_object::get_loot(const cplayer* player, float& factor) const
{
    if (!player)
        return false;
    factor = cplayer::balance(player->loot);
    return true;
}

// ---- the world form -----------------------------------------------------------------------------

namespace {

// The player's room for the item: how_much's amount.
u32 room_of(const cplayer* player, const inventory_item_object& item, u32 extra)
{
    const inventory* items = player ? player->player_inventory() : nullptr;
    // Without a player or an inventory the room is 0, so the callers treat the item as one that
    // does not fit.
    return items ? items->how_much(&item, 1, 0, extra, nullptr).amount : 0;
}

const base_npc* body_of(const uobject* object)
{
    return object ? const_cast<uobject*>(object)->dcast_base_npc() : nullptr;
}

} // namespace

bool inventory_item_object::can_be_taken(const cplayer* player, int report, int& useless, int force, u32 extra) const
{
    // Cleared first, so an early return does not leave the caller with an old value.
    useless = 0;
    const uobject* holder = parent.get();
    if (!player && !holder)
        return false;
    if (player && holder == player)
        return false;
    if (is_dynamic())
        return false;
    int entity_useless = 0;
    // The entity's answer settles the matter when it is a yes without the useless mark; otherwise
    // the item's own rules below decide.
    if (centity::can_be_taken(player, report, entity_useless, force, 0) && entity_useless == 0)
        return true;
    if (!use_listeners.empty())
        return false;
    if (player) {
        // A force other than 0 skips this test, but not the test for room that follows.
        if (force == 0 && !(flags0 & take_flag) && !check_ammo_for_player())
            return false;
        // With no room and nothing else to do for the player, `report` decides: 1 returns true
        // with useless set to 1, so that the item can still be shown, and 0 returns false.
        if (room_of(player, *this, extra) == 0 && !can_do_something(player)) {
            useless = report;
            return report != 0;
        }
    }
    if (!holder || !holder->is_alive())
        return true;
    if (att_bone_id == no_bone) {
        const base_npc* body = body_of(holder);
        if (!params || !item_params().can_be_taken_as_child || !body)
            return false;
        if (!body->is_alive() && !body->is_dying() && body->slow_physics_shell())
            return true;
        return body->zombie_links() != 0;
    }
    // For an item on a bone the chain of parents is climbed to the top. If the top or the direct
    // holder is a body, the top must be dead; between other objects the item can be taken.
    const uobject* root = holder;
    while (root->parent.get())
        root = root->parent.get();
    if (body_of(root) || body_of(holder))
        return !root->is_alive();
    return true;
}

void inventory_item_object::e_reparent(const object_ref& holder) { (void)set_parent(holder, parent_context{}); }

void inventory_item_object::apply_take_effects(const object_ref& holder, const object_ref& taker)
{
    uobject* from = holder.get();
    centity* body = from ? from->dcast_centity() : nullptr;
    if (!body || !params)
        return;
    cphysics_shell* shell = body->slow_physics_shell();
    if (!shell || shell->read_flag(8))
        return;
    const uobject* to = taker.get();
    const _vector c = center();
    // Without a taker the eye falls back to the item's centre, which makes the impulse below zero.
    const _vector eye = to ? to->eye_position() : c;
    const float k = item_params().take_impulse;
    // The push goes from the item towards the taker's eye and grows with the distance: 2 units
    // along x with a take_impulse of 5 gives (10, 0, 0). It acts on the former holder's shell, not
    // on the item.
    shell->apply_fi({k * (eye.x - c.x), k * (eye.y - c.y), k * (eye.z - c.z)}, true, 0xFFFF);
}

void inventory_item_object::use_begin(const object_ref& user)
{
    uobject* object = user.get();
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    // A player who may not take the item or has no room for it gets the plain entity use, and the
    // item is not moved. Users other than the player skip both tests.
    if (player && (!(flags0 & take_flag) || room_of(player, *this, 0) == 0)) {
        centity::use_begin(user);
        return;
    }
    // The move is immediate here: the holder before it is the one the
    // item is taken from.
    const object_ref before = parent;
    e_reparent(user);
    centity::use_begin(user);
    apply_take_effects(before, user);
}

void inventory_item_object::use_end(const object_ref& user)
{
    centity::use_end(user);
    if (g_level)
        g_level->request_use_refresh(engine.timing().engine_time(), engine.timing().delta_ms());
}

float inventory_item_object::usage_distance(human* user) const
{
    const float distance = centity::usage_distance(user);
    // A distance of 0 or less from the entity is replaced by 3.
    return distance > 0 ? distance : 3.0f;
}

const str_shared& inventory_item_object::use_caption() const
{
    return params && item_params().hr_class.size() ? item_params().hr_class : centity::use_caption();
}

void inventory_item_object::use_action(const cplayer* player, str_shared& action, str_shared& action_replace)
{
    centity::use_action(player, action, action_replace);
    static const str_shared empty_text("");
    if (action == str_shared::empty)
        action = empty_text;
    if (action_replace == str_shared::empty && params)
        action_replace = item_params().using_action;
}

void inventory_item_object::wish_spatial_register(const object_ref& requester)
{
    const uobject* player = g_level ? g_level->player() : nullptr;
    // A request by the player is put off: update_state counts down from 2 and registers on its
    // second pass. Other requesters get the registration at once.
    if (requester.get() == player)
        m_wish_spatial_register = 2;
    else
        spatial_register();
}

void inventory_item_object::update_state(u32 dt)
{
    centity::update_state(dt);
    // The countdown stands still while the item has a parent, so a held item is not registered and
    // continues once it is free.
    if (parent.get() || m_wish_spatial_register == 0)
        return;
    if (--m_wish_spatial_register == 0)
        spatial_register();
}

void inventory_item_object::on_after_independent(const object_ref& old_parent, const parent_context& context)
{
    taken_mark = false;
    centity::on_after_independent(old_parent, context);
    // Asked after the entity's own handling, so the destruction is not requested until that has
    // finished with the item.
    if (may_be_destroyed() && g_entities)
        g_entities->e_destroy(object_ref(this), 0);
}
