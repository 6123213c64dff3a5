#pragma once
// The motion data block: the compressed key curves of one motion, kept in
// one 16-byte-aligned block and decoded on demand by the players.
//
// Layout of a block:
//   header (32 bytes, "4i2s3i")  track mask (4 x u32, bit i set when bone i
//                                 has curves), locator track count (u16),
//                                 root block present (u16), block size (u32),
//                                 two more u32 carried as stored
//   offset table                 one u32 per curve, its byte offset in the
//                                 block: with n bones in the track mask, c
//                                 locator tracks and r = 1 with a root block,
//                                 3 per bone (rotation, position, scale),
//                                 4 per locator track (rotation, position,
//                                 two more), 3 for the root block
//   curves                       each a u32 header and the payload of its
//                                 encoding (curve_size)
//
// Motion files store the header, the first 2n + 3c + 2r offsets and the
// curves they point to big-endian and the rest little-endian
// (convert2be of a native block; adapt2native undoes it). Blocks come from
// files, so adapt2native checks every offset and curve it swaps against the
// block before touching it, and check() proves a native block sound (every
// offset inside, every curve whole, encodings and component counts the
// decoders accept) before anything evaluates it. After check() the
// decoders below read only inside the block.
//
// Plain functions over caller-owned bytes: any thread.

#include <cstring>

#include "core/math/vector.h"
#include "core/types.h"

namespace uskeleton {

inline constexpr u32 motion_header_size = 32;

// The defaults callers pass for curves of encoding 7 (identity).
inline constexpr _vector curve_ident_pos = {0, 0, 0, 0};
inline constexpr _vector curve_ident_scale = {0, 0, 0, 0};
inline constexpr _vector curve_ident_quat = {0, 0, 0, 1};

// Encodings of a curve (header bits 16-19).
enum curve_encoding : u32 {
    curve_floats = 1,      // N times, N x K values, fp32
    curve_constant = 2,    // K fp32
    curve_constant16 = 3,  // K u16 (carried, not decoded)
    curve_v3u16 = 4,       // time scale, scale, bias, N u16 times, 3N u16 values
    curve_quat48 = 5,      // time scale, N u16 times, 3N packed quaternion words
    curve_scalar16 = 6,    // time scale, N u16 times, N u16 values (knot search only)
    curve_identity = 7,    // nothing: the zero vector or the identity rotation
};

struct motion_data_header {
    u32 track_mask[4];
    u16 locator_tracks;
    u16 root;  // not 0 when the root block is present
    u32 size;
    u32 extra[2];
};
static_assert(sizeof(motion_data_header) == motion_header_size);

namespace curve_data {

inline u32 knots(u32 header) { return header & 0xFFFF; }
inline u32 encoding(u32 header) { return header >> 16 & 0xF; }
// Knots gathered on each side of the current one for the spline.
inline u32 degree(u32 header) { return header >> 20 & 0xF; }
inline u32 components(u32 header) { return header >> 24 & 0xF; }
inline bool rotation(u32 header) { return (header >> 28) != 0; }
inline u32 make_header(u32 knots, u32 encoding, u32 degree, u32 components, bool rotation)
{
    return (knots & 0xFFFF) | (encoding & 0xF) << 16 | (degree & 0xF) << 20 | (components & 0xF) << 24 |
           (rotation ? 1u << 28 : 0u);
}
// Bytes of a curve, header included; 0 for an unknown encoding.
u32 curve_size(u32 header);
// Whether the decoders take a curve with this header: a known encoding, a
// component count they can write (3 for encoding 4, 4 for 5, 1 to 4
// otherwise), a degree of 2 to 8 and at least one knot for the searched
// encodings.
bool decodable(u32 header);
// The byte-order conversions of the curve at `curve`, `room` bytes before
// the block ends: false, with nothing changed, when the curve does not fit.
bool convert2be(u8* curve, u32 room);
bool adapt2native(u8* curve, u32 room);

} // namespace curve_data

namespace motion_data {

// Curves of a block: 3n + 4c + 3r.
u32 curve_count(const motion_data_header& header);
u32 compute_offsets_size(const motion_data_header& header);
// The offsets that files store big-endian: 2n + 3c + 2r.
u32 swapped_offsets(const motion_data_header& header);
// The header plus every curve's size; 0 when the block is not sound.
u32 compute_size(const u8* block, u32 size);
// Whether a native block of `size` bytes is sound (see above).
bool check(const u8* block, u32 size);
// The stored form of a native block, and back; false when the block
// does not hold what its header and offsets say (a block that failed may
// be partly converted and is to be dropped).
bool convert2be(u8* block, u32 size);
bool adapt2native(u8* block, u32 size);
// Curve `index` of a checked block (its offset from the table).
inline const u8* curve_of(const u8* block, u32 index)
{
    u32 offset;
    memcpy(&offset, block + motion_header_size + 4 * index, sizeof(offset));
    return block + offset;
}

} // namespace motion_data

namespace curve_data_v3u16 {
// Knots first .. first + count - 1 of an encoding-4 curve: times in
// seconds (one per knot) and values at stride K; either output may be
// null. The curve must have passed check() and the knots must exist.
void extract_values(const u8* curve, u32 first, u32 count, float* times, float* values);
} // namespace curve_data_v3u16

// Four packed quaternions from twelve words, three per quaternion: 16
// floats x, y, z, w one after the other, not renormalised.
void s3_decompress_v(float* out, const u16* words);

// A view of one curve of a checked block.
class curve {
public:
    // The largest window construct_buffers fills: 2 x the largest degree.
    static constexpr u32 max_window = 16;

    explicit curve(const u8* data);

    u32 header() const { return m_header; }
    u32 knots() const { return curve_data::knots(m_header); }
    u32 encoding() const { return curve_data::encoding(m_header); }

    // The first knot whose time is greater than `time` (seconds); the last
    // knot when none is, 0 without knots; -1 for encodings without knots.
    s32 find_knot(float time) const;
    // Knots first .. first + count - 1 (which must exist): times in seconds
    // and values at stride K, either output may be null; nothing for the
    // encodings other than 1, 4 and 5.
    void extract_values(u32 first, u32 count, float* times, float* values) const;
    // The window of 2d knots k - d .. k + d - 1, the end knots repeated where
    // it passes the curve's ends; values at stride 4. True when padded.
    bool construct_buffers(s32 knot, float* times, float* values) const;
    // The spline of the window of `knot` at `time`: three components, or a
    // normalised quaternion for rotation curves (its controls kept in one
    // hemisphere). The keys are its control points: it meets the first and
    // the last key at their times and blends the others, so evenly spaced
    // keys are read half a key late.
    void evaluate_at_knot(s32 knot, float time, float* out) const;
    // The value at `time`: the constant, the default for the identity (and
    // for encodings that are not decoded), else the spline.
    void evaluate(float time, const float* fallback, float* out) const;

    // The vector forms, degree 2 (the window of four knots k - 2 .. k + 1).
    // Knots first .. first + count - 1 (which must exist) as 4-float
    // vectors: three components written for encoding 4 and for encoding 1
    // with `components` 3, four for encoding 5 and for encoding 1 with 4;
    // times in seconds. Either output may be null.
    void extract_values_v(s32 first, u32 components, s32 count, float* times, _vector* values) const;
    // The four-knot window of `knot`, the end knots repeated where it
    // passes the curve's ends; true when it had to be padded.
    template <u32 D>
    bool construct_buffers_v(s32 knot, float* times, _vector* values) const;
    // Three components at `time`: the stored value for encoding 2, the
    // default for 7 (and for 3 and 6, which are not decoded), else the
    // degree-2 spline of the window around the time. A time before the
    // first knot, past the last, or a curve of one knot give the end
    // values.
    void evaluate_at3(float time, _vector& out, const _vector& fallback) const;
    // An id curve (a locator's parent bone): for encoding 6 the value of the
    // knot the time falls in (the last whose tick is not past it; the first
    // before the first), for encoding 3 its first stored value, for any
    // other encoding `fallback`.
    u16 id_at(float time, u16 fallback) const;

private:
    float time_of_tick(u32 tick) const { return float(tick) * m_inverse_scale; }
    const u16* ticks() const;
    void extract_quat48(u32 first, u32 count, float* values) const;

    const u8* m_data;
    u32 m_header;
    float m_scale = 0;
    float m_inverse_scale = 0;
};

} // namespace uskeleton
