/*
 * Checks, byte-swaps and decodes blocks of compressed key curves, each block being a header, a
 * table of offsets and the curves they lead to. The decoders do not test bounds, so a block must
 * be in native order and have passed motion_data::check before a curve is built on it. A curve is
 * a view into the block: find_knot locates the knot after a time, the knots around it are unpacked
 * with the end knots repeated where the window runs over, and three values are blended with
 * quadratic spline weights. Ids are not blended but held from one knot to the next.
 */
#include "animation/motion/motion_data.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace uskeleton {

namespace {

// memcpy reads the value at any alignment and without breaking the aliasing rules.
u32 load32(const u8* at)
{
    u32 value;
    memcpy(&value, at, sizeof(value));
    return value;
}

float load_float(const u8* at)
{
    float value;
    memcpy(&value, at, sizeof(value));
    return value;
}

// Swapping twice restores the bytes, so the same helper serves both directions. Callers must have
// checked that count values fit.
void swap32(u8* at, u32 count)
{
    for (u32 i = 0; i < count; ++i, at += 4) {
        const u32 value = __builtin_bswap32(load32(at));
        memcpy(at, &value, sizeof(value));
    }
}

void swap16(u8* at, u32 count)
{
    for (u32 i = 0; i < count; ++i, at += 2) {
        u16 value;
        memcpy(&value, at, sizeof(value));
        value = __builtin_bswap16(value);
        memcpy(at, &value, sizeof(value));
    }
}

// The payload of a curve whose header (in native order) says what it holds.
void swap_payload(u8* curve, u32 header)
{
    // The counts come from the header argument, not from the curve, whose own header may be in the
    // other byte order at this point.
    const u32 n = curve_data::knots(header);
    const u32 k = curve_data::components(header);
    switch (curve_data::encoding(header)) {
    // n knot times, then n values of k components.
    case curve_floats: swap32(curve + 4, n + n * k); break;
    case curve_constant: swap32(curve + 4, k); break;
    case curve_constant16: swap16(curve + 4, k); break;
    case curve_v3u16:
        // The seven words at bytes 4 to 31 are the tick scale, three value scales and three
        // biases. From byte 32 follow n ticks and 3n packed components, 4n half-words together.
        swap32(curve + 4, 7);
        swap16(curve + 32, 4 * n);
        break;
    case curve_quat48:
        swap32(curve + 4, 1);
        swap16(curve + 8, 4 * n);
        break;
    case curve_scalar16:
        // One tick scale, then n ticks and n ids.
        swap32(curve + 4, 1);
        swap16(curve + 8, 2 * n);
        break;
    default: break;
    }
}

// The header in the order "4i2s3i".
void swap_header(u8* block)
{
    // Four words fill bytes 0 to 15, two half-words bytes 16 to 19 and three words bytes 20 to 31.
    swap32(block, 4);
    swap16(block + 16, 2);
    swap32(block + 20, 3);
}

motion_data_header header_of(const u8* block)
{
    motion_data_header header;
    memcpy(&header, block, sizeof(header));
    return header;
}

// Where curve `index` of a block with a whole offset table lies, when its
// first four bytes lie inside the block after the table and it is aligned.
bool curve_at(const u8* block, u32 size, u32 table_end, u32 index, u32& offset)
{
    offset = load32(block + motion_header_size + 4 * index);
    // The offset is compared with the size before the subtraction, which would otherwise wrap for
    // an offset past the end.
    return offset % 4 == 0 && offset >= table_end && offset < size && size - offset >= 4;
}

// The header of a block in native order and where its offset table ends;
// false when the block cannot hold the header and the table.
bool open_block(const u8* block, u32 size, motion_data_header& header, u32& table_end)
{
    // The size is tested before the header is read, and the table's end is computed from that
    // header.
    if (size < motion_header_size)
        return false;
    header = header_of(block);
    table_end = motion_data::compute_offsets_size(header);
    return table_end <= size;
}

u32 tracked_bones(const motion_data_header& header)
{
    u32 bones = 0;
    for (u32 word : header.track_mask)
        bones += u32(__builtin_popcount(word));
    return bones;
}

// a / b within 0 to 1: before its first knot and past its last a curve
// holds its end values rather than running on.
float ratio(float a, float b)
{
    // The negated tests catch zero, negative and not-a-number input. Repeated end knots give b =
    // 0, which must answer 0 rather than divide. ratio(1, 4) is 0.25, ratio(5, 4) is 1 and
    // ratio(1, 0) is 0.
    if (!(b > 0) || !(a > 0))
        return 0.0f;
    return a < b ? a / b : 1.0f;
}

} // namespace

// ---- curves ------------------------------------------------------------------

u32 curve_data::curve_size(u32 header)
{
    // The whole curve in bytes, header included. An unknown encoding answers 0, which the callers
    // treat as failure.
    const u32 n = knots(header);
    const u32 k = components(header);
    switch (encoding(header)) {
    case curve_floats: return 4 + 4 * n + 4 * n * k;
    case curve_constant: return 4 + 4 * k;
    // The 16-bit values are padded to whole words so that the size stays a multiple of 4: one
    // component gives 4 + 4 = 8 bytes, three give 4 + 8 = 12.
    case curve_constant16: return 4 + (2 * k + 3) / 4 * 4;
    case curve_v3u16: return 32 + 8 * n;
    case curve_quat48: return 8 + 8 * n;
    case curve_scalar16: return 8 + 4 * n;
    case curve_identity: return 4;
    default: return 0;
    }
}

bool curve_data::decodable(u32 header)
{
    const u32 k = components(header);
    const u32 d = degree(header);
    // The degree limits protect the evaluation buffers: construct_buffers fills 2 * degree slots
    // of arrays sized by max_window, and evaluate_at_knot starts reading at slot degree - 2, which
    // must not be negative.
    const bool searched = knots(header) != 0 && d >= 2 && d <= curve::max_window / 2;
    switch (encoding(header)) {
    case curve_floats: return searched && k >= 1 && k <= 4;
    case curve_constant:
    case curve_constant16: return k >= 1 && k <= 4;
    case curve_v3u16: return searched && k == 3;
    case curve_quat48: return searched && k == 4;
    case curve_scalar16: return searched;
    case curve_identity: return true;
    default: return false;
    }
}

// Takes a curve in native order. The size is checked before a byte changes, so a refused curve
// stays as it was.
bool curve_data::convert2be(u8* curve, u32 room)
{
    if (room < 4)
        return false;
    const u32 header = load32(curve);
    const u32 size = curve_size(header);
    if (size == 0 || size > room)
        return false;
    swap_payload(curve, header);
    swap32(curve, 1);
    return true;
}

bool curve_data::adapt2native(u8* curve, u32 room)
{
    if (room < 4)
        return false;
    // The stored header is in the other order, so a swapped copy measures the curve before it is
    // touched.
    const u32 header = __builtin_bswap32(load32(curve));
    const u32 size = curve_size(header);
    if (size == 0 || size > room)
        return false;
    swap32(curve, 1);
    swap_payload(curve, header);
    return true;
}

// ---- blocks ------------------------------------------------------------------

u32 motion_data::curve_count(const motion_data_header& header)
{
    // With 20 tracked bones, 2 locator tracks and a root this is 60 + 8 + 3 = 71 curves. The table
    // keeps that order: bones, locators, root.
    return 3 * tracked_bones(header) + 4 * header.locator_tracks + (header.root ? 3 : 0);
}

u32 motion_data::compute_offsets_size(const motion_data_header& header)
{
    // One 4-byte offset per curve follows the header, so 71 curves add 284 bytes.
    return motion_header_size + 4 * curve_count(header);
}

u32 motion_data::swapped_offsets(const motion_data_header& header)
{
    return 2 * tracked_bones(header) + 3 * header.locator_tracks + (header.root ? 2 : 0);
}

// Expects native order. It proves that the table fits, that every offset is aligned and past the
// table, and that every curve has a decodable header and lies inside the block. Two offsets may
// name the same curve.
bool motion_data::check(const u8* block, u32 size)
{
    motion_data_header header;
    u32 table_end = 0;
    if (!open_block(block, size, header, table_end))
        return false;
    const u32 count = curve_count(header);
    for (u32 i = 0; i < count; ++i) {
        u32 offset = 0;
        if (!curve_at(block, size, table_end, i, offset))
            return false;
        const u32 curve_header = load32(block + offset);
        const u32 bytes = curve_data::curve_size(curve_header);
        if (!curve_data::decodable(curve_header) || bytes == 0 || bytes > size - offset)
            return false;
    }
    return true;
}

u32 motion_data::compute_size(const u8* block, u32 size)
{
    if (!check(block, size))
        return 0;
    const motion_data_header header = header_of(block);
    // Summed in 64 bits because offsets may share a curve, which is then counted each time. A
    // total beyond 32 bits answers 0, as a failed check does.
    u64 total = compute_offsets_size(header);
    const u32 count = curve_count(header);
    for (u32 i = 0; i < count; ++i)
        total += curve_data::curve_size(load32(block + load32(block + motion_header_size + 4 * i)));
    return total > 0xFFFFFFFFu ? 0 : u32(total);
}

bool motion_data::convert2be(u8* block, u32 size)
{
    motion_data_header header;
    u32 table_end = 0;
    if (!open_block(block, size, header, table_end))
        return false;
    const u32 swapped = swapped_offsets(header);
    // The curves are converted while the offsets that lead to them are still readable; the table
    // and then the header follow. A failure inside the loop leaves the earlier curves converted,
    // so the caller must not go on using the block.
    for (u32 i = 0; i < swapped; ++i) {
        u32 offset = 0;
        if (!curve_at(block, size, table_end, i, offset) || !curve_data::convert2be(block + offset, size - offset))
            return false;
    }
    swap32(block + motion_header_size, swapped);
    swap_header(block);
    return true;
}

bool motion_data::adapt2native(u8* block, u32 size)
{
    if (size < motion_header_size)
        return false;
    // The reverse order of convert2be: the header gives the table's length and the table leads to
    // the curves, so each must be native before the next step. Once this line has run, a false
    // return leaves a block that is partly converted.
    swap_header(block);
    motion_data_header header;
    u32 table_end = 0;
    if (!open_block(block, size, header, table_end))
        return false;
    const u32 swapped = swapped_offsets(header);
    swap32(block + motion_header_size, swapped);
    for (u32 i = 0; i < swapped; ++i) {
        u32 offset = 0;
        if (!curve_at(block, size, table_end, i, offset) || !curve_data::adapt2native(block + offset, size - offset))
            return false;
    }
    return true;
}

// ---- decoding ----------------------------------------------------------------

void curve_data_v3u16::extract_values(const u8* curve, u32 first, u32 count, float* times, float* values)
{
    const u32 n = curve_data::knots(load32(curve));
    // Ticks divided by this scale are seconds: at a scale of 30, tick 45 is 1.5 seconds.
    const float inverse_scale = 1.0f / load_float(curve + 4);
    float scale[3];
    float bias[3];
    memcpy(scale, curve + 8, sizeof(scale));
    memcpy(bias, curve + 20, sizeof(bias));
    // The block is 16-byte aligned and curves 4-byte aligned: the words are
    // in place. Checked curves of this encoding have three components, so
    // the values' stride is the stored one.
    const u16* ticks = reinterpret_cast<const u16*>(curve + 32) + first;
    // The packed values follow all n ticks, three words a knot. A word of 100 with scale 0.01 and
    // bias -0.5 decodes to 0.5.
    const u16* packed = reinterpret_cast<const u16*>(curve + 32) + n + 3 * first;
    // Either output may be null when the caller wants only the other.
    if (times)
        for (u32 k = 0; k < count; ++k)
            times[k] = float(ticks[k]) * inverse_scale;
    if (values)
        for (u32 k = 0; k < count; ++k)
            for (u32 i = 0; i < 3; ++i)
                values[3 * k + i] = float(packed[3 * k + i]) * scale[i] + bias[i];
}

// Decodes four quaternions from twelve words. Each quaternion stores three components; the fourth
// is rebuilt from the unit length.
void s3_decompress_v(float* out, const u16* words)
{
    const float unit = std::bit_cast<float>(0x37B507C7u);
    float stored[12];
    for (u32 i = 0; i < 12; ++i)
        stored[i] = float(s16(words[i])) * unit;
    for (u32 q = 0; q < 4; ++q) {
        const float* a = stored + 3 * q;
        const u16* w = words + 3 * q;
        const float radicand = 1.0f - a[0] * a[0] - a[1] * a[1] - a[2] * a[2];
        // Rounding can push the squares of the stored three slightly above 1; the root of a
        // negative number would then spoil the whole key.
        const float length = radicand > 0 ? std::sqrt(radicand) : 0.0f;
        const float omitted_value = (w[2] & 1u) ? -length : length;
        // The low bits of the first two words name the rebuilt slot, and that of the third gives
        // its sign. Bits 1 and 0 give slot 2: x and y come from the first two stored values, z is
        // rebuilt and w takes the third.
        const u32 omitted = (w[0] & 1u) << 1 | (w[1] & 1u);
        // Slots below the omitted one take the stored values in place,
        // those above it the value before.
        float* o = out + 4 * q;
        o[0] = omitted == 0 ? omitted_value : a[0];
        o[1] = omitted == 1 ? omitted_value : omitted < 1 ? a[0] : a[1];
        o[2] = omitted == 2 ? omitted_value : omitted < 2 ? a[1] : a[2];
        o[3] = omitted == 3 ? omitted_value : a[2];
    }
}

// Keeps the pointer and a copy of the header word, not the curve's data, so the block must outlive
// the curve.
curve::curve(const u8* data) : m_data(data), m_header(load32(data))
{
    // Only these encodings store times as ticks and have a scale after the header.
    const u32 kind = encoding();
    if (kind == curve_v3u16 || kind == curve_quat48 || kind == curve_scalar16) {
        m_scale = load_float(data + 4);
        m_inverse_scale = 1.0f / m_scale;
    }
}

const u16* curve::ticks() const
{
    // Ticks start after the scale, or after the scale and the six value factors. Meaningful only
    // for the tick encodings.
    return reinterpret_cast<const u16*>(m_data + (encoding() == curve_v3u16 ? 32 : 8));
}

// The index of the first knot later than the time, held at the last knot; a knot exactly at the
// time counts as passed. With knots at 0, 1 and 2 seconds, 0.5 gives 1, 1.0 gives 2 and 5.0 gives
// 2. Encodings without knots give -1.
s32 curve::find_knot(float time) const
{
    const u32 n = knots();
    const u32 kind = encoding();
    if (kind != curve_floats && kind != curve_v3u16 && kind != curve_quat48 && kind != curve_scalar16)
        return -1;
    if (n == 0)
        return 0;
    u32 first = 0;
    u32 count = n;
    if (kind == curve_floats) {
        const u8* times = m_data + 4;
        // Knots before first are known to be at or before the time, and those from first + count
        // on to be later. The search ends when nothing lies between.
        while (count > 0) {
            const u32 half = count / 2;
            if (load_float(times + 4 * (first + half)) <= time) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
    } else {
        // Ticks are whole: the key is the tick the time falls in. A time
        // before 0 (or not a number) compares as a tick past every knot.
        const float scaled = std::floor(time * m_scale);
        // 65536 is above any 16-bit tick, so late times pass every knot without overflowing the
        // conversion. At a scale of 30, 1.51 seconds falls in tick 45.
        const u32 key = scaled >= 0 ? (scaled < 65536.0f ? u32(scaled) : 65536u) : 0xFFFFFFFFu;
        const u16* tick = ticks();
        while (count > 0) {
            const u32 half = count / 2;
            if (tick[first + half] <= key) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
    }
    // When no knot is later, first equals n, which is not a valid index.
    return s32(first < n ? first : n - 1);
}

void curve::extract_quat48(u32 first, u32 count, float* values) const
{
    // Rotations follow the n ticks, three words for each knot.
    const u16* words = ticks() + knots() + 3 * first;
    u32 k = 0;
    // Full groups are decoded in place. For six knots, four go here and the last two through the
    // copy below.
    for (; k + 4 <= count; k += 4)
        s3_decompress_v(values + 4 * k, words + 3 * k);
    if (k == count)
        return;
    // The last group passes the curve's end: decode it from a copy.
    u16 group[12] = {};
    // Six bytes a knot are copied in, and only the decoded knots that were asked for are copied
    // out, so values needs no spare room.
    memcpy(group, words + 3 * k, 6 * (count - k));
    float decoded[16];
    s3_decompress_v(decoded, group);
    memcpy(values + 4 * k, decoded, sizeof(float) * 4 * (count - k));
}

// The caller must keep first + count within the knots. times or values may be null, and encodings
// without a case here leave both untouched.
void curve::extract_values(u32 first, u32 count, float* times, float* values) const
{
    const u32 n = knots();
    const u32 stride = curve_data::components(m_header);
    switch (encoding()) {
    case curve_floats:
        if (times)
            memcpy(times, m_data + 4 + 4 * first, 4 * count);
        // All n times come before the first value, so the values start 4 * n bytes after them.
        if (values)
            memcpy(values, m_data + 4 + 4 * n + 4 * stride * first, 4 * stride * count);
        break;
    case curve_v3u16: curve_data_v3u16::extract_values(m_data, first, count, times, values); break;
    case curve_quat48:
        if (times) {
            const u16* tick = ticks() + first;
            for (u32 k = 0; k < count; ++k)
                times[k] = time_of_tick(tick[k]);
        }
        if (values)
            extract_quat48(first, count, values);
        break;
    default: break;
    }
}

// Fills 2 * degree slots with the knots from knot - degree to knot + degree - 1. With degree 2 and
// 10 knots, knot 1 puts knots 0 to 2 in slots 1 to 3 and repeats knot 0 in slot 0; knot 9 puts 7
// to 9 in slots 0 to 2 and repeats 9 in slot 3. Returns whether slots had to be repeated.
bool curve::construct_buffers(s32 knot, float* times, float* values) const
{
    const s32 n = s32(knots());
    const s32 d = s32(curve_data::degree(m_header));
    const u32 stride = curve_data::components(m_header);
    const s32 first = knot - d > 0 ? knot - d : 0;
    const s32 front = d - knot > 0 ? d - knot : 0;
    const s32 end = knot + d < n ? knot + d : n;
    const s32 count = end - first;
    float packed[max_window * 4];
    extract_values(u32(first), u32(count), times + front, packed);
    // Spreads the packed values to four floats a slot, with 0 for components the curve does not
    // store.
    for (s32 i = 0; i < count; ++i)
        for (u32 c = 0; c < 4; ++c)
            values[4 * (front + i) + c] = c < stride ? packed[i * stride + c] : 0.0f;
    for (s32 slot = 0; slot < 2 * d; ++slot) {
        const s32 from = slot < front ? front : slot >= front + count ? front + count - 1 : slot;
        if (from == slot)
            continue;
        // The time is repeated with the value, which makes the interval at the end zero wide;
        // ratio turns that into 0.
        times[slot] = times[from];
        memcpy(values + 4 * slot, values + 4 * from, 4 * sizeof(float));
    }
    return front != 0 || count != 2 * d;
}

void curve::evaluate_at_knot(s32 knot, float time, float* out) const
{
    const s32 n = s32(knots());
    const s32 d = s32(curve_data::degree(m_header));
    float times[max_window];
    float values[max_window * 4];
    construct_buffers(knot < n - 1 ? knot : n - 1, times, values);
    // Shifts the view so that t[0] to t[3] are the knots from knot - 2 to knot + 1 whatever the
    // degree. The time then lies between t[1] and t[2], and the three values belong to t[0], t[1]
    // and t[2].
    const float* t = times + d - 2;
    float v[3][4];
    memcpy(v, values + 4 * (d - 2), sizeof(v));
    const bool quaternion = curve_data::rotation(m_header);
    // A quaternion and its negative are the same rotation, but mixing opposite signs would cancel
    // out. Each value is turned to the side of the one before, in order, so the third is compared
    // with the second as already corrected.
    if (quaternion)
        for (u32 i = 1; i < 3; ++i)
            if (v[i][0] * v[i - 1][0] + v[i][1] * v[i - 1][1] + v[i][2] * v[i - 1][2] + v[i][3] * v[i - 1][3] < 0)
                for (float& c : v[i])
                    c = -c;
    // Quadratic spline weights that sum to 1. For knots at 0, 1, 2 and 3 and time 1.5, l is 0.5
    // and h is 0.75, which gives c0 = 0.125, c1 = 0.75 and c2 = 0.125.
    const float l = ratio(time - t[1], t[2] - t[1]);
    const float h = ratio(time - t[0], t[2] - t[0]);
    const float c2 = l * ratio(time - t[1], t[3] - t[1]);
    const float c0 = (1 - h) * (1 - l);
    const float c1 = 1 - c0 - c2;
    for (u32 c = 0; c < 4; ++c)
        out[c] = c0 * v[0][c] + c1 * v[1][c] + c2 * v[2][c];
    if (!quaternion) {
        out[3] = 0;
        return;
    }
    // A blend of unit quaternions is shorter than 1 unless they agree, so it is scaled back; a
    // zero result is left alone rather than divided.
    const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
    if (length > 0)
        for (u32 c = 0; c < 4; ++c)
            out[c] /= length;
}

void curve::evaluate(float time, const float* fallback, float* out) const
{
    // The fallback goes in first and is what remains where the curve stores nothing: for an
    // identity or id curve all four floats, for a constant of three components the fourth.
    memcpy(out, fallback, 4 * sizeof(float));
    switch (encoding()) {
    case curve_constant: memcpy(out, m_data + 4, 4 * curve_data::components(m_header)); break;
    case curve_floats:
    case curve_v3u16:
    case curve_quat48: evaluate_at_knot(find_knot(time), time, out); break;
    default: break;
    }
}

void curve::extract_values_v(s32 first, u32 components, s32 count, float* times, _vector* values) const
{
    // An empty request and an encoding without vector keys both leave the outputs as they were.
    if (count <= 0)
        return;
    const u32 kind = encoding();
    if (kind != curve_floats && kind != curve_v3u16 && kind != curve_quat48)
        return;
    if (times)
        extract_values(u32(first), u32(count), times, nullptr);
    if (!values)
        return;
    // The stride must match what extract_values writes: packed rotations take four floats a key
    // and packed vectors three. The components argument limits only float curves.
    const u32 stride = kind == curve_floats ? curve_data::components(m_header) : kind == curve_quat48 ? 4 : 3;
    const u32 written = kind == curve_floats ? (components < stride ? components : stride) : stride;
    float packed[max_window * 4];
    // Values go through a buffer of max_window keys, so longer runs are read in parts. Vector
    // components that are not written keep what they held.
    for (s32 done = 0; done < count; done += s32(max_window)) {
        const s32 part = count - done < s32(max_window) ? count - done : s32(max_window);
        extract_values(u32(first + done), u32(part), nullptr, packed);
        for (s32 i = 0; i < part; ++i) {
            float* v = &values[done + i].x;
            for (u32 c = 0; c < written; ++c)
                v[c] = packed[u32(i) * stride + c];
        }
    }
}

template <u32 D>
bool curve::construct_buffers_v(s32 knot, float* times, _vector* values) const
{
    static_assert(D == 3 || D == 4, "vector windows hold three or four components");
    const s32 n = s32(knots());
    // The four knots from knot - 2 to knot + 1 exist, so they are read straight into the caller's
    // arrays and false reports that nothing was repeated.
    if (knot - 2 >= 0 && knot + 2 <= n) {
        extract_values_v(knot - 2, D, 4, times, values);
        return false;
    }
    const s32 first = knot - 2 > 0 ? knot - 2 : 0;
    const s32 front = 2 - knot > 0 ? 2 - knot : 0;
    // The real knots in the window. With 10 knots, knot 1 and knot 9 both leave 3; with 2 knots,
    // knot 1 leaves 2, placed in slots 1 and 2, and slots 0 and 3 repeat them.
    const s32 count = knot + 2 > n ? n - first : knot < 2 ? knot + 2 : 4;
    if (count <= 0)
        return true;
    extract_values_v(first, D, count, times + front, values + front);
    for (s32 slot = 0; slot < 4; ++slot) {
        const s32 from = slot < front ? front : slot >= front + count ? front + count - 1 : slot;
        if (from != slot) {
            times[slot] = times[from];
            values[slot] = values[from];
        }
    }
    return true;
}

// The template's body is in this source file, so other sources can link only against the sizes
// instantiated here.
template bool curve::construct_buffers_v<3>(s32, float*, _vector*) const;
template bool curve::construct_buffers_v<4>(s32, float*, _vector*) const;

void curve::evaluate_at3(float time, _vector& out, const _vector& fallback) const
{
    switch (encoding()) {
    case curve_constant: {
        // Only the stored components: a constant of three is not followed
        // by a fourth float of its own.
        const u32 k = curve_data::components(m_header);
        // Unlike evaluate, components missing from a constant become 0 and not the fallback's.
        out = {0, 0, 0, 0};
        memcpy(&out.x, m_data + 4, 4 * (k < 4 ? k : 4));
        return;
    }
    case curve_floats:
    case curve_v3u16:
    case curve_quat48: break;
    default: out = fallback; return;
    }
    const s32 n = s32(knots());
    if (n == 0) {
        out = fallback;
        return;
    }
    const s32 found = find_knot(time);
    // The window of four knots around the knot, read in place: the knots
    // before the first and past the last repeat the end knots (as
    // construct_buffers_v pads), and only the three values the weights use
    // are decoded.
    const s32 first = (found < n - 1 ? found : n - 1) - 2;
    u32 at[4];
    for (s32 slot = 0; slot < 4; ++slot) {
        // A found knot of 0 reads knots 0, 0, 0 and 1; the last of 10 reads 7, 8, 9 and 9.
        const s32 i = first + slot;
        at[slot] = u32(i < 0 ? 0 : i > n - 1 ? n - 1 : i);
    }
    float t[4];
    _vector v[3] = {};
    const u32 kind = encoding();
    if (kind == curve_floats) {
        const u32 k = curve_data::components(m_header);
        // At most x, y and z are copied; components the curve lacks stay at the 0 that v starts
        // with.
        const u32 written = k < 3 ? k : 3;
        for (u32 slot = 0; slot < 4; ++slot)
            t[slot] = load_float(m_data + 4 + 4 * at[slot]);
        for (u32 slot = 0; slot < 3; ++slot)
            memcpy(&v[slot].x, m_data + 4 + 4 * u32(n) + 4 * k * at[slot], 4 * written);
    } else {
        const u16* tick = ticks();
        for (u32 slot = 0; slot < 4; ++slot)
            t[slot] = time_of_tick(tick[at[slot]]);
        const u16* words = tick + n;
        if (kind == curve_v3u16) {
            float scale[3];
            float bias[3];
            memcpy(scale, m_data + 8, sizeof(scale));
            memcpy(bias, m_data + 20, sizeof(bias));
            for (u32 slot = 0; slot < 3; ++slot)
                for (u32 c = 0; c < 3; ++c)
                    (&v[slot].x)[c] = float(words[3 * at[slot] + c]) * scale[c] + bias[c];
        } else {
            // Clamped knots may repeat and so need not lie next to each other, while the decoder
            // takes four in a row. They are gathered into a group whose fourth place stays zero
            // and is not used.
            u16 group[12] = {};
            for (u32 slot = 0; slot < 3; ++slot)
                memcpy(group + 3 * slot, words + 3 * at[slot], 6);
            float decoded[16];
            s3_decompress_v(decoded, group);
            for (u32 slot = 0; slot < 3; ++slot)
                memcpy(&v[slot].x, decoded + 4 * slot, 3 * sizeof(float));
        }
    }
    const float l = ratio(time - t[1], t[2] - t[1]);
    const float h = ratio(time - t[0], t[2] - t[0]);
    const float c2 = l * ratio(time - t[1], t[3] - t[1]);
    const float c0 = (1 - h) * (1 - l);
    // The same as 1 - c0 - c2, multiplied out: for h = 0.75, l = 0.5 and c2 = 0.125 it gives 0.75.
    const float c1 = h + l - h * l - c2;
    out.x = c0 * v[0].x + c1 * v[1].x + c2 * v[2].x;
    out.y = c0 * v[0].y + c1 * v[1].y + c2 * v[2].y;
    out.z = c0 * v[0].z + c1 * v[1].z + c2 * v[2].z;
    out.w = 0;
}

// Ids are held, not blended. The fallback remains for a curve without knots and for encodings that
// store no ids.
u16 curve::id_at(float time, u16 fallback) const
{
    const u32 n = knots();
    u16 id = fallback;
    switch (encoding()) {
    case curve_constant16: memcpy(&id, m_data + 4, sizeof(id)); break;
    case curve_scalar16: {
        if (n == 0)
            break;
        // find_knot gives the first knot past the time (the last when none
        // is): the time falls in the one before it.
        s32 k = find_knot(time);
        const u16* tick = ticks();
        // With knots at 0, 1 and 2 seconds, 1.5 finds knot 2 and steps back to 1. At 5 seconds the
        // last knot is already past, so no step is taken; before the first knot, knot 0 answers.
        if (k > 0 && time_of_tick(tick[k]) > time)
            --k;
        // The ids follow the n ticks, one word each.
        memcpy(&id, tick + n + u32(k), sizeof(id));
        break;
    }
    default: break;
    }
    return id;
}

} // namespace uskeleton
