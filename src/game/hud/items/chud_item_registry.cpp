/*
 * Keeps the list of hud items in use, starts their motions by name, poses them each frame and
 * carries world objects hung on their locators. frame_step stores the camera, works out sway and
 * turn lag from m_state, poses the free items, then the hanging ones, then the world objects. The
 * draw reads separate copies, which serial_copy refills from the live lists, so a change to those
 * lists shows only after the next copy. The item list holds plain pointers, and destroy_item parks
 * a reference that lasts until that copy. The item that last played a motion of its own accord,
 * m_main, sets the common offset and the aiming speed.
 */
#include "game/hud/items/chud_item_registry.h"

#include <algorithm>
#include <cmath>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/console/variables.h"

// Written by the console variables below and read anew in each frame_step, so a changed value acts
// from the next frame.
hud_inertia_settings g_hud_inertia;

namespace {

constexpr u8 variable_flags = uconsole::command::flag_enabled;

uconsole::cmd_integer s_inertion("hud_inertion", variable_flags, &g_hud_inertia.inertion, 0, 2);
uconsole::cmd_integer s_inertion_anim("hud_inertion_anim", variable_flags, &g_hud_inertia.inertion_anim, 0, 1);
uconsole::cmd_float s_sick_hud("sick_hud", variable_flags, &g_hud_inertia.sick_hud, 0, 200);
uconsole::cmd_float s_inertion_pow("hud_inertion_pow", variable_flags, &g_hud_inertia.inertion_pow, 0.1f, 100);
uconsole::cmd_float s_inertion_speed("hud_inertion_speed", variable_flags, &g_hud_inertia.inertion_speed, 0.1f, 100);
uconsole::cmd_float s_inertion_speed_aimed("hud_inertion_speed_aimed", variable_flags,
                                           &g_hud_inertia.inertion_speed_aimed, 0.1f, 100);
uconsole::cmd_float s_inertion_dt_clamp("hud_inertion_dt_clamp", variable_flags, &g_hud_inertia.inertion_dt_clamp, 0,
                                        1);
uconsole::cmd_float s_turn_pow("hud_turn_pow", variable_flags, &g_hud_inertia.turn_pow, 0.001f, 100);
uconsole::cmd_float s_turn_speed("hud_turn_speed", variable_flags, &g_hud_inertia.turn_speed, 0.001f, 100);
uconsole::cmd_float s_turn_clamp("hud_turn_clamp", variable_flags, &g_hud_inertia.turn_clamp, 0, 1);
uconsole::cmd_float s_turn_pos_coef("hud_turn_pos_coef", variable_flags, &g_hud_inertia.turn_pos_coef, 0, 100);
uconsole::cmd_integer s_anim_debug("hud_anim_debug", variable_flags, &g_hud_inertia.anim_debug, 0, 1);

using vec3 = _vec3<float>;

vec3 operator+(const vec3& a, const vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 operator-(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 operator*(const vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3 cross(const vec3& a, const vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(const vec3& v) { return std::sqrt(dot(v, v)); }

// The arc sine of the turn lag, a polynomial in single precision.
float fast_asin(float x)
{
    // The input is not clamped. At x = 1 the coefficients add up to 1.570801, about a quarter turn
    // in radians; at x = 0.1 the result is about 0.091.
    const float x2 = x * x;
    return x * (0.892399f + x2 * (1.693204f + x2 * (-3.853735f + x2 * 2.838933f)));
}

const uskeleton::skeleton_value* skeleton_of(const chud_item& item)
{
    // Null when any link is missing; callers then pass over the item.
    uskeleton::skeleton* control = item.hud_model ? item.hud_model->control() : nullptr;
    return control && control->model ? control->model->skeleton.get() : nullptr;
}

bool remove_first(u_vector<chud_item*>& items, chud_item* item)
{
    // Stops at the first match, which is enough because add_item removes an item before it pushes
    // it, so none is listed twice.
    for (u32 i = 0; i < items.size(); ++i)
        if (items[i] == item) {
            items.erase_fast(i);
            return true;
        }
    return false;
}

} // namespace

// ---- the list -----------------------------------------------------------------------------------

void chud_item_registry::reset_inertia(const hud_camera& camera)
{
    // Lag is measured against these values, so starting from the camera itself gives no sway from
    // an old view.
    m_state.inertia_dir = camera.direction;
    m_state.last_dir = camera.direction;
    m_state.last_pos = camera.position;
    m_state.turn = 0;
}

void chud_item_registry::add_item(chud_item* item)
{
    if (!item)
        return;
    // Tested before the removal below: adding the only listed item again keeps its sway, while the
    // first item of an empty list starts from the last camera frame_step was given.
    if (m_items.empty())
        reset_inertia(m_camera);
    (void)remove_first(m_items, item);
    if (!m_items.push_back(item))
        return;
    m_changed = true;
}

void chud_item_registry::remove_item(chud_item* item)
{
    (void)remove_first(m_items, item);
    m_changed = true;
}

void chud_item_registry::destroy_item(chud_item* item)
{
    if (!item)
        return;
    // The pointer is plain, so it must not outlast the item. The item stays in m_items here;
    // taking it out is remove_item's work.
    if (m_main == item)
        m_main = nullptr;
    (void)m_release.push_back(gtl::intrusive_ptr<chud_item>(item));
}

void chud_item_registry::serial_copy(bool drawable)
{
    m_release.clear();
    if (m_changed) {
        m_render.clear();
        // The copy is whole or empty: without room for all items, none is drawn.
        if (!m_render.reserve(m_items.size()))
            m_render.clear();
        else
            for (chud_item* item : m_items)
                (void)m_render.push_back(item);
        m_changed = false;
    }
    if (drawable)
        for (chud_item* item : m_render)
            item->update_hud_render();
    copy_attached(drawable);
}

void chud_item_registry::copy_attached(bool drawable)
{
    // Rebuilt at each copy, since the objects move without m_changed being set. The draw gets a
    // model and a transform and need not touch the object.
    m_attached_render.clear();
    if (!drawable || !m_attached_render.reserve(m_attached.size()))
        return;
    for (const hud_attach& each : m_attached)
        if (const uobject* object = each.object.get(); object && object->model)
            (void)m_attached_render.push_back(attached_draw{object->model, matrix4::to_43T(object->xform)});
}

void chud_item_registry::reset()
{
    // The live lists stay as they are; m_changed makes the next serial_copy fill the render list
    // from them again.
    m_release.clear();
    m_render.clear();
    m_attached_render.clear();
    m_changed = true;
}

// ---- animation requests ---------------------------------------------------------------------------

void chud_item_registry::anim_play(chud_item* item, const str_shared& name, float speed, bool force,
                                   uskeleton::plan* plan, bool exclusive)
{
    // The item is looked up by address before it is first used. For an empty name or an unlisted
    // item nothing happens and the plan is not written.
    if (name.size() == 0 || std::find(m_items.begin(), m_items.end(), item) == m_items.end())
        return;
    const bool attached = item->attach_requested;
    for (chud_item* q : m_items) {
        // The asking item takes part even when inactive. The others join only a request that is
        // not exclusive and comes from an unattached item, and only if they are active and accept
        // the name.
        const bool takes_part = q == item || (!exclusive && !attached && q->valid_for_anim(name) && q->active);
        if (!takes_part)
            continue;
        const int seq = q->skeleton_adv_find_seq(name);
        // Only the asking item reports its plan, so the caller's timing does not come from another
        // item's sequence.
        if (seq != -1)
            q->dest_seq(u32(seq), speed, force, q == item ? plan : nullptr);
    }
    if (!attached)
        m_main = item;
}

void chud_item_registry::anim_add_gesture(chud_item* item, const str_shared& name, int mode, u32 mark, float weight,
                                          bool loop)
{
    if (name.size() == 0)
        return;
    for (chud_item* q : m_items) {
        // Unlike in anim_play, the asking item too must accept the name; it is only excused from
        // being active.
        if ((q != item && !q->active) || !q->valid_for_anim(name))
            continue;
        const int seq = q->skeleton_adv_find_seq(name);
        if (seq == -1)
            continue;
        const int channel = q->add_channel(u32(seq), loop ? 1 : 0, mode, mark, serializable_callback());
        if (channel == -1)
            continue;
        // Scales the weight the channel came with: 0.5 asked on a blend of 0.8 gives 0.4.
        if (uskeleton::sequence_blend* blend = q->channel_blend(u32(channel)))
            blend->weight *= weight;
    }
}

void chud_item_registry::anim_remove_gestures(u32 mark, float fade)
{
    for (chud_item* q : m_items)
        q->remove_marked_channels(mark, fade);
}

void chud_item_registry::anim_param(const str_shared& name, float value)
{
    for (chud_item* q : m_items) {
        const uskeleton::skeleton_value* skeleton = skeleton_of(*q);
        if (!skeleton)
            continue;
        // Values pair with the skeleton's parameters by index, so the loop ends at the shorter of
        // the two lists.
        for (u32 i = 0; i < skeleton->params.size() && i < q->param_values.size(); ++i)
            if (skeleton->params[i].name == name) {
                q->param_values[i] = uskeleton::variant::number(value);
                break;
            }
    }
}

void chud_item_registry::add_hturn_channels(const str_shared& name)
{
    for (chud_item* q : m_items)
        if (!q->attach_requested)
            q->add_hturn_channel(name);
}

void chud_item_registry::remove_hturn_channels()
{
    for (chud_item* q : m_items)
        if (!q->attach_requested)
            q->remove_hturn_channel();
}

// ---- locators -------------------------------------------------------------------------------------

bool chud_item_registry::calc_attach_matrix(_matrix& out, const str_shared& locator, const matrix_43T& offset) const
{
    for (chud_item* item : m_items) {
        const uskeleton::skeleton_value* skeleton = skeleton_of(*item);
        // 0xFFFF stands for no such locator, also used when the item has no skeleton. The first
        // item in list order that has the locator wins.
        const u16 id = skeleton ? skeleton->attp_id(locator) : 0xFFFF;
        if (id == 0xFFFF)
            continue;
        const _matrix point = matrix4::from_43T(item->hud_model->control()->attp_transform(id, 0));
        // The offset is relative to the locator, the locator to its model, and hud_pose places the
        // model in hud space, so the bearer must be posed before this is called.
        out = matrix4::mul(matrix4::mul(matrix4::from_43T(offset), point), item->hud_pose);
        return true;
    }
    return false;
}

bool chud_item_registry::attach(const gtl::weak_ptr<uobject>& object, const str_shared& locator,
                                const matrix_43T& offset, const void* owner)
{
    uobject* target = object.get();
    if (!target || target->parent.get() || locator.size() == 0)
        return false;
    (void)detach(object);
    // Read after the detach above, which gives back the flag an earlier attach took away. Read
    // before it, an object moved between locators would count as hidden and stay so for good.
    const bool shown = (target->object_flags & object_flag::visible) != 0;
    if (!m_attached.push_back(hud_attach{object, locator, offset, owner, shown})) {
        rlog("! hud: no room to attach [%s]", target->name().c_str());
        return false;
    }
    // Hidden only once it is listed, because drop_attached is what shows it again.
    target->set_object_flag(object_flag::visible, false);
    return true;
}

void chud_item_registry::drop_attached(u32 index)
{
    // An object that was already hidden when attached stays hidden.
    if (uobject* object = m_attached[index].object.get(); object && m_attached[index].shown_in_world)
        object->set_object_flag(object_flag::visible, true);
    m_attached.erase(index);
}

bool chud_item_registry::detach(const gtl::weak_ptr<uobject>& object)
{
    // An expired object cannot be matched here; place_world_objects drops its entry.
    const uobject* target = object.get();
    if (!target)
        return false;
    for (u32 i = 0; i < m_attached.size(); ++i)
        if (m_attached[i].object.get() == target) {
            drop_attached(i);
            return true;
        }
    return false;
}

void chud_item_registry::detach_owned(const void* owner)
{
    // Walks backwards, so an erase shifts only entries already checked.
    for (u32 i = m_attached.size(); i-- > 0;)
        if (m_attached[i].owner == owner)
            drop_attached(i);
}

const chud_item_registry::hud_attach* chud_item_registry::attached(const uobject* object) const
{
    // Without the null test, a null object would match an entry whose own object has expired. The
    // result points into m_attached and holds only until that list changes.
    for (const hud_attach& each : m_attached)
        if (object && each.object.get() == object)
            return &each;
    return nullptr;
}

void chud_item_registry::on_player_attached_xform(const _matrix& from, const _matrix& to)
{
    // Moves the remembered view along with the carrier, so update_turn does not take the ride for
    // the player's own motion: a carrier 2 units further on shifts last_pos by the same 2.
    m_state.last_pos = m_state.last_pos + vec3{to.c.x - from.c.x, to.c.y - from.c.y, to.c.z - from.c.z};
    const vec3 dir = m_state.last_dir + vec3{to.k.x - from.k.x, to.k.y - from.k.y, to.k.z - from.k.z};
    const float len = length(dir);
    // Guards the division; a vector too short to normalise is kept as it is.
    if (len > 1.17549435e-38f)
        m_state.last_dir = dir * (1.0f / len);
    else
        m_state.last_dir = dir;
}

// ---- the frame's pose -----------------------------------------------------------------------------

vec3 chud_item_registry::inertia_position(const hud_camera& camera)
{
    const hud_inertia_settings& s = g_hud_inertia;
    const vec3 position = camera.position;
    // At 2 even the lagging direction stands still. At 0 it goes on following the view, but the
    // eye is not shifted; only 1 shifts it.
    if (s.inertion == 2)
        return position;
    // One item without inertia switches the sway off for the whole list, so the items do not drift
    // apart.
    for (const chud_item* item : m_items)
        if (!item->inertia)
            return position;
    const float speed = m_main && m_main->aiming() ? s.inertion_speed_aimed : s.inertion_speed;
    const vec3& d = camera.direction;
    const float len = length(m_state.inertia_dir);
    const vec3 n = len < 0.001f ? vec3{0, 0, 0} : m_state.inertia_dir * (1.0f / len);
    const float along = dot(n, d);
    // A lag of a quarter turn or more loses its part along the view and keeps the sideways part:
    // with the view at (0, 0, 1), (0.6, 0, -0.8) becomes (0.6, 0, 0). A near-zero direction also
    // comes here, as n is then zero.
    if (along < 0.00001f)
        m_state.inertia_dir = cross(d, cross(m_state.inertia_dir, d));
    else if (along >= 1.0f)
        return position;
    const vec3 delta = d - m_state.inertia_dir;
    // A narrower view weakens both the follow speed and the shift: a ratio of 0.5 with a power of
    // 2 gives 0.25.
    const float k = std::pow(std::clamp(camera.fov_ratio, 0.0f, 1.0f), s.inertion_pow);
    // Below 1, so a step never passes the view direction. With a clamp of 0.1, a speed of 5 and k
    // = 1, a half-second frame closes half the gap.
    const float a = std::clamp(std::clamp(camera.dt, 0.0f, s.inertion_dt_clamp) * speed * k, 0.0f, 0.99999f);
    m_state.inertia_dir = m_state.inertia_dir + delta * a;
    if (length(m_state.inertia_dir) >= 10.0f)
        m_state.inertia_dir = d;
    if (s.inertion != 1)
        return position;
    // Uses the gap from before this frame's step. A gap of 0.2 at k = 1 shifts the eye by 0.03;
    // sick_hud at 0.5 leaves 0.015, at 1 nothing, and above 1 reverses the shift.
    const vec3 q = position - delta * (0.15f * k);
    return q + (position - q) * s.sick_hud;
}

void chud_item_registry::update_turn(const hud_camera& camera)
{
    const hud_inertia_settings& s = g_hud_inertia;
    float yaw = fast_asin(dot(m_state.last_dir, camera.right));
    // Sideways movement counts as turning too, except while the player is carried.
    if (!camera.carried)
        yaw -= fast_asin(dot(camera.right, camera.position - m_state.last_pos)) * s.turn_pos_coef;
    // A frame of almost no length counts as 1, which avoids dividing by zero. A yaw of 0.02 over
    // 0.02 seconds gives 0.05.
    const float v = yaw / (camera.dt < 0.0000001f ? 1.0f : camera.dt) / 20.0f;
    // The power is taken of the absolute value, since a negative base with a fractional exponent
    // gives no number; the sign returns in the next line.
    const float magnitude = std::pow(std::fabs(v), s.turn_pow) * s.turn_speed;
    m_state.turn = std::clamp(v < 0 ? -magnitude : magnitude, -s.turn_clamp, s.turn_clamp);
    m_state.last_dir = camera.direction;
    m_state.last_pos = camera.position;
}

void chud_item_registry::frame_step(const hud_camera& camera)
{
    // Stored even when no item is listed, because add_item starts the inertia from it.
    m_camera = camera;
    if (m_items.empty())
        return;
    const vec3 position = inertia_position(camera);
    if (g_hud_inertia.inertion_anim != 0)
        update_turn(camera);
    // The pose rows in hud space: the camera's own axes are those of hud
    // space itself, the eye shifted by the inertia.
    _matrix base = m4f_identity;
    const vec3 shift = position - camera.position;
    base.c = {dot(shift, camera.right), dot(shift, camera.up), dot(shift, camera.direction), 1};
    for (chud_item* item : m_items) {
        str_shared locator;
        // Hanging items wait for place_attached, which needs their bearers posed.
        if (item->need_attach(locator))
            continue;
        // All free items share the main item's offset, so they move as one; their own counts only
        // without a main item.
        const _matrix& offset = m_main ? m_main->hud_offset : item->hud_offset;
        item->update_hud(matrix4::mul(camera.hud_transform, matrix4::mul(offset, base)), m_state.turn);
    }
    place_attached();
}

void chud_item_registry::place_attached()
{
    for (chud_item* item : m_items) {
        str_shared locator;
        _matrix out;
        // When no item has the locator, the item is not updated this frame.
        if (item->need_attach(locator) && calc_attach_matrix(out, locator, m43f_identity))
            item->update_hud(out, 0);
    }
    if (!m_attached.empty())
        place_world_objects();
}

// The world objects are the entities' state, which task-pool jobs read
// holding shares of the registry's serial-job claim (the player's pickup
// job, queued just before this step, among them): they move under the
// claim held alone, as deaths change what those jobs read.
void chud_item_registry::place_world_objects()
{
    // The unlock at the end has the same condition; the code between must not return early, or the
    // claim would stay held.
    if (g_entities)
        g_entities->ser_lock("chud_item_registry::place_world_objects");
    _matrix view;
    make_hud_view_proj(view);
    for (u32 i = 0; i < m_attached.size();) {
        uobject* object = m_attached[i].object.get();
        if (!object) {
            // The index is not advanced, as this slot may now hold an entry not yet visited.
            m_attached.erase_fast(i);
            continue;
        }
        _matrix out;
        // Without the locator the object stays where it is, still attached.
        if (calc_attach_matrix(out, m_attached[i].locator, m_attached[i].offset)) {
            // The matrix is in hud space but the object lives in the world: the position is
            // converted as a point, the axes as directions.
            xform44p(view, out.c);
            out.i = transform_direction(out.i, view);
            out.j = transform_direction(out.j, view);
            out.k = transform_direction(out.k, view);
            object->force_transform(out, 0);
        }
        ++i;
    }
    if (g_entities)
        g_entities->ser_unlock("chud_item_registry::place_world_objects");
}
