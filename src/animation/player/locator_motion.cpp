/*
 * Samples one motion's track for a locator and appends the result as weighted keys, relative to
 * the attachment point the locator hangs from. blend_locator finds the track by the locator's name
 * and hands it to process_locator_motion, or falls back to the locator's rest offset. A parent
 * change between two frames yields two keys, left for the accumulation to blend once they share a
 * frame. locator_motion_blend_local picks its frames the same way but returns the bare sample. The
 * Form parameter decides whether the partition is asked.
 */
#include "animation/player/locator_motion.h"

#include <atomic>
#include <cmath>

#include "animation/motion/motion_data.h"
#include "core/log/log.h"

namespace uskeleton {

namespace {

// A sample's two frames and the fraction between them.
struct locator_frames {
    u32 frame = 0;
    u32 next = 0;
    float fraction = 0;
};

// As the bones sample (reversed from the end, whole frames held to the
// motion's frames), with the next frame beside.
locator_frames quantised(float time, int looped, int reversed, const motion& m)
{
    locator_frames out;
    // Without frames the result stays at frame 0, which also keeps the divisions and `frames - 1`
    // below from meeting a 0.
    const u32 frames = m.frames;
    if (frames == 0)
        return out;
    const float cycle = float(frames) / motion::frames_per_second;
    float t = std::isfinite(time) ? time : 0.0f;
    if (reversed) {
        // Counted back from the end, the time turns negative after one cycle and is lifted by
        // whole pairs of cycles: with a cycle of 1 s, time 1.25 gives -0.25, then 1.75, which a
        // looped sample wraps to 0.75.
        t = cycle - t;
        if (t < 0)
            t += std::ceil(-t / (2 * cycle)) * 2 * cycle;
    }
    t = std::fmax(0.0f, t);
    const float f = t * motion::frames_per_second;
    const float whole = std::floor(f);
    out.fraction = f - whole;
    const double frame = double(whole);
    // With 10 frames, position 9.4 gives frame 9, next 0 and fraction 0.4 when looped or when the
    // motion is flagged as looping; otherwise it holds frame 9 with fraction 0. At 23.4 a looped
    // sample wraps to frame 3, while a flagged motion played once rests on frame 0.
    if (looped) {
        out.frame = u32(std::fmod(frame, double(frames)));
        out.next = (out.frame + 1) % frames;
    } else if (m.flags & motion::flag_looped) {
        if (frame >= frames) {
            out.frame = 0;
            out.fraction = 0;
        } else {
            out.frame = u32(frame);
        }
        out.next = out.frame + 1 >= frames ? 0 : out.frame + 1;
    } else if (frame + 1 >= frames) {
        out.frame = out.next = frames - 1;
        out.fraction = 0;
    } else {
        out.frame = u32(frame);
        out.next = out.frame + 1;
    }
    return out;
}

// Curve `which` (0 rotation, 1 translation, 3 parent) of locator track
// `track`; null when the block has no such track.
const u8* locator_curve(const motion& m, u32 track, u32 which)
{
    if (!m.data)
        return nullptr;
    motion_data_header header;
    memcpy(&header, m.data, sizeof(header));
    if (track >= header.locator_tracks)
        return nullptr;
    // The curves lie in one run, three for each bit set in the mask, then four per locator track:
    // with 20 bits set, curve 3 of track 2 is 60 + 8 + 3 = 71.
    u32 tracked = 0;
    for (u32 word : header.track_mask)
        tracked += u32(__builtin_popcount(word));
    return motion_data::curve_of(m.data, 3 * tracked + 4 * track + which);
}

void sample_key(const motion& m, u32 track, float time, _quat& q, _vector& t)
{
    constexpr float identity[4] = {0, 0, 0, 1};
    float rotation[4];
    curve(locator_curve(m, track, 0)).evaluate(time, identity, rotation);
    q = {rotation[0], rotation[1], rotation[2], rotation[3]};
    curve(locator_curve(m, track, 1)).evaluate_at3(time, t, curve_ident_pos);
}

// Whether the partition moves the bone: every bone without a partition;
// ids past its table are no bones it speaks of.
bool influenced(const part_def* partition, u16 id)
{
    return !partition || id == no_id || id >= partition->infl.size() || partition->infl[id] != 0;
}

bool damaged_parent(u16 id, u32 points, const motion& m, const locator_def& locator)
{
    if (id == no_id || id < points)
        return false;
    // One flag serves all motions and locators, so only the first damaged parent is logged; the
    // exchange lets a single thread win.
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true))
        rlog("! locator '%s': a motion of crc %08x hangs it from attachment point %u, past the skeleton's %u: "
             "dropped",
             locator.name.c_str(), m.crc, u32(id), points);
    return true;
}

void append(as::locator_key_list& list, const _quat& q, const _vector& t, float weight, u16 parent,
            const as::runtime_data* owner)
{
    as::locator_key k;
    k.key.rotation = q;
    k.key.position = t;
    k.weight = weight;
    k.reference = parent;
    k.owner = owner;
    (void)list.push_back(k);
}

} // namespace

bool locator_motion_blend_local(_quat& q, _vector& t, float time, int looped, int reversed, const motion& m,
                                u32 track)
{
    if (!locator_curve(m, track, 0))
        return false;
    const locator_frames at = quantised(time, looped, reversed, m);
    sample_key(m, track, (float(at.frame) + at.fraction) / motion::frames_per_second, q, t);
    return true;
}

template <int Form>
int process_locator_motion(float time, int looped, int reversed, float weight, const motion& m, u32 track,
                           const locator_def& locator, as::locator_key_list& base, as::locator_key_list& additive,
                           const part_def* partition, const as::runtime_data* owner, u32 points)
{
    const u8* parents = locator_curve(m, track, 3);
    if (!parents)
        return 0;
    const curve parent_curve(parents);
    const locator_frames at = quantised(time, looped, reversed, m);
    const float frame_time = float(at.frame) / motion::frames_per_second;
    const float next_time = float(at.next) / motion::frames_per_second;
    const u16 p1 = parent_curve.id_at(frame_time, locator.parent_id);
    const u16 p2 = parent_curve.id_at(next_time, locator.parent_id);
    // Both parents are tested before anything is appended, here and for the partition below, so a
    // pair is never left half done.
    if (damaged_parent(p1, points, m, locator) || damaged_parent(p2, points, m, locator))
        return 0;
    const bool additive_motion = (m.flags & motion::flag_additive) != 0;
    // An additive motion's sample counts as a delta only on the parent the track has at time 0. If
    // that is 4 and the locator moves to 7, the key on 4 goes to the additive list and the key on
    // 7 to the base list.
    const u16 first_parent = parent_curve.id_at(0, locator.parent_id);
    const auto list_for = [&](u16 parent) -> as::locator_key_list& {
        return additive_motion && parent == first_parent ? additive : base;
    };
    _quat q;
    _vector t;
    if (p1 == p2) {
        if (Form == 1 && !influenced(partition, p1))
            return 0;
        // The curve is read at the fractional time itself; `next` only serves to notice a parent
        // change.
        sample_key(m, track, (float(at.frame) + at.fraction) / motion::frames_per_second, q, t);
        append(list_for(p1), q, t, weight, p1, owner);
        return 1;
    }
    if (Form == 1 && (!influenced(partition, p1) || !influenced(partition, p2)))
        return 0;
    // Offsets from two different parents can't be interpolated, so each is taken at its own whole
    // frame, and both carry the full weight.
    sample_key(m, track, frame_time, q, t);
    append(list_for(p1), q, t, weight, p1, owner);
    sample_key(m, track, next_time, q, t);
    append(list_for(p2), q, t, weight, p2, owner);
    return 1;
}

template <int Form>
int blend_locator(float time, int looped, int reversed, float weight, const motion& m, const locator_def& locator,
                  as::locator_key_list& base, as::locator_key_list& additive, const part_def* partition,
                  const as::runtime_data* owner, u32 points)
{
    if (const nb_pair* entry = find_nb(m.locators, locator.name)) {
        // The top bit marks an entry with a track and the low 15 bits number it: 0x8003 is track
        // 3. A listed locator without the bit gives nothing, not even the rest offset.
        if (!(entry->id & 0x8000))
            return 0;
        const int gave = process_locator_motion<Form>(time, looped, reversed, weight, m, entry->id & 0x7FFFu, locator,
                                                      base, additive, partition, owner, points);
        // Form 0 is done once a track is listed, even if that gave no key; Form 1 goes on to the
        // rest offset when the track gave none.
        if (Form == 0 || gave)
            return 1;
    }
    // The rest offset on the locator's own parent.
    if (m.flags & motion::flag_additive)
        return 0;
    if (Form == 1 && !influenced(partition, locator.parent_id))
        return 0;
    // The rest offset is a whole placement and not a delta, so it belongs in the base list, and
    // additive motions have already returned.
    append(base, locator.q, locator.t, weight, locator.parent_id, owner);
    return 1;
}

// The templates are defined in this source file, so other files can link only to the forms
// instantiated here.
template int blend_locator<0>(float, int, int, float, const motion&, const locator_def&, as::locator_key_list&,
                              as::locator_key_list&, const part_def*, const as::runtime_data*, u32);
template int blend_locator<1>(float, int, int, float, const motion&, const locator_def&, as::locator_key_list&,
                              as::locator_key_list&, const part_def*, const as::runtime_data*, u32);
template int process_locator_motion<0>(float, int, int, float, const motion&, u32, const locator_def&,
                                       as::locator_key_list&, as::locator_key_list&, const part_def*,
                                       const as::runtime_data*, u32);
template int process_locator_motion<1>(float, int, int, float, const motion&, u32, const locator_def&,
                                       as::locator_key_list&, as::locator_key_list&, const part_def*,
                                       const as::runtime_data*, u32);

} // namespace uskeleton
