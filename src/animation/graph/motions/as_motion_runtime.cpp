/*
 * Runs a motion's playback record: start fills it, then update or step moves its clock, fires the
 * tags passed as events and fades its amount. advance does the clock work on a copy of four
 * fields, so update_events_only can fire the same events and leave the record as it was. Stamps
 * such as cur_time count milliseconds; fields ending in _f are seconds of motion. In looped
 * playback cur_time_f runs on past total_time_f for a few lengths, so readers wrap it with
 * local_time. Root movement is worked out on demand, once per stamp, from the times the last
 * update left behind.
 */
#include "animation/graph/motions/as_motion_runtime.h"

#include <algorithm>
#include <cmath>

#include "animation/graph/as_blender_math.h"
#include "animation/graph/as_cmds.h"
#include "animation/graph/as_move_ideal.h"
#include "animation/ik/ik_context.h"
#include "animation/motion/motions_value.h"
#include "animation/player/locator_motion.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/math/quat_math.h"

namespace as {

namespace {

// An empty list matches nothing here. The two tag searches test for count == 0 themselves to
// accept a tag of any name; e_next_event does not, so it finds nothing without names.
bool named(const str_shared& name, const str_shared* names, u32 count)
{
    for (u32 i = 0; i < count; ++i)
        if (names[i] == name)
            return true;
    return false;
}

// `x` less (or plus) whole `length`s until it lies in [low, low + length]:
// the repeated steps of a long stall taken at once, in double precision.
float into_range(float x, float low, float length)
{
    const double d = double(x) - low;
    // Both ends count as inside, so a value exactly one length above low is kept. prev_event_impl
    // has to deal with that case itself.
    if (d >= 0.0 && d <= length)
        return x;
    // With low 0 and length 2, x = -0.5 gives k = -1 and the result 1.5. The length must be above
    // zero; both callers have checked total_time_f before they get here.
    const double k = std::floor(d / length);
    return float(double(x) - k * length);
}

// The moment `ms` after `now` (a whole, non-negative count): whether it is
// not later than `out`, which takes it. False, `out` kept, for a count that
// is not one.
bool moment_within(double ms, u32 now, u32& out)
{
    // The test is negated so that NaN fails it too. It also keeps the cast to u32 below within
    // range.
    if (!(ms >= 0.0 && ms < 4294967295.0))
        return false;
    // out comes in as the latest moment accepted and is overwritten even when the answer is false
    // because the moment is later.
    const u32 limit = out;
    out = now + u32(ms);
    return out <= limit;
}

} // namespace

// ---- firing ---------------------------------------------------------------------

void e_local_callback<motion_runtime_data>::call(const uskeleton::time_tag& tag, float fired_at, float late) const
{
    // Motion seconds from the start of the step to the tag, turned into real seconds by the speed.
    // From 1.0 to 1.5 at speed 2 is 0.25 s, so the stamp is prev_stamp + 251.
    const double real = (double(fired_at) - prev_time_f) / record.speed;
    const double ms = std::floor(1000.0 * real);
    // A speed of zero makes real infinite or NaN; such a value, or a negative one, counts as no
    // wait instead of reaching the cast.
    const u32 wait = real > 0.0 && ms < 4294967295.0 ? u32(ms) : 0u;
    const u32 stamp = prev_stamp + wait + 1;
    anim_event event;
    event.tag_time = tag.time;
    event.name = tag.name;
    event.tag_value = tag.value;
    event.progress = std::clamp(record.local_time(fired_at) * record.inv_end_time_f, 0.0f, 1.0f);
    // The max keeps the unsigned subtraction from wrapping when the stamp lies before the step's
    // start; the offset is then 0.
    event.offset = std::max(stamp, step_start) - step_start;
    event.fired_at = fired_at;
    event.late = late;
    (void)events.add(event);
}

// ---- start and shifts -------------------------------------------------------------

u16 motion_runtime_data::quantise(float f)
{
    // Values next to 0 and 1 snap to the exact ends. Others are cut down, not rounded: 0.5 becomes
    // 32767. Negative values and NaN give 0, values above 1 give 65535.
    if (std::fabs(f) < 1e-5f)
        return 0;
    if (std::fabs(f - 1.0f) < 1e-5f)
        return 0xFFFF;
    const float scaled = f * 65535.0f;
    return scaled > 0.0f ? u16(std::min(scaled, 65535.0f)) : 0;
}

float motion_runtime_data::length_of(const uskeleton::motion& m)
{
    // A looped motion also plays the interval from its last frame back to the first, so 31 frames
    // are 31 intervals, but 30 when played once. The max gives a motion played once at least one
    // interval; a looped one with no frames has length 0, which is why other methods test
    // total_time_f.
    const u32 frames = (m.flags & uskeleton::motion::flag_looped) ? m.frames : std::max(m.frames, 2u) - 1;
    return float(frames) / uskeleton::motion::frames_per_second;
}

void motion_runtime_data::jump_land_of(const uskeleton::motion& m, float& jump, float& land)
{
    const u32 frames = (m.flags & uskeleton::motion::flag_looped) ? m.frames : std::max(m.frames, 2u) - 1;
    const auto fraction = [frames](u16 frame, float none) {
        // Frame 0 means none was set, so the jump falls back to the start (0) and the landing to
        // the end (1). Frame 15 of 30 intervals gives 0.5, and a frame past the end gives 1.
        return frame == 0 || frames == 0 ? none : std::min(float(frame) / float(frames), 1.0f);
    };
    jump = fraction(m.jump_frame, 0.0f);
    land = fraction(m.land_frame, 1.0f);
}

void motion_runtime_data::start(const uskeleton::motion& m, const start_settings& settings, u32 stamp)
{
    // An absolute motion does not fade in: both rates are the constant never, which is above 1000,
    // so the line that sets amount picks 1.
    if (settings.absolute) {
        accrue = falloff = never;
    } else {
        accrue = m.accrue >= 1000.0f ? at_once : m.accrue;
        falloff = m.falloff >= 1000.0f ? at_once : m.falloff;
    }
    // Fading out ends once amount is no longer above zero, so even the faintest start is a small
    // positive number and not 0.
    amount = falloff <= 1000.0f ? 1e-7f : (accrue <= 1000.0f ? 0.01f * accrue : 1.0f);
    // With all three stamps equal the next update measures its time from here.
    // do_calculate_movement sees mov_time == cur_time and, as the flags below lack movement_valid,
    // reports no movement until the clock has moved.
    cur_time = prev_time = mov_time = stamp;
    state = state_fading_in;
    cur_time_f = prev_time_f = settings.start_time;
    total_time_f = length_of(m);
    end_time_f = settings.end_time;
    // settings.end_time must not be zero: the inverse would be infinite, and drop_overflow would
    // clear it and stop playback at the next update.
    inv_end_time_f = 1.0f / end_time_f;
    speed = settings.speed;
    flags = playing;
    if (settings.looped)
        flags |= looped;
    if (settings.backwards)
        flags |= backwards;
    if (settings.root_movement)
        flags |= root_movement;
    if (settings.absolute)
        flags |= absolute;
    // From time zero the identity reference set below will do. A later start has to take its
    // reference at prev_time_f, or the first step would include all the movement before the start.
    if (settings.start_time > 1e-7f)
        flags |= take_reference;
    // The record keeps a plain pointer and does not own the motion, so the motion must outlive it
    // or be replaced through step. It is set before init_events, which reads its tags.
    motion = &m;
    init_events();
    mov_pos = mov_pos_inv = {0, 0, 0, 0};
    mov_quat = mov_quat_inv = quat_identity;
    jump_fraction = quantise(settings.jump);
    land_fraction = quantise(settings.land);
}

void motion_runtime_data::restart()
{
    // Takes off the whole loops already played: with length 2 and a time of 8.5 the shift is -8
    // and the clock goes on from 0.5. Tags keep their place, since the next fire time moves by the
    // same shift.
    if (total_time_f > 0.0f)
        restart(-std::floor(cur_time_f / total_time_f) * total_time_f, false, nullptr, nullptr);
}

void motion_runtime_data::restart(float shift, bool reinit_events, const block_data* block, update_context* context)
{
    // Read before the clock moves, because the planned move below is recalculated from the old
    // progress to the new one.
    const float before = local_progress();
    // The distance between the previous and current time is kept, so a shift does not change how
    // much the last step covered.
    const float span = cur_time_f - prev_time_f;
    const float length = total_time_f;
    cur_time_f += shift;
    prev_time_f = cur_time_f - span;
    if (!(flags & looped)) {
        cur_time_f = std::max(cur_time_f, 0.0f);
        prev_time_f = std::max(prev_time_f, 0.0f);
    } else if (prev_time_f < 0.0f) {
        // The previous time must not be negative, so whole lengths are added to both times. With
        // length 2, shifting 7.9 and 8.5 by -8 gives -0.1 and 0.5, which become 1.9 and 2.5; shift
        // grows to -6 so that the fire time follows.
        float g = prev_time_f;
        // A length this close to zero cannot be divided by, so the previous time is simply moved
        // to 0.
        if (length < 0.001f) {
            shift = -g;
            g = 0.0f;
        } else {
            const float whole = std::floor(-g / length) * length;
            g += whole;
            shift += whole;
            if (g < 0.0f) {
                g += length;
                shift += length;
            }
        }
        prev_time_f = g;
        cur_time_f = g + span;
    }
    // The constant never marks that no tag is due; it is not a time, so it is not shifted.
    if (e_time_to_fire != never)
        e_time_to_fire += shift;
    // Playing is set again because a motion held at its end may be restarted. A new reference is
    // needed, as the jump in time must not show up as root movement.
    flags |= playing | take_reference;
    if (!reinit_events)
        return;
    if (motion)
        init_events(cur_time_f);
    // The planned move can be recalculated only with a block and a context, which the plain
    // restart does not pass.
    if (p2p_move_ideal && block && context)
        move_ideal_p2p::recalc(*p2p_move_ideal, before, local_progress(), *block, this, *context);
}

void motion_runtime_data::init_events()
{
    e_id = 0;
    e_time_to_fire = motion && !motion->tags.empty() ? motion->tags[0].time : never;
}

void motion_runtime_data::init_events(float time)
{
    e_id = 0;
    if (!motion || motion->tags.empty() || !(total_time_f > 0.0f)) {
        e_time_to_fire = never;
        return;
    }
    const u_vector<uskeleton::time_tag>& tags = motion->tags;
    const float base = std::floor(time / total_time_f) * total_time_f;
    // The small margin keeps a tag at exactly the current time as the next one to fire, in spite
    // of rounding.
    const float x = time - base - 0.001f;
    u32 low = 0, high = tags.size();
    // Binary search for the first tag not before x, so the tags must be sorted by time. With
    // length 2 and tags at 0.5 and 1.5, a time of 4.6 has base 4 and finds the second tag, due at
    // 5.5.
    while (low < high) {
        const u32 middle = (low + high) / 2;
        if (tags[middle].time < x)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < tags.size()) {
        e_id = u16(low);
        e_time_to_fire = base + tags[low].time;
    } else {
        // All tags of this round lie behind, so the first one is due in the next: in the same
        // example a time of 5.8 gives 4 + 0.5 + 2 = 6.5. e_id is still 0 from above.
        e_time_to_fire = base + tags[0].time + total_time_f;
    }
}

void motion_runtime_data::init_movement(bool retake)
{
    mov_pos = mov_pos_inv = {0, 0, 0, 0};
    mov_quat = mov_quat_inv = quat_identity;
    // Marks the movement as worked out for this stamp, though not valid, so do_calculate_movement
    // answers false until the clock moves on. retake decides whether the next step takes a new
    // reference or starts from the identity.
    mov_time = cur_time;
    flags = u8((flags & ~(wrapped | movement_valid | take_reference)) | (retake ? take_reference : 0));
}

// ---- the update -------------------------------------------------------------------

void motion_runtime_data::advance(clock& c, float dt, u32 prev_stamp, u32 step_start, u32 now,
                                  anim_event_set* events, int* ended) const
{
    const float L = total_time_f;
    const float t = c.cur_time_f;
    const float next = t + speed * dt;
    if (ended) {
        // A looped motion ends a round when the step crosses a multiple of the end time: with an
        // end of 2, going from 1.9 to 2.1 does. One played once reports its end on each step at or
        // past it.
        const bool done = (flags & looped) ? std::floor(next * inv_end_time_f) > std::floor(t * inv_end_time_f)
                                           : next >= end_time_f;
        if (done)
            *ended = 1;
    }
    c.cur_time_f = next;
    c.prev_time_f = t;
    // A long step: the previous time and the next fire stay within one
    // length behind the new time.
    const auto catch_up = [next, L](float x) {
        // With length 2, a new time of 9 and x = 2.5, three lengths are added at once and x
        // becomes 8.5. Applied to the fire time, this leaves out the tags of the rounds skipped,
        // so a long stall does not release a flood of old events. The constant never lies ahead of
        // the new time and is returned as it is.
        const float behind = next - x;
        if (!(behind > L))
            return x;
        if (behind <= 2.0f * L)
            return x + L;
        x = float(double(x) + std::floor(double(behind) / L) * L);
        // Rounding in the large step may leave x just over one length behind; one more length
        // corrects it.
        return next - x > L ? x + L : x;
    };
    if (!(L > 0.0f))
        return;
    c.prev_time_f = catch_up(c.prev_time_f);
    if (next >= L && std::fabs(next - c.e_time_to_fire) < 1e-5f)
        c.e_time_to_fire = next - L;
    else
        c.e_time_to_fire = catch_up(c.e_time_to_fire);

    if (!motion || motion->tags.empty())
        return;
    const u_vector<uskeleton::time_tag>& tags = motion->tags;
    const u32 n = tags.size();
    u32 i = c.e_id;
    float F = c.e_time_to_fire;
    // The catch-up leaves at most two lengths to fire; the bound only keeps
    // a damaged record (a fire time far behind) from spinning.
    for (u32 fired = 0; next >= F && fired < 4 * n + 4; ++fired) {
        // An index equal to the tag count means that no tag is left in this round: the end for a
        // motion played once, the first tag again for a looped one.
        if (i >= n) {
            if (!(flags & looped)) {
                F = never;
                break;
            }
            i = 0;
        }
        // Without an event set the tags are still walked, so the index and fire time move on in
        // the same way.
        if (events)
            e_local_callback<motion_runtime_data>{*events, *this, prev_stamp, step_start, now, c.prev_time_f, next}
                .call(tags[i], F, next - F);
        u32 following = i + 1;
        bool wrapped_round = false;
        if (following >= n) {
            if (!(flags & looped)) {
                i = n;
                F = never;
                break;
            }
            following = 0;
            wrapped_round = true;
        }
        // With a single tag, or with the last and first at the same time, the gap would be zero
        // and the fire time would stand still; the next firing is a whole length away.
        if (following == i || (wrapped_round && std::fabs(tags[n - 1].time - tags[0].time) < 1e-5f)) {
            F += L;
        } else {
            // With length 2 and tags at 0.5 and 1.2, the gap is 0.7 going forward and -0.7 + 2 =
            // 1.3 going round to the first.
            const float gap = tags[following].time - tags[i].time;
            F += gap < 0.0f ? gap + L : gap;
        }
        i = following;
    }
    c.e_id = u16(i);
    c.e_time_to_fire = F;
}

// Answers false only when a fade-out has used up the amount, which tells the caller that the
// record is finished. A motion that reached its end is held there and still answers true.
bool motion_runtime_data::fades(float dt)
{
    const bool passed_end = !(flags & looped) && cur_time_f > total_time_f;
    const auto hold_at_end = [this] {
        // Both times are set to the end, so no root movement is left between them. With playing
        // cleared, later updates skip the clock but still fade.
        cur_time_f = prev_time_f = total_time_f;
        flags &= u8(~playing);
    };
    switch (state) {
    case state_fading_out:
        amount -= dt * falloff;
        return amount > 0.0f;
    case state_fading_in:
        amount += dt * accrue;
        if (passed_end) {
            hold_at_end();
            // The state turns full even if the amount is still below 1; the full case goes on
            // raising it at the same rate.
            state = state_full;
        }
        if (amount >= 1.0f) {
            amount = 1.0f;
            state = state_full;
        }
        return true;
    case 0:
    case state_full:
        amount = std::min(1.0f, amount + dt * accrue);
        if (passed_end)
            hold_at_end();
        return true;
    default:
        return true;
    }
}

u32 motion_runtime_data::step_from(u32 step_start, u32 now) const
{
    // A stamp older than the step (its owner was not updated for longer
    // than the runner catches up) starts at the step: the motion moves on
    // by the runner's step, never by the whole sleep.
    return cur_time < step_start && step_start <= now ? step_start : cur_time;
}

bool motion_runtime_data::update(u32 step_start, u32 now, update_context& context, int* ended)
{
    cur_time = step_from(step_start, now);
    // A second update for the same stamp does nothing, so events do not fire twice and the fade
    // does not run twice.
    if (now == cur_time)
        return true;
    // Event stamps count from the start of the step, which must be kept because cur_time is
    // overwritten before advance runs.
    const u32 before = cur_time;
    prev_time = cur_time;
    const float dt = float(now - cur_time) / 1000.0f;
    cur_time = now;
    if (!(flags & playing)) {
        if (ended)
            *ended = 1;
    } else {
        clock c{cur_time_f, prev_time_f, e_time_to_fire, e_id};
        advance(c, dt, before, step_start, now, context.events, ended);
        cur_time_f = c.cur_time_f;
        prev_time_f = c.prev_time_f;
        e_time_to_fire = c.e_time_to_fire;
        e_id = c.e_id;
        // The clock is wrapped only after four lengths. Until then it keeps running, so advance
        // can see a round end as the time crossing a multiple of the end time.
        if ((flags & looped) && cur_time_f > 4.0f * total_time_f)
            restart();
    }
    const bool faded = fades(dt);
    // The call must stay on the left of the condition: its repair is needed even when no one asks
    // about the end. It follows fades so that a bad amount is caught as well.
    if (drop_overflow() && ended)
        *ended = 1;
    return faded;
}

void motion_runtime_data::update_events_only(u32 step_start, u32 now, update_context& context, int* ended) const
{
    // Nothing is stored, neither clock nor fade, so another call for the same step fires the same
    // events again.
    const u32 from = step_from(step_start, now);
    if (now == from)
        return;
    if (!(flags & playing)) {
        if (ended)
            *ended = 1;
        return;
    }
    clock c{cur_time_f, prev_time_f, e_time_to_fire, e_id};
    advance(c, float(now - from) / 1000.0f, from, step_start, now, context.events, ended);
}

// ---- tag searches -----------------------------------------------------------------

bool motion_runtime_data::e_time_to_fire_fwd(float& fire, u16& tag, const motion_runtime_data& record,
                                             const u_vector<uskeleton::time_tag>& tags, const str_shared* names,
                                             u32 count)
{
    const u32 n = tags.size();
    const bool loops = (record.flags & looped) != 0;
    if (n == 0)
        return false;
    u32 i = record.e_id;
    if (i >= n) {
        if (!loops)
            return false;
        i = 0;
    }
    float F = record.e_time_to_fire;
    // Starts at the tag due next and looks at each tag at most once, so a name that does not occur
    // ends the search. fire is on the running clock and may lie beyond total_time_f. On failure
    // both outputs stay unchanged.
    for (u32 step = 0; step < n; ++step) {
        if (count == 0 || named(tags[i].name, names, count)) {
            fire = F;
            tag = u16(i);
            return true;
        }
        if (i + 1 < n) {
            F += tags[i + 1].time - tags[i].time;
            ++i;
        } else {
            if (!loops)
                return false;
            // The way round the loop: with length 2 and tags at 0.5 and 1.2, a fire time of 1.2
            // moves on by 2 - 1.2 + 0.5 to 2.5.
            F += record.total_time_f - tags[n - 1].time + tags[0].time;
            i = 0;
        }
    }
    return false;
}

bool motion_runtime_data::e_time_to_fire_bwd(float& fire, u16& tag, const motion_runtime_data& record,
                                             const u_vector<uskeleton::time_tag>& tags, const str_shared* names,
                                             u32 count)
{
    const u32 n = tags.size();
    const bool loops = (record.flags & looped) != 0;
    const float L = record.total_time_f;
    if (n == 0 || !(L > 0.0f))
        return false;
    u32 i = std::min<u32>(record.e_id, n);
    // The tag before e_id is the last one passed. With e_id 0 that is the last tag of the round
    // before, which only a looped motion has.
    if (i == 0) {
        if (!loops)
            return false;
        i = n;
    }
    --i;
    // The base is the current round even if the tag belongs to the one before, so fire may lie
    // ahead of the clock. With length 2, tags at 0.5 and 1.2, time 4.3 and e_id 0, it is 5.2;
    // prev_event_impl wraps the difference of -0.9 to 1.1 and gives a delay of -1.1.
    float F = std::floor(record.cur_time_f / L) * L + tags[i].time;
    for (u32 step = 0; step < n; ++step) {
        if (count == 0 || named(tags[i].name, names, count)) {
            fire = F;
            tag = u16(i);
            return true;
        }
        if (i > 0) {
            F += tags[i - 1].time - tags[i].time;
            --i;
        } else {
            if (!loops)
                return false;
            F += tags[n - 1].time - L - tags[0].time;
            i = n - 1;
        }
    }
    return false;
}

bool motion_runtime_data::find_next_event(const u_vector<uskeleton::time_tag>& tags, const str_shared* names,
                                          u32 count, float& delay, float& fire, u16& tag) const
{
    // The length is tested first because into_range divides by it. The delay is in motion seconds;
    // callers that want another scale divide it themselves.
    if (!(total_time_f > 0.0f) || !e_time_to_fire_fwd(fire, tag, *this, tags, names, count))
        return false;
    delay = into_range(fire - cur_time_f, 0.0f, total_time_f);
    return true;
}

bool motion_runtime_data::next_event_impl(const event_names& names, float& delay, float& fire, u16& tag) const
{
    return motion && find_next_event(motion->tags, names.data(), names.size(), delay, fire, tag);
}

bool motion_runtime_data::prev_event_impl(const event_names& names, float& delay, float& fire, u16& tag) const
{
    if (!motion || !e_time_to_fire_bwd(fire, tag, *this, motion->tags, names.data(), names.size()))
        return false;
    // Into (-L, 0].
    delay = -into_range(cur_time_f - fire, 0.0f, total_time_f);
    // into_range may give exactly one length, which means the tag lies at the current time, so the
    // delay becomes 0.
    if (delay <= -total_time_f)
        delay += total_time_f;
    return true;
}

bool motion_runtime_data::cur_event(const event_names& names, float divisor, float& prev_delay,
                                    str_shared& prev_name, float& next_delay, str_shared& next_name) const
{
    // The two sides are searched independently and one is enough for success. The delay and name
    // of a side that is not found keep the caller's values, so set them beforehand. divisor must
    // not be zero.
    float fire = 0;
    u16 tag = 0;
    bool found = false;
    if (prev_event_impl(names, prev_delay, fire, tag)) {
        prev_delay /= divisor;
        prev_name = motion->tags[tag].name;
        found = true;
    }
    if (next_event_impl(names, next_delay, fire, tag)) {
        next_delay /= divisor;
        next_name = motion->tags[tag].name;
        found = true;
    }
    return found;
}

bool motion_runtime_data::e_next_event(const uskeleton::motion& m, const event_names& names, float& time,
                                       str_shared& name)
{
    // Takes the first match in stored order and gives its time from the motion's start, as there
    // is no playback record to measure from.
    for (const uskeleton::time_tag& tag : m.tags)
        if (named(tag.name, names.data(), names.size())) {
            time = tag.time;
            name = tag.name;
            return true;
        }
    return false;
}

bool motion_runtime_data::next_event(const event_names& names, float divisor, float& delay, str_shared& name) const
{
    float fire = 0;
    u16 tag = 0;
    if (!next_event_impl(names, delay, fire, tag))
        return false;
    delay /= divisor;
    name = motion->tags[tag].name;
    return true;
}

namespace {

// A speed chosen for a wanted time: never still, never past four times the
// pace.
float bounded_speed(float speed, float pace)
{
    // The lower bound is applied last and so wins: a pace of 0 still gives 0.001. With pace 1, a
    // wanted speed of 10 becomes 4.
    return std::max(0.001f, std::min(speed, 4.0f * pace));
}

} // namespace

bool motion_runtime_data::next_event(float delay, const str_shared& name, float pace)
{
    // Sets the speed so that the named tag comes up in about delay seconds. A motion played once
    // whose tags have all fired has no next tag and is refused.
    if (!motion || motion->tags.empty() || e_id >= motion->tags.size() || !std::isfinite(delay))
        return false;
    float ahead = 0, fire = 0;
    u16 tag = 0;
    if (!find_next_event(motion->tags, &name, 1, ahead, fire, tag))
        return false;
    // A tag 1.5 s ahead that is wanted in 0.5 s needs speed 3. A delay of 0 asks for the highest
    // speed allowed, and a negative one ends at the lowest. The result is true even when the bound
    // makes the tag come later than asked.
    const float wanted = std::fabs(ahead - delay) < 1e-5f ? 1.0f : (delay != 0.0f ? ahead / delay : 4.0f * pace);
    speed = bounded_speed(wanted, pace);
    return true;
}

bool motion_runtime_data::cur_event(float new_speed, float prev_delay, const str_shared& prev_name,
                                    float next_delay, const str_shared& next_name, const block_data* block,
                                    update_context* context)
{
    if (!motion || motion->tags.empty())
        return false;
    const auto first_named = [this](const str_shared& name, float& at) {
        // An empty name means that this side was not given, so it must not match a tag without a
        // name.
        if (name.size() == 0)
            return false;
        for (const uskeleton::time_tag& tag : motion->tags)
            if (tag.name == name) {
                at = tag.time;
                return true;
            }
        return false;
    };
    float e = 0, f = 0;
    const bool has_prev = first_named(prev_name, e);
    const bool has_next = first_named(next_name, f);
    if (!has_prev && !has_next)
        return false;
    float target = 0;
    if (has_prev && has_next) {
        const float h = (flags & looped) ? total_time_f : 0.0f;
        // The place on the motion where the tag would be that far away. A previous delay is zero
        // or negative as cur_event reports it: a tag at 0.5 with delay -0.3 gives 0.8.
        float from_prev = e - prev_delay;
        float from_next = f - next_delay;
        if (from_prev < 0.0f)
            from_prev += h;
        if (from_next < 0.0f)
            from_next += h;
        // The two tags may ask for different places, as the motions can be spaced differently; the
        // one nearer to the current time wins, for the smaller jump. The lengths added above serve
        // only this comparison, and restart wraps a negative target of a looped motion.
        target = std::fabs(from_prev - cur_time_f) < std::fabs(from_next - cur_time_f) ? e - prev_delay
                                                                                       : f - next_delay;
    } else {
        target = has_prev ? e - prev_delay : f - next_delay;
    }
    restart(target - local_time(), true, block, context);
    // Stored as given, without the bounds that the next_event overload puts on its speed.
    speed = new_speed;
    return true;
}

bool motion_runtime_data::set_total_time_f(float pace, float duration)
{
    // Rejects zero, negative and NaN durations before the division. total_time_f itself stays as
    // it is; only the speed changes, so a length of 2 to be played in 0.8 s gives 2.5.
    if (!(duration >= 1e-7f))
        return false;
    speed = bounded_speed(std::fabs(total_time_f - duration) < 1e-5f ? 1.0f : total_time_f / duration, pace);
    return true;
}

// ---- root movement ----------------------------------------------------------------

namespace {

// The root's place at one time of the motion; the movement of a step is the difference between two
// of these.
struct root_sample {
    _quat rotation = {0, 0, 0, 1};
    _vector position = {0, 0, 0, 0};
};

_quat refined(const _quat& q)
{
    const float n = quat_dot(q, q);
    const float r = rsqrt_refined(n);
    // One Newton step sharpens the estimate of 1 / sqrt(n): for n = 4 and an estimate of 0.49 it
    // gives about 0.4997. The length matters because reference_of uses the conjugate as the
    // inverse, which holds only for unit quaternions.
    const float s = r * (3.0f - n * r * r) * 0.5f;
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}

root_sample plain_root(const motion_runtime_data& record, float t)
{
    root_sample s;
    bone_motion_blend_movement(s.rotation, s.position, t, *record.motion, false,
                               (record.flags & motion_runtime_data::backwards) != 0);
    s.rotation = refined(s.rotation);
    return s;
}

root_sample cyclic_root(const motion_runtime_data& record, float t, int wrap, bool& spanned)
{
    root_sample s;
    // The sampler's answer goes back to calc_movement, which keeps it as the wrapped flag for the
    // next step.
    spanned = bone_motion_blend_movement(s.rotation, s.position, t, wrap, *record.motion) != 0;
    s.rotation = refined(s.rotation);
    return s;
}

// The sample in the frame of the reference (its conjugated rotation and
// negated translation).
void movement_from(const root_sample& now, const _quat& inv_rotation, const _vector& inv_position,
                   uskeleton::motion_key& key)
{
    key.rotation = quat_mul(now.rotation, inv_rotation);
    // The reference position is already negated, so adding subtracts it: a reference at 3 and a
    // sample at 5 give 2. The difference is turned only afterwards, into the reference's own axes.
    const _vector moved = {now.position.x + inv_position.x, now.position.y + inv_position.y,
                           now.position.z + inv_position.z, 0};
    key.position = turned_by(moved, inv_rotation);
    key.position.w = 0;
}

void reference_of(const root_sample& s, _quat& inv_rotation, _vector& inv_position)
{
    inv_rotation = quat_conj(s.rotation);
    inv_position = {-s.position.x, -s.position.y, -s.position.z, 0};
}

u32 frame_index(float t, u32 frames)
{
    const float f = std::floor(t * uskeleton::motion::frames_per_second);
    // The frame within the round: frame 31 of a 30-frame loop is 1. A lower index than at the
    // previous time tells calc_movement that the step passed the loop's end. Negative times and
    // NaN count as frame 0.
    return frames == 0 || !(f >= 0.0f) ? 0u : u32(std::fmod(double(f), double(frames)));
}

} // namespace

bool motion_runtime_data::do_calculate_movement(motion_runtime_data& record, uskeleton::motion_key& key,
                                                bool& is_absolute)
{
    // A second call for the same stamp gets the stored result. Working it out again would measure
    // from a reference that has already moved to the current time, and the movement would come out
    // as nothing.
    if (record.mov_time == record.cur_time) {
        key.rotation = record.mov_quat;
        key.position = record.mov_pos;
        is_absolute = (record.flags & absolute) && (record.flags & movement_valid);
        return (record.flags & movement_valid) != 0;
    }
    if (!record.motion)
        return false;
    bool valid = (record.flags & movement_valid) != 0;
    bool wrap = (record.flags & wrapped) != 0;
    bool reference = (record.flags & take_reference) != 0;
    const bool measured_from_start = (record.flags & absolute) != 0;
    calc_movement(record, valid, wrap, reference, key, measured_from_start);
    record.flags = u8((record.flags & ~(movement_valid | wrapped | take_reference)) | (valid ? movement_valid : 0) |
                      (wrap ? wrapped : 0) | (reference ? take_reference : 0));
    is_absolute = measured_from_start;
    return true;
}

void motion_runtime_data::calc_movement(motion_runtime_data& record, bool& valid, bool& wrap, bool& reference,
                                        uskeleton::motion_key& key, bool is_absolute)
{
    if (!record.motion)
        return;
    // The stored reference belongs to the time of the last calculation. If that was not the
    // previous update, it is too old and is taken again at prev_time_f, so the result covers just
    // the last step.
    if (record.prev_time != record.mov_time)
        reference = true;
    valid = true;
    _quat inv_rotation = record.mov_quat_inv;
    _vector inv_position = record.mov_pos_inv;
    // This is the motion's own looped flag, not the record's, which says how it is being played.
    const bool cyclic = (record.motion->flags & uskeleton::motion::flag_looped) != 0;
    if (cyclic && !is_absolute) {
        if (reference) {
            bool spanned = false;
            reference_of(cyclic_root(record, record.prev_time_f, 0, spanned), inv_rotation, inv_position);
            wrap = spanned;
            reference = false;
        }
        const u32 frames = record.motion->frames;
        // The step counts as wrapped if the last one left that flag set, or if the frame index
        // fell: from frame 29 to frame 1 it did.
        const int w = wrap || frame_index(record.cur_time_f, frames) < frame_index(record.prev_time_f, frames);
        bool spanned = false;
        const root_sample now = cyclic_root(record, record.cur_time_f, w, spanned);
        wrap = spanned;
        movement_from(now, inv_rotation, inv_position, key);
        // The sample may serve as the next reference only if the sampler's answer agrees with the
        // wrap asked for; otherwise the next step takes a new one.
        if ((w != 0) == wrap)
            reference_of(now, inv_rotation, inv_position);
        else
            reference = true;
    } else {
        if (reference) {
            if (is_absolute) {
                // Measured from the identity, the key is the root's whole movement since the
                // motion's start. That reference must stay fixed, so it is not moved to the
                // current sample below.
                inv_rotation = quat_identity;
                inv_position = {0, 0, 0, 0};
            } else {
                reference_of(plain_root(record, record.prev_time_f), inv_rotation, inv_position);
            }
            reference = false;
        }
        const root_sample now = plain_root(record, record.cur_time_f);
        movement_from(now, inv_rotation, inv_position, key);
        if (!is_absolute)
            reference_of(now, inv_rotation, inv_position);
        wrap = false;
    }
    record.mov_quat = key.rotation;
    record.mov_pos = key.position;
    // From here on do_calculate_movement answers from the stored values until cur_time changes.
    record.mov_time = record.cur_time;
    record.mov_quat_inv = inv_rotation;
    record.mov_pos_inv = inv_position;
}

// ---- when a time is reached -------------------------------------------------------

float motion_runtime_data::local_time(float time) const
{
    if (!(flags & looped) || !(total_time_f > 0.0f))
        return time;
    // With length 2, 5.5 becomes 1.5, and because floor rounds down, -0.5 becomes 1.5 too. A
    // motion played once keeps its time, even past the end.
    return time - std::floor(time / total_time_f) * total_time_f;
}

float motion_runtime_data::local_time() const
{
    return local_time(cur_time_f);
}

float motion_runtime_data::local_progress() const
{
    // Measured against the end time, not the full length, so it can be 1 before the motion has run
    // out. NaN fails the comparison and gives 0.
    const float p = local_time() * inv_end_time_f;
    return p >= 0.0f ? std::min(p, 1.0f) : 0.0f;
}

bool motion_runtime_data::check_progress(float progress, u32 now, u32& out) const
{
    const float have = local_progress();
    if (have >= progress) {
        out = now;
        return true;
    }
    if (!(speed > 0.0f))
        return false;
    // The extra millisecond puts the moment just after the point, since floor alone could fall
    // short of it: 0.25 of a 2 s motion at speed 1 gives 501. On entry out holds the latest moment
    // accepted.
    return moment_within(std::floor(double(progress - have) * total_time_f / speed * 1000.0) + 1.0, now, out);
}

bool motion_runtime_data::check_current_time_f(float time, u32 now, u32& out) const
{
    const float L = total_time_f;
    const float c = local_time();
    float behind = c - time;
    if ((flags & looped) && L > 0.0f) {
        // Takes the shorter way round the loop, so that a time just before the end is close to 0:
        // with length 2, 1.9995 against 0 becomes -0.0005 and counts as reached.
        if (behind > 0.5f * L)
            behind -= L;
        else if (behind < -0.5f * L)
            behind += L;
    }
    if (std::fabs(behind) < 0.001f) {
        out = now;
        return true;
    }
    if (!(speed > 0.0f))
        return false;
    double wait = (double(time) - c) / speed;
    if (wait < 0.0) {
        const double round = double(L) / speed;
        if (!(round > 0.0))
            return false;
        // The time has been passed in this round, so whole rounds are added until the wait is not
        // negative: with length 2, speed 1, a clock at 1.5 and a wanted time of 0.5, the wait of
        // -1 becomes 1.
        wait += std::ceil(-wait / round) * round;
    }
    const double ms = std::floor(1000.0 * wait);
    // Less than a millisecond away counts as now, and the limit in out is not consulted.
    if (ms == 0.0) {
        out = now;
        return true;
    }
    return moment_within(ms, now, out);
}

// ---- saved keys -------------------------------------------------------------------

void motion_runtime_data::save_keys(u_archive& out, u32 now) const
{
    // load_keys reads the same names in the same order, so change both together. The motion
    // pointer, the jump and land fractions and the planned move are not among these keys and have
    // to be restored by other means.
    save_time(out, "cur_time", cur_time, now);
    save_time(out, "prev_time", prev_time, now);
    out.w_fp32(0, "cur_time_f", "fp32", cur_time_f);
    out.w_fp32(0, "prev_time_f", "fp32", prev_time_f);
    out.w_fp32(0, "total_time_f", "fp32", total_time_f);
    out.w_fp32(0, "end_time_f", "fp32", end_time_f);
    out.w_fp32(0, "inv_end_time_f", "fp32", inv_end_time_f);
    out.w_fp32(0, "amount", "fp32", amount);
    out.w_fp32(0, "accrue", "fp32", accrue);
    out.w_fp32(0, "falloff", "fp32", falloff);
    out.w_fp32(0, "speed", "fp32", speed);
    out.w_u8(0, "state", "u8", u8(state));
    out.w_flags8(0, "flags", "flags8", flags);
    out.w_u16(0, "e_id", "u16", e_id);
    out.w_fp32(0, "e_time_to_fire", "fp32", e_time_to_fire);
    save_time(out, "mov_time", mov_time, now);
    out.w_vec4f(0, "mov_quat", "vec4f", {mov_quat.x, mov_quat.y, mov_quat.z, mov_quat.w});
    out.w_vec3f(0, "mov_pos", "vec3f", {mov_pos.x, mov_pos.y, mov_pos.z});
    out.w_vec4f(0, "mov_quat_inv", "vec4f", {mov_quat_inv.x, mov_quat_inv.y, mov_quat_inv.z, mov_quat_inv.w});
    out.w_vec3f(0, "mov_pos_inv", "vec3f", {mov_pos_inv.x, mov_pos_inv.y, mov_pos_inv.z});
}

void motion_runtime_data::load_keys(u_archive& in, u32 now)
{
    // The values are taken as they come; numbers and clamp_event are separate checks to run on the
    // filled record.
    cur_time = load_time(in, "cur_time", now);
    prev_time = load_time(in, "prev_time", now);
    cur_time_f = in.r_fp32(0, "cur_time_f");
    prev_time_f = in.r_fp32(0, "prev_time_f");
    total_time_f = in.r_fp32(0, "total_time_f");
    end_time_f = in.r_fp32(0, "end_time_f");
    inv_end_time_f = in.r_fp32(0, "inv_end_time_f");
    amount = in.r_fp32(0, "amount");
    accrue = in.r_fp32(0, "accrue");
    falloff = in.r_fp32(0, "falloff");
    speed = in.r_fp32(0, "speed");
    state = in.r_u8(0, "state");
    flags = in.r_flags8(0, "flags");
    e_id = in.r_u16(0, "e_id");
    e_time_to_fire = in.r_fp32(0, "e_time_to_fire");
    mov_time = load_time(in, "mov_time", now);
    const _vec4<float> q = in.r_vec4f(0, "mov_quat");
    const _vec3<float> p = in.r_vec3f(0, "mov_pos");
    const _vec4<float> qi = in.r_vec4f(0, "mov_quat_inv");
    const _vec3<float> pi = in.r_vec3f(0, "mov_pos_inv");
    mov_quat = {q.x, q.y, q.z, q.w};
    // Positions are stored with three components, so the fourth is set back to the 0 that the
    // movement code uses.
    mov_pos = {p.x, p.y, p.z, 0};
    mov_quat_inv = {qi.x, qi.y, qi.z, qi.w};
    mov_pos_inv = {pi.x, pi.y, pi.z, 0};
}

bool motion_runtime_data::numbers() const
{
    const float times[] = {cur_time_f, prev_time_f, total_time_f, end_time_f, inv_end_time_f,
                           amount,     accrue,      falloff,      speed};
    for (const float t : times)
        if (!std::isfinite(t))
            return false;
    // "No tag will fire" is the largest float, a number; NaN is not.
    return !std::isnan(e_time_to_fire);
}

bool motion_runtime_data::drop_overflow()
{
    // The same fields as in numbers; a new time or rate belongs in both lists.
    float* times[] = {&cur_time_f, &prev_time_f, &total_time_f, &end_time_f, &inv_end_time_f,
                      &amount,     &accrue,      &falloff,      &speed};
    bool dropped = false;
    for (float* t : times)
        if (!std::isfinite(*t)) {
            *t = 0;
            dropped = true;
        }
    if (std::isnan(e_time_to_fire)) {
        e_time_to_fire = never;
        dropped = true;
    }
    if (dropped)
        flags = u8(flags & ~playing);
    return dropped;
}

void motion_runtime_data::clamp_event(u32 tag_count)
{
    // An index equal to the count is legal and means that all tags have fired. With three tags, 3
    // stays and 7 becomes 3.
    if (e_id > tag_count)
        e_id = u16(std::min<u32>(tag_count, 0xFFFF));
}

bool motion_runtime_data::step(u32 step_start, u32 now, update_context& context, int* ended,
                               const uskeleton::motion* resident)
{
    // In a step of no length only the stamp moves: nothing fires or fades, and the time up to now
    // is not made up later.
    if (context.delta_time == 0) {
        cur_time = now;
        return true;
    }
    // The pointer is set anew before each real update, so the record follows the motion the caller
    // has at hand. With null the clock still runs but no tags fire.
    motion = resident;
    return update(step_start, now, context, ended);
}

// ---- the pose ------------------------------------------------------------------

bool motion_runtime_data::calculate_locator(const uskeleton::motion& m, const calc_context& context,
                                            const locator_list& locators, locator_keys& first,
                                            locator_keys& second) const
{
    if (!context.skeleton_data)
        return false;
    const int is_looped = (flags & looped) != 0;
    const int reversed = (flags & backwards) != 0;
    const u32 points = context.skeleton_data->bones.size() + context.skeleton_data->locators.size();
    // The shortest of the three lists sets the limit, so no list is read or written past its end.
    // A locator without a definition is skipped and its keys stay as they were.
    const u32 count = std::min({locators.size(), first.locators.size(), second.locators.size()});
    bool blended = false;
    for (u32 i = 0; i < count; ++i)
        if (const uskeleton::locator_def* def = locators.at(i))
            blended |= uskeleton::blend_locator<0>(cur_time_f, is_looped, reversed, 1.0f, m, *def, first.locators[i],
                                                   second.locators[i], nullptr, this, points) != 0;
    return blended;
}

_vector motion_runtime_data::root_position(const uskeleton::motion& m, u16 frame)
{
    _quat rotation;
    // The frame number is turned into seconds, the unit in which the sampler takes its time.
    _vector position;
    bone_motion_blend_movement(rotation, position, float(frame) / uskeleton::motion::frames_per_second, m,
                               (m.flags & uskeleton::motion::flag_looped) != 0, false);
    return {position.x, position.y, position.z, 0};
}

bool motion_runtime_data::movement_points(const uskeleton::motion& m, _vector* points)
{
    // Without this flag there is no root movement to sample, and points is left untouched.
    // Otherwise it must have room for four entries.
    if (!(m.flags & uskeleton::motion::flag_xform))
        return false;
    for (u32 i = 0; i < 4; ++i)
        points[i] = root_position(m, m.movement_points[i]);
    return true;
}

bool motion_runtime_data::calculate(const uskeleton::motion& m, uskeleton::motion_id id, const bone_mask& mask,
                                    const calc_context& context, calc_result& result) const
{
    if (!result.cmds)
        return false;
    // A motion played once that has run past its end is out of range; a looped one never is. Both
    // the IK rules and the pose command are told.
    const bool in_range = (flags & looped) || cur_time_f <= total_time_f;
    const bool additive = (m.flags & uskeleton::motion::flag_additive) != 0;
    const bool reversed = (flags & backwards) != 0;
    if (result.ik_rules && context.skeleton_data && !(m.flags & uskeleton::motion::flag_no_ik_rules)) {
        // Progress over the full length, unlike local_progress, which measures against the end
        // time; a length of zero gives 0.
        const float progress = total_time_f > 0 ? std::clamp(local_time() / total_time_f, 0.0f, 1.0f) : 0.0f;
        for (const uskeleton::motion_ik_rule& from : m.ik_rules) {
            uskeleton::ik_rule rule;
            // A rule that cannot be set up for this skeleton and mask is left out, and the pose is
            // still made.
            if (uskeleton::try_init_rule(*context.skeleton_data, context.skeleton, m, from, mask, progress,
                                         local_time(), in_range, reversed, rule, ""))
                (void)result.ik_rules->push_back(rule);
        }
    }
    return create_motion(*result.cmds, mask, &m, id, local_time(), in_range, additive, reversed);
}

str_shared motion_name(const uskeleton::skeleton_value* skeleton, uskeleton::motion_id id)
{
    const uskeleton::motions_value* motions = skeleton ? skeleton->motions.get() : nullptr;
    // Gives an empty name when there is no skeleton or motion table, or when the id lies outside
    // the table.
    return motions && id < motions->motions.size() ? motions->motions[id].second : str_shared();
}

} // namespace as
