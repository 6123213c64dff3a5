// The look manager's interests, its choice of target, the frame and the
// saves; the turning is in ai_look_turning.cpp.

#include "ai/look/ai_look_manager.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "ai/look/look_angles.h"
#include "ai/look/look_local.h"
#include "ai/movement/movement_math.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/math/urandom.h"
#include "objects/base/base_npc.h"
#include "objects/base/uobject.h"
#include "objects/kinds/interest_info.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// Locator names add_locator_interests tries on the NPC's own body. A body without one of them
// simply gets no interest for it.
constexpr const char* look_at_me[] = {"loc_look_at_me_0", "loc_look_at_me_1", "loc_look_at_me_2",
                                      "loc_look_at_me_3", "loc_look_at_me_4"};

u32 engine_now()
{
    return engine.timing().engine_time();
}

// The sum saturates instead of wrapping, so a long interval can't turn into a time already past.
// With now at 0xFFFFFF00 and an interval of 0x200, only 0xFF is left before the top, so the result
// is 0xFFFFFFFF.
u32 deadline(u32 now, u32 interval)
{
    return interval > 0xFFFFFFFFu - now ? 0xFFFFFFFFu : now + interval;
}

float unit_draw()
{
    return urandom::game.unit();
}

_vector to_vector(const _vec3<float>& v)
{
    return {v.x, v.y, v.z, 1};
}

// Where another object's eyes are as the spatial database last placed it
// (the top of its sphere): the brain runs on a pool worker beside that
// object's own update, which moves its transform. False for an object the
// database never placed, which the caller reads from its transform.
bool placed_top(const uobject& object, _vector& out)
{
    const uspatial::entity::sphere placed = object.entry().placed();
    if (placed.radius <= 0)
        return false;
    out = {placed.center.x, placed.center.y + placed.radius, placed.center.z, 1};
    return true;
}

} // namespace

using namespace look_local;

// ---- life -------------------------------------------------------------------------

void ai_look_manager::construct(base_npc* body)
{
    m_body = body;
    view_target = {0, 0, 0, 1};
    goal_speed_coef = 0.5f;
    eyes_speed_coef = 1.0f;
    mode = 2;
    m_look_target = {};
    goal_head = goal_aim = goal_aim_corr = {0, 0};
    look_target_index = no_index;
}

void ai_look_manager::destroy()
{
    // The receiver is withdrawn while m_body is still set, because start_object_query hands it
    // that body. The lists are then emptied without calling callbacks.
    receiver.withdraw();
    for (ai_interests& each : m_lists)
        each.clear();
    m_look_target = {};
    m_body = nullptr;
}

void ai_look_manager::on_mental_state_change(u8 state)
{
    mental_state = state;
    m_lists[tactical].clear();
    m_lists[random].clear();
    // A script's interests outlive a change of mental state only on a scripted brain; elsewhere
    // they go with the other two lists.
    if (!m_brain->is_scripted())
        m_lists[synthetic].clear();
    // Zero marks the choice as due: the next update that isn't skipped finds now >=
    // light_update_time and rebuilds the lists. The same mark is used throughout this class.
    light_update_time = 0;
}

void ai_look_manager::cleanup_vecs()
{
    if (m_lists[synthetic].cleanup(engine_now()))
        light_update_time = 0;
}

// ---- the choice ------------------------------------------------------------------

u32 ai_look_manager::update_target()
{
    const u32 t = m_lists[tactical].size(), r = m_lists[random].size(), s = m_lists[synthetic].size();
    // A tactical target wins without a draw, and index 0 is the first of them. Only a scripted
    // brain that holds a synthetic interest goes on to the weights.
    if (t > 0 && !(m_brain->is_scripted() && s > 0))
        return 0;
    ai_interest first;
    const float p = s > 0 && m_lists[synthetic].get(0, first) ? first.look_probability : 0.0f;
    // A look probability of 1 takes the first synthetic interest outright. The weight formula
    // below could not express it, as it would divide by zero.
    if (s > 0 && std::fabs(p - 1.0f) < 1e-5f)
        return t + r;
    u32 chosen = no_index;
    float sum = 0;
    u32 index = 0;
    auto offer = [&](float weight) {
        // A weight that is not a positive number never wins, and nothing is
        // chosen over a sum of 0 (no division by it).
        if (weight > 0) {
            sum += weight;
            if (chosen == no_index || weight >= unit_draw() * sum)
                chosen = index;
        }
        // The index advances for refused weights too, otherwise it would no longer match the
        // position in the lists. For the same reason an interest that can't be read is offered
        // with weight 0 and not left out.
        ++index;
    };
    for (list_id id : {tactical, random})
        for (u32 i = 0; i < m_lists[id].size(); ++i) {
            ai_interest each;
            offer(m_lists[id].get(i, each) ? each.interest : 0.0f);
        }
    for (u32 i = 0; i < s; ++i) {
        // Solves weight / (sum + weight) = p, so the interest wins with probability p against
        // everything offered before it. With p = 0.25 and sum = 0.6 the weight is 0.15 / 0.75 =
        // 0.2, and 0.2 / 0.8 is 0.25 again. The first interest's p serves for all of the list, and
        // the weight is stored in the interest so that later copies carry it.
        const float weight = p < 1.0f ? p * sum / (1.0f - p) : 0.0f;
        (void)m_lists[synthetic].with(i, [&](ai_interest& each) { each.interest = weight; });
        offer(weight);
    }
    return chosen;
}

bool ai_look_manager::current_interest(ai_interest& out) const
{
    if (look_target_index == no_index)
        return false;
    // Takes the size of each list off the index until the rest falls inside one. With sizes 1, 3
    // and 1, index 4 becomes 3, then 0, the first synthetic interest. An index past the end
    // returns false, which covers lists emptied since the choice.
    u32 i = look_target_index;
    for (const ai_interests& each : m_lists) {
        if (i < each.size())
            return each.get(i, out);
        i -= each.size();
    }
    return false;
}

int ai_look_manager::current_interest_speed(float& out) const
{
    ai_interest now;
    // A coefficient below 0.001 counts as not set, the same threshold update uses, and leaves out
    // untouched. A coefficient of 0.5 gives about 3.14 rad/s.
    if (!current_interest(now) || now.speed_coef < 0.001f)
        return 0;
    out = now.speed_coef * look_angles::two_pi;
    return 1;
}

// The same walk as in current_interest. list_count stands for no list, so current_is is then false
// for all three.
ai_look_manager::list_id ai_look_manager::list_of(u32 index) const
{
    if (index == no_index)
        return list_count;
    for (u32 id = 0; id < list_count; ++id) {
        const u32 n = m_lists[id].size();
        if (index < n)
            return list_id(id);
        index -= n;
    }
    return list_count;
}

// ---- tactical and random targets ----------------------------------------------------

void ai_look_manager::update_tactical_targets(u32 interval, u32 now)
{
    // Fills the list only when it is empty, so light_update has to clear it first.
    if (!m_lists[tactical].empty() || !m_body)
        return;
    const float weight = 0.5f + 0.2f * unit_draw();
    const float ramp = 0.2f + 0.2f * unit_draw();
    uobject* foe = m_brain->enemy.get();
    uobject* player = nullptr;
    if (!foe && m_brain->mental_state == ai::mental_danger && g_entities)
        player = m_body->faced_object();
    // The player is looked up only when there is no enemy at all. A dead enemy therefore ends in
    // no interest, not in a look at the player.
    uobject* chosen = foe ? foe : player;
    if (!chosen || !chosen->is_alive())
        return;
    const char* name = foe ? "try enemy" : "try player, but not in free/alert mode";
    ai_interest made = create_interest(weight, interval, ramp, 1.0f, name, 0, 0, 1, -1, now);
    _vector placed;
    // An enemy is looked at where the brain believes it to be, not where it is; follow_target
    // mixes in the true position when it is close.
    made.pos = foe                             ? to_vector(m_brain->enemy_feel_pos())
               : placed_top(*chosen, placed) ? placed
                                             : chosen->eye_position();
    (void)m_lists[tactical].add(gtl::weak_ptr<uobject>(chosen), made, now);
}

void ai_look_manager::update_random_targets(u32 interval, u32 now)
{
    if (!m_lists[random].empty() || !m_body)
        return;
    // One millisecond shorter than the time to the next light update. The test keeps an interval
    // of 0 from wrapping to the largest u32.
    const u32 duration = interval > 0 ? interval - 1 : 0;
    const float ramp = 0.2f + 0.2f * unit_draw();
    const u32 k = 1 + urandom::game.draw() % 99;
    ai_interest made = create_interest(0.3f + 0.2f * unit_draw(), duration, ramp, -1.0f, "", 0, 0, 1, -1, now);
    // k runs from 1 to 99, so with an enemy this branch is taken in 80 of 99 cases; the rest go on
    // to pick_random as they do without an enemy.
    if (m_brain->enemy.get() && k <= 80) {
        // The target is the NPC's own body, which update treats as nothing to look at, and so the
        // head faces straight forward.
        made.name = "in combat look forward 80% of the time";
        (void)m_lists[random].add(gtl::weak_ptr<uobject>(m_body), made, now);
    } else if (pick_random(m_body->eye_position(), m_body->eye_direction(), made)) {
        made.name = "_mt_picker.pick_random";
        (void)m_lists[random].add(made.target, made, now);
    }
    // A weak look a little off straight ahead.
    const _matrix& x = m_body->xform;
    const _vector eye = m_body->eye_position();
    // Up to 0.1 sideways and 0.05 up or down at a distance of 8, which is less than one degree off
    // the forward axis.
    const float side = unit_draw() * 0.2f - 0.1f, up = unit_draw() * 0.1f - 0.05f;
    ai_interest ahead = create_interest(0.01f, duration, 0.8f + 2.0f * unit_draw(), -1.0f, "make_random_look_target",
                                        0, 0, 1, -1, now);
    const _vector at = {eye.x + 8 * x.k.x + side * x.i.x + up * x.j.x, eye.y + 8 * x.k.y + side * x.i.y + up * x.j.y,
                        eye.z + 8 * x.k.z + side * x.i.z + up * x.j.z, 1};
    (void)m_lists[random].add(at, ahead, now);
    // The locators get the same tiny weight as the look ahead. Beside a main interest of 0.4, six
    // interests of 0.01 leave it 0.4 / 0.46, about 87% of the choices; when no main interest was
    // found they share the choice equally.
    add_locator_interests(create_interest(0.01f, duration, ramp, -1.0f, "", 0, 0, 1, -1, now), now);
}

void ai_look_manager::add_locator_interests(const ai_interest& made, u32 now)
{
    for (const char* name : look_at_me) {
        _matrix at;
        if (!m_body->locator_world(str_shared(name), at))
            continue;
        ai_interest each = made;
        each.name = name;
        (void)m_lists[random].add(at.c, each, now);
    }
}

bool ai_look_manager::receiver_accepts(const uobject& object, const ai_interest& record, u32 now) const
{
    const interest_info* info = object.interest();
    if (!info)
        return false;
    // Other NPCs' look managers may stamp this field from their own threads in on_new_interest,
    // hence the atomic access. Relaxed order is enough because no other data depends on the value.
    const u32 last_used = std::atomic_ref<u32>(const_cast<u32&>(info->last_used)).load(std::memory_order_relaxed);
    // An object some NPC turned to within the last 8.5 s is passed over, which keeps several NPCs
    // from picking the same thing together. Zero means it was never used.
    if (last_used != 0 && now - last_used < 8500)
        return false;
    _vector at;
    if (!placed_top(object, at))
        object.eye_position_simple(at);
    // The range is the object's own, measured from the receiver's centre and not from where the
    // eye is now.
    if (length(minus(at, receiver.center())) > info->distance())
        return false;
    // Refuses anything attached to an NPC, at whatever depth of parents, such as an item that it
    // carries.
    for (const uobject* up = object.parent.get(); up; up = up->parent.get())
        if (const_cast<uobject*>(up)->dcast_base_npc())
            return false;
    for (u32 i = 0; i < m_lists[random].size(); ++i) {
        ai_interest each;
        if (m_lists[random].get(i, each) && each.target.get() == &object)
            return false;
    }
    (void)record;
    // An object the body doesn't count as valid for the AI depends on the brain's is_interested
    // alone. A valid one must pass the visibility test, except in mental state 0, where it is
    // accepted unseen.
    if (!m_body->is_valid_for_ai(&object))
        return m_brain->is_interested();
    return m_body->test_visible(&object, 1000) || m_brain->mental_state == 0;
}

bool ai_look_manager::pick_random(const _vector& center, const _vector& dir, ai_interest& record)
{
    const u32 now = engine_now();
    bool chosen = false;
    for (const gtl::weak_ptr<uobject>& each : receiver.objects()) {
        uobject* object = each.get();
        if (!object || !object->is_alive() || !receiver_accepts(*object, record, now))
            continue;
        const interest_info* info = object->interest();
        // The record arrives with the weight of 0.3 to 0.5 drawn in update_random_targets, and an
        // object must beat it. Against a draw of 0.4, an importance of 450 gives 0.45 and is
        // taken, and the next object then has to exceed 0.45. The player skips this comparison and
        // ends the search, even with a lower weight.
        const float weight = float(info->importance) / 1000.0f;
        _vector at;
        if (!placed_top(*object, at))
            object->eye_position_simple(at);
        if (!valid_head_target(at, center, dir))
            continue;
        const bool player = object->dcast_cplayer() != nullptr;
        if (!player && weight <= record.interest)
            continue;
        record.target = each;
        // The object's own duration replaces the one derived from the light update interval,
        // counted from the record's start.
        record.end_time = deadline(record.start_time, info->duration);
        record.interest = weight;
        chosen = true;
        if (player)
            break;
    }
    return chosen;
}

void ai_look_manager::start_object_query(u32 now)
{
    // The next query is due in 3500 to 4499 ms; the random part spreads the queries of many NPCs
    // over time.
    heavy_update_time = deadline(now, 3500 + urandom::game.draw() % 1000);
    receiver.start(gtl::weak_ptr<uobject>(m_body), m_body->eye_position());
}

void ai_look_manager::light_update(u32 now)
{
    // Between 500 and 1499 ms, also passed on as the lifetime of the interests made below.
    const u32 interval = 500 + urandom::game.draw() % 1000;
    light_update_time = deadline(now, interval);
    m_lists[tactical].clear();
    m_lists[random].clear();
    update_tactical_targets(interval, now);
    update_random_targets(interval, now);
    // The choice comes last because its index counts over the lists as they have just been
    // rebuilt.
    look_target_index = update_target();
}

// ---- the frame ----------------------------------------------------------------------

bool ai_look_manager::skip_far_update() const
{
    if (m_brain->preconds.test(ai::precond_in_pvs))
        return false;
    // A body near the camera looks about even out of view: the camera as
    // the brain's last view took it (the camera moves with the player's
    // update meanwhile).
    const _vector& at = m_body->xform.c;
    const _vec3<float>& camera = m_brain->view().view_position;
    const float dx = at.x - camera.x, dy = at.y - camera.y, dz = at.z - camera.z;
    if (dx * dx + dy * dy + dz * dz <= near_camera * near_camera)
        return false;
    // A fighting NPC keeps its look up to date even far away and out of view. Here an enemy counts
    // only with a complete memory and combat not switched off.
    const bool fighting = m_brain->memory.complete() && !m_brain->no_combat_mode && m_brain->enemy.get();
    return !fighting;
}

void ai_look_manager::follow_target(ai_interest& interest, float& blend) const
{
    // Stays 0 for a plain point or a target that is gone, and the interest then keeps its stored
    // position.
    blend = 0;
    uobject* object = interest.target.get();
    if (!object || !interest.look_at_target)
        return;
    _vector p;
    if (!placed_top(*object, p))
        p = object->eye_position();
    _vector q = p;
    if (object == m_brain->enemy.get())
        q = to_vector(m_brain->enemy_feel_pos());
    const float d = std::clamp(length(minus(p, body_eye())), 0.5f, 6.0f);
    // The blend falls from 1 at a distance of 0.5 to 0 at 6; at 3.25 it is 0.5. For an enemy it
    // slides the position from the remembered place to the true one. For other targets both are
    // equal, but update still uses the blend for the view target.
    blend = d < 6.0f ? std::clamp((6.0f - d) / 5.5f, 0.001f, 1.0f) : 0.0f;
    interest.pos = {q.x + (p.x - q.x) * blend, q.y + (p.y - q.y) * blend, q.z + (p.z - q.z) * blend, 1};
}

void ai_look_manager::on_new_interest(const gtl::weak_ptr<uobject>& target)
{
    // The stamp is what receiver_accepts tests, so it holds the object back from other NPCs too.
    // An empty target stamps nothing, yet the body and the brain are still told of the change.
    if (uobject* object = target.get())
        if (interest_info* info = object->interest())
            std::atomic_ref<u32>(info->last_used).store(engine_now(), std::memory_order_relaxed);
    m_look_target = target;
    if (m_body)
        m_body->on_new_interest(target);
    m_brain->preconds.set(ai::precond_look_target_changed);
}

void ai_look_manager::update(u32 delta)
{
    const u32 now = engine_now();
    const u32 before = m_lists[synthetic].size();
    m_lists[synthetic].cleanup(now);
    // The exchange reads and clears the flag in one step, so an enemy change reported by another
    // thread at that moment is not lost. All this stands before the skip test: a skipped NPC still
    // drops ended interests, and its choice stays due until it is updated again.
    if (m_lists[synthetic].size() != before || m_enemy_changed.exchange(false, std::memory_order_acq_rel))
        light_update_time = 0;
    if (!m_body || skip_far_update())
        return;
    // Must run before body_forward, turn and local_to_body, which read the cached direction and
    // angles.
    cache_forward();
    if (now >= light_update_time)
        light_update(now);
    if (m_lists[tactical].empty() && m_lists[random].empty() && m_lists[synthetic].empty()) {
        light_update_time = 0;
        return;
    }
    // A copy: follow_target moves its position, while the interest in the list stays as it was.
    ai_interest current;
    const bool have = current_interest(current);
    m_current_list = have ? list_of(look_target_index) : list_count;
    m_current_aimed = have && !current.on_aimed.empty();
    // A visible enemy that isn't the current target brings the choice forward. It takes effect at
    // the next update, since this frame's light update has already had its turn.
    if (have && (tactical_mode == 0 || (!current_is(tactical) && !m_brain->enemy.get())) &&
        m_brain->preconds.test(ai::precond_see_enemy) && current.target.get() != m_brain->enemy.get())
        light_update_time = 0;
    float blend = 0;
    if (have)
        follow_target(current, blend);
    float w = have ? current.calc_interest(now) : 0.0f;
    float head_speed = have && current.speed_coef >= 0.001f ? current.speed_coef : 1.0f;
    // Zero is a real speed here and keeps the eyes still; only a negative value means not set.
    float eye_speed = have && current.eyes_speed_coef >= 0 ? current.eyes_speed_coef : 1.0f;
    // Without an enemy, random looks are slow: a quarter of the speed toward an object, a tenth
    // toward a mere point, with the eyes almost at rest.
    if (have && current_is(random) && !m_brain->enemy.get()) {
        head_speed = current.target.get() ? 0.25f : 0.1f;
        eye_speed = 0.002f;
    }
    const gtl::weak_ptr<uobject> target = have ? current.target : gtl::weak_ptr<uobject>();
    const _vector view = have ? current.pos : view_target;
    const float head_limit = have ? current.max_angle : 0.0f;
    _vector eye, dir;
    // With no interest, the own body as target, or a point without a valid position, the NPC looks
    // along its forward direction.
    const bool nothing = !have || target.get() == m_body || (!target.get() && !current.pos_valid());
    if (nothing) {
        eye = calc_eye_matrix_simple();
        dir = body_forward();
    } else {
        eye = calc_eye_matrix(view);
        dir = movement_math::normalised(minus(view, eye));
        if (current_is(random))
            w *= head_target_validity(view, 0);
    }
    // Static, so the two names are built once and not every frame.
    static const str_shared nervous("alert_nervous"), melee("melee_attack");
    const str_shared& action = m_brain->target_action;
    const bool looking = w > 0 && action != nervous && action != melee;
    float clamp = look_angles::half_pi;
    if (!looking) {
        view_target = view;
    } else {
        goal_speed_coef = head_speed;
        eyes_speed_coef = eye_speed;
        if (current.clamp_angle > 0.001f)
            clamp = current.clamp_angle;
        // The view target lies between a point 6 ahead along the look direction and the real
        // position. At blend 1, a target within 0.5, it is the position itself; at blend 0 it is
        // the far point.
        const _vector far = {eye.x + 6 * dir.x, eye.y + 6 * dir.y, eye.z + 6 * dir.z, 1};
        view_target = {far.x + (view.x - far.x) * blend, far.y + (view.y - far.y) * blend,
                       far.z + (view.z - far.z) * blend, 1};
    }
    if (target.get() != m_look_target.get())
        on_new_interest(target);
    // The length test keeps a zero direction, with the view right at the eye, away from the
    // normalisation.
    dir = looking && length(dir) > 0 ? movement_math::normalised(dir) : body_forward();
    if (look_hold && !interest_none)
        goal_speed_coef = 1.0f;
    // Comes after look_hold and after the interest's own speeds, so the speeds a script gave for
    // "none" have the last word. Unset ones fall back to 1, while an eye speed of 0 is kept.
    if (interest_none) {
        goal_speed_coef = interest_none_speed < 1e-7f ? 1.0f : interest_none_speed;
        eyes_speed_coef = interest_none_eyes_speed < 0 ? 1.0f : interest_none_eyes_speed;
    }
    // Both are unit vectors, so a product below 0.99 means a turn of more than about 8 degrees
    // since the last recorded direction. Smaller drifts don't renew the time.
    if (dir.x * last_look_dir.x + dir.y * last_look_dir.y + dir.z * last_look_dir.z < 0.99f) {
        last_look_dir = dir;
        last_look_dir_time = now;
    }
    if (m_brain->capabilities & head_capability)
        turn(delta, eye, dir, looking, clamp, head_limit);
    if (uobject* followed = target.get()) {
        const _vec3<float> v = followed->lin_vel();
        // Carries the view target along with a moving object for the length of the frame: at a
        // speed of 2 and a delta of 100 ms it moves by 0.2.
        if (v.x * v.x + v.y * v.y + v.z * v.z > 1e-7f) {
            const float s = float(delta) / 1000.0f;
            view_target = {view_target.x + v.x * s, view_target.y + v.y * s, view_target.z + v.z * s, 1};
        }
    }
    // Started last; what the receiver finds is used by pick_random in a light update, not in this
    // frame's turning.
    if (now >= heavy_update_time)
        start_object_query(now);
}

void ai_look_manager::turn(u32 delta, const _vector& eye, const _vector& dir, bool looking, float clamp,
                           float head_limit)
{
    _vector d = dir;
    const _vector to_view = minus(view_target, m_body->xform.c);
    const float heading = std::fabs(look_angles::difference(look_angles::yaw_of(to_view), m_fwd_yaw));
    // The limit is passed on only if the view target lies further round than it allows. With a
    // limit of 90 degrees, a heading of 100 passes the 90 and a heading of 60 passes 0.
    clamp_look_dir(d, clamp < heading ? clamp : 0.0f);
    const bool free = looking && !look_hold && !interest_none;
    // Aiming needs a free look and a mode other than 0 and 4, while the eyes need only a mode
    // other than 0. In mode 4 the eyes therefore follow the target without the aim.
    const int no_aim = !(free && mode != 0 && mode != 4);
    const int eyes_forward = !(free && mode != 0);
    update_head_body(delta, eye, d, goal_speed_coef, no_aim, head_limit);
    update_eye_direction(delta, d, eyes_forward);
}

_vector ai_look_manager::body_forward() const
{
    return m_fwd;
}

void ai_look_manager::cache_forward()
{
    m_fwd = m_body ? movement_math::normalised(m_body->xform.k) : _vector{0, 0, 1, 0};
    m_fwd_pitch = look_angles::pitch_of(m_fwd);
    m_fwd_yaw = look_angles::yaw_of(m_fwd);
}

void ai_look_manager::local_to_body(const _vector& dir, float& pitch, float& yaw)
{
    // Exact comparison with the direction as it was passed in, before normalising, so repeated
    // calls with the same one skip the angle work.
    if (dir.x != m_dir.x || dir.y != m_dir.y || dir.z != m_dir.z) {
        const _vector d = movement_math::normalised(dir);
        m_dir = dir;
        m_dir_pitch = look_angles::pitch_of(d);
        m_dir_yaw = look_angles::yaw_of(d);
    }
    // The forward angles are subtracted outside the cached part because the body can turn while
    // the look direction stays the same. The difference is wrapped since two angles can lie more
    // than half a turn apart.
    pitch = look_angles::wrap(m_dir_pitch - m_fwd_pitch);
    yaw = look_angles::wrap(m_dir_yaw - m_fwd_yaw);
}

_vector ai_look_manager::body_eye() const
{
    return m_body ? m_body->eye_position() : _vector{0, 0, 0, 1};
}

// ---- what scripts ask -------------------------------------------------------------------

void ai_look_manager::vs_set_interest(const vs::set_interest_request& action, const serializable_callback& on_aimed,
                                      const serializable_callback& on_end)
{
    const u32 now = engine_now();
    mode = action.aim_mode;
    tag = "vs_set_interest";
    m_lists[tactical].clear();
    m_lists[random].clear();
    // Unlike clear, this calls back the synthetic interests being replaced before they go.
    m_lists[synthetic].call_and_clear();
    light_update_time = 0;
    // The old index pointed into lists that are now empty, so it and the cached list are reset
    // together.
    look_target_index = no_index;
    m_current_list = list_count;
    // Translates the request into the interest's scale: -1 is read by update as normal speed,
    // 0.002 is slow and 0 holds the eyes still.
    const float eyes = action.eyes_speed == 0 ? -1.0f : (action.eyes_speed == 1 ? 0.002f : 0.0f);
    if (action.mode == 2) {
        interest_none = false;
        interest_none_speed = interest_none_eyes_speed = -1;
        ignore_angle_timeout = action.ignore_angle_timeout;
        const u32 timeout = ignore_angle_timeout ? ignore_angle_timeout : 3600000u;
        // A timeout of 0 stands for one hour. Taking the larger value means a new request can push
        // the timer later but not bring it forward.
        ignore_angle_timer = std::max(ignore_angle_timer, deadline(now, timeout));
        const float to_rad = look_angles::pi / 180.0f;
        const u32 duration = action.duration_ms ? action.duration_ms : ai_interest::max_duration_ms;
        // The request's angles are in degrees and the interest's in radians, so 90 becomes about
        // 1.57. A clamp angle of 0 leaves update with its default of a quarter turn.
        ai_interest made = create_interest(on_aimed, on_end, 1.0f, duration, 0.0f, action.speed_coef,
                                           "VS interest object", action.max_angle_deg * to_rad,
                                           action.clamp_angle_deg * to_rad, action.look_probability, eyes, now);
        (void)m_lists[synthetic].add(action.object, made, now);
        return;
    }
    if (action.mode == 1) {
        interest_none = false;
        interest_none_speed = interest_none_eyes_speed = -1;
    } else {
        look_hold = false;
        interest_none = true;
        interest_none_speed = action.speed_coef;
        interest_none_eyes_speed = eyes;
    }
    // Modes other than 2 add no interest that could end later, so on_end is called at once. It
    // runs after the state is set, and nothing here overwrites what the callback may change.
    if (!on_end.empty())
        on_end();
}

void ai_look_manager::vs_clear_interest()
{
    // The choice isn't marked due here; the next update that finds all lists empty does that, and
    // random looks then return.
    for (ai_interests& each : m_lists)
        each.clear();
}

// ---- saves ------------------------------------------------------------------------------

void ai_look_manager::save_active(u_archive& out) const
{
    // One time serves the whole save, so the timers and the interests are measured against the
    // same moment.
    const u32 now = engine_now();
    out.w_vec4f(0, "_viewtarget", "vec4f", {view_target.x, view_target.y, view_target.z, view_target.w});
    m_lists[tactical].save_active(out, now);
    m_lists[random].save_active(out, now);
    save_timer(out, "_light_update", light_update_time, now);
    save_timer(out, "_heavy_update", heavy_update_time, now);
    m_lists[synthetic].save_active(out, now);
    out.w_u16(0, "_look_target", "u16", entity_id(m_look_target));
    out.w_vec2f(0, "_goal_head", "vec2f", goal_head);
    out.w_vec2f(0, "_goal_aim", "vec2f", goal_aim);
    out.w_vec2f(0, "_goal_aim_corr", "vec2f", goal_aim_corr);
    out.w_fp32(0, "_goal_speed_coef", "fp32", goal_speed_coef);
    out.w_fp32(0, "_eyes_speed_coef", "fp32", eyes_speed_coef);
    out.w_u8(0, "_aim_mode", "u8", u8(mode));
    out.w_u32(0, "_look_target_idx", "u32", look_target_index);
    out.w_u8(0, "_tactical_mode", "u8", tactical_mode);
    // Bit 0 is look_hold and bit 1 is interest_none, so both together give 3. load_active takes
    // them apart the same way.
    out.w_bool8_bits(0, "flags", "bool8", u8((look_hold ? 1 : 0) | (interest_none ? 2 : 0)));
    out.w_fp32(0, "_interest_none._speed", "fp32", interest_none_speed);
    // These two fields exist only in mode 3. load_active repeats the test, which works because the
    // mode is stored earlier; a change to fields or order must be made in both methods.
    if (mode == 3) {
        out.w_u32(0, "_ignore_angle_timeout", "u32", ignore_angle_timeout);
        out.w_u32(0, "_ignore_angle_timer", "u32", ignore_angle_timer);
    }
}

void ai_look_manager::load_active(u_archive& in, u16 version)
{
    (void)version;
    const u32 now = engine_now();
    const _vec4<float> v = in.r_vec4f(0, "_viewtarget");
    view_target = {v.x, v.y, v.z, v.w};
    m_lists[tactical].load_active(in, now);
    m_lists[random].load_active(in, now);
    load_timer(in, "_light_update", now, light_update_time);
    load_timer(in, "_heavy_update", now, heavy_update_time);
    m_lists[synthetic].load_active(in, now);
    m_look_target = entity(in.r_u16(0, "_look_target"));
    goal_head = in.r_vec2f(0, "_goal_head");
    goal_aim = in.r_vec2f(0, "_goal_aim");
    goal_aim_corr = in.r_vec2f(0, "_goal_aim_corr");
    goal_speed_coef = in.r_fp32(0, "_goal_speed_coef");
    eyes_speed_coef = in.r_fp32(0, "_eyes_speed_coef");
    mode = in.r_u8(0, "_aim_mode");
    look_target_index = in.r_u32(0, "_look_target_idx");
    tactical_mode = in.r_u8(0, "_tactical_mode");
    const u8 flags = in.r_bool8(0, "flags");
    look_hold = (flags & 1) != 0;
    interest_none = (flags & 2) != 0;
    interest_none_speed = in.r_fp32(0, "_interest_none._speed");
    if (mode == 3) {
        ignore_angle_timeout = in.r_u32(0, "_ignore_angle_timeout");
        ignore_angle_timer = in.r_u32(0, "_ignore_angle_timer");
    }
    // The save holds no head side, so one left from before the load is dropped.
    head_side = 0;
    // An index past the loaded lists names no interest.
    if (look_target_index != no_index &&
        look_target_index >= m_lists[tactical].size() + m_lists[random].size() + m_lists[synthetic].size())
        look_target_index = no_index;
}
