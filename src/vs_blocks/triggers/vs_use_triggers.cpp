/*
 * Links triggers to the entities they name and turns the use events those entities report into
 * output signals. Linking puts the trigger in an entity's listener list and notes the entity in
 * m_listed, so that unlinking or destruction can take it out again. For trigger_use, each reported
 * event must pass the on/off state, the begun or can_use_shown flag where it applies, and filter
 * before an output fires. The same flags let deactivation close whatever is still open, and they
 * travel in the save data.
 */
#include "vs_blocks/triggers/vs_use_triggers.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/base/human.h"
#include "objects/kinds/centity.h"
#include "vs_blocks/triggers/entity_lists.h"

namespace vs {

namespace {

// Level data and save data use different layouts: blink suppression is bit 0 here but bit 2 among
// the saved bits, so the two sets cannot be exchanged.
constexpr u8 flag_blink_suppressed = 1;
constexpr u8 flag_end_needs_begin = 2;
// Bits of the saved "flags".
constexpr u8 saved_begun = 1;
constexpr u8 saved_can_use_shown = 2;
constexpr u8 saved_blink_suppressed = 4;

void log_damaged(const block& item, const char* what)
{
    rlog("!G script [%s]: damaged %s, defaults kept", item.dbg_script(), what);
}

const uobject* first_of(const pin_output& out)
{
    return target_ref::get_target(out, 0, 0, 0).get();
}

// The class list as stored: bytes from version 20 on, 32-bit values (their
// low bytes kept) before. A list beyond the limit is refused and empty.
bool read_classes(u_archive& in, u16 version, u_vector32<u8>& out)
{
    out.clear();
    if (version >= 20) {
        in.r_u8_array(0, "mp_classes", out);
    } else {
        u_vector<u32> wide;
        in.r_u32_array(0, "mp_classes", wide);
        if (!out.reserve(wide.size()))
            return false;
        for (const u32 each : wide)
            (void)out.push_back(u8(each));
    }
    // An oversized list still returns true, so the other settings of the record load; false is
    // kept for a failed reservation, which makes the caller drop the whole record.
    if (out.size() > trigger_use::max_classes) {
        rlog("! script use trigger: %u player classes, more than %u; the list is left empty", out.size(),
             trigger_use::max_classes);
        out.clear();
    }
    return true;
}

} // namespace

// ---- trigger_use ----

trigger_use::trigger_use()
{
    // These members are not declared in trigger_use itself, so their defaults have to be assigned
    // here; load_dynamic leaves them standing when the data is damaged.
    allow_end = true;
    usage_distance = 2.0f;
    use_offset = {0, -0.1f};
}

trigger_use::~trigger_use()
{
    m_listed.withdraw_all([this](uobject& object) {
        if (centity* entity = object.dcast_centity()) {
            // The trigger leaves the list before the entity updates its use flags, so the update
            // works from a list without it.
            leave_list<itrigger_use>(entity->use_listeners, this);
            entity->update_use_flags();
        }
    });
}

void trigger_use::enumerate_input_pins(input_enumerator each)
{
    trigger_ee::enumerate_input_pins(each);
    each(blink_on, "Blink On");
    each(blink_off, "Blink Off");
}

void trigger_use::enumerate_output_pins(output_enumerator each)
{
    trigger_ee::enumerate_output_pins(each);
    each(can_use_out, "Can Use");
    each(cant_use_out, "Cant Use");
}

bool trigger_use::active(const human* who) const
{
    if (!is_on())
        return false;
    if (user_team == 0)
        return true;
    // Reached only with a team set: a missing network core, a null `who` or a player without a
    // record then makes the trigger inactive. With user_team 0 none of them is needed.
    const net_player* record =
        unet && who ? unet->find_player(gtl::weak_ptr<uobject>(const_cast<human*>(who))) : nullptr;
    return record && u8(record->team()) == user_team;
}

bool trigger_use::class_allowed(const uobject& user) const
{
    const u8 mine = u8(user.mp_class_type());
    return mp_classes.empty() || std::find(mp_classes.begin(), mp_classes.end(), mine) != mp_classes.end();
}

// Three cases pass. The first target passes without the base filter when there is no class list,
// which also serves end_one and cant_use_one, as they hand in a target as the user. Any other
// living user needs both the base filter and an allowed class. Without a user, the event passes
// only if neither an initiator nor a class list is set.
bool trigger_use::filter(const object_ref& user)
{
    if (!is_on())
        return false;
    const uobject* who = user.get();
    if (target_ref::get_targets_count(target, 0) > 0 && who && who == first_of(target) && mp_classes.empty())
        return true;
    if (who)
        return trigger_ee::filter(user) && class_allowed(*who);
    return target_ref::get_targets_count(initiator, 0) == 0 && mp_classes.empty();
}

void trigger_use::begin(const object_ref& user)
{
    if (!filter(user))
        return;
    // Set before the signal, so whatever the signal sets off finds the state already updated.
    begun = true;
    event.signal();
}

void trigger_use::end(const object_ref& user)
{
    // With end_needs_begin set, a second end in a row is dropped because the first cleared begun;
    // without it, each end that passes the filter signals.
    if (!is_on() || (end_needs_begin && !begun) || !filter(user))
        return;
    begun = false;
    end_out.signal();
}

void trigger_use::can_use(const object_ref& user)
{
    // can_use_shown lets one signal through per change: can_use, can_use, cant_use, cant_use gives
    // one Can Use and one Cant Use.
    if (!is_on() || can_use_shown || !filter(user))
        return;
    can_use_shown = true;
    can_use_out.signal();
}

void trigger_use::cant_use(const object_ref& user)
{
    if (!is_on() || !can_use_shown || !filter(user))
        return;
    can_use_shown = false;
    cant_use_out.signal();
}

void trigger_use::link()
{
    // Leaves the lists of an earlier link first, so linking again does not build on old entries.
    unlink();
    trigger_ee::link();
}

void trigger_use::show_blink(centity& entity) const
{
    // The two effect bits are kept exclusive: each path that sets one clears the other. An entity
    // not marked useful ends with neither.
    if (blink_suppressed) {
        entity.render_word0 |= uobject_effect::blink_off;
        entity.render_word0 &= ~uobject_effect::dao_blink;
    } else {
        entity.render_word0 &= ~uobject_effect::blink_off;
        if (entity.object_flags & object_flag::useful)
            entity.render_word0 |= uobject_effect::dao_blink;
        else
            entity.render_word0 &= ~uobject_effect::dao_blink;
    }
    entity.dao_blink_distance(blink_distance);
}

void trigger_use::do_link(const object_ref& object)
{
    centity* entity = entity_of(object);
    if (!entity)
        return;
    join_list<itrigger_use>(entity->use_listeners, this, m_listed, object);
    // A trigger that is off still joins the list but leaves the entity's blink alone.
    if (is_on())
        show_blink(*entity);
    entity->update_use_flags();
}

void trigger_use::do_unlink(const object_ref& object)
{
    if (centity* entity = entity_of(object)) {
        leave_list<itrigger_use>(entity->use_listeners, this);
        // The note must go together with the list entry, or the destructor would try to withdraw
        // from this entity again.
        m_listed.forget(object);
        entity->update_use_flags();
    }
}

void trigger_use::unload_dynamic()
{
    target.handle_target(fastdelegate::MakeDelegate<&trigger_use::unlink_one>(this), 1);
}

void trigger_use::on_blink_on()
{
    target.handle_target(fastdelegate::MakeDelegate<&trigger_use::blink_on_one>(this), 0);
}

void trigger_use::on_blink_off()
{
    target.handle_target(fastdelegate::MakeDelegate<&trigger_use::blink_off_one>(this), 0);
}

void trigger_use::blink_one(const object_ref& object, bool suppressed)
{
    centity* entity = entity_of(object);
    if (!is_on() || !entity)
        return;
    // Changed only here, per entity reached, so a blink input leaves the setting as it was when
    // the trigger is off or no target is an entity.
    blink_suppressed = suppressed;
    show_blink(*entity);
    entity->update_use_flags();
}

void trigger_use::clear_use(const object_ref& object)
{
    if (!object.get())
        return;
    // The target only has to exist; the use that gets cleared is that of the initiator.
    if (uobject* user = target_ref::get_target(initiator, 0, 0, 0).get())
        user->vs_clear_use();
}

void trigger_use::on_deactivate()
{
    // These calls must come before the base's deactivation, because end and cant_use do nothing
    // once the trigger is off. With three targets, the first cant_use to pass clears can_use_shown
    // and the other two return, so Cant Use fires once.
    if (begun)
        target.handle_target(fastdelegate::MakeDelegate<&trigger_use::end_one>(this), 0);
    if (can_use_shown)
        target.handle_target(fastdelegate::MakeDelegate<&trigger_use::cant_use_one>(this), 0);
    target.handle_target(fastdelegate::MakeDelegate<&trigger_use::clear_use>(this), 0);
    trigger_ee::on_deactivate();
}

void trigger_use::load_dynamic(u_archive& in, u16 version)
{
    trigger_ee::load_dynamic(in, version);
    // Everything is read into locals in the order save_dynamic writes it and applied only after
    // the check, so a damaged record changes none of the fields below. A flags value of 2 means
    // blinking allowed and end_needs_begin set.
    const float read_distance = in.r_fp32(0, "usage_distance");
    const str_shared read_action = in.r_str(0, "use_action");
    const _vec2<float> read_offset = in.r_vec2f(0, "use_offset");
    const float read_blink = in.r_fp32(0, "blink_distance");
    const u8 read_flags = in.r_bool8(0, "flags8");
    extra_part extra;
    load_dynamic_ex(in, extra);
    u_vector32<u8> read_list;
    const bool listed = read_classes(in, version, read_list);
    if (in.failed() || !listed) {
        log_damaged(*this, "use trigger settings");
        return;
    }
    usage_distance = read_distance;
    use_action = read_action;
    use_offset = read_offset;
    blink_distance = read_blink;
    blink_suppressed = (read_flags & flag_blink_suppressed) != 0;
    end_needs_begin = (read_flags & flag_end_needs_begin) != 0;
    user_team = extra.user_team;
    in_reloading = extra.in_reloading ? 1 : 0;
    mp_classes = std::move(read_list);
}

void trigger_use::save_dynamic(u_archive& out) const
{
    trigger_ee::save_dynamic(out);
    out.w_fp32(0, "usage_distance", "fp32", usage_distance);
    out.w_str(0, "use_action", "stringz", use_action);
    out.w_vec2f(0, "use_offset", "vec2f", use_offset);
    out.w_fp32(0, "blink_distance", "fp32", blink_distance);
    out.w_bool8_bits(0, "flags8", "bool8",
                     u8((blink_suppressed ? flag_blink_suppressed : 0) | (end_needs_begin ? flag_end_needs_begin : 0)));
    save_dynamic_ex(out);
    out.w_u8_array(0, "mp_classes", "u8_array", mp_classes.data(), mp_classes.size());
}

void trigger_use::load_dynamic_ex(u_archive& in, extra_part& read)
{
    read.user_team = in.r_u8(0, "user_team");
    read.in_reloading = in.r_bool(0, "in_reloading");
}

void trigger_use::save_dynamic_ex(u_archive& out) const
{
    out.w_u8(0, "user_team", "u8", user_team);
    out.w_bool(0, "in_reloading", "bool", in_reloading != 0);
}

void trigger_use::load_active(u_archive& in, u16 version)
{
    trigger_ee::load_active(in, version);
    const u8 read = in.r_bool8(0, "flags");
    if (in.failed()) {
        log_damaged(*this, "use trigger state");
        return;
    }
    // Restores the flags without signalling. blink_suppressed is included because the blink inputs
    // change it during play; a value of 5 means begun, can-use not shown, blink suppressed.
    begun = (read & saved_begun) != 0;
    can_use_shown = (read & saved_can_use_shown) != 0;
    blink_suppressed = (read & saved_blink_suppressed) != 0;
}

void trigger_use::save_active(u_archive& out) const
{
    trigger_ee::save_active(out);
    out.w_bool8_bits(0, "flags", "bool8",
                     u8((begun ? saved_begun : 0) | (can_use_shown ? saved_can_use_shown : 0) |
                        (blink_suppressed ? saved_blink_suppressed : 0)));
}

// ---- trigger_on_use ----

trigger_on_use::trigger_on_use()
{
    allow_end = true;
}

trigger_on_use::~trigger_on_use()
{
    // Unlike trigger_use, this trigger does not ask the entity to update its use flags when it
    // leaves.
    m_listed.withdraw_all([this](uobject& object) {
        if (centity* entity = object.dcast_centity())
            leave_list<itrigger_on_use>(entity->on_use_listeners, this);
    });
}

void trigger_on_use::do_link(const object_ref& object)
{
    if (centity* entity = entity_of(object))
        join_list<itrigger_on_use>(entity->on_use_listeners, this, m_listed, object);
}

void trigger_on_use::do_unlink(const object_ref& object)
{
    if (centity* entity = entity_of(object)) {
        leave_list<itrigger_on_use>(entity->on_use_listeners, this);
        m_listed.forget(object);
    }
}

} // namespace vs
