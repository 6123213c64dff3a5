#include "game/world/station.h"

#include <cfloat>
#include <cmath>
#include <numbers>
#include <utility>

#include "ai/brain/base_brain_unit.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "core/math/object_math.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "game/items/inventory.h"
#include "game/npc/base_npc_cameras.h"
#include "objects/base/u_link.h"
#include "objects/vs/vs_block.h"
#include "objects/vs/vs_core.h"
#include "u_character/mov_control.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr u16 no_id = 0xFFFF;
constexpr u32 civil_allows_nothing = 0;
// The input actions the station answers.
constexpr int act_crouch = 12, act_use = 35, act_rui = 67;
constexpr u32 key_pressed = 1, key_released = 2;
const char* const station_pose_reason = "station::update_xform";

// The locator's id on the object's skeleton; 0xFFFF without one.
u16 attp_of(const uobject& object, const str_shared& name)
{
    const uskeleton::skeleton* skeleton = object.skeleton();
    if (!skeleton || !skeleton->model || !skeleton->model->skeleton || name.size() == 0)
        return no_id;
    return skeleton->model->skeleton->attp_id(name);
}

u16 id_or_none(const uobject* object) { return object ? object->id : no_id; }

gtl::weak_ptr<uobject> find_saved(u16 id)
{
    return id == no_id ? gtl::weak_ptr<uobject>() : uobject_link_base::link(id, nullptr);
}

// The last level-file version whose stations carry their own script.
constexpr u16 last_inline_script_version = 6;
// The bits of the saved "flags0".
constexpr u8 flag_locator_reverse = 1, flag_active = 2, flag_refresh_user_pose = 4;

// The slot of the parameter `name` among a skeleton's values; -1 when its
// definition has none (or the values are not sized to it).
int param_slot(const uskeleton::skeleton* skeleton, const uskeleton::param_values& values, const str_shared& name)
{
    const uskeleton::skeleton_value* definition =
        skeleton && skeleton->model ? skeleton->model->skeleton.get() : nullptr;
    if (!definition)
        return -1;
    for (u32 i = 0; i < definition->params.size() && i < values.size(); ++i)
        if (definition->params[i].name == name)
            return int(i);
    return -1;
}

// Sets the parameter on the values of that skeleton; false without it.
bool set_param(const uskeleton::skeleton* skeleton, uskeleton::param_values* values, const str_shared& name,
               float value)
{
    const int slot = values ? param_slot(skeleton, *values, name) : -1;
    if (slot < 0)
        return false;
    (*values)[u32(slot)] = uskeleton::variant::number(value);
    return true;
}

// An animated object's own values of the parameter; false without.
bool set_object_param(uobject& object, const str_shared& name, float value)
{
    animated_planned* animated = object.dcast_animated_planned();
    return animated && set_param(object.skeleton(), animated->param_values_ptr(), name, value);
}

// The object's sequences and bones brought up to date on this thread, its
// bones only while it hangs on a living parent. Under its update lock, but
// only when that is free: the object may be updating on another worker,
// and its update may ask this station's skeleton (the camera lock's
// angles) while this station's update holds that, so waiting could
// deadlock; a busy object brings itself up to date in its own update.
void refresh_pose(uobject& object)
{
    const gtl::intrusive_base::owner_lock hold(object, true);
    if (!hold.held())
        return;
    if (animated* sequences = object.dcast_animated_planned())
        sequences->update_state();
    uskeleton::skeleton* bones = object.skeleton();
    if (bones && object.parent.get())
        bones->serial_update(station_pose_reason);
}

} // namespace

_matrix station::forward_xform() const
{
    const u16 locator = attp_of(*this, locator_forward);
    if (locator == no_id)
        return xform;
    return object_math::product(matrix4::from_43T(skeleton()->attp_transform(locator, 0)), xform);
}

void station::get_angles(float& pitch, float& yaw) const
{
    pitch = yaw = 0;
    // Said once a station: the camera lock asks every frame.
    if (attp_of(*this, locator_forward) == no_id && !std::exchange(m_forward_reported, true))
        rlog("!Invalid or missing forward locator '%s' for %s", locator_forward.c_str(), name().c_str());
    _vector f = forward_xform().k;
    if (locator_reverse)
        f = {-f.x, -f.y, -f.z, 0};
    if (f.x == 0 && f.z == 0) {
        pitch = f.y > 0 ? -pi / 2 : f.y < 0 ? pi / 2 : 0;
        return;
    }
    yaw = std::atan2(f.x, f.z);
    pitch = std::atan2(-f.y, std::sqrt(f.x * f.x + f.z * f.z));
}

// ---- the control block -----------------------------------------------------------------------

void station::vs_register_control(station_control* block)
{
    if (!vs_control)
        vs_control = block;
}

void station::vs_unregister_control(station_control* block)
{
    if (block != vs_control && vs_control)
        return;
    vs_control = nullptr;
    active = false;
    driver = false;
    switch_state(state_free);
}

void station::signal(station_control::signal_t which) const
{
    if (vs_control)
        vs_control->station_signal(which);
}

cplayer* station::attached_player() const
{
    for (const gtl::weak_ptr<uobject>& child : children)
        if (uobject* object = child.get(); object && object->dcast_cplayer())
            return object->dcast_cplayer();
    return nullptr;
}

void station::update_state(u32 dt)
{
    centity::update_state(dt);
    animated_channeled::update_state();
    if (std::exchange(m_state_ending, false))
        next_state(vs_control);
    cplayer* player = m_player.get();
    if (!active || state != state_mounting || !player)
        return;
    // Mounted once the weapon is away and the view has turned.
    inventory* carried = player->player_inventory();
    const bool weapon_away = !carried || !carried->active_item(0, 0, 0);
    if (weapon_away && player->lock_bits == 0) {
        switch_state(state_getting_on);
        signal(station_control::show_hands);
    }
}

void station::switch_state(u32 code)
{
    state = code;
    // Under a mode that mounts in steps getting on and dismounting end by
    // the script's "do_next"; every other state (a handcar's driving ones
    // too) ends as its animation would.
    const bool by_script = code == state_getting_on || code == state_refuses_modes;
    m_state_ending = !(by_script && vs_control && vs_control->mounts_in_steps());
}

void station::next_state(station_control* block)
{
    if (block != vs_control)
        return;
    const bool steps = block && block->mounts_in_steps();
    if (steps && !active)
        return;
    if (state == state_refuses_modes) {
        if (steps) {
            end_dismounting();
            return;
        }
        deactivate();
        switch_state(0);
    } else if (state == state_getting_on) {
        switch_state(state_seated);
    }
}

void station::end_dismounting()
{
    if (cplayer* player = m_player.get(); player && player->is_alive()) {
        if (inventory* carried = player->player_inventory())
            carried->civil_mode(0, serializable_callback(), civil_allows_nothing, false, 1, nullptr);
        // Back to the first-person camera at once: an endless blend would
        // hold the view between the two cameras for good.
        if (base_npc_cameras* set = player->cameras())
            set->cam_set(base_npc_cameras::first_eye, FLT_MAX, 0);
    }
    switch_state(state_free);
    active = false;
    driver = false;
}

void station::update_xform(u32 dt, _matrix& out)
{
    animated_channeled::update_state();
    if (uskeleton::skeleton* bones = skeleton())
        bones->serial_update(station_pose_reason);
    if (uobject* held = hands.get(); active && held)
        refresh_pose(*held);
    if (uobject* npc = m_npc.get()) {
        refresh_npc_pose(*npc);
    } else if (std::exchange(refresh_user_pose, false)) {
        if (cplayer* player = m_player.get())
            refresh_pose(*player);
    }
    centity::update_xform(dt, out);
}

void station::refresh_npc_pose(uobject& npc)
{
    refresh_pose(npc);
    // Said once until the NPC is attached again.
    const bool detached = !npc.parent.get();
    if (detached && !std::exchange(m_npc_detached_said, true))
        rlog("!G drezina's npc has been detached [%s], plz do <-npc> operation first", npc.name().c_str());
    if (!detached)
        m_npc_detached_said = false;
}

uobject::object_ref station::hit_initiator() const
{
    if (cplayer* player = m_player.get(); player && player->is_alive())
        return gtl::weak_ptr<uobject>(static_cast<uobject*>(player));
    if (uobject* npc = m_npc.get(); npc && npc->is_alive())
        return m_npc;
    return gtl::weak_ptr<uobject>(const_cast<station*>(static_cast<const station*>(this)));
}

// ---- input and use ---------------------------------------------------------------------------

bool station::action(int action, u32 flags, int key)
{
    (void)key;
    cplayer* player = m_player.get();
    if (action == act_crouch) {
        const bool pressed = (flags & key_pressed) != 0;
        if (player && (pressed || (flags & key_released))) {
            // The view stays where it is while the body crouches in the seat.
            if (base_npc_cameras* set = player->cameras())
                set->camera_height_fix(pressed);
            if (mov_control* body = player->slow_mov_control())
                (void)body->activate_box(pressed ? mov_control::box_crouch : mov_control::box_stand, 0);
            signal(pressed ? station_control::crouch_in : station_control::crouch_out);
        }
        return true;
    }
    if (action == act_use || action == act_rui) {
        if (player && (flags & key_pressed)) {
            const gtl::weak_ptr<uobject> user(static_cast<uobject*>(player));
            net_use_begin(user);
            net_use_end(user);
        }
        return false;
    }
    return true;
}

bool station::can_be_taken(const cplayer* player, int check_useless, int& useless, int reserved, u32 taken) const
{
    if (player && m_player.get() == player && active && vs_control) {
        useless = 0;
        return true;
    }
    return centity::can_be_taken(player, check_useless, useless, reserved, taken);
}

void station::use_begin(const object_ref& user)
{
    if (!active)
        hands = nullptr;
    centity::use_begin(user);
    if (active && vs_control && vs_control->deactivate_on_use())
        deactivate();
}

void station::bind_sequences()
{
    uskeleton::skeleton* bones = model ? model->control() : nullptr;
    zero_param_values(param_values, bones);
    // A model without motions plays nothing (and is no fault of the data).
    if (!plays_station_sequences() || !bones || !bones->is_animated())
        return;
    create_animated(model);
    on_skeleton_adv(sequence, sequence ? bones : nullptr);
}

void station::on_delete_model()
{
    destroy_animated();
    on_skeleton_adv(nullptr, nullptr);
    centity::on_delete_model();
}

void station::unload_dynamic()
{
    centity::unload_dynamic();
    destroy_animated();
    on_skeleton_adv(nullptr, nullptr);
    param_values.clear();
}

// Old level files carry the station's own script after the entity's data.
void station::load_script_section(u_archive& in)
{
    u_archive_ptr section = in.do_r_section(0, "vs");
    vs::core* graph = section ? vs_vs(1) : nullptr;
    if (!graph)
        return;
    (void)graph->load(*section, 0, false, false);
    graph->name(name());
}

void station::load_dynamic(u_archive& in, u16 version)
{
    centity::load_dynamic(in, version);
    bind_sequences();
    if (version <= last_inline_script_version)
        load_script_section(in);
    locator_forward = in.r_str(0, "locator_forward");
    locator_reverse = in.r_bool(0, "locator_reverse");
    locator_forward_id = attp_of(*this, locator_forward);
    reset();
    active = false;
    m_player = nullptr;
    m_npc = nullptr;
    hands = nullptr;
    state = state_free;
}

void station::save_dynamic(u_archive& out)
{
    centity::save_dynamic(out);
    out.w_str(0, "locator_forward", "stringz", locator_forward);
    out.w_bool(0, "locator_reverse", "bool", locator_reverse);
}

void station::load_active(u_archive& in, u16 version)
{
    centity::load_active(in, version);
    animated_channeled::load_active(in, version);
    state = in.r_u32(0, "_state");
    // A state saved mid-transition ends as its animation would have.
    m_state_ending = true;
    load_control(in);
    // None leaves the reference as it was; another kind is no player.
    if (const u16 saved = in.r_entity_link(0, "_player").id; saved != no_id) {
        const gtl::weak_ptr<uobject> player = find_saved(saved);
        m_player = player.get() ? player.get()->dcast_cplayer() : nullptr;
    }
    hands = find_saved(in.r_entity_link(0, "_hands").id);
    // None leaves the reference as it was; another kind is no NPC.
    if (const u16 saved = in.r_entity_link(0, "_npc").id; saved != no_id) {
        const gtl::weak_ptr<uobject> npc = find_saved(saved);
        m_npc = npc.get() && npc.get()->dcast_base_npc() ? npc : gtl::weak_ptr<uobject>();
    }
    const u8 flags = in.r_bool8(0, "flags0");
    locator_reverse = (flags & flag_locator_reverse) != 0;
    active = (flags & flag_active) != 0;
    refresh_user_pose = (flags & flag_refresh_user_pose) != 0;
    load_param_values(in, param_values, "station", name().c_str());
}

// The saved control block, when it resolves to a station mode that is not
// linked to another station: it is told it controls this one (so that it
// unregisters before it goes), whether or not its graph has linked yet.
// Otherwise the control is cleared.
void station::load_control(u_archive& in)
{
    vs::block* saved = nullptr;
    vs::block::deserialize(in, "_vs_control", saved, 0);
    station_control* control = saved ? saved->dcast_station_control() : nullptr;
    const station* linked = control ? control->control_station() : nullptr;
    if (control && linked && linked != this)
        control = nullptr;
    if (control)
        control->control_taken(*this);
    vs_control = control;
}

void station::save_active(u_archive& out)
{
    centity::save_active(out);
    animated_channeled::save_active(out);
    out.w_u32(0, "_state", "u32", state);
    vs::block::serialize(out, "_vs_control", vs_control ? vs_control->control_block() : nullptr);
    out.w_entity_link(0, "_player", "entity_link", id_or_none(m_player.get()));
    out.w_entity_link(0, "_hands", "entity_link", id_or_none(hands.get()));
    out.w_entity_link(0, "_npc", "entity_link", id_or_none(m_npc.get()));
    const u8 flags = u8((locator_reverse ? flag_locator_reverse : 0) | (active ? flag_active : 0) |
                        (refresh_user_pose ? flag_refresh_user_pose : 0));
    out.w_bool8_bits(0, "flags0", "bool8", flags);
    save_param_values(out, param_values);
}

base_npc* station::npc_user() const
{
    uobject* npc = m_npc.get();
    return npc ? npc->dcast_base_npc() : nullptr;
}

bool station::npc_plus(base_npc* npc)
{
    uobject* named = vs_control ? vs_control->mode_npc() : nullptr;
    uobject* chosen = nullptr;
    if (npc && fits_crew(*npc, false))
        chosen = npc;
    else if (named && fits_crew(*named, true))
        chosen = named;
    else
        chosen = first_attached_crew();
    if (chosen) {
        m_npc = chosen;
        m_npc_detached_said = false;
        m_npc_param_said = false;
        active = true;
    }
    return npc && npc_user() == npc;
}

const char* station::control_script() const
{
    vs::block* block = vs_control ? vs_control->control_block() : nullptr;
    return block ? block->dbg_script() : "";
}

bool station::fits_crew(uobject& candidate, bool refuse_player) const
{
    if (!candidate.dcast_human()) {
        rlog("!G vs_station::npc [%s] isn't human [%s]", candidate.name().c_str(), control_script());
        return false;
    }
    if (refuse_player && candidate.dcast_cplayer()) {
        rlog("!G vs_station::npc [%s] must not be player [%s]", candidate.name().c_str(), control_script());
        return false;
    }
    if (candidate.parent.get() != this) {
        rlog("!G vs_station::npc [%s] must be attached to station [%s][%s]", candidate.name().c_str(),
             name().c_str(), control_script());
        return false;
    }
    return true;
}

uobject* station::first_attached_crew() const
{
    for (const gtl::weak_ptr<uobject>& child : children)
        if (uobject* object = child.get(); object && object->dcast_human() && !object->dcast_cplayer())
            return object;
    return nullptr;
}

void station::npc_minus()
{
    m_npc = nullptr;
    if (!m_player.get())
        active = false;
}

void station::vs_station_mode(station_control* mode, bool on)
{
    if (state == state_refuses_modes)
        return;
    if (mode && mode->mounts_in_steps())
        mount_in_steps(mode, on);
    else
        seat_at_once(mode, on);
}

void station::mount_in_steps(station_control* block, bool on)
{
    if ((!active && !on) || block != vs_control)
        return;
    cplayer* player = attached_player();
    if (!player) {
        rlog("~G [%d] {object:%s}: player is not attached", int(engine.frame()), name().c_str());
        return;
    }
    m_player = player;
    hands = gtl::weak_ptr<uobject>(player->linked(cplayer::hands));
    if (on == active)
        return;
    if (!on) {
        deactivate();
        return;
    }
    reset();
    driver = block->seats_driver();
    if (inventory* carried = player->player_inventory())
        carried->civil_mode(1, serializable_callback(), civil_allows_nothing, false, 1, nullptr);
    switch_state(state_mounting);
    player->lock_camera(this, no_id, true, serializable_callback());
    if (base_npc_cameras* set = player->cameras()) {
        const station_control::limits l = block->camera_limits();
        set->cam_set_driver(l.yaw, l.pitch, l.factor);
    }
    player->uncrouch();
    active = true;
}

void station::seat_at_once(station_control* mode, bool on)
{
    if (!on) {
        if (mode == vs_control)
            deactivate();
        return;
    }
    vs_control = mode;
    uobject* player = g_level ? g_level->player() : nullptr;
    m_player = player ? player->dcast_cplayer() : nullptr;
    driver = mode && mode->seats_driver() && m_player.get();
    active = true;
    // A driver gets on (130), then sits at rest (81) once that ends.
    if (driver)
        switch_state(state_getting_on);
    else
        state |= state_aim_allowed;
}

void station::reset()
{
    if (vs_control && vs_control->mounts_in_steps())
        return;
    m_player = nullptr;
    hands = nullptr;
    driver = false;
    active = npc_user() != nullptr;
    state = 0;
}

void station::deactivate()
{
    if (vs_control && vs_control->mounts_in_steps()) {
        switch_state(state_refuses_modes);
        signal(station_control::hide_hands);
        reset();
        return;
    }
    m_player = nullptr;
    hands = nullptr;
    vs_control = nullptr;
    driver = false;
    active = npc_user() != nullptr;
    state &= ~state_aim_allowed;
}

float station::angle_normalize_precise_signed(float x)
{
    if (!std::isfinite(x))
        return 0;
    float r = std::fmod(x, 2 * pi);
    if (r <= -pi)
        r += 2 * pi;
    else if (r > pi)
        r -= 2 * pi;
    return r;
}

float station::angle_difference_precise_signed(float a, float b)
{
    return angle_normalize_precise_signed(angle_normalize_precise_signed(a) - angle_normalize_precise_signed(b));
}

void station::drezina_anim_param(const str_shared& name, float value)
{
    (void)set_param(skeleton(), &param_values, name, value);
    if (uobject* held = hands.get(); active && held)
        (void)set_object_param(*held, name, value);
    uobject* npc = m_npc.get();
    if (!npc)
        return;
    bool set = false;
    if (base_npc* body = npc->dcast_base_npc()) {
        base_brain_unit* brain = body->base_brains();
        set = brain && brain->animation.drezina_param(name, value);
    } else {
        set = set_object_param(*npc, name, value) || npc->dcast_animated_planned();
    }
    // Said once an NPC: the kinds set their parameters every update.
    if (!set && !std::exchange(m_npc_param_said, true))
        rlog("!G [%s]: anim param [%s] is missing for [%s]", this->name().c_str(), name.c_str(), npc->name().c_str());
}

float station::anim_param(const str_shared& name) const
{
    const int slot = param_slot(skeleton(), param_values, name);
    return slot >= 0 && param_values[u32(slot)].kind() == uskeleton::variant_fp32 ? param_values[u32(slot)].fp32()
                                                                                   : 0.0f;
}

u32 station::add_action_channel(const str_shared& action)
{
    const int seq = find_seq_action(action);
    const int ch = seq >= 0 ? add_channel(u32(seq), 0, 0, no_channel, serializable_callback()) : -1;
    return ch >= 0 ? u32(ch) : no_channel;
}
