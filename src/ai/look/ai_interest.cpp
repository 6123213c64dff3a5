/*
 * Weighs, ages, stores and restores the things an NPC may look at. The create functions turn a
 * duration and a ramp in seconds into a start, an end and a ramp fraction, from which an
 * interest's weight at a given time is computed. A list replaces matching entries as new ones are
 * added, drops those that have ended, and reports the end through callbacks. Its storage is
 * touched under a spin lock, and callbacks run after the lock is released, so they may use the
 * list again. Saving and loading must go through the fields in the same order.
 */
#include "ai/look/ai_interest.h"

#include <algorithm>
#include <cmath>

#include "ai/look/look_local.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"

namespace {

// The fewest bytes an interest takes in an untagged archive, its callback
// not counted: pos 16, target 2, times 8, four floats 16, two bools 2,
// enable_time 4, look_probability and max_angle 8.
constexpr u32 min_interest_bytes = 56;

// The test is made before adding, so it cannot wrap itself: 0xFFFFFFF0 plus 0x20 exceeds the 0xF
// left and gives 0xFFFFFFFF.
u32 saturating_add(u32 a, u32 b)
{
    return b > 0xFFFFFFFFu - a ? 0xFFFFFFFFu : a + b;
}

// The shape of the weight at the lifetime fraction t, for a ramp r != 0:
// in over the first part (0.8 at t = r), smoothly out over the last r.
float ramp_shape(float t, float r)
{
    // The rise is 1 - 0.2^(t / r) and goes on until the fade-out starts. With r = 0.2 it gives 0
    // at t = 0, about 0.55 at 0.1, 0.8 at 0.2 and 0.96 at 0.4.
    if (t < 1.0f - r)
        return 1.0f - std::exp(t * std::log(0.2f) / r);
    if (t > 1.0f - r) {
        // `s` falls from 1 to 0 over the last part, and the cubic flattens both ends: with r = 0.2
        // and t = 0.9, s is 0.5 and so is the result.
        const float s = (1.0f - t) / r;
        return 3.0f * s * s - 2.0f * s * s * s;
    }
    return 1.0f;
}

// The fourth component is not compared.
bool near_equal(const _vector& a, const _vector& b)
{
    return std::fabs(a.x - b.x) < 0.001f && std::fabs(a.y - b.y) < 0.001f && std::fabs(a.z - b.z) < 0.001f;
}

} // namespace

using look_local::entity;
using look_local::entity_id;

// ---- one interest ---------------------------------------------------------------

float ai_interest::calc_interest(u32 now) const
{
    // An empty lifetime (a damaged save) weighs nothing rather than
    // dividing by zero.
    if (end_time <= start_time || now < start_time || now > end_time)
        return 0;
    // The check above keeps both unsigned differences from wrapping and the divisor above zero.
    // For an interest of 0.6 over 2000 ms with a ramp of 0.2, 200 ms in gives t = 0.1, a shape of
    // about 0.55 and a weight of about 0.33.
    const float t = float(now - start_time) / float(end_time - start_time);
    float shape = ramp != 0 ? ramp_shape(t, ramp) : 1.0f;
    // A ramp above half the lifetime (or not a number) overlaps its two
    // halves: the shape stays a fraction all the same.
    if (!(shape > 0))
        return 0;
    shape = std::min(shape, 1.0f);
    const float w = shape * interest;
    // Written so that a weight that is not a number fails the comparison and gives 0.
    return w > 0 ? std::min(w, 1.0f) : 0.0f;
}

bool ai_interest::is_active(u32 now) const
{
    // The end moment itself still counts as active, matching calc_interest, which also accepts now
    // == end_time.
    if (end_time < now)
        return false;
    return !look_at_target || target.get() != nullptr;
}

// Reads the fields in the order save_active writes them; a field added to one must be added at the
// same place in the other.
void ai_interest::load_active(u_archive& in, u32 now)
{
    const _vec4<float> p = in.r_vec4f(0, "pos");
    pos = {p.x, p.y, p.z, p.w};
    serializable_callback::deserialize(in, "on_end", &on_end);
    target = entity(in.r_u16(0, "target"));
    start_time = load_time(in, "start_time", now);
    end_time = load_time(in, "end_time", now);
    interest = in.r_fp32(0, "interest");
    ramp = in.r_fp32(0, "ramp");
    speed_coef = in.r_fp32(0, "speed_coef");
    eyes_speed_coef = in.r_fp32(0, "eyes_speed_coef");
    look_at_target = in.r_bool(0, "look_at_target");
    enabled = in.r_bool(0, "enabled") ? 1 : 0;
    enable_time = in.r_u32(0, "enable_time");
    look_probability = in.r_fp32(0, "look_probability");
    max_angle = in.r_fp32(0, "max_angle");
    // These are not in the save, so they are reset here in case the entry held older values.
    on_aimed = {};
    clamp_angle = 0;
    name = "saved interest";
}

void ai_interest::save_active(u_archive& out, u32 now) const
{
    out.w_vec4f(0, "pos", "vec4f", {pos.x, pos.y, pos.z, pos.w});
    serializable_callback::serialize(out, "on_end", &on_end);
    out.w_u16(0, "target", "u16", entity_id(target));
    save_time(out, "start_time", start_time, now);
    save_time(out, "end_time", end_time, now);
    out.w_fp32(0, "interest", "fp32", interest);
    out.w_fp32(0, "ramp", "fp32", ramp);
    out.w_fp32(0, "speed_coef", "fp32", speed_coef);
    out.w_fp32(0, "eyes_speed_coef", "fp32", eyes_speed_coef);
    out.w_bool(0, "look_at_target", "bool", look_at_target);
    // Any non-zero value is stored as true and comes back as 1.
    out.w_bool(0, "enabled", "bool", enabled != 0);
    out.w_u32(0, "enable_time", "u32", enable_time);
    out.w_fp32(0, "look_probability", "fp32", look_probability);
    out.w_fp32(0, "max_angle", "fp32", max_angle);
}

ai_interest create_interest(const serializable_callback& on_aimed, const serializable_callback& on_end,
                            float interest, u32 duration_ms, float ramp_s, float speed_coef, const char* name,
                            float max_angle, float clamp_angle, float look_probability, float eyes_speed_coef,
                            u32 now)
{
    ai_interest made = create_interest(interest, duration_ms, ramp_s, speed_coef, name, max_angle, clamp_angle,
                                       look_probability, eyes_speed_coef, now);
    made.on_aimed = on_aimed;
    made.on_end = on_end;
    return made;
}

ai_interest create_interest(float interest, u32 duration_ms, float ramp_s, float speed_coef, const char* name,
                            float max_angle, float clamp_angle, float look_probability, float eyes_speed_coef,
                            u32 now)
{
    ai_interest made;
    // The cap comes first, so both the end time and the ramp fraction are based on the capped
    // duration.
    const u32 duration = std::min(duration_ms, ai_interest::max_duration_ms);
    made.start_time = now;
    made.end_time = saturating_add(now, duration);
    made.interest = interest;
    // Turns seconds into a share of the lifetime: 0.4 s of 2000 ms gives 0.2. A zero duration
    // takes no ramp, which avoids the division.
    made.ramp = duration > 0 ? ramp_s / (float(duration) / 1000.0f) : 0.0f;
    made.speed_coef = speed_coef;
    made.eyes_speed_coef = eyes_speed_coef;
    made.max_angle = max_angle;
    made.clamp_angle = clamp_angle;
    made.look_probability = look_probability;
    made.enabled = 1;
    made.enable_time = now;
    // Only the pointer is kept, so the text must outlive the interest and its copies.
    made.name = name ? name : "";
    return made;
}

// ---- a list -----------------------------------------------------------------------

bool ai_interests::append(const ai_interest& made)
{
    // Takes no lock itself: both add functions call it while holding the list's lock, and locking
    // again here would spin forever.
    if (m_items.size() >= max_count)
        return false;
    return m_items.push_back(made);
}

bool ai_interests::add(const gtl::weak_ptr<uobject>& target, const ai_interest& made, u32 now)
{
    // This is tested before anything is replaced, so a refused interest leaves the list as it was.
    if (made.end_time == now)
        return false;
    ai_interest entry = made;
    entry.target = target;
    entry.look_at_target = true;
    std::lock_guard<threading::spin_lock> hold(m_lock);
    const uobject* object = target.get();
    for (u32 i = 0; i < m_items.size(); ++i) {
        const ai_interest& each = m_items[i];
        // Entries with a ramp are passed over, so one that is fading in or out stays beside the
        // new one.
        if (each.target.get() != object || each.ramp != 0)
            continue;
        // Two adds at the same moment keep the stronger weight: 0.9 followed by 0.4 stays 0.9. An
        // entry from an earlier moment is replaced whatever its weight.
        if (each.start_time == now)
            entry.interest = std::max(entry.interest, each.interest);
        m_items.erase_fast(i);
        break;
    }
    return append(entry);
}

bool ai_interests::add(const _vector& position, const ai_interest& made, u32 now)
{
    if (made.end_time == now)
        return false;
    ai_interest entry = made;
    entry.pos = position;
    std::lock_guard<threading::spin_lock> hold(m_lock);
    // Unlike the add by target, this replaces a match whatever its ramp and does not carry its
    // weight over.
    for (u32 i = 0; i < m_items.size(); ++i)
        if (near_equal(m_items[i].pos, position)) {
            m_items.erase_fast(i);
            break;
        }
    return append(entry);
}

bool ai_interests::cleanup(u32 now)
{
    // The callbacks are copied out because their entries are erased before they run. Calling them
    // under the lock would hang as soon as one touched this list.
    u_vector16<serializable_callback> ended;
    bool dropped = false;
    {
        std::lock_guard<threading::spin_lock> hold(m_lock);
        for (u32 i = 0; i < m_items.size();) {
            if (m_items[i].is_active(now)) {
                ++i;
                continue;
            }
            if (!m_items[i].on_end.empty())
                (void)ended.push_back(m_items[i].on_end);
            // The next entry moves into this index, so `i` is not advanced.
            m_items.erase(i);
            dropped = true;
        }
    }
    for (const serializable_callback& each : ended)
        each();
    return dropped;
}

void ai_interests::call_and_clear()
{
    // The entries are taken out under the lock and told outside it: a spin
    // lock's holder calls nothing that might come back to the list.
    u_vector16<ai_interest> taken;
    {
        std::lock_guard<threading::spin_lock> hold(m_lock);
        taken = std::move(m_items);
        // A moved-from container need not be empty, so it is cleared explicitly.
        m_items.clear(true);
    }
    for (const ai_interest& each : taken)
        if (!each.on_end.empty())
            each.on_end();
}

void ai_interests::clear()
{
    std::lock_guard<threading::spin_lock> hold(m_lock);
    m_items.clear(true);
}

// The count can be out of date once the lock is released, which is why get and with check the
// index again.
u32 ai_interests::size() const
{
    std::lock_guard<threading::spin_lock> hold(m_lock);
    return m_items.size();
}

bool ai_interests::get(u32 index, ai_interest& out) const
{
    std::lock_guard<threading::spin_lock> hold(m_lock);
    if (index >= m_items.size())
        return false;
    // The copy is made under the lock, so the caller can go on using it after the entry is gone.
    out = m_items[index];
    return true;
}

void ai_interests::load_active(u_archive& in, u32 now)
{
    // Emptying first means every failure below leaves an empty list. It takes the lock itself, so
    // it has to come before the lock taken further down.
    clear();
    const u32 count = in.r_u32(0, "items");
    const s32 left = in.unread();
    // The count is checked against the bytes left before any storage is sized by it: 1000 bytes
    // hold at most 17 entries of 56, so 18 is refused. A negative `left` skips that part of the
    // test.
    if (in.failed() || count > max_count || (left >= 0 && count > u32(left) / min_interest_bytes)) {
        rlog("! saved look interests: %u entries do not fit their data: none kept", count);
        return;
    }
    std::lock_guard<threading::spin_lock> hold(m_lock);
    if (!m_items.resize(count)) {
        rlog("! saved look interests: no room for %u entries: none kept", count);
        return;
    }
    for (ai_interest& each : m_items)
        each.load_active(in, now);
    // A read that fails midway leaves some entries only partly filled, so the whole list is given
    // up.
    if (in.failed()) {
        rlog("! saved look interests: %u entries cut short: none kept", count);
        m_items.clear(true);
    }
}

void ai_interests::save_active(u_archive& out, u32 now) const
{
    // Held across the count and the entries, so that the number written matches what follows it.
    std::lock_guard<threading::spin_lock> hold(m_lock);
    out.w_u32(0, "items", "u32", m_items.size());
    for (const ai_interest& each : m_items)
        each.save_active(out, now);
}
