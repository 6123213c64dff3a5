#include "game/world/station.h"

#include <cmath>
#include <numbers>
#include <utility>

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
    // A script station mode's states end by its "do_next", the landed
    // modes' as their animation would.
    m_state_ending = !(vs_control && vs_control->mounts_in_steps());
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
            set->cam_set(0, 0, 0);
    }
    switch_state(state_free);
    active = false;
}

void station::update_xform(u32 dt, _matrix& out)
{
    if (base_npc* npc = npc_user()) {
        // Said once until the NPC is attached again.
        const bool detached = !npc->parent.get();
        if (detached && !std::exchange(m_npc_detached_said, true))
            rlog("!G drezina's npc has been detached [%s], plz do <-npc> operation first", npc->name().c_str());
        if (!detached)
            m_npc_detached_said = false;
    }
    refresh_user_pose = false;
    centity::update_xform(dt, out);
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

void station::unload_dynamic()
{
    centity::unload_dynamic();
    m_channels.clear();
    m_params.clear();
}

void station::load_dynamic(u_archive& in, u16 version)
{
    centity::load_dynamic(in, version);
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
    state = in.r_u32(0, "_state");
    // A state saved mid-transition ends as its animation would have.
    m_state_ending = true;
    active = in.r_bool(0, "_in_use");
    // None leaves the reference as it was; another kind is no player.
    if (const u16 saved = in.r_entity_link(0, "_player").id; saved != no_id) {
        const gtl::weak_ptr<uobject> player = find_saved(saved);
        m_player = player.get() ? player.get()->dcast_cplayer() : nullptr;
    }
    hands = find_saved(in.r_entity_link(0, "_hands").id);
    const gtl::weak_ptr<uobject> npc = find_saved(in.r_entity_link(0, "_npc").id);
    m_npc = npc.get() && npc.get()->dcast_base_npc() ? npc : gtl::weak_ptr<uobject>();
}

void station::save_active(u_archive& out)
{
    centity::save_active(out);
    out.w_u32(0, "_state", "u32", state);
    out.w_bool(0, "_in_use", "bool", active);
    out.w_entity_link(0, "_player", "entity_link", id_or_none(m_player.get()));
    out.w_entity_link(0, "_hands", "entity_link", id_or_none(hands.get()));
    out.w_entity_link(0, "_npc", "entity_link", id_or_none(m_npc.get()));
}

base_npc* station::npc_user() const
{
    uobject* npc = m_npc.get();
    return npc ? npc->dcast_base_npc() : nullptr;
}

bool station::npc_plus(base_npc* npc)
{
    if (!npc && vs_control)
        npc = vs_control->mode_npc();
    if (!npc_user() && npc) {
        m_npc = static_cast<uobject*>(npc);
        m_npc_detached_said = false;
        active = true;
    }
    return npc && npc_user() == npc;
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
    if (inventory* carried = player->player_inventory())
        carried->civil_mode(1, serializable_callback(), civil_allows_nothing, false, 1, nullptr);
    switch_state(state_mounting);
    player->lock_camera(this, no_id, true, serializable_callback());
    if (base_npc_cameras* set = player->cameras()) {
        const station_control::limits l = block->camera_limits();
        set->cam_set_driver(l.yaw, l.yaw, l.pitch, l.pitch, l.factor, 0);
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
    for (anim_value& each : m_params)
        if (each.name == name) {
            each.value = value;
            return;
        }
    // Without memory for one more the parameter stays unset.
    (void)m_params.push_back({name, value});
}

float station::anim_param(const str_shared& name) const
{
    for (const anim_value& each : m_params)
        if (each.name == name)
            return each.value;
    return 0;
}

u32 station::add_channel(const str_shared& sequence)
{
    const u32 id = m_next_channel++;
    return m_channels.push_back({id, sequence}) ? id : u32(-1);
}

void station::remove_channel(u32 id, float blend)
{
    (void)blend;
    for (u32 i = 0; i < m_channels.size(); ++i)
        if (m_channels[i].id == id) {
            m_channels.erase(i);
            return;
        }
}

bool station::has_channel(u32 id) const
{
    for (const channel& each : m_channels)
        if (each.id == id)
            return true;
    return false;
}
