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
#include "objects/base/u_link.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr u16 no_id = 0xFFFF;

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
    const u16 locator = attp_of(*this, forward_locator);
    if (locator == no_id)
        return xform;
    return object_math::product(matrix4::from_43T(skeleton()->attp_transform(locator, 0)), xform);
}

void station::get_angles(float& pitch, float& yaw) const
{
    // Said once a station: the angles are asked every frame.
    if (attp_of(*this, forward_locator) == no_id && !std::exchange(m_forward_reported, true))
        rlog("!Invalid or missing forward locator '%s' for %s", forward_locator.c_str(), name().c_str());
    const _vector& f = forward_xform().k;
    const float flat = std::sqrt(f.x * f.x + f.z * f.z);
    yaw = flat == 0 ? 0 : std::atan2(f.x, f.z);
    pitch = std::atan2(-f.y, flat);
}

void station::update_state(u32 dt)
{
    centity::update_state(dt);
    if (std::exchange(m_state_ending, false))
        next_state(control);
}

void station::switch_state(u32 code)
{
    state = code;
    m_state_ending = true;
}

void station::next_state(station_control* block)
{
    if (block != control)
        return;
    if (state == state_refuses_modes) {
        deactivate();
        switch_state(0);
    } else if (state == state_getting_on) {
        switch_state(state_seated);
    }
}

void station::update_xform(u32 dt, _matrix& out) { centity::update_xform(dt, out); }

void station::unload_dynamic()
{
    centity::unload_dynamic();
    m_channels.clear();
    m_params.clear();
}

void station::load_dynamic(u_archive& in, u16 version)
{
    centity::load_dynamic(in, version);
    forward_locator = in.r_str(0, "locator_forward");
}

void station::save_dynamic(u_archive& out)
{
    centity::save_dynamic(out);
    out.w_str(0, "locator_forward", "stringz", forward_locator);
}

void station::load_active(u_archive& in, u16 version)
{
    centity::load_active(in, version);
    state = in.r_u32(0, "_state");
    // A state saved mid-transition ends as its animation would have.
    m_state_ending = true;
    manned = in.r_bool(0, "_in_use");
    const gtl::weak_ptr<uobject> player = find_saved(in.r_entity_link(0, "_player").id);
    m_player = player.get() ? player.get()->dcast_cplayer() : nullptr;
    hands = find_saved(in.r_entity_link(0, "_hands").id);
    const gtl::weak_ptr<uobject> npc = find_saved(in.r_entity_link(0, "_npc").id);
    m_npc = npc.get() && npc.get()->dcast_base_npc() ? npc : gtl::weak_ptr<uobject>();
}

void station::save_active(u_archive& out)
{
    centity::save_active(out);
    out.w_u32(0, "_state", "u32", state);
    out.w_bool(0, "_in_use", "bool", manned);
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
    if (!npc && control)
        npc = control->mode_npc();
    if (!npc_user() && npc) {
        m_npc = static_cast<uobject*>(npc);
        manned = true;
    }
    return npc && npc_user() == npc;
}

void station::npc_minus()
{
    m_npc = nullptr;
    if (!m_player.get())
        manned = false;
}

void station::vs_station_mode(station_control* mode, bool on)
{
    if (state == state_refuses_modes)
        return;
    if (!on) {
        if (mode == control)
            deactivate();
        return;
    }
    control = mode;
    uobject* player = g_level ? g_level->player() : nullptr;
    m_player = player ? player->dcast_cplayer() : nullptr;
    driver = mode && mode->seats_driver() && m_player.get();
    manned = true;
    // A driver gets on (130), then sits at rest (81) once that ends.
    if (driver)
        switch_state(state_getting_on);
    else
        state |= state_aim_allowed;
}

void station::reset()
{
    m_player = nullptr;
    hands = nullptr;
    driver = false;
    manned = npc_user() != nullptr;
    state = 0;
}

void station::deactivate()
{
    m_player = nullptr;
    hands = nullptr;
    control = nullptr;
    driver = false;
    manned = npc_user() != nullptr;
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
