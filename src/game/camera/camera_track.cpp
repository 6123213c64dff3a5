/*
 * Plays a camera track record over time and turns it into a camera pose, post-process sums,
 * sounds, particle effects and tag callbacks. A record is attached first, then started; after that
 * each update steps the fade amount and the weight, moves the track time and hands it to the
 * evaluation step, which samples the channels and fires what is due. The envelope time returns to
 * the start on a loop while a second clock runs on, and the event cursors are judged against that
 * clock. Pose and post-process queries read the last sampled channels, so they change only when an
 * evaluation has run. Saving covers the name, callback, owner, fade and weight, but neither the
 * record nor the times.
 */
#include "game/camera/camera_track.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "animation/motion/update_events.h"
#include "core/archive/u_archive.h"
#include "core/math/constants.h"
#include "core/math/quat.h"
#include "objects/base/object_sounds.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "sound/sound_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Rates of a fade that is instant or too short to divide by.
constexpr float instant_rate = 999.99994f;
// Below this the amount counts as faded out.
constexpr float least_amount = 0.001f;
// Track times closer than this are one time.
constexpr float same_time = 1e-5f;
// Speeds and lengths under this count as zero; a weight whose speed is below it is held, not
// moving.
constexpr float tiny = 1e-7f;
// Sounds that follow the track fade out this fast when it wraps or goes.
constexpr float follow_fade = 0.1f;
// Play flags a camera track sets (what they mean is the sound service's).
constexpr u32 track_play_flags = 0x6;
constexpr u32 play_option_a = 0x20;
constexpr u32 play_option_b = 0x10;
constexpr u32 play_no_occlusion = 0x40;
// Set by play_sound on sounds that do not follow the track, and read back from the feedback in
// update_sounds to leave them alone.
constexpr u32 play_not_following = 0x2000;
constexpr u32 no_entity = 0xFFFF;

// A fade of 0.5 seconds gives a rate of 2 per second, enough for the whole way between 0 and 1.
// Zero, negative and tiny fades take the instant rate, so nothing divides by zero.
float fade_rate(float fade) { return fade > 0.001f ? 1.0f / fade : instant_rate; }

float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// Moves value to target at speed per second without overshooting; snaps
// and stops once within 0.001.
void step_toward(float& value, float target, float& speed, float dt)
{
    // Zero speed means hold: the value stays even when the target differs. A weight set by
    // factor(value) relies on this, since its target is 0.
    if (std::fabs(speed) < tiny)
        return;
    const float d = target - value;
    // Clearing the speed on arrival also tells factor() that the weight has settled, so it reports
    // the value again instead of the target.
    if (std::fabs(d) < 0.001f) {
        value = target;
        speed = 0;
        return;
    }
    // The speed is a magnitude and the sign comes from the distance, so one rate serves both
    // directions. From 0.9 to 1 at speed 2 and dt 0.1, the step of 0.2 exceeds the remaining 0.1,
    // so the value lands on 1.
    const float step = speed * dt * (d > 0 ? 1.0f : -1.0f);
    value += std::fabs(d) < std::fabs(step) ? d : step;
}

// Seconds into a wave as the sound service's microsecond offsets; values
// beyond the fields' range (long or late sounds) are clamped to it.
template <class T>
T wave_microseconds(double seconds, T none)
{
    const double us = seconds * 1000000.0;
    // NaN would pass through the clamp, and converting it to an integer is undefined, so the
    // caller's `none` stands in. As for the clamp, 5000 seconds is 5e9 microseconds, more than a
    // u32 holds, and becomes 4294967295.
    if (std::isnan(us))
        return none;
    return T(std::clamp(us, double(std::numeric_limits<T>::min()), double(std::numeric_limits<T>::max())));
}

u16 entity_id(const gtl::weak_ptr<uobject>& object)
{
    const uobject* o = object.get();
    return o ? o->id : u16(no_entity);
}

// The inverse of entity_id: the 0xFFFF marker gives an empty pointer without a lookup.
gtl::weak_ptr<uobject> entity_of(u16 id)
{
    return id == no_entity ? gtl::weak_ptr<uobject>() : a_find_entity(id);
}

igame_hud* game_hud() { return g_game ? g_game->hud : nullptr; }

// The fraction f of the rotation q (f >= 0), by the fifth-order series of
// sin(f * asin D) in D, the length of q's vector part.
_quat shortened(const _quat& q, float f)
{
    // For a unit quaternion d is the sine of half the angle, so the new sine is sin(f * asin d).
    // At f = 1 the cubic and fifth-order terms cancel and e equals d, which leaves the rotation as
    // it was.
    const float d = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    const float d3 = d * d * d, d5 = d3 * d * d;
    const float f3 = f * f * f, f5 = f3 * f * f;
    const float e = f * d + f * d3 / 6 + 3 * f * d5 / 40 - f3 * d5 / 12 + f5 * d5 / 120 - f3 * d3 / 6;
    // The small term keeps the division finite when there is no rotation; k is then 0.
    const float k = e / (d + 1.1920929e-7f);
    // The scalar part is rebuilt from e and keeps the sign of q.w. The fabs keeps the root real if
    // the series goes above 1, and get_xform normalises the result afterwards.
    return {q.x * k, q.y * k, q.z * k, (q.w >= 0 ? 1.0f : -1.0f) * std::sqrt(std::fabs(1 - e * e))};
}

} // namespace

// ---- amount and weight ----------------------------------------------------------

void ccamera_track::amount_t::update(float dt) { step_toward(value, target, speed, dt); }

// Chooses one of three ways: without a living object the value steps to its target, with the
// direction flag it follows the angle to the object, otherwise the distance. In the last two the
// value is computed afresh on each call and speed plays no part. Without a view entity the last
// value stays.
void ccamera_track::weight_t::update(float dt)
{
    const uobject* o = object.get();
    if (!o) {
        step_toward(value, target, speed, dt);
        return;
    }
    const uobject* view = g_level ? g_level->viewed_entity() : nullptr;
    if (!view)
        return;
    const _vector& p = o->xform.c;
    const _vector& e = view->xform.c;
    const float vx = p.x - e.x, vy = p.y - e.y, vz = p.z - e.z;
    const float dist = std::sqrt(vx * vx + vy * vy + vz * vz);
    // The cosine between the view's k axis and the line to the object: 1 straight along the axis,
    // 0 at right angles, with min_target as the floor. Target and max_distance are not used here.
    // An object at the view's own position gives 0 before the floor.
    if (flags & flag_direction) {
        const float inv = dist > 0 ? 1.0f / dist : 0.0f;
        const _vector& k = view->xform.k;
        value = std::max(min_target, (vx * k.x + vy * k.y + vz * k.z) * inv);
        return;
    }
    // The weight falls linearly with distance. With max_distance 10 and the object at 4, h is 6
    // and the ratio 0.6, or 36 / 100 = 0.36 when squared.
    float h = std::max(0.0f, std::min(max_distance - dist, max_distance));
    // Returning here also keeps a max_distance of 0 away from the division h / m.
    if (std::fabs(h) < tiny) {
        value = min_target;
        return;
    }
    float m = max_distance;
    if (flags & flag_squared) {
        h *= h;
        m *= m;
    }
    value = std::max(std::min(h / m, 1.0f), min_target) * target;
}

// ---- construction and the record ----------------------------------------------

ccamera_track::~ccamera_track()
{
    // Both stops read the record through m_data, so it must still be alive here. They come before
    // the handles are destroyed because stop_sounds works through those handles.
    stop_particles();
    stop_sounds();
    for (usound::sound& sound : m_sounds)
        sound.destroy();
}

void ccamera_track::data(const camera_track_data& record)
{
    m_data = &record;
    name = record.name;
    // The handles must match the new record before the tick below, whose sound step walks both
    // lists by the same index.
    on_sounds_set();
    stop_particles();
    // Forced, because the new record may start at the very time already stored, and an unforced
    // tick would then leave the old record's channel values in place.
    tick(record.time_start, record.time_start, true);
}

// False without a record, just as time_end() and length() give 0, so callers need no test of their
// own.
bool ccamera_track::looped() const { return m_data && m_data->looped(); }

float ccamera_track::time_end() const { return m_data ? m_data->time_end : 0; }

float ccamera_track::length() const { return m_data ? m_data->length() : 0; }

// ---- playing -------------------------------------------------------------------

void ccamera_track::start(float fade, float position)
{
    // Speed 0 and no object: the weight stays at 1 until one of the factor() setters changes it.
    m_weight.clear();
    m_weight.value = m_weight.target = 1;
    m_amount = {0, 1, fade_rate(fade)};
    // The fade-in begins at 0.001 and not at 0 because update() ends a track whose amount is below
    // least_amount. A negative fade, or one over 1000, begins at full strength.
    m_amount.value = fade < 0 || fade > 1000 ? 1.0f : 0.001f;
    m_word |= bit_playing;
    const float start_time = m_data ? m_data->time_start : 0;
    // Position is a fraction of the length: a record from 2 to 10 started at 0.25 begins at 2 + 8
    // * 0.25 = 4.
    const float t = start_time + length() * position;
    tick(t, t, true);
    // An empty list gets no_event_time, since items[0] may not be read there.
    auto first = [](const auto& items) {
        return event_cursor{0, items.empty() ? uskeleton::no_event_time : items[0].time};
    };
    if (m_data) {
        m_tag_events = first(m_data->tags);
        m_sound_events = first(m_data->sounds);
        m_particle_events = first(m_data->particles);
    }
}

// Turns a fade-out round from its present level; track time, weight and state bits are left alone.
// An amount of 0.4 with a fade of 0.5 climbs at 2 per second and is full after 0.3 seconds.
void ccamera_track::restart(float fade)
{
    m_amount.target = 1;
    m_amount.speed = fade_rate(fade);
}

void ccamera_track::stop(float fade)
{
    // Only a fade above 0 and up to 1000 seconds is gradual; anything else stops at once.
    const bool deferred = fade > 0 && fade <= 1000;
    m_word = deferred ? m_word | bit_deferred : m_word & ~bit_deferred;
    // A track that does not loop may have less time left than the fade needs, so the fade is cut
    // to fit: length 4 at time 3.5 turns a fade of 2 into 0.499.
    if (deferred && !looped())
        fade = std::max(0.0f, std::min(fade, length() - m_eval_time - 0.001f));
    m_amount.target = 0;
    m_amount.speed = fade_rate(fade);
    // An immediate stop sets the volume of following sounds to 0 at once and fires nothing new;
    // the others play on. The finished bit is left to the next update().
    if (!deferred) {
        m_amount.value = 0;
        update_sounds(1, 1);
    }
}

// Tells whether stop() with this fade would have anything to fade: the range test is the same, and
// a track that does not loop needs more than 0.001 seconds left.
bool ccamera_track::check_deferred(float fade) const
{
    if (!(fade > 0 && fade <= 1000))
        return false;
    return looped() || length() - m_eval_time > 0.001f;
}

void ccamera_track::update_factor(float dt)
{
    m_amount.update(dt);
    m_weight.update(dt);
}

bool ccamera_track::update(float dt)
{
    if (!m_data)
        return false;
    // Scaled before anything else, so the fades speed up with the track: at force speed 2 a dt of
    // 0.05 moves time, clock, amount and weight by 0.1.
    dt *= m_force_speed;
    float t = m_eval_time, c = m_clock;
    // A track that is not playing keeps its time, but its amount and weight still move below.
    if (playing()) {
        t += dt;
        c += dt;
    }
    update_factor(dt);
    const float end = m_data->time_end;
    if (t > end) {
        stop_particles();
        if (!looped()) {
            // Evaluates at the end itself and not at the overshoot, so the channels come to rest
            // on the last frame.
            tick(end, end, false);
            m_word = (m_word | bit_finished) & ~(bit_playing | bit_deferred);
            return false;
        }
        stop_sounds();
        // The overshoot is taken off the clock as well, so both times restart together. For a
        // record from 0 to 4, reaching 4.05 gives clock 4 and time 0; the next wrap gives clock 8.
        c = c - (t - end) + m_data->time_start;
        t = m_data->time_start;
    }
    // Faded out: live sounds, following or not, drop to their near-silent volume without new ones
    // being fired, and the channels keep their last sampled values.
    if (m_amount.value < least_amount) {
        update_sounds(1, 0);
        m_word = (m_word | bit_finished) & ~bit_deferred;
        return false;
    }
    tick(t, c, false);
    return true;
}

void ccamera_track::tick(float t, float clock, bool forced)
{
    if (!m_data || (!forced && std::fabs(t - m_eval_time) < same_time))
        return;
    // Both times are stored before the steps below, which read m_clock. Tags go last, so the
    // delegate finds channels and sound volumes already at time t.
    m_eval_time = t;
    m_clock = clock;
    for (u32 i = 0; i < cam_track_channel_count; ++i)
        m_channels[i] = m_data->envelopes[i].evaluate(t, CAM_TRACK_DEFAULT_VALUES[i]);
    update_sounds(0, 0);
    update_particles();
    update_events();
}

// ---- queries -------------------------------------------------------------------

float ccamera_track::factor() const { return std::fabs(m_weight.speed) >= tiny ? m_weight.target : m_weight.value; }

float ccamera_track::progress() const
{
    // The length is 0 without a record, so the early return also guards the use of m_data below.
    // Otherwise this inverts start(): time 4 in a record from 2 to 10 gives 0.25.
    const float span = length();
    if (std::fabs(span) < same_time || std::fabs(m_eval_time) < tiny)
        return 1;
    return (m_eval_time - m_data->time_start) / span;
}

// Asks whether the record has keys for the channel, not what its value is; apply_pp uses this to
// leave alone what the track does not animate.
bool ccamera_track::has_property(unsigned channel) const
{
    return m_data && channel < cam_track_channel_count && !m_data->envelopes[channel].keys().empty();
}

float ccamera_track::get_property(unsigned channel)
{
    return channel < cam_track_channel_count ? m_channels[channel] : 0.0f;
}

bool ccamera_track::has_cam_moving()
{
    // Relies on the position and rotation channels having consecutive ids.
    for (unsigned i = ch_position_x; i <= ch_rotation_z; ++i)
        if (has_property(i))
            return true;
    return false;
}

bool ccamera_track::find_nearest_key(unsigned channel, float t, float& prev, float& next, float eps) const
{
    // Set before any return, so the outputs are defined even when the result is false.
    prev = next = t;
    if (!m_data || channel >= cam_track_channel_count)
        return false;
    const cenvelope& envelope = m_data->envelopes[channel];
    u32 before = 0, after = 0;
    envelope.find_nearest(before, after, t, eps);
    const u32 count = envelope.keys().size();
    // An index at or past the count means no such key. The time test also rejects a key that is
    // not really before t.
    const bool has_prev = before < count && envelope.keys()[before].time < t;
    const bool has_next = after < count;
    if (has_prev)
        prev = envelope.keys()[before].time;
    if (has_next)
        next = envelope.keys()[after].time;
    return has_prev && has_next;
}

void ccamera_track::find_nearest_key(float t, float& prev, float& next, float eps) const
{
    prev = next = t;
    bool found = false;
    for (unsigned i = 0; i < cam_track_channel_count; ++i) {
        float p, n;
        if (!find_nearest_key(i, t, p, n, eps))
            continue;
        // The first match replaces t instead of being compared with it, since the maximum of t and
        // an earlier key would remain t. Around t = 3, channels with keys at 1 and 5 and at 2 and
        // 8 give 2 and 5.
        prev = found ? std::max(prev, p) : p;
        next = found ? std::min(next, n) : n;
        found = true;
    }
}

// ---- weights -------------------------------------------------------------------

void ccamera_track::factor(float value)
{
    m_weight.clear();
    m_weight.value = value;
}

void ccamera_track::factor(const gtl::weak_ptr<uobject>& object, float target, float max_distance, float min_target,
                           bool squared)
{
    m_weight.clear();
    m_weight.target = target;
    m_weight.object = object;
    // The floor keeps the distance ratio in the weight's update defined.
    m_weight.max_distance = std::max(max_distance, 0.001f);
    m_weight.min_target = min_target;
    m_weight.flags = squared ? weight_t::flag_squared : 0;
}

void ccamera_track::factor(const gtl::weak_ptr<uobject>& object, float target, float max_distance, bool direction,
                           bool interest, float min_target, bool squared)
{
    m_weight.clear();
    m_weight.target = target;
    m_weight.object = object;
    m_weight.max_distance = max_distance;
    m_weight.flags = (direction ? weight_t::flag_direction : 0) | (interest ? weight_t::flag_interest : 0) |
                     (squared ? weight_t::flag_squared : 0);
    m_weight.min_target = min_target;
}

void ccamera_track::factor(float target, float speed)
{
    // Clearing puts the value at 0, so the weight climbs from there: target 0.8 at speed 2 takes
    // 0.4 seconds. Until it arrives factor() reports 0.8. The sign of the speed is dropped, as
    // step_toward picks the direction itself.
    m_weight.clear();
    m_weight.target = clampf(target, 0, 1);
    m_weight.speed = std::fabs(speed);
}

// ---- transform and post-process ------------------------------------------------

void ccamera_track::get_xform(_matrix& m)
{
    float f = std::min(m_weight.value * m_amount.value, 1000.0f);
    _matrix rotation = m4f_identity;
    rotation.set_angles_xyz_preserve_pos_scale(m_channels[ch_rotation_x], m_channels[ch_rotation_y],
                                               m_channels[ch_rotation_z]);
    const _vector& i = rotation.i;
    const _vector& j = rotation.j;
    const _vector& k = rotation.k;
    // The determinant is the volume scale of the axes, and its cube root the scale of one axis: 8
    // would give 2. build_exp receives that root.
    const double det = double(i.x) * (double(j.y) * k.z - double(j.z) * k.y) -
                       double(i.y) * (double(j.x) * k.z - double(j.z) * k.x) +
                       double(i.z) * (double(j.x) * k.y - double(j.y) * k.x);
    _quat q = {0, 0, 0, 1};
    _quat::build_exp(q, rotation, 0.1, std::cbrt(det));
    _vector p = {m_channels[ch_position_x], m_channels[ch_position_y], m_channels[ch_position_z], 1};
    // Only a relative track is scaled here: f = 0.5 gives half the rotation and half the offset, f
    // = 0 the identity. Other tracks return their full pose whatever the weight.
    if (m_data && (m_data->flags & track_relative)) {
        f = std::max(f, 0.0f);
        q = shortened(q, f);
        p = {p.x * f, p.y * f, p.z * f, 1};
    }
    // The matrix formulas need a unit quaternion, which shortened() gives only approximately. A
    // zero length makes all parts 0, and the axes below become the identity.
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    const float inv = n > 0 ? 1.0f / n : 0.0f;
    const float x = q.x * inv, y = q.y * inv, z = q.z * inv, w = q.w * inv;
    m.i = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), 0};
    m.j = {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w), 0};
    m.k = {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y), 0};
    m.c = p;
}

void ccamera_track::apply_pp(engine_camera::spp& s)
{
    using spp = engine_camera::spp;
    const float* ch = m_channels;
    const float w8 = has_property(ch_pp_weight) ? ch[ch_pp_weight] : 1.0f;
    // The record's own weight channel scales the fade amount, and counts as 1 when it has no keys.
    // At zero the function returns before marking a group.
    const float d = clampf(w8 * m_amount.value, 0, 100);
    if (std::fabs(d) < tiny)
        return;
    const float w = m_weight.value;
    const float wc = clampf(w, 0, 1);
    const float dw = d * w;
    // Adds to the group's sums, or starts them when the group had no
    // contribution yet, and marks the group.
    auto contribute = [&s](u32 group, float* sums, const float* values, u32 count) {
        const bool had = (s.flags & group) != 0;
        for (u32 n = 0; n < count; ++n)
            sums[n] = had ? sums[n] + values[n] : values[n];
        s.flags |= group;
    };
    auto any = [this](unsigned first, unsigned last) {
        for (unsigned c = first; c <= last; ++c)
            if (has_property(c))
                return true;
        return false;
    };
    if (has_property(ch_noise)) {
        const float v = ch[ch_noise] * dw;
        contribute(spp::group_noise, &s.noise, &v, 1);
        // The weight sum takes d without w, so sum divided by weight is the value scaled by w:
        // noise 0.5 at w = 0.5 and d = 1 adds 0.25 and 1.
        s.noise_weight += d;
    }
    if (any(ch_color_add_r, ch_color_add_b)) {
        const float v[3] = {ch[ch_color_add_r] * dw, ch[ch_color_add_g] * dw, ch[ch_color_add_b] * dw};
        contribute(spp::group_color_add, s.color_add, v, 3);
        s.color_add_weight += d;
    }
    if (any(ch_color_dot_r, ch_color_dot_weight)) {
        // Only the fourth component is scaled by w; the three colour factors take d alone.
        const float v[4] = {d * ch[ch_color_dot_r], d * ch[ch_color_dot_g], d * ch[ch_color_dot_b],
                            d * ch[ch_color_dot_weight] * w};
        contribute(spp::group_color_dot, s.color_dot, v, 4);
        s.color_dot_weight += d;
    }
    if (any(ch_color_mul_r, ch_color_mul_b)) {
        // Blends towards 1, the neutral multiplier: a channel of 0.4 at w = 0.25 gives 0.1 + 0.75
        // = 0.85 before d. The clamped wc keeps the neutral share from going negative when w
        // exceeds 1.
        const float v[3] = {(ch[ch_color_mul_r] * w + 1 - wc) * d, (ch[ch_color_mul_g] * w + 1 - wc) * d,
                            (ch[ch_color_mul_b] * w + 1 - wc) * d};
        contribute(spp::group_color_mul, s.color_mul, v, 3);
        s.color_mul_weight += d;
    }
    if (any(ch_dof_near, ch_dof_far)) {
        float* sums[3] = {&s.dof_near, &s.dof_focus, &s.dof_far};
        float* weights[3] = {&s.dof_near_weight, &s.dof_focus_weight, &s.dof_far_weight};
        // Each distance has its own weight sum because a record may animate just one of them.
        // Value and weight both carry dw, so their ratio is the plain channel value.
        for (unsigned n = 0; n < 3; ++n)
            if (has_property(ch_dof_near + n)) {
                *sums[n] += ch[ch_dof_near + n] * dw;
                *weights[n] += dw;
            }
        s.flags |= spp::group_dof;
    }
    if (has_property(ch_dof_sky_scale)) {
        s.dof_sky_scale += ch[ch_dof_sky_scale] * dw;
        s.dof_sky_scale_weight += dw;
        s.flags |= spp::group_dof_sky;
    }
    if (has_property(ch_fov)) {
        // Assigned and not summed, so the last track applied decides. It uses the amount alone:
        // 0.5 with a channel of 0.8 gives 0.9.
        s.fov_factor = 1 - m_amount.value * (1 - ch[ch_fov]);
        s.flags |= spp::group_fov;
    }
    if (has_property(ch_hud_fov)) {
        s.hud_fov += ch[ch_hud_fov] * dw;
        s.hud_fov_weight += dw;
        s.flags |= spp::group_hud_fov;
    }
}

// ---- events, sounds, particles ---------------------------------------------------

void ccamera_track::update_events()
{
    if (!m_data)
        return;
    // Judged by m_clock because m_eval_time jumps back on a loop. The same holds for particles and
    // sounds.
    uskeleton::update_events(m_clock, m_tag_events.next_time, m_tag_events.index, m_data->tags, looped(),
                             time_end(), [this](const uskeleton::time_tag& tag, float time, float late) {
                                 if (m_on_event)
                                     m_on_event(tag, time, late);
                             });
}

void ccamera_track::update_particles()
{
    if (!m_data)
        return;
    uskeleton::update_events(m_clock, m_particle_events.next_time, m_particle_events.index, m_data->particles,
                             looped(), time_end(), [this](const particles_item& item, float time, float late) {
                                 play_particles(item, time, late);
                             });
}

void ccamera_track::on_sounds_set()
{
    for (usound::sound& sound : m_sounds)
        sound.destroy();
    m_sounds.clear();
    if (!m_data || !grown(m_sounds.reserve(m_data->sounds.size()), "camera track sounds"))
        return;
    // Handle i belongs to record sound i. If an append fails the list stays shorter than the
    // record's, which is why its users check the index or take the smaller count.
    for (const sound_item& item : m_data->sounds)
        if (!grown(m_sounds.push_back(item.sound), "camera track sounds"))
            return;
}

void ccamera_track::play_sound(const sound_item& item, float, float late)
{
    // The index comes from the item's address, so the item must be the element inside
    // m_data->sounds and never a copy.
    const u32 index = u32(&item - m_data->sounds.begin());
    if (index >= m_sounds.size())
        return;
    usound::sound& handle = m_sounds[index];
    // A sound does not restart while it plays.
    if (handle.live())
        return;
    uobject* control = g_level ? g_level->controlled_entity() : nullptr;
    const _vector position = control ? control->xform.c : _vector{0, 0, 0, 1};
    const sound_game_data_ref game_data = create_game_data(control, position, item.sound_type, "gav-gav", 5000);
    usound::play_params params;
    params.flags = track_play_flags | (item.flags & sound_item::flag_option_a ? play_option_a : 0) |
                   (item.flags & sound_item::flag_option_b ? play_option_b : 0) |
                   (game_data && game_data->ignore_occlusion() ? play_no_occlusion : 0) |
                   (item.follows() ? 0 : play_not_following);
    params.volume = 1;
    // An item at time 2 fired 0.05 late with wave_begin 1.5 starts 0.55 seconds into the wave, or
    // 550000 microseconds; a sound_end of 4 puts the end offset at 2500000.
    params.start_offset = wave_microseconds<u32>(double(item.time) + late - item.wave_begin, 0);
    params.end_offset = wave_microseconds<s32>(double(item.sound_end) - item.wave_begin, -1);
    g_sound->play(handle, params);
    if (!handle.feedback)
        return;
    handle.feedback->game_data(game_data);
    // This is the envelope alone; the loop in update_sounds, which runs right after firing,
    // multiplies in weight and amount.
    handle.feedback->volume(item.volume.evaluate(late, 1));
}

void ccamera_track::update_sounds(int no_events, int follow_test)
{
    if (!m_data)
        return;
    if (!no_events)
        uskeleton::update_events(m_clock, m_sound_events.next_time, m_sound_events.index, m_data->sounds, looped(),
                                 time_end(), [this](const sound_item& item, float time, float late) {
                                     play_sound(item, time, late);
                                 });
    const float k = m_weight.value * m_amount.value;
    const u32 count = std::min(m_sounds.size(), m_data->sounds.size());
    for (u32 i = 0; i < count; ++i) {
        usound::sound& handle = m_sounds[i];
        if (!handle.live())
            continue;
        if (follow_test && (handle.feedback->play_flags() & play_not_following))
            continue;
        if (!handle.definition.get())
            continue;
        const float v = m_data->sounds[i].volume.evaluate(handle.feedback->time_current(), 1);
        // Clamped because the weight is not limited to 1.
        handle.feedback->volume(clampf(v * k, 0, 1));
    }
}

void ccamera_track::stop_sounds()
{
    if (!m_data)
        return;
    const u32 count = std::min(m_sounds.size(), m_data->sounds.size());
    for (u32 i = 0; i < count; ++i)
        if (m_data->sounds[i].follows())
            m_sounds[i].stop_deferred(follow_fade);
}

void ccamera_track::play_particles(const particles_item& item, float, float)
{
    igame_hud* hud = game_hud();
    if (!hud)
        return;
    // A wipe item clears the HUD's particles, and its name is not used.
    if (item.wipe())
        hud->wipe_hud_particles();
    else
        hud->play_track_particles(item.name, item.type(), item.constr());
}

void ccamera_track::stop_particles()
{
    igame_hud* hud = game_hud();
    if (!hud || !m_data)
        return;
    // Goes through all the record's items, whether or not they have been fired.
    for (const particles_item& item : m_data->particles)
        hud->stop_track_particles(item.name, item.deferred());
}

// ---- saved state ---------------------------------------------------------------

namespace {

// The fields of a saved track after its name and end callback.
struct saved_factors {
    u16 owner = no_entity;
    ccamera_track::amount_t amount;
    ccamera_track::weight_t weight;
    u16 weight_object = no_entity;
    float force_speed = 1;
};

// Must read in exactly the order save_active writes. The names value, target and speed occur
// twice, first for the amount and then for the weight, so a name alone does not tell them apart.
void read_factors(u_archive& in, saved_factors& s)
{
    s.owner = in.r_u16(0, "_owner");
    s.amount.value = in.r_fp32(0, "value");
    s.amount.target = in.r_fp32(0, "target");
    s.amount.speed = in.r_fp32(0, "speed");
    s.weight.value = in.r_fp32(0, "value");
    s.weight.target = in.r_fp32(0, "target");
    s.weight.max_distance = in.r_fp32(0, "max_distance");
    s.weight.speed = in.r_fp32(0, "speed");
    s.weight.min_target = in.r_fp32(0, "min_target");
    s.weight_object = in.r_u16(0, "target_object");
    // Keeps the three known weight flags and drops other bits.
    s.weight.flags = in.r_bool8(0, "flags") & 0x7;
    s.force_speed = in.r_fp32(0, "_force_speed");
}

} // namespace

void ccamera_track::save_active(u_archive& out) const
{
    out.w_str(0, "_name", "stringz", name);
    serializable_callback::serialize(out, "_on_end", &m_on_end);
    out.w_u16(0, "_owner", "u16", entity_id(m_owner));
    out.w_fp32(0, "value", "fp32", m_amount.value);
    out.w_fp32(0, "target", "fp32", m_amount.target);
    out.w_fp32(0, "speed", "fp32", m_amount.speed);
    out.w_fp32(0, "value", "fp32", m_weight.value);
    out.w_fp32(0, "target", "fp32", m_weight.target);
    out.w_fp32(0, "max_distance", "fp32", m_weight.max_distance);
    out.w_fp32(0, "speed", "fp32", m_weight.speed);
    out.w_fp32(0, "min_target", "fp32", m_weight.min_target);
    out.w_u16(0, "target_object", "u16", entity_id(m_weight.object));
    out.w_bool8_bits(0, "flags", "bool8", m_weight.flags);
    out.w_fp32(0, "_force_speed", "fp32", m_force_speed);
}

// Restores neither the record nor the times, so data() has to attach a record before the track can
// update. Calling start() afterwards would overwrite the loaded amount and weight.
void ccamera_track::load_active(u_archive& in, u16)
{
    name = in.r_str(0, "_name");
    serializable_callback::deserialize(in, "_on_end", &m_on_end);
    saved_factors s;
    read_factors(in, s);
    m_owner = entity_of(s.owner);
    m_amount = s.amount;
    m_weight = s.weight;
    // Set after the struct copy, which brings an empty object pointer with it.
    m_weight.object = entity_of(s.weight_object);
    m_force_speed = s.force_speed;
}

// Reads the same fields as load_active into temporaries, so the archive ends up at the same place
// while no track is touched.
void ccamera_track::skip_load_active(u_archive& in)
{
    in.r_str(0, "_name");
    serializable_callback dropped;
    serializable_callback::deserialize(in, "_on_end", &dropped);
    saved_factors s;
    read_factors(in, s);
}
