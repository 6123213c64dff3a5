/*
 * Turns a motion_file into the bytes of a chunked motion file, and builds sample motions to feed
 * it. motion_file_bytes has motion_block lay out a header, an offset table and the encoded curves,
 * then wraps a byte-swapped copy of that block with settings and optional chunks. Curves carry no
 * bone index, so their order is the contract between builders and encoder: rotation, position and
 * scale for each bone in the track mask from the lowest bit up, then the locator tracks, then the
 * root block. A builder that changes a mask has to change its curve list to match.
 */
#include "models/motion_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "animation/motion/motion_data.h"

namespace vfx {

namespace {

void put_float(bytes& out, float value) { put_le32(out, std::bit_cast<u32>(value)); }

// Rounds to the nearest tick and holds it within sixteen bits: at a scale of 30, 0.5 becomes tick
// 15, while a negative time becomes 0. Times past the top of the range share tick 65535.
u16 tick_of(float time, float time_scale)
{
    return u16(std::clamp(std::lround(time * time_scale), 0l, 65535l));
}

// The key count for the curve header. Keyed encodings count times, not values, so the times decide
// how much is written.
u32 knots_of(const motion_curve& curve)
{
    switch (curve.encoding) {
    case uskeleton::curve_constant:
    case uskeleton::curve_constant16: return 1;
    case uskeleton::curve_identity: return 0;
    default: return u32(curve.times.size());
    }
}

// Reads a missing value as zero, so a curve with fewer values than its times call for still
// encodes to its full length.
float value_at(const motion_curve& curve, size_t index)
{
    return index < curve.values.size() ? curve.values[index] : 0.0f;
}

void put_ticks(bytes& out, const motion_curve& curve)
{
    put_float(out, curve.time_scale);
    for (float time : curve.times)
        put_le16(out, tick_of(time, curve.time_scale));
}

// Encoding 4: each component quantised between its least and largest key.
void put_v3u16(bytes& out, const motion_curve& curve)
{
    const size_t n = curve.times.size();
    float scale[3];
    float bias[3];
    for (u32 c = 0; c < 3; ++c) {
        // Starting from the first key, not from zero, keeps the range tight for a curve far from
        // the origin. Without keys both scale and bias end as zero.
        float low = n ? value_at(curve, c) : 0.0f;
        float high = low;
        for (size_t k = 0; k < n; ++k) {
            low = std::min(low, value_at(curve, 3 * k + c));
            high = std::max(high, value_at(curve, 3 * k + c));
        }
        bias[c] = low;
        // The range is cut into 65535 steps. A component running from 1 to 1.03 stores 0 for 1 and
        // 65535 for 1.03, and value = bias + scale * stored gives them back.
        scale[c] = (high - low) / 65535.0f;
    }
    put_float(out, curve.time_scale);
    for (float s : scale)
        put_float(out, s);
    for (float b : bias)
        put_float(out, b);
    for (float time : curve.times)
        put_le16(out, tick_of(time, curve.time_scale));
    for (size_t k = 0; k < n; ++k)
        for (u32 c = 0; c < 3; ++c) {
            // A component that does not change has a scale of zero; it stores 0 and its value
            // rests in the bias, which avoids a division by zero.
            const float q = scale[c] > 0 ? (value_at(curve, 3 * k + c) - bias[c]) / scale[c] : 0.0f;
            put_le16(out, u16(std::clamp(std::lround(q), 0l, 65535l)));
        }
}

// Takes four values a key whatever curve.components says, and writes them as three words after the
// shared tick table.
void put_quat48(bytes& out, const motion_curve& curve)
{
    put_ticks(out, curve);
    for (size_t k = 0; k < curve.times.size(); ++k) {
        float q[4];
        for (u32 c = 0; c < 4; ++c)
            q[c] = value_at(curve, 4 * k + c);
        u16 words[3];
        pack_quat48(q, words);
        for (u16 word : words)
            put_le16(out, word);
    }
}

// The block has to be the native one, before convert2be, because its header is read back here to
// work out the offset table's size.
bytes settings_chunk(const motion_file& file, const bytes& block)
{
    bytes out;
    put_le16(out, file.flags);
    put_float(out, file.speed);
    put_float(out, file.accrue);
    put_float(out, file.falloff);
    put_le32(out, file.frames);
    put_le16(out, file.jump_frame);
    put_le16(out, file.land_frame);
    // The mask's width depends on the version: eight words for 6 to 10, four from 11 on, none
    // before 6.
    const u32 mask_words = file.version >= 11 ? 4 : file.version >= 6 ? 8 : 0;
    for (u32 i = 0; i < mask_words; ++i)
        put_le32(out, file.bone_mask[i]);
    if (file.version >= 12) {
        uskeleton::motion_data_header header;
        memcpy(&header, block.data(), sizeof(header));
        // A stored size set by the caller wins over the real one, so a file can be made whose
        // sizes disagree with its block.
        put_le32(out, file.stored_data_size.value_or(u32(block.size())));
        put_le32(out, file.stored_header_size.value_or(uskeleton::motion_data::compute_offsets_size(header)));
    }
    if (file.version >= 14)
        for (u32 i = 0; i < 4; ++i)
            put_le32(out, file.stored_track_mask ? (*file.stored_track_mask)[i] : file.track_mask[i]);
    return out;
}

// Call it only when file.locators is set, since the optional is read without a test;
// motion_file_bytes checks first. The same holds for ik_rules_chunk.
bytes locators_chunk(const motion_file& file)
{
    bytes out;
    put_le16(out, u16(file.locators->size()));
    for (const motion_locator_track& track : *file.locators) {
        put_stringz(out, track.name);
        if (file.version >= 11)
            out.push_back(track.animated);
    }
    return out;
}

bytes tags_chunk(const std::vector<motion_tag>& tags)
{
    bytes out;
    put_le32(out, u32(tags.size()));
    for (const motion_tag& tag : tags) {
        put_float(out, tag.time);
        put_stringz(out, tag.name);
        put_le32(out, tag.value);
    }
    return out;
}

bytes ik_rules_chunk(const motion_file& file)
{
    bytes out;
    put_le32(out, u32(file.ik_rules->size()));
    for (const motion_ik_rule_record& rule : *file.ik_rules) {
        for (float v : rule.q)
            put_float(out, v);
        for (float v : rule.pos)
            put_float(out, v);
        for (float v : {rule.start, rule.peak, rule.tail, rule.end})
            put_float(out, v);
        for (float v : rule.solver)
            put_float(out, v);
        put_stringz(out, rule.chain);
        // Two zero bytes stand before the kind, so the three are written together, between the
        // chain name and the tag.
        out.insert(out.end(), {0, 0, rule.kind});
        put_le32(out, rule.tag);
        put_stringz(out, rule.locator);
        if (file.version >= 9)
            put_stringz(out, rule.second);
    }
    return out;
}

} // namespace

// Packs a quaternion into three words by leaving out its largest component, which a reader can
// work out from the unit length. The low bit of each word is given up to say which component is
// absent and what sign it had.
void pack_quat48(const float* q, u16* words)
{
    const float unit = std::bit_cast<float>(0x37B507C7u);
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    float unit_q[4];
    // Dividing by the length lets callers pass quaternions that are not of unit length, as
    // keyed_motion does. A zero quaternion becomes the identity, not a division by zero.
    for (u32 c = 0; c < 4; ++c)
        unit_q[c] = length > 0 ? q[c] / length : (c == 3 ? 1.0f : 0.0f);
    // Leaving out the largest keeps the other three within about 0.7071 in size, so the sixteen
    // bits cover a smaller range in finer steps. On a tie the lower index is left out.
    u32 omitted = 0;
    for (u32 c = 1; c < 4; ++c)
        if (std::fabs(unit_q[c]) > std::fabs(unit_q[omitted]))
            omitted = c;
    // The index is split over the first two words, high bit first, and the third holds the sign.
    // Leaving out component 3 when it is negative gives 1, 1, 1.
    const u32 low_bits[3] = {omitted >> 1, omitted & 1u, unit_q[omitted] < 0 ? 1u : 0u};
    for (u32 c = 0, w = 0; c < 4; ++c) {
        if (c == omitted)
            continue;
        const long packed = std::clamp(std::lround(unit_q[c] / unit), -32767l, 32767l);
        // The low bit is cleared before the flag goes in, or an odd value would corrupt it. For
        // {0, 0.7071, 0, 0.7071} component 1 is left out, so the first two words, both packed from
        // zero, become 0 and 1.
        words[w] = u16((u16(s16(packed)) & ~1u) | low_bits[w]);
        ++w;
    }
}

// Writes the curve's header word, then a payload whose layout depends on the encoding. An identity
// curve is the header alone.
bytes curve_bytes(const motion_curve& curve)
{
    const u32 n = knots_of(curve);
    bytes out;
    put_le32(out, uskeleton::curve_data::make_header(n, curve.encoding, curve.degree, curve.components, curve.rotation));
    switch (curve.encoding) {
    case uskeleton::curve_floats:
        for (float time : curve.times)
            put_float(out, time);
        for (size_t i = 0; i < size_t(n) * curve.components; ++i)
            put_float(out, value_at(curve, i));
        break;
    case uskeleton::curve_constant:
        for (u32 c = 0; c < curve.components; ++c)
            put_float(out, value_at(curve, c));
        break;
    case uskeleton::curve_constant16:
        // The value is converted directly, with no scale, so it has to lie within 0 to 65535; a
        // fraction is dropped.
        for (u32 c = 0; c < curve.components; ++c)
            put_le16(out, u16(value_at(curve, c)));
        break;
    case uskeleton::curve_v3u16: put_v3u16(out, curve); break;
    case uskeleton::curve_quat48: put_quat48(out, curve); break;
    case uskeleton::curve_scalar16:
        put_ticks(out, curve);
        for (size_t k = 0; k < n; ++k)
            put_le16(out, u16(value_at(curve, k)));
        break;
    default: break;
    }
    // Zero padding up to a multiple of four, so that the curve laid after this one keeps its
    // alignment. A parent_curve takes 4 + 2 = 6 bytes and grows to 8.
    out.resize((out.size() + 3) / 4 * 4, 0);
    return out;
}

// Makes one curve for each encoding from curve_floats to curve_identity, relying on those
// constants being consecutive. The constant and identity ones get no times.
std::vector<motion_curve> single_knot_curves(float time)
{
    const float half = 0.70710677f;
    std::vector<motion_curve> out;
    for (u32 encoding = uskeleton::curve_floats; encoding <= uskeleton::curve_identity; ++encoding) {
        motion_curve c;
        c.encoding = encoding;
        const bool keyed = encoding != uskeleton::curve_constant && encoding != uskeleton::curve_constant16 &&
                           encoding != uskeleton::curve_identity;
        if (keyed)
            c.times = {time};
        if (encoding == uskeleton::curve_quat48) {
            c.components = 4;
            c.rotation = true;
            // A quarter turn about y, whose two equal components also exercise the tie in
            // pack_quat48.
            c.values = {0, half, 0, half};
        } else if (encoding == uskeleton::curve_scalar16) {
            c.values = {7};
        } else if (encoding == uskeleton::curve_constant16) {
            c.values = {15, 2, 25};
        } else {
            c.values = {1.5f, -2, 0.25f};
        }
        out.push_back(c);
    }
    return out;
}

bytes motion_block(const motion_file& file)
{
    uskeleton::motion_data_header header = {};
    memcpy(header.track_mask, file.track_mask, sizeof(header.track_mask));
    header.locator_tracks = file.locator_tracks;
    header.root = file.root ? 1 : 0;
    // The count comes from the header, so the masks, locator tracks and root flag have to be
    // filled in before this call.
    const u32 table = uskeleton::motion_data::curve_count(header);
    bytes curves;
    std::vector<u32> offsets(table, 0);
    const u32 first = uskeleton::motion_data::compute_offsets_size(header);
    // Curves past the table are dropped, and a table entry without a curve keeps offset zero.
    for (size_t i = 0; i < file.curves.size() && i < table; ++i) {
        // Offsets count from the start of the block, not of the curve data: the first curve sits
        // at `first`, the next one further by the padded length of the first.
        offsets[i] = first + u32(curves.size());
        const bytes curve = curve_bytes(file.curves[i]);
        curves.insert(curves.end(), curve.begin(), curve.end());
    }
    // Known only once the curves are encoded, which is why the header is copied out after the
    // loop.
    header.size = first + u32(curves.size());
    bytes out(sizeof(header));
    memcpy(out.data(), &header, sizeof(header));
    for (u32 offset : offsets)
        put_le32(out, offset);
    out.insert(out.end(), curves.begin(), curves.end());
    return out;
}

bytes motion_file_bytes(const motion_file& file)
{
    bytes header;
    put_le32(header, file.version);
    put_le32(header, file.crc);
    put_le16(header, file.bone_count);
    // Zero bytes fill a gap after the bone count: 16 for versions 7 to 9, 4 from version 10, none
    // before.
    const u32 skipped = file.version >= 10 ? 4 : file.version >= 7 ? 16 : 0;
    header.resize(header.size() + skipped, 0);
    const bytes native = motion_block(file);
    // The swap works in place, so it is done on a copy; settings_chunk still needs the native
    // block.
    bytes stored = native;
    uskeleton::motion_data::convert2be(stored.data(), u32(stored.size()));
    chunk_file out;
    out.chunk(0, header).chunk(1, settings_chunk(file, native)).chunk(9, stored);
    // An optional that is set but empty still writes its chunk, with a count of zero. One that is
    // not set writes none.
    if (file.locators)
        out.chunk(10, locators_chunk(file));
    if (file.tags)
        out.chunk(7, tags_chunk(*file.tags));
    if (file.movement_points) {
        bytes points;
        // Exactly four points go out: a shorter list is filled with zeros and a longer one is cut.
        for (size_t i = 0; i < 4; ++i)
            put_le16(points, i < file.movement_points->size() ? (*file.movement_points)[i] : 0);
        out.chunk(8, points);
    }
    if (file.ik_rules)
        out.chunk(6, ik_rules_chunk(file));
    return out.get();
}

namespace {

motion_curve identity_curve(bool rotation)
{
    motion_curve curve;
    curve.encoding = uskeleton::curve_identity;
    curve.components = rotation ? 4 : 3;
    curve.rotation = rotation;
    return curve;
}

// A turn about x of `amplitude` radians and back over the motion's 30
// frames, one key every five frames.
motion_curve swing(float amplitude, float phase)
{
    motion_curve curve;
    curve.encoding = uskeleton::curve_quat48;
    curve.components = 4;
    curve.rotation = true;
    // Seven keys cover one full sine period, so the last pose matches the first and the motion can
    // loop without a jump.
    for (u32 frame = 0; frame <= 30; frame += 5) {
        // With amplitude 0.5 and phase 0, frame 5 is a sixth of the period: 0.5 * sin(60 degrees),
        // about 0.43 radians. A phase of pi mirrors the swing.
        const float angle = amplitude * std::sin(phase + float(frame) / 30.0f * 6.2831853f);
        curve.times.push_back(float(frame) / 30.0f);
        curve.values.insert(curve.values.end(), {std::sin(angle / 2), 0, 0, std::cos(angle / 2)});
    }
    return curve;
}

// A rise and fall of `height` metres from the bone's bind position.
motion_curve bob(const float* base, float height)
{
    motion_curve curve;
    curve.encoding = uskeleton::curve_v3u16;
    for (u32 frame = 0; frame <= 30; frame += 10) {
        curve.times.push_back(float(frame) / 30.0f);
        curve.values.insert(curve.values.end(), {base[0], base[1] + (frame % 20 ? height : 0.0f), base[2]});
    }
    return curve;
}

} // namespace

// Appends its three curves at the end of the list, so call it after the bone and locator curves
// are in place. Setting file.root makes the block's table count them.
void add_root_block(motion_file& file, float travel, float seconds, float turn)
{
    file.root = true;
    motion_curve forward;
    forward.encoding = uskeleton::curve_floats;
    forward.times = {0, seconds};
    forward.values = {0, 0, 0, 0, 0, travel};
    // With no turn the heading stays an identity curve. Otherwise only its encoding and keys
    // change, and the four components and rotation flag are kept.
    motion_curve heading = identity_curve(true);
    if (turn != 0) {
        // Three keys, so that no key pair spans more than half the turn.
        heading.encoding = uskeleton::curve_floats;
        for (const float share : {0.0f, 0.5f, 1.0f}) {
            // A quaternion takes half the angle: for a turn of pi the three keys hold halves of 0,
            // pi/4 and pi/2 about y.
            const float half = turn * share / 2;
            heading.times.push_back(seconds * share);
            heading.values.insert(heading.values.end(), {0, std::sin(half), 0, std::cos(half)});
        }
    }
    file.curves.insert(file.curves.end(), {heading, forward, identity_curve(false)});
}

motion_curve constant_curve(const std::vector<float>& values)
{
    motion_curve curve;
    curve.encoding = uskeleton::curve_constant;
    curve.components = u32(values.size());
    curve.values = values;
    return curve;
}

motion_curve parent_curve(u16 id)
{
    motion_curve curve;
    curve.encoding = uskeleton::curve_constant16;
    curve.components = 1;
    // Every u16 fits a float exactly, so the id survives the trip through the float list.
    curve.values = {float(id)};
    return curve;
}

// Give one id for each time: a missing id would be written as 0, and an extra one left out.
motion_curve keyed_parent_curve(const std::vector<float>& times, const std::vector<u16>& ids)
{
    motion_curve curve;
    curve.encoding = uskeleton::curve_scalar16;
    curve.components = 1;
    curve.times = times;
    for (u16 id : ids)
        curve.values.push_back(float(id));
    return curve;
}

motion_file keyed_motion(u32 crc, u32 bones, u32 knots, u32 seed, float step, u16 flags)
{
    motion_file file;
    file.crc = crc;
    file.bone_count = u16(bones);
    file.flags = flags;
    file.frames = knots;
    // The mask is four words of 32 bits, hence the stop at 128. Bone 37 lands in word 1, bit 5.
    for (u32 bone = 0; bone < bones && bone < 128; ++bone) {
        file.track_mask[bone / 32] |= 1u << (bone % 32);
        file.bone_mask[bone / 32] |= 1u << (bone % 32);
    }
    for (u32 bone = 0; bone < bones; ++bone) {
        motion_curve rotation;
        rotation.encoding = uskeleton::curve_quat48;
        rotation.components = 4;
        rotation.rotation = true;
        motion_curve position;
        position.encoding = uskeleton::curve_v3u16;
        for (u32 k = 0; k < knots; ++k) {
            // Differs by seed, bone and key, so that tracks can be told apart: step 0.1, seed 2,
            // bone 1 and key 4 give 0.1 * (2 + 3 + 4) = 0.9.
            const float angle = step * float(seed + bone * 3 + k);
            rotation.times.push_back(float(k) / 30);
            rotation.values.insert(rotation.values.end(), {std::sin(angle) * 0.3f, 0.1f, 0, std::cos(angle)});
            position.times.push_back(float(k) / 30);
            position.values.insert(position.values.end(), {0.01f * angle, 1, 0});
        }
        motion_curve scale;
        scale.encoding = uskeleton::curve_identity;
        file.curves.insert(file.curves.end(), {rotation, position, scale});
    }
    return file;
}

// One track, on bone 0, with three identity curves. track_motion relies on this order when it
// replaces the second.
motion_file still_root_motion(u32 crc, u16 bones, u32 frames)
{
    motion_file file;
    file.crc = crc;
    file.bone_count = bones;
    file.frames = frames;
    file.bone_mask[0] = 1;
    file.track_mask[0] = 1;
    motion_curve rotation;
    rotation.encoding = uskeleton::curve_identity;
    rotation.components = 4;
    rotation.rotation = true;
    motion_curve position;
    position.encoding = uskeleton::curve_identity;
    motion_curve scale;
    scale.encoding = uskeleton::curve_identity;
    file.curves = {rotation, position, scale};
    return file;
}

motion_file track_motion(u32 crc, u16 bones, u32 frames, int axis, float travel)
{
    motion_file file = still_root_motion(crc, bones, frames);
    file.flags = 0x0010 | 0x0100;
    motion_curve along;
    along.encoding = uskeleton::curve_floats;
    // At least 1, so a motion of one frame does not divide by zero; it gets keys at frames 0 and
    // 1.
    const u32 last = frames > 1 ? frames - 1 : 1;
    // A key every ten frames, with the step cut short to land on the last one: 25 frames give keys
    // at 0, 10, 20 and 24. The test at the bottom lets that last key be stored before the loop
    // ends.
    for (u32 frame = 0;; frame = std::min(frame + 10, last)) {
        float at[3] = {0, 0, 0};
        at[axis] = travel * float(frame) / float(last);
        along.times.push_back(float(frame) / 30.0f);
        along.values.insert(along.values.end(), at, at + 3);
        if (frame == last)
            break;
    }
    file.curves[1] = along;
    return file;
}

// Turns a single bone evenly from `from` to `angle` while it stays at t, which has to point at
// three floats. The bone has to be below 128 and the axis 0, 1 or 2, as index 3 would overwrite
// the cosine.
motion_file twist_motion(u32 crc, u32 bones, u32 bone, const float* t, float angle, u32 frames, int axis, float from)
{
    motion_file file;
    file.crc = crc;
    file.bone_count = u16(bones);
    file.frames = frames;
    file.track_mask[bone / 32] = 1u << (bone % 32);
    file.bone_mask[bone / 32] = 1u << (bone % 32);
    motion_curve rotation;
    rotation.encoding = uskeleton::curve_floats;
    rotation.components = 4;
    rotation.rotation = true;
    motion_curve position;
    position.encoding = uskeleton::curve_floats;
    for (u32 k = 0; k < frames; ++k) {
        // Half of the interpolated angle: from 0 to 1 over 11 frames, key 5 gives 0.25. A single
        // frame holds `from`.
        const float half = 0.5f * (from + (angle - from) * float(k) / float(frames > 1 ? frames - 1 : 1));
        float turn[4] = {0, 0, 0, std::cos(half)};
        turn[axis] = std::sin(half);
        rotation.times.push_back(float(k) / 30);
        rotation.values.insert(rotation.values.end(), std::begin(turn), std::end(turn));
        position.times.push_back(float(k) / 30);
        position.values.insert(position.values.end(), {t[0], t[1], t[2]});
    }
    file.curves = {rotation, position, identity_curve(false)};
    return file;
}

motion_file demo_motion(bool walk)
{
    motion_file file;
    file.crc = demo_body_crc;
    file.bone_count = demo_body_bones;
    file.flags = 0x0002;
    file.frames = 30;
    // The bone mask covers the whole body, while the track masks below name just the bones that
    // have curves.
    for (u32 bone = 0; bone < demo_body_bones; ++bone)
        file.bone_mask[0] |= 1u << bone;
    const float pelvis[3] = {0, 1, 0};
    if (!walk) {
        file.track_mask[0] = 0x3;  // pelvis, spine
        file.curves = {identity_curve(true), bob(pelvis, 0.01f), identity_curve(false),
                       swing(0.05f, 0), identity_curve(false), identity_curve(false)};
        file.tags = std::vector<motion_tag>{{0.5f, "breath", 1}};
        return file;
    }
    file.track_mask[0] = 1u | 1u << 3 | 1u << 6;  // pelvis and both thighs
    // Nine curves for the three mask bits, in bone order. The thighs swing half a period apart, so
    // the legs move against each other.
    file.curves = {identity_curve(true), bob(pelvis, 0.03f), identity_curve(false),
                   swing(0.5f, 0),       identity_curve(false), identity_curve(false),
                   swing(0.5f, 3.14159265f), identity_curve(false), identity_curve(false)};
    file.locator_tracks = 1;
    // A locator track takes four curves, the fourth being its parent bone, and has to stand
    // between the bone tracks and the root block.
    file.curves.insert(file.curves.end(),
                       {identity_curve(true),
                        constant_curve({demo_weapon_offset[0], demo_weapon_offset[1], demo_weapon_offset[2]}),
                        identity_curve(false), parent_curve(demo_weapon_parent)});
    file.locators = std::vector<motion_locator_track>{{"loc_weapon", 1}};
    add_root_block(file, demo_walk_travel, 1);
    file.movement_points = std::vector<u16>{0, 15, 0, 0};
    file.tags = std::vector<motion_tag>{{0.0f, "step_left", 0}, {0.5f, "step_right", 0}};
    // The right leg's times are the left leg's moved on by half the cycle, in step with the two
    // step tags.
    file.ik_rules = std::vector<motion_ik_rule_record>{
        {{0, 0, 0, 1}, {0.1f, 0, 0}, 0.0f, 0.1f, 0.4f, 0.5f, {0, 0, 0}, "l_leg", 1, 0, "", ""},
        {{0, 0, 0, 1}, {-0.1f, 0, 0}, 0.5f, 0.6f, 0.9f, 1.0f, {0, 0, 0}, "r_leg", 1, 0, "", ""},
    };
    return file;
}

motion_file demo_root_motion(u16 flags, u16 jump_frame, u16 land_frame)
{
    motion_file file = demo_motion(true);
    // Replaces the flags of the demo motion outright, so a caller has to pass every bit it wants.
    file.flags = flags;
    file.jump_frame = jump_frame;
    file.land_frame = land_frame;
    return file;
}

motion_file demo_walk_root_motion()
{
    motion_file file = demo_root_motion(demo_walk_root_flags, 0, 0);
    // The pelvis, the root bone that extraction hands to the object, carries
    // the walk's travel (as the root block does) over its bob.
    motion_curve travel;
    travel.encoding = uskeleton::curve_floats;
    for (u32 frame = 0; frame <= 30; frame += 10) {
        const float t = float(frame) / 30.0f;
        travel.times.push_back(t);
        travel.values.insert(travel.values.end(), {0, 1 + (frame % 20 ? 0.03f : 0.0f), demo_walk_travel * t});
    }
    // Slot 1 is the pelvis position, because the pelvis is the lowest bit in the walk's track
    // mask.
    file.curves[1] = travel;
    return file;
}

motion_file demo_nod_motion()
{
    motion_file file;
    file.crc = demo_body_crc;
    file.bone_count = demo_body_bones;
    file.flags = 0x0040;  // additive
    file.frames = 30;
    file.accrue = demo_nod_rate;
    file.falloff = demo_nod_rate;
    // Bits 1 and 2 in both masks, so bones outside the nod are left out of the bone mask too,
    // unlike in demo_motion.
    file.bone_mask[0] = file.track_mask[0] = 1u << 1 | 1u << 2;  // spine, head
    file.curves = {swing(demo_nod_spine, 0), identity_curve(false), identity_curve(false),
                   swing(demo_nod_head, 0),  identity_curve(false), identity_curve(false)};
    return file;
}

} // namespace vfx
