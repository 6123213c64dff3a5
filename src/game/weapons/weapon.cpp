/*
 * Binds three bases into one weapon: an inventory item, a shooting object and the container of a
 * view model, whose load, save, unload and drop steps are called in turn with the weapon's own
 * work around them. A numbered state, changed through do_state_switch, drives showing, hiding,
 * firing and reloading, and the query methods only compare those numbers. The view model and the
 * weapon point at each other (`shooting` and `flame`), so every path that ends one side must undo
 * the link. Delayed calls wait in the engine's timer queue and must be cancelled before the weapon
 * goes. Shot spread, shot power and the laser lamp are worked out from whoever holds the weapon at
 * that moment.
 */
#include "game/weapons/weapon.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/math/matrix4.h"
#include "game/items/inventory.h"
#include "game/weapons/weapon_hud_item.h"
#include "game/world/lamp.h"
#include "objects/base/attachment.h"
#include "objects/base/cplayer.h"
#include "physics/shells/physics_shell.h"
#include "uRender/models/model_fields.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// The no-physics-on-release and thrown-object bits of the entity's flags.
constexpr u32 no_release_shell = entity_flag::no_runtime_shell;
constexpr u32 thrown_object = entity_flag::shell_option3;
constexpr u16 weapon_collision_group = 8;
// "ad_laser_bone" among the world model's attachment points.
constexpr u32 weapon_laser_point = 7;
// Ties the index 7 to its key, so reordering the table of attachment points stops the build
// instead of steering the wrong point in update_laser.
static_assert(std::string_view(weapon_data::attach_point_keys[weapon_laser_point]) == "ad_laser_bone");

// Sprinting, running, walking, jumping or crouching: only the player's body
// keeps such a state word.
bool shooter_moving(const base_npc& shooter)
{
    // Any shooter but the player yields null here and counts as standing still, so fire_dispersion
    // adds no movement term for it.
    const cplayer* player = const_cast<base_npc&>(shooter).dcast_cplayer();
    return player && player->state_unsteady();
}

// The call targets' methods are filled by the weapon's states, sounds and
// use; a target that is no weapon (a damaged save) is not called.
template <void (weapon::*Method)()>
void weapon_call(void* target)
{
    if (weapon* w = static_cast<uobject*>(target)->dcast_weapon())
        (w->*Method)();
}

using call_function = serializable_callback::function_type;

// The order must follow weapon::call_targets and the call_target values: call_later picks a method
// by index, and the registration below pairs name i with function i.
const call_function call_functions[] = {
    &weapon_call<&weapon::friend_idle_on>,
    &weapon_call<&weapon::friend_idle_off>,
    &weapon_call<&weapon::on_use_replace>,
    &weapon_call<&weapon::play_echo_sound>,
};
// Compares only the two lengths; two entries swapped in one table would still compile and call the
// wrong method.
static_assert(std::size(call_functions) == std::size(weapon::call_targets), "one method per call target");

// The value is never the point: initialising it registers the targets by name during static
// initialisation, before any weapon code asks for them.
const bool s_weapon_registered = [] {
    for (u32 i = 0; i < std::size(call_functions); ++i)
        serializable_calltarget_registry_instance().append(weapon::call_targets[i], call_functions[i],
                                                           serializable_callback::kind_object);
    return true;
}();

// Accepts null, so callers can pass the content of an empty reference directly.
bool alive(const uobject* object) { return object && object->is_alive(); }

// The flags of the attachment kinds 0 .. 34.
constexpr u64 attach_flag_table[weapon::attach_kind_count] = {
    0x1,        0x2,        0x100,      0x1000,      0x40,        0x4,         0x8,         0x10,       0x20,
    0x400,      0x800,      0x2000,     0x8000,      0x10000,     0x20000,     0x40000,     0x80000,    0x100000,
    0x200000,   0x400000,   0x800000,   0x1000000,   0x2000000,   0x4000000,   0x8000000,   0x4000,     0x10000000,
    0x20000000, 0x40000000, 0x80000000, 0x100000000, 0x200000000, 0x400000000, 0x800000000, 0x1000000000,
};

} // namespace

// ---- construction ------------------------------------------------------------------------------

weapon::weapon() : operable_item(static_cast<uobject*>(this)) {}

weapon::~weapon()
{
    // Every pending call, whoever uses the weapon: none may reach it once
    // it is gone.
    cancel_call_targets();
    // The view model outlives the weapon (its record keeps it).
    if (weapon_hud_item* view = view_model(); view && view->shooting == this)
        view->shooting = nullptr;
    // A listener keeps the weapon it listens to: each forgets this one.
    while (!state_listeners.empty()) {
        // The entry leaves the list before its listener is told, so each pass shortens the list by
        // one and the listener no longer finds itself in it.
        weapon_state_listener* listener = state_listeners.back();
        state_listeners.pop_back();
        listener->on_weapon_gone(*this);
    }
    state_listeners.release();
    special_targets.clear();
    for (usound::sound& sound : sounds)
        sound.destroy();
    use_user.reset();
}

// The kinds are not in bit order, so the flag can't be computed by a shift: kind 2 gives 0x100 and
// kind 25 gives 0x4000. Kinds from 30 on need more than 32 bits, so the result must stay a u64. A
// kind outside the table gives 0, which matches no flag.
u64 weapon::get_attach_flag(u32 id)
{
    return id < attach_kind_count ? attach_flag_table[id] : 0;
}

bool weapon::check_attach_enable(u32 kind) const
{
    return kind < attach_kind_count && (attach_flags() & attach_flag_table[kind]) != 0;
}

// True as soon as one of the kinds is enabled; an empty list gives false.
bool weapon::check_attach_enable_vec(const u_vector<u32>& kinds) const
{
    for (u32 kind : kinds)
        if (check_attach_enable(kind))
            return true;
    return false;
}

// Finds pending calls by building the same triple of object, kind and function that call_later
// queued. If call_later changes how it builds its callback, this and cancel_call must change with
// it, or calls would outlive the weapon.
void weapon::cancel_call_targets()
{
    timer_queue& timers = engine.timing().queue();
    for (call_function function : call_functions)
        timers.remove(serializable_callback(static_cast<uobject*>(this), serializable_callback::mark_object, function));
}

// The delay is counted from the engine time at the call, in the same unit. `target` indexes the
// table unchecked, so it must be one of the call_target values.
void weapon::call_later(call_target target, u32 delay)
{
    timer_queue& timers = engine.timing().queue();
    timers.add(serializable_callback(static_cast<uobject*>(this), serializable_callback::mark_object,
                                     call_functions[target]),
               engine.timing().engine_time() + delay);
}

// Cancels this one target and passes on whether the queue had something to remove.
bool weapon::cancel_call(call_target target)
{
    return engine.timing().queue().remove(
        serializable_callback(static_cast<uobject*>(this), serializable_callback::mark_object, call_functions[target]));
}

// ---- static and level data ----------------------------------------------------------------------

void weapon::on_load_static_data()
{
    inventory_item_object::on_load_static_data();
    cshooting_object::on_load_static_data(weapon_record());
}

void weapon::unload_dynamic()
{
    inventory_item_object::unload_dynamic();
    cshooting_object::unload_dynamic();
    chud_item_container::unload_dynamic();
    cancel_call_targets();
    for (usound::sound& sound : sounds)
        sound.stop_deferred(1.0f);
    // net_aiming reads this bit as well as the state, so leaving it set would keep the aimed
    // spread on a weapon loaded again later.
    flags_active &= ~aiming_flag;
}

void weapon::load_dynamic(u_archive& in, u16 version)
{
    // The keys are read in the order save_dynamic writes them; a new field has to be added at the
    // same place in both methods.
    m_dlc_model_name = in.r_str(0, "dlc_model_name");
    m_dlc_hud_model = r_model_(in, 0, "dlc_hud_model_name");
    fire_deps_frame.store(-1, std::memory_order_relaxed);
    long_idle_playing = false;
    long_idle_time = 0;
    left_hand_slot = no_slot;
    first_empty_click(0);
    // The resets come before the bases are loaded, so they cannot wipe anything the bases read
    // from the archive.
    do_state_switch(14, 1);
    inventory_item_object::load_dynamic(in, version);
    cshooting_object::load_dynamic(in, version);
    chud_item_container::load_dynamic(in, version);
    ignore_difficulty = in.r_bool(0, "ignore_difficulty");
    long_idle_pos = {0, 0, 0};
    update_visibility();
    // Clearing before resizing gives every slot a new sound rather than keeping those of an
    // earlier load.
    sounds.clear();
    (void)sounds.resize(weapon_data::sound_count);
}

void weapon::save_dynamic(u_archive& out)
{
    out.w_str(0, "dlc_model_name", "stringz", m_dlc_model_name);
    w_model_(out, 0, "dlc_hud_model_name", "ref_model", m_dlc_hud_model);
    inventory_item_object::save_dynamic(out);
    cshooting_object::save_dynamic(out);
    chud_item_container::save_dynamic(out);
    out.w_bool(0, "ignore_difficulty", "bool", ignore_difficulty);
}

void weapon::load_active(u_archive& in, u16 version)
{
    // Read ahead of the bases, as save_active writes it. The two release actions come last so that
    // they act on the loaded input, not on what was there before.
    _was_aiming = in.r_bool(0, "_was_aiming");
    inventory_item_object::load_active(in, version);
    cshooting_object::load_active(in, version);
    // Fire and aim released.
    (void)action(29, 0, 0);
    (void)action(30, 0, 0);
}

void weapon::save_active(u_archive& out)
{
    out.w_bool(0, "_was_aiming", "bool", _was_aiming);
    inventory_item_object::save_active(out);
    cshooting_object::save_active(out);
}

// ---- attachment points -------------------------------------------------------------------------

weapon_hud_item* weapon::view_model() const
{
    // An unchecked cast: the container of a weapon must hold a weapon_hud_item or nothing. Null
    // stays null.
    return static_cast<weapon_hud_item*>(hud_item());
}

void weapon::update_visibility()
{
    uskeleton::skeleton* control = model ? model->control() : nullptr;
    if (!model)
        return;
    const uskeleton::skeleton_value* definition = control && control->model ? control->model->skeleton.get() : nullptr;
    if (definition) {
        // Switches off each attachment point the record names. Names the skeleton lacks come back
        // as 0xFFFF and are skipped, and points already hidden are left alone.
        for (const str_shared& name : weapon_record().attach_points) {
            const u16 id = definition->attp_id(name);
            if (id != 0xFFFF && control->attp_visible(id))
                control->attp_visible(id, 0, 1);
        }
    }
    // Only a container that wants its view model takes it: the record's one
    // view model is not held by a carried weapon that is not in the hands.
    if (weapon_record().hud_model && hud_mode())
        (void)create_hud_item(0);
    // Reached even when the model has no skeleton definition, but not when there is no model at
    // all.
    if (weapon_hud_item* view = view_model())
        view->update_visibility(bayonet_visible(), noobetube_visible(), noobegun_visible());
}

// ---- showing and hiding ------------------------------------------------------------------------

bool weapon::activate()
{
    left_hand_slot = slot_none;
    clear_special_targets();
    do_state_switch(12, 1);
    update_visibility();
    // Has to follow the switch to state 12, since it sets the target the weapon moves on to after
    // showing.
    if (is_friend_idle())
        target_state(1);
    track_queue(0xFFFF);
    return true;
}

void weapon::deactivate()
{
    // State 14 is already put away, so a repeated call changes nothing.
    if (in(14))
        return;
    // Aiming ends before the hiding state is chosen, so the choice below sees the state left after
    // it.
    aim_end();
    const cplayer* player = parent.get() ? parent.get()->dcast_cplayer() : nullptr;
    const inventory* items = player ? player->player_inventory() : nullptr;
    // State 42 needs all of this: a left-hand state, a player as parent, a remembered slot and an
    // item still in that slot. Failing any of them, state 60 leads to 62 and every other state to
    // 13.
    if (is_left_hand() && items && left_hand_slot != slot_none && items->get_item(left_hand_slot, 0))
        do_state_switch(42, 1);
    else
        do_state_switch(in(60) ? 62 : 13, 1);
    first_empty_click(0);
    clear_special_targets();
    chud_item_container::deactivate();
    activated = 0;
    track_queue(0xFFFF);
    aim_latch = 0;
}

// ---- children and independence -----------------------------------------------------------------

void weapon::add_child(uobject* child, const parent_context& context)
{
    // Taken before the base runs, because the base changes the very bits that are put back below.
    const u64 before = render_word0.load(std::memory_order_acquire);
    inventory_item_object::add_child(child, context);
    // The entity marks a parent of inventory items; a weapon's attachments
    // are such children, and the weapon keeps its own use marking.
    change_word0([before](u64 word) {
        // The result depends only on `word` and the copied `before`, so running it again on a
        // newer word is harmless. blink_off returns to its earlier value, and dao_blink is set
        // only if blink_off was clear before and a use or script blink is on; otherwise it is
        // cleared.
        const bool blink = !(before & blink_off) && (word & (use_blink | script_blink));
        word = (word & ~(blink_off | dao_blink)) | (before & blink_off);
        return blink ? word | dao_blink : word;
    });
}

void weapon::on_before_child(const object_ref& up, const parent_context& context)
{
    inventory_item_object::on_before_child(up, context);
    // Goes straight to state 14 without the hiding states that deactivate passes through.
    do_state_switch(14, 1);
}

void weapon::on_after_child(const object_ref& up, const parent_context& context)
{
    inventory_item_object::on_after_child(up, context);
    update_visibility();
}

void weapon::on_before_independent(const object_ref& up, const parent_context& context)
{
    // The bit is changed only for the base call below and then put back, so the drop leaves the
    // lasting setting as it was.
    const u32 remembered = entity_flags & no_release_shell;
    // A holder already gone is no holder: hit_initiator answers the weapon.
    uobject* holder = hit_initiator().get();
    if (holder == this)
        holder = nullptr;
    // With a player as holder, a thrown weapon has the bit cleared and any other has it set. With
    // another holder or none it is cleared, and a missile weapon also loses its thrown mark unless
    // one of the two named kinds holds it. That mark, unlike the bit, is not restored afterwards.
    if (holder && holder->dcast_cplayer()) {
        if (entity_flags & thrown_object)
            entity_flags &= ~no_release_shell;
        else
            entity_flags |= no_release_shell;
    } else {
        entity_flags &= ~no_release_shell;
        if (!(holder && (holder->dcast_aqua_female() || holder->dcast_ziruver_female())) && dcast_missile_weapon())
            entity_flags &= ~thrown_object;
    }
    inventory_item_object::on_before_independent(up, context);
    entity_flags = (entity_flags & ~no_release_shell) | remembered;
    chud_item_container::on_before_independent();
    hud_mode(false);
    fire_end();
    for (usound::sound& sound : sounds)
        sound.stop_deferred(1.0f);
    // Looks at the parent being left, not at the initiator above, which may be someone else.
    // Without a living parent the physics shell is woken, as a sleeping body would not start to
    // fall.
    const bool parent_alive = alive(up.get());
    if (!parent_alive && physics_shell)
        physics_shell->wake_up();
    if ((flags0 & ammo_flag) && parent_alive) {
        // The flag is up only while the magazine is unloaded, so code reached from there can tell
        // a drop from an ordinary unload. The count is read again afterwards, because unloading
        // may have changed it.
        unloading_on_drop = true;
        unload_magazine(0, 0);
        unloading_on_drop = false;
        update_oboyma_anim(ammo_loaded());
    } else {
        update_oboyma_anim(ammo_loaded());
        update_oboyma_visibility(ammo_loaded());
    }
    if (!activated)
        activated = 1;
}

// ---- view model --------------------------------------------------------------------------------

void weapon::on_hud_item_init()
{
    chud_item_container::on_hud_item_init();
    weapon_hud_item* view = static_cast<weapon_hud_item*>(create_hud_item(0));
    if (!view)
        return;
    // This back link is what so_hud_item returns and what the destructor checks;
    // on_hud_item_deinit clears it.
    view->shooting = this;
    flame = view;
    view->state_44 = in(44);
    view->attach_name = weapon_record().attach_hud_loc;
}

void weapon::on_hud_item_deinit()
{
    chud_item_container::on_hud_item_deinit();
    weapon_hud_item* view = static_cast<weapon_hud_item*>(create_hud_item(0));
    // `flame` is dropped only if it still points at this view, so a flame source set since then
    // survives.
    if (flame == view)
        flame = nullptr;
    if (view)
        view->shooting = nullptr;
}

cshooting_object* weapon::so_hud_item()
{
    // Creates the view model on demand, but only for a record that has one and a weapon meant to
    // show it. The answer comes through the view's link, so it is null for a view that is not
    // linked.
    if (!hud_item() && weapon_record().hud_model && hud_mode())
        (void)create_hud_item(0);
    weapon_hud_item* view = view_model();
    return view ? view->shooting : nullptr;
}

void weapon::update_renderable(uscheduler_spu::renderstate& state) const
{
    inventory_item_object::update_renderable(state);
    cshooting_object::update_renderable(state);
}

void weapon::shoot_xform(_matrix& out) const
{
    // Asked from other threads too (a sound that follows the weapon): the
    // view model is read under the container's lock.
    bool from_view = false;
    read_hud_item([&](const chud_item* item) {
        if (!item)
            return;
        // A copy is tested and used, so the check and the result are about the same matrix. If
        // there is no view or its matrix is not valid, `out` is left for the base to fill.
        const _matrix fire = static_cast<const weapon_hud_item*>(item)->fire_matrix_copy();
        from_view = weapon_hud_item::matrix_valid(fire);
        if (from_view)
            out = fire;
    });
    if (!from_view)
        inventory_item_object::shoot_xform(out);
}

// ---- drawing and physics -----------------------------------------------------------------------

bool weapon::update_renderable_attaches(uscheduler_spu::rcommit_list& list, int i, int j, const uobject* self,
                                        bool async) const
{
    const object_ref self_ref(const_cast<uobject*>(self));
    bool any = false;
    for (u32 n = 0; n < children.size(); ++n) {
        const uobject* child = children[n].get();
        if (!child || child->att_bone_id == no_bone || !child->parent.get())
            continue;
        // The call stands left of the `||` on purpose: with `any` first, the children after the
        // first success would be skipped and not drawn.
        any = child->update_renderable_att(list, i, j, self_ref, true, async) || any;
    }
    return any;
}

void weapon::create_physics_shell(int kind, u16 group, const u_vector16<str_shared>& fixed_bones, const _matrix*)
{
    create_physics_shell_ex(kind, group, fixed_bones, 0, 0, nullptr, 0);
    // The group is set only after the shell exists, and creation may leave none.
    if (physics_shell)
        physics_shell->set_collision_group(weapon_collision_group);
}

void weapon::on_create_model()
{
    inventory_item_object::on_create_model();
    if (model)
        cshooting_object::on_create_model(model->control(), need_fire_bones(), name().c_str());
}

// ---- owner ---------------------------------------------------------------------------------------

uobject::object_ref weapon::hit_initiator() const
{
    // A dead or missing parent is passed over, and the base decides instead; on_before_independent
    // relies on this and checks for the weapon itself as the answer.
    if (alive(parent.get()))
        return parent;
    return inventory_item_object::hit_initiator();
}

inventory_item* weapon::ammo_item() const
{
    const cplayer* player = parent.get() ? parent.get()->dcast_cplayer() : nullptr;
    const inventory* items = player ? player->player_inventory() : nullptr;
    return items ? items->get_item_sdata_key(int(ammo_sdata_key()), 0) : nullptr;
}

bool weapon::nearest_rui() const
{
    cplayer* player = parent.get() ? parent.get()->dcast_cplayer() : nullptr;
    uobject* nearest = player ? player->nearest_item.get() : nullptr;
    // Anything alive that is not a weapon gives true. A weapon must be loaded and carry the ammo
    // flag; outside slots 1, 2 and 16 that is enough.
    if (!alive(nearest))
        return false;
    weapon* other = nearest->dcast_weapon();
    if (!other)
        return true;
    if (other->ammo_loaded() == 0 || !(other->flags0 & ammo_flag))
        return false;
    if (other->slot != 1 && other->slot != 2 && other->slot != 16)
        return true;
    const inventory* items = player->player_inventory();
    if (!items)
        return false;
    // For these slots the player must also hold some ammo of the other weapon, ordinary or golden.
    // An item found with an amount of 0 does not count.
    for (u32 key : {other->ammo_sdata_key(), other->golden_ammo_sdata_key()}) {
        const inventory_item* ammo = items->get_item_sdata_key(int(key), 0);
        if (ammo && items->how_much(ammo, 1, 0, 0, nullptr).amount != 0)
            return true;
    }
    return false;
}

bool weapon::get_static_weapon_params(e_static_weapon_params& out) const
{
    float fire[8];
    find_fire_params(fire);
    // Picks and reorders the eight values: the last one goes first, then 0 to 3, then 6. Values 4
    // and 5 are not passed on.
    const int order[6] = {7, 0, 1, 2, 3, 6};
    for (int i = 0; i < 6; ++i)
        out.values[i] = fire[order[i]];
    out.valid = 1;
    return true;
}

float weapon::fire_dispersion(float factor) const
{
    const fire_base base = find_fire_base_params();
    float d = factor * base.base;
    // Aiming is tested first, so an aimed weapon with a special item takes the aim factor only and
    // the two never multiply.
    if (net_aiming())
        d *= base.aim;
    else if (special_item())
        d *= base.lh;
    // Example with factor 1, base 2 and aim 0.5: d is 1, and a dispersion of 0.3 makes 1.3. A
    // shooter's accuracy of 0.2 makes 1.5, and moving with move 0.5 and s 1 adds 0.1 for 1.6.
    // After a scale of 1, a max of 1.2 cuts it to 1.2.
    float x = d + dispersion;
    uobject* holder = parent.get();
    if (const base_npc* shooter = holder ? holder->dcast_base_npc() : nullptr) {
        const float w = shooter->weapon_accuracy(is_aimed());
        x += w;
        if (shooter_moving(*shooter)) {
            const _vec3<float> v = shooter->lin_vel();
            // Either the movement term grows with the full speed, vertical part included, or it
            // counts once at any speed.
            const float s = shooter->speed_dispersion_factor() ? std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) : 1.0f;
            x += base.move * w * s;
        }
        x *= shooter->dispersion_scale();
    }
    // The lower bound is applied last, so it wins if the two bounds ever cross.
    return std::max(std::min(x, base.max), base.min);
}

void weapon::on_get_shot_params(weapon_params& out) const
{
    // The base must fill `out` first, as the holder's factors multiply what is there. Without an
    // NPC or player as parent the values stay as the base gave them.
    cshooting_object::on_get_shot_params(out);
    uobject* holder = parent.get();
    if (const base_npc* shooter = holder ? holder->dcast_base_npc() : nullptr) {
        out.power *= shooter->hit_power_coef;
        out.impulse *= shooter->hit_impulse_coef;
    }
}

// The pointer leads into the record's own list: the caller must not free it or keep it longer than
// the record. A kind past the end gives null.
const usound::sound* weapon::select_sound(u32 kind) const
{
    const auto& list = weapon_record().sounds;
    return kind < list.size() ? &list[kind] : nullptr;
}

// ---- state queries -------------------------------------------------------------------------------

bool weapon::state_in(std::initializer_list<u8> states) const
{
    for (u8 s : states)
        if (current_state() == s)
            return true;
    return false;
}

bool weapon::target_in(std::initializer_list<u8> states) const
{
    for (u8 s : states)
        if (target_state() == s)
            return true;
    return false;
}

bool weapon::is_firing() const { return state_in({5, 6, 7, 8, 36, 38, 40, 41, 46, 47, 48}); }

bool weapon::solid_firing() const
{
    // In states 0 and 3 the input decides. Bits 0x80 and 0x02 are ignored, and of the rest exactly
    // bits 0 and 2 must be set: 0x87 gives 5 and passes, 0x0D stays 0x0D and fails.
    return is_firing() || ((in(0) || in(3)) && (input_state() & ~0x82) == 5);
}

bool weapon::is_reloading() const { return state_in({9, 10, 11, 45, 49, 65, 66}); }

bool weapon::is_left_hand() const { return state_in({35, 37, 39, 43}) || is_left_hand_fire(current_state()); }

bool weapon::is_item_busy() const
{
    return in(12) || is_hiding() || is_reloading() || state_in({2, 4, 29, 43, 48}) || special_item_busy() ||
           is_queue();
}

bool weapon::can_deactivate() const
{
    // Reloading is not among these tests, so it does not by itself keep a weapon from being put
    // away, unlike in can_switch_state.
    if (in(12) || is_hiding() || state_in({39, 40, 44}))
        return false;
    return !special_item_busy();
}

bool weapon::can_switch_state() const
{
    // Looks at the target state too, so a switch is refused once one of these targets has been
    // set, before the current state follows.
    return !(in(12) || is_hiding() || is_reloading() || target_in({9, 11, 34, 49, 54}) ||
             state_in({2, 4, 29, 43, 48}) || special_item_busy() || in(17));
}

bool weapon::can_update_target() const
{
    return !(target_in({9, 11, 34, 49, 54}) || is_reloading() || in(12));
}

bool weapon::forbid_nightvision() const
{
    if (activated_LH() || state_in({12, 13, 14}) || is_reloading())
        return true;
    if (in(2) || in(4) || is_aimed())
        return true;
    return is_firing();
}

bool weapon::allow_sprint() const
{
    return !(in(35) || in(36) || solid_firing() || special_item_busy());
}

bool weapon::net_aiming() const
{
    // The flag counts even when the state does not show aiming, so this is wider than is_aimed.
    return in(2) || in(4) || is_aimed() || (flags_active & aiming_flag) != 0;
}

bool weapon::need_crosshair() const
{
    return state_in({0, 5, 6, 12, 13, 26, 28, 31, 33}) || is_left_hand();
}

bool weapon::check_ammo_for_player() const
{
    const u32 loaded = ammo_loaded();
    // 0xFFFFFFFF is ruled out separately, as it would otherwise pass as a huge loaded count.
    return (flags0 & ammo_flag) && loaded != 0 && loaded != 0xFFFFFFFF;
}

// ---- the laser lamp ----------------------------------------------------------------------------

bool laser_lamp_matrix(const _vector& fire, const _vector& position, _matrix& out)
{
    const float g = fire.x * fire.x + fire.y * fire.y + fire.z * fire.z;
    // Written as a negated comparison so that a NaN is refused too. `out` is untouched on failure.
    if (!(g >= 1e-14f))
        return false;
    float r = 1.0f / std::sqrt(g);
    // One Newton step that sharpens the reciprocal square root, bringing the direction closer to
    // unit length.
    r = r * (3.0f - g * r * r) * 0.5f;
    const _vector f = {fire.x * r, fire.y * r, fire.z * r, 0};
    // For a nearly vertical direction x and z are close to 0, and the other branch would divide by
    // almost nothing. This one builds on x and y instead: (0, 1, 0) gives i = (-1, 0, 0) and j =
    // (0, 0, 1).
    if (std::fabs(std::fabs(f.y) - 1.0f) < 1e-5f) {
        const float n = std::sqrt(f.x * f.x + f.y * f.y);
        out.i = {-f.y / n, f.x / n, 0, 0};
        out.j = {-f.x * f.z / n, -f.y * f.z / n, (f.x * f.x + f.y * f.y) / n, 0};
    } else {
        // The usual case keeps i level and j pointing upwards, so the lamp does not roll: (0, 0,
        // 1) gives i = (1, 0, 0) and j = (0, 1, 0).
        const float n = std::sqrt(f.x * f.x + f.z * f.z);
        out.i = {f.z / n, 0, -f.x / n, 0};
        out.j = {-f.x * f.y / n, (f.x * f.x + f.z * f.z) / n, -f.y * f.z / n, 0};
    }
    out.k = f;
    out.c = {position.x, position.y, position.z, 1};
    return true;
}

void weapon::update_laser()
{
    uobject* holder = parent.get();
    uskeleton::skeleton* control = model ? model->control() : nullptr;
    const uskeleton::skeleton_value* definition = control && control->model ? control->model->skeleton.get() : nullptr;
    if (!holder || !holder->dcast_cplayer() || !definition)
        return;
    const u16 point = definition->attp_id(weapon_record().attach_points[weapon_laser_point]);
    if (point == 0xFFFF)
        return;
    uobject* found = nullptr;
    for (const object_ref& child : children) {
        uobject* each = child.get();
        // Takes the first lamp attached at the laser point; further ones keep their offsets.
        if (each && each->att_bone_id == point && each->alive_parent_attached() && each->dcast_lamp()) {
            found = each;
            break;
        }
    }
    if (!found)
        return;
    _vector fire_point, fire_direction, fire_side;
    // Only the direction is used. The lamp keeps its own position and is merely turned along the
    // shot.
    calc_fire_params(fire_point, fire_direction, fire_side);
    _matrix wanted;
    // With no usable direction the lamp keeps the offset it had.
    if (!laser_lamp_matrix(fire_direction, found->xform.c, wanted))
        return;
    _matrix offset;
    // The wanted matrix is in world space, while a child is placed relative to its point, so it is
    // converted using the weapon's matrix and the current transform of that point.
    calc_att_offset(offset, xform, matrix4::from_43T(control->attp_transform(point, 0)), wanted, 1);
    found->set_att_offset(matrix4::to_43T(offset));
}
