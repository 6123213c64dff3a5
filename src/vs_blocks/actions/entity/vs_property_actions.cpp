/*
 * Carries out the script blocks that change a target object: a human's properties, pickup flags,
 * ambient occlusion, aux values, blinking, lamp shadows, material sets and health borders, plus
 * the HUD's hit marker. An action's execute resolves the weak target, casts it where a certain
 * kind is needed and applies the change; execute_detach, where defined, reverts the change,
 * signals a pin or does both. Occlusion and blink state share the object's first word, edited here
 * through change_word0 with a function from old word to new, so neighbouring fields survive.
 * Loading reads the fields into locals and tests the archive once before assigning, so damaged
 * data never leaves a block half loaded.
 */
#include "vs_blocks/actions/entity/vs_property_actions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/coloranim.h"
#include "game/items/inventory_item_object.h"
#include "game/level/level_objects.h"
#include "game/world/lamp.h"
#include "objects/base/human.h"
#include "objects/base/uobject.h"
#include "objects/effects/uobject_effect.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/centity.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/coloranim_library.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"

namespace vs {

namespace {

void log_damaged(const block& item, const char* what)
{
    rlog("!G script [%s]: damaged %s, defaults kept", item.dbg_script(), what);
}

// ---- the ambient-occlusion fields of the first render word ----

void write_dao_target(uobject& object, u16 value)
{
    // The field is cleared before the OR; otherwise bits of the old target would stay mixed into
    // the new one. The value is widened to u64 before the shift so that no bits are lost in a
    // narrower type.
    object.change_word0([value](u64 word) {
        return (word & ~renderable::dao_target_bits) | (u64(value) << renderable::dao_target_shift);
    });
}

void write_dao_current(uobject& object, u16 value)
{
    object.change_word0([value](u64 word) {
        return (word & ~renderable::dao_current_bits) | (u64(value) << renderable::dao_current_shift);
    });
}

void set_word0_bit(uobject& object, u64 bit, bool on)
{
    object.change_word0([bit, on](u64 word) { return on ? word | bit : word & ~bit; });
}

// The children that carry a model, depth first in list order; a child
// that is gone, unregistered or without a model hides its own children.
void dao_children(uobject& parent, u16 value, bool immediate)
{
    for (const uobject::object_ref& each : parent.owner_children()) {
        uobject* child = each.get();
        if (!child || child->id == entities_core::no_id || !child->model)
            continue;
        if (immediate)
            write_dao_current(*child, value);
        // Children have the dynamic bit cleared whatever the action's flags say; only the target
        // itself can have it set, in execute.
        set_word0_bit(*child, renderable::dao_dynamic, false);
        dao_children(*child, value, immediate);
    }
}

// The first attached child that is an item offered with its holder (the
// loot flag).
bool carries_loot(const uobject& object)
{
    // Only direct children are searched, unlike the recursion in dao_children, so an item held by
    // a child is not found.
    for (const uobject::object_ref& each : object.owner_children()) {
        uobject* child = each.get();
        inventory_item* item = child ? child->dcast_inventory_item() : nullptr;
        if (item && item->taken_with_holder())
            return true;
    }
    return false;
}

void set_item_flag(inventory_item_object& item, u8 bit, bool on)
{
    // The arithmetic is done in int, hence the casts back to u8; the other bits of flags0 keep
    // their values.
    item.flags0 = on ? u8(item.flags0 | bit) : u8(item.flags0 & ~bit);
    // The refresh follows each single flag change, so setting two flags on an item runs it twice.
    item.update_use_flags_rs();
}

} // namespace

// ---- named properties of humans -------------------------------------------------------

void action_property::enumerate_input_pins(input_enumerator each)
{
    each(set, "set");
    each(check, "check");
    each(remove, "remove");
}

void action_property::enumerate_output_pins(output_enumerator each)
{
    each(out, "out");
    each(out_fail, "out fail");
}

human* action_property::subject(const gtl::weak_ptr<uobject>& target) const
{
    // Null from this method means silence rather than failure: the do_ methods then skip report,
    // and neither output pin fires.
    if (name.size() == 0)
        return nullptr;
    uobject* found = living_object(target);
    return found ? found->dcast_human() : nullptr;
}

void action_property::report(bool ok) const
{
    // One pin fires per call, so a graph can branch on the result without seeing both.
    if (ok)
        out.signal();
    else
        out_fail.signal();
}

void action_property::do_set(const gtl::weak_ptr<uobject>& target)
{
    if (human* who = subject(target))
        report(who->set_property(name, value));
}

void action_property::do_remove(const gtl::weak_ptr<uobject>& target)
{
    if (human* who = subject(target))
        report(who->remove_property(name));
}

void action_property::do_check(const gtl::weak_ptr<uobject>& target)
{
    human* who = subject(target);
    if (!who)
        return;
    s32 found = 0;
    // The property must exist and match. Because && stops at a failed get_property, a human
    // without the property gives "out fail" even when the wanted value is 0, although found also
    // starts at 0.
    report(who->get_property(name, found) && found == value);
}

void action_property::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const str_shared stored_name = in.r_str(0, "name");
    const s32 stored_value = in.r_s32(0, "value");
    if (in.failed()) {
        log_damaged(*this, "property block");
        return;
    }
    name = stored_name;
    value = stored_value;
}

void action_property::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_str(0, "name", "stringz", name);
    out.w_s32(0, "value", "s32", value);
}

// ---- usefulness for the player ------------------------------------------------------------

void action_set_useful::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found)
        return;
    // Held until the method returns, so the child scan in carries_loot and the flag writes happen
    // under one lock.
    gtl::intrusive_base::owner_lock hold(*found);
    inventory_item* item = found->dcast_inventory_item();
    const bool useful = (flags & flag_useful) != 0;
    // Only an inventory_item_object takes this branch, and flag_require_loot plays no part in it.
    // Another kind of inventory item falls through to the loot test below like any other object.
    if (inventory_item_object* taken = item ? item->dcast_inventory_item_object() : nullptr) {
        set_item_flag(*taken, inventory_item_object::take_flag, useful);
        set_item_flag(*taken, inventory_item_object::ammo_flag, useful);
        if (g_level)
            g_level->request_use_refresh(engine.timing().engine_time(), engine.timing().delta_ms());
        return;
    }
    // With flag_require_loot clear the children are not scanned at all. With it set, an object
    // without a loot item is left unchanged and only logged.
    if (!(flags & flag_require_loot) || carries_loot(*found)) {
        found->set_object_flag(object_flag::useful, true);
        return;
    }
    rlog("! G action_set_useful: target(%s) is not inventory-item and doesn't have any attached loot inventory items",
         found->name().c_str());
}

void action_set_useful::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const u8 stored = in.r_bool8(0, "flags0");
    if (in.failed()) {
        log_damaged(*this, "useful block");
        return;
    }
    // Bits outside the two known flags are dropped, so a stored 0x07 loads as 0x03.
    flags = stored & (flag_useful | flag_require_loot);
}

void action_set_useful::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool8_bits(0, "flags0", "bool8", flags);
}

// ---- ambient occlusion ---------------------------------------------------------------------

u16 action_set_dao_value::dao_of_percent(u32 percent)
{
    // Limiting to 100 first keeps the result within u16. The conversion truncates: 50 percent
    // gives 32767.5 and is stored as 32767, while 100 percent gives exactly 65535.
    const float scaled = float(std::min<u32>(percent, 100)) / 100.0f * 65535.0f;
    return u16(std::clamp(scaled, 0.0f, 65535.0f));
}

void action_set_dao_value::execute(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get()) {
        gtl::intrusive_base::owner_lock hold(*found);
        const u16 value = dao_of_percent(percent());
        const bool immediate = (packed & flag_immediate) != 0;
        // The target field is written in every case, the current one only with flag_immediate.
        // Without that flag the current value stays as it was, here and on the children.
        write_dao_target(*found, value);
        if (immediate)
            write_dao_current(*found, value);
        set_word0_bit(*found, renderable::dao_dynamic, (packed & flag_auto_dao) != 0);
        dao_children(*found, value, immediate);
    }
    // This stands outside the if, so a vanished target still fires "finish", and the owner lock is
    // already released when it does.
    finish.signal();
}

void action_set_dao_value::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    (void)object;
    // Detaching leaves the occlusion as execute set it and only signals the pin.
    finish.signal();
}

void action_set_dao_value::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const u32 stored = in.r_u32(0, "dao_val");
    const u8 stored_flags = in.r_bool8(0, "flags");
    if (in.failed()) {
        log_damaged(*this, "dao block");
        return;
    }
    // A percent past the range would overflow the packing: clamp it first.
    packed = std::min<u32>(stored & value_bits, 100);
    // The file's flag bits 0 and 1 move to bits 30 and 31 of the packed word. A "dao_val" of 250
    // with flags 0x2 is clamped to 100 and ends up as 0x80000064.
    if (stored_flags & 0x1)
        packed |= flag_auto_dao;
    if (stored_flags & 0x2)
        packed |= flag_immediate;
}

void action_set_dao_value::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    // percent() strips the two flag bits, which go into their own byte below; writing the packed
    // word itself would mix them into the percent.
    out.w_u32(0, "dao_val", "u32", percent());
    const u8 stored_flags = u8(((packed & flag_auto_dao) ? 0x1 : 0) | ((packed & flag_immediate) ? 0x2 : 0));
    out.w_bool8_bits(0, "flags", "bool8", stored_flags);
}

// ---- aux values -----------------------------------------------------------------------------

action_set_aux_value::action_set_aux_value() : action(true)
{
    // A new block loops and acts on all three axes until level data says otherwise.
    looped = true;
    enabled[0] = enabled[1] = enabled[2] = true;
}

action_set_aux_value::~action_set_aux_value()
{
    // An end still queued after this point would refer to a block that no longer exists.
    withdraw_end();
}

void action_set_aux_value::withdraw_end() const
{
    timer_queue& timers = engine.timing().queue();
    // Repeated until remove reports nothing left, because several executions can each have handed
    // out an end callback.
    while (timers.remove(end_callback())) {
    }
}

void action_set_aux_value::execute(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get()) {
        gtl::intrusive_base::owner_lock hold(*found);
        // The object receives the block itself together with the callback that reports the end.
        // Nothing is signalled here, so "finish" depends on that callback, and a vanished target
        // never produces it.
        found->vs_aux_value(this, end_callback());
    }
}

void action_set_aux_value::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    (void)object;
    // Only the pin fires; the object's aux values and any queued end are left alone.
    finish.signal();
}

void action_set_aux_value::unlink()
{
    // The queued end is withdrawn before the base unlinks the block, so it cannot arrive at a
    // block already taken out of the graph.
    withdraw_end();
    action::unlink();
}

str_shared action_set_aux_value::view_info() const
{
    // An animation curve takes precedence over the fixed values, which are shown only when there
    // is none.
    if (curve)
        return curve->name;
    std::string text;
    char number[32];
    for (u32 axis = 0; axis < 3; ++axis)
        if (enabled[axis]) {
            // Disabled axes are skipped without a placeholder, and each number leaves a trailing
            // space: 0.5, 1 and 0.25 with Y disabled read "0.50 0.25 ". Output longer than the
            // buffer is cut by snprintf, not written past it.
            std::snprintf(number, sizeof number, "%.2f ", double(values[axis]));
            text += number;
        }
    return str_shared(text.c_str());
}

str_shared action_set_aux_value::caption() const
{
    std::string text = "set_aux: ";
    if (enabled[0])
        text += "X  ";
    if (enabled[1])
        text += "Y  ";
    if (enabled[2])
        text += "Z";
    return str_shared(text.c_str());
}

void action_set_aux_value::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const str_shared anim_name = archive_fields::r_reference(in, 0, "coloranim", "ref_coloranim");
    const bool stored_looped = in.r_bool(0, "looped");
    const bool x = in.r_bool(0, "enabled_x");
    const bool y = in.r_bool(0, "enabled_y");
    const bool z = in.r_bool(0, "enabled_z");
    const _vec4<float> color = in.r_color_vec4f(0, "color");
    const _vec3<s32> times = in.r_vec3i(0, "blend_time");
    if (in.failed()) {
        log_damaged(*this, "aux value block");
        return;
    }
    // The name is looked up only after the archive check, and only when the library exists and a
    // name was stored; otherwise the block has no curve.
    curve = canim_lib && anim_name.size() ? canim_lib->get_animation(anim_name) : nullptr;
    looped = stored_looped;
    enabled[0] = x, enabled[1] = y, enabled[2] = z;
    // The fourth colour component is read to keep the archive layout but not stored; save_dynamic
    // writes 0 in its place.
    values[0] = color.x, values[1] = color.y, values[2] = color.z;
    blend_times[0] = u32(times.x), blend_times[1] = u32(times.y), blend_times[2] = u32(times.z);
}

void action_set_aux_value::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    // The block keeps the curve rather than its name, so the name is taken from the curve, and a
    // block without one writes an empty name.
    out.w_str(0, "coloranim", "ref_coloranim", curve ? curve->name : str_shared());
    out.w_bool(0, "looped", "bool", looped);
    out.w_bool(0, "enabled_x", "bool", enabled[0]);
    out.w_bool(0, "enabled_y", "bool", enabled[1]);
    out.w_bool(0, "enabled_z", "bool", enabled[2]);
    out.w_color_vec4f(0, "color", "color, vec4f", {values[0], values[1], values[2], 0});
    out.w_vec3i(0, "blend_time", "vec3i", {s32(blend_times[0]), s32(blend_times[1]), s32(blend_times[2])});
}

// ---- blinking ---------------------------------------------------------------------------------

void action_blink::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found)
        return;
    const bool prevent = blink_prevent;
    found->change_word0([prevent](u64 word) {
        // All bits change in one step. The script bit is set first, then blink_off is cleared if
        // asked, and only then is dao_blink derived, because it depends on the final blink_off.
        // With blink_off set and blink_prevent false, dao_blink therefore ends up clear.
        word |= uobject_effect::script_blink;
        if (prevent)
            word &= ~uobject_effect::blink_off;
        const bool shown = !(word & uobject_effect::blink_off);
        return shown ? word | uobject_effect::dao_blink : word & ~uobject_effect::dao_blink;
    });
}

void action_blink::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found)
        return;
    found->change_word0([](u64 word) {
        word &= ~uobject_effect::script_blink;
        // With the script bit gone, the object's own use_blink decides: dao_blink stays on only if
        // use_blink is set and blink_off is clear. blink_off itself is not touched here.
        const bool shown = (word & uobject_effect::use_blink) && !(word & uobject_effect::blink_off);
        return shown ? word | uobject_effect::dao_blink : word & ~uobject_effect::dao_blink;
    });
}

void action_blink::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const bool stored = in.r_bool(0, "blink_prevent");
    if (in.failed()) {
        log_damaged(*this, "blink block");
        return;
    }
    blink_prevent = stored;
}

void action_blink::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool(0, "blink_prevent", "bool", blink_prevent);
}

// ---- lamp shadows ---------------------------------------------------------------------------

void action_shadowed::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    lamp* light = found ? found->dcast_lamp() : nullptr;
    if (!light)
        return;
    {
        // The inner scope releases the lock before on_end, so whatever on_end triggers does not
        // run with this object locked. A target that is gone or no lamp has returned earlier,
        // without on_end.
        gtl::intrusive_base::owner_lock hold(*found);
        light->vs_shadowed(1);
    }
    on_end();
}

void action_shadowed::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (lamp* light = found ? found->dcast_lamp() : nullptr) {
        gtl::intrusive_base::owner_lock hold(*found);
        // Detaching switches the shadows back off and fires no pin.
        light->vs_shadowed(0);
    }
}

// ---- material sets ---------------------------------------------------------------------------

void action_override_material::select(const gtl::weak_ptr<uobject>& object, const str_shared& name)
{
    // Serves both directions: execute passes the preset and execute_detach an empty name, and both
    // go through the same search.
    uobject* found = living_object(object);
    if (!found || !found->model)
        return;
    gtl::intrusive_base::owner_lock hold(*found);
    uskeleton::skeleton* control = found->model->control();
    if (!control)
        return;
    u16 chosen = no_set;
    if (control->model) {
        const u_vector<str_shared>& names = control->model->materials.set_names;
        // The first match wins. Stopping below no_set keeps the index within u16 and keeps a real
        // set from being mistaken for the "no set" mark. With sets "a", "b", "c", the preset "b"
        // selects 1.
        for (u32 i = 0; i < names.size() && i < no_set; ++i)
            if (names[i] == name) {
                chosen = u16(i);
                break;
            }
    }
    // Written even when nothing matched or the skeleton has no model, so an earlier selection does
    // not linger.
    control->material_set = chosen;
}

void action_override_material::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const str_shared stored = archive_fields::r_reference(in, 0, "preset", "choose");
    if (in.failed()) {
        log_damaged(*this, "material block");
        return;
    }
    preset = stored;
}

void action_override_material::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_str(0, "preset", "choose", preset);
}

// ---- the hit marker --------------------------------------------------------------------------

void action_show_hitmark::execute(const gtl::weak_ptr<uobject>& object)
{
    if (living_object(object) && g_game && g_game->hud) {
        // A bit mask: bit 0 is always set, hit_attach adds bit 2 and hit_friend adds bit 1. Both
        // together give 5 | 2 = 7, neither gives 1.
        int kinds = hit_attach ? 5 : 1;
        if (hit_friend)
            kinds |= 2;
        g_game->hud->show_hitmark(kinds, 0.0f, hit_power);
    }
    // Called whether or not a marker was shown, so a missing HUD does not stall the graph.
    on_end();
}

void action_show_hitmark::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const bool attach = in.r_bool(0, "_hit_attach");
    const bool friendly = in.r_bool(0, "_hit_friend");
    const float power = in.r_fp32(0, "_hit_power");
    if (in.failed()) {
        log_damaged(*this, "hit mark block");
        return;
    }
    hit_attach = attach;
    hit_friend = friendly;
    hit_power = power;
}

void action_show_hitmark::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool(0, "_hit_attach", "bool", hit_attach);
    out.w_bool(0, "_hit_friend", "bool", hit_friend);
    out.w_fp32(0, "_hit_power", "fp32", hit_power);
}

// ---- health caps -----------------------------------------------------------------------------

void action_cap_health::enumerate_output_pins(output_enumerator each)
{
    // The base lists its own pins first; "finish detach" is added after them.
    action::enumerate_output_pins(each);
    each(finish_detach, "finish detach");
}

void action_cap_health::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    centity* entity = found ? found->dcast_centity() : nullptr;
    if (!entity)
        return;
    {
        gtl::intrusive_base::owner_lock hold(*found);
        // The borders go through unchanged, and the two flag bits are passed as separate 0 or 1
        // arguments.
        entity->vs_cap_health(low_health_border, high_health_border, flags & flag_full_protection ? 1 : 0,
                              flags & flag_exclude_collision ? 1 : 0);
    }
    on_end();
}

void action_cap_health::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    centity* entity = found ? found->dcast_centity() : nullptr;
    if (!entity)
        return;
    {
        gtl::intrusive_base::owner_lock hold(*found);
        // These are the same values a new block starts with: both borders -1 and both flags clear.
        entity->vs_cap_health(-1.0f, -1.0f, 0, 0);
    }
    // Detaching has its own pin, so a graph can tell the lifting of the cap from its start. It
    // fires after the lock is released, and not at all when the target is no entity.
    finish_detach.signal();
}

void action_cap_health::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const float low = in.r_fp32(0, "low_health_border");
    const float high = in.r_fp32(0, "high_health_border");
    const bool full = in.r_bool(0, "full_protection");
    const bool collision = in.r_bool(0, "exclude_collision");
    if (in.failed()) {
        log_damaged(*this, "health cap block");
        return;
    }
    low_health_border = low;
    high_health_border = high;
    // The flags byte is rebuilt from the two bools, so no bit from before the load survives.
    flags = u8((full ? flag_full_protection : 0) | (collision ? flag_exclude_collision : 0));
}

void action_cap_health::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_fp32(0, "low_health_border", "fp32", low_health_border);
    out.w_fp32(0, "high_health_border", "fp32", high_health_border);
    out.w_bool(0, "full_protection", "bool", (flags & flag_full_protection) != 0);
    out.w_bool(0, "exclude_collision", "bool", (flags & flag_exclude_collision) != 0);
}

} // namespace vs
