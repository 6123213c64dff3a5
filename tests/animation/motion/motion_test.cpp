// Motions from their files: every version's settings, the optional chunks,
// the stored byte order of the data block, the decoders and the spline
// sampling, frame corrections, and the files refused for damage.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation_fixtures.h"
#include "animation/graph/as_blender_math.h"
#include "animation/motion/motion_data.h"
#include "models/soldier_writer.h"
#include "support/log_capture.h"

namespace {

using animation_test::load_motion;
using support::log_capture;
using uskeleton::motion;
using vfx::motion_curve;
using vfx::motion_file;

// A loaded motion has to go back through motion::destroy; a plain delete, which unique_ptr would
// use by default, is not the counterpart of how it was made. unique_ptr does not call the deleter
// for null, so a refused file needs no special case.
struct motion_deleter {
    void operator()(motion* m) const { motion::destroy(m); }
};
using motion_ptr = std::unique_ptr<motion, motion_deleter>;

// Ownership passes to the caller. A null result means the file was refused, so tests check it
// before they use the motion.
motion_ptr loaded(const vfx::bytes& data) { return motion_ptr(load_motion(data)); }

// The curve carries no keys, so evaluating it gives back the default that the caller passed in.
motion_curve identity(bool rotation)
{
    motion_curve curve;
    curve.components = rotation ? 4 : 3;
    curve.rotation = rotation;
    return curve;
}

// The values are laid out key after key, so there must be as many as times multiplied by
// components. A constant curve has no times and just one value. Four components always mean a
// rotation here.
motion_curve keyed(u32 encoding, std::vector<float> times, std::vector<float> values, u32 components = 3)
{
    motion_curve curve;
    curve.encoding = encoding;
    curve.components = components;
    curve.rotation = components == 4;
    curve.times = std::move(times);
    curve.values = std::move(values);
    return curve;
}

// One bone (bone 0) with a rotation, position and scale curve.
motion_file one_bone(u32 version)
{
    motion_file file;
    file.version = version;
    file.crc = 0xABCD;
    file.bone_count = 40;
    file.frames = 10;
    file.track_mask[0] = 1;
    // The position curve has keys at 0 and 0.3 seconds. At 30 frames a second the second key falls
    // on frame 9, the last of the 10 frames.
    file.curves = {identity(true), keyed(uskeleton::curve_floats, {0, 0.3f}, {0, 0, 0, 1, 2, 3}), identity(false)};
    return file;
}

TEST(motion, reads_the_settings_every_version_stores)
{
    for (u32 version = 5; version <= 14; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        motion_file file = one_bone(version);
        file.flags = 0x0112;
        file.speed = 1.5f;
        file.accrue = 4;
        file.falloff = 1000;
        file.jump_frame = 2;
        file.land_frame = 6;
        file.bone_mask[0] = 0xFFFFFFFF;
        file.bone_mask[1] = 0xFFFFFFFF;  // bits 32 to 63: bone_count 40 keeps 32 to 39 before version 11
        file.bone_mask[5] = 0x1;
        const motion_ptr m = loaded(vfx::motion_file_bytes(file));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->crc, 0xABCDu);
        EXPECT_EQ(m->bone_count, 40);
        EXPECT_EQ(m->flags, 0x0112);
        EXPECT_EQ(m->speed, 1.5f);
        EXPECT_EQ(m->falloff, 1000.0f);
        EXPECT_EQ(m->frames, 10u);
        EXPECT_EQ(m->jump_frame, 2);
        EXPECT_EQ(m->land_frame, 6);
        // Before version 6 no bone mask is read and both words are zero. From 6 to 10 the mask is
        // cut to the bone count: 40 bones leave 40 - 32 = 8 bits of the second word, 0xFF. From 11
        // on the words are kept as stored.
        const u32 expected_word1 = version < 6 ? 0 : version < 11 ? 0xFF : 0xFFFFFFFF;
        EXPECT_EQ(m->bone_mask.words[0], version < 6 ? 0u : 0xFFFFFFFFu);
        EXPECT_EQ(m->bone_mask.words[1], expected_word1);
        EXPECT_TRUE(m->track_mask.test(0));
        // The header size includes the table: 32 bytes and one 4-byte offset for each of the three
        // curves, 44 in all.
        EXPECT_EQ(m->header_size, 32u + 4 * 3);
        // The rotation and the scale hold just a 4-byte curve header each. The position has a
        // header, two times (8 bytes) and six floats (24 bytes), 36 together. With the 44 bytes
        // before them the block has 44 + 4 + 36 + 4 = 88 bytes.
        EXPECT_EQ(m->data_size, 32u + 12 + 4 + 8 + 24 + 4 + 4) << "header, table and the three curves";
        EXPECT_TRUE(m->locators.empty());
        EXPECT_TRUE(m->tags.empty());
        EXPECT_EQ(m->movement_points[1], 0);
    }
}

TEST(motion, reads_the_optional_chunks)
{
    for (u32 version : {8u, 9u, 10u, 11u, 14u}) {
        SCOPED_TRACE("version " + std::to_string(version));
        motion_file file = one_bone(version);
        // A locator track takes four curves, a rotation and three of three components. Two tracks
        // therefore need the eight curves added below, or the block would not match its own
        // header.
        file.locator_tracks = 2;
        for (int i = 0; i < 8; ++i)
            file.curves.push_back(identity(i % 4 == 0));
        file.locators = std::vector<vfx::motion_locator_track>{{"loc_b", 1}, {"loc_a", 0}};
        file.tags = std::vector<vfx::motion_tag>{{0.25f, "step", 7}, {0.5f, "land", 9}};
        file.movement_points = std::vector<u16>{1, 4, 8, 0};
        vfx::motion_ik_rule_record rule;
        rule.start = 0.1f;
        rule.end = 0.9f;
        rule.solver[2] = 0.5f;
        rule.chain = "leg";
        rule.kind = 3;
        rule.tag = 11;
        rule.locator = "loc_a";
        rule.second = "heel";
        file.ik_rules = std::vector<vfx::motion_ik_rule_record>{rule};
        const motion_ptr m = loaded(vfx::motion_file_bytes(file));
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->locators.size(), 2u);
        // The list is sorted by string handle, whose order is not that of the letters, so entries
        // are recognized by name and not by position.
        for (const uskeleton::nb_pair& entry : m->locators) {
            const bool b = entry.name == str_shared("loc_b");
            // The low 15 bits are the track number and the top bit says the track is animated.
            // "loc_b" is stored first and gets track 0, "loc_a" gets track 1. From version 11 on
            // "loc_a", stored with 0, has the top bit clear.
            EXPECT_EQ(entry.id & 0x7FFF, b ? 0 : 1);
            // Before version 11 every track is animated; then the stored byte says.
            EXPECT_EQ((entry.id & 0x8000) != 0, version < 11 || b) << entry.name.c_str();
        }
        EXPECT_LT(m->locators[0].name, m->locators[1].name) << "sorted by handle";
        ASSERT_EQ(m->tags.size(), 2u);
        EXPECT_EQ(m->tags[1].time, 0.5f);
        EXPECT_STREQ(m->tags[1].name.c_str(), "land");
        EXPECT_EQ(m->tags[1].value, 9u);
        EXPECT_EQ(m->movement_points[2], 8);
        ASSERT_EQ(m->ik_rules.size(), 1u);
        const uskeleton::motion_ik_rule& r = m->ik_rules[0];
        // The rule sets only the third solver value. The first two are written as zero and come
        // back as 1.125 and 0.156, while the 0.5 is kept.
        EXPECT_EQ(r.solver[0], 1.125f) << "a stored 0 takes the default";
        EXPECT_EQ(r.solver[1], 0.156f);
        EXPECT_EQ(r.solver[2], 0.5f);
        EXPECT_EQ(r.end, 0.9f);
        EXPECT_EQ(r.kind, 3u);
        EXPECT_EQ(r.tag, 11u);
        EXPECT_STREQ(r.chain.c_str(), "leg");
        EXPECT_STREQ(r.locator.c_str(), "loc_a");
        // The second name is part of the record from version 9 on; for version 8 it has to come
        // back empty and must not shift the fields around it.
        EXPECT_STREQ(r.second.c_str(), version >= 9 ? "heel" : "");
    }
}

u32 word_at(const vfx::bytes& block, u32 offset)
{
    u32 value;
    // The copy avoids reading a u32 through a pointer that may not be aligned for it, and gives
    // the word in the byte order of the machine.
    memcpy(&value, block.data() + offset, 4);
    return value;
}

TEST(motion_data, stores_the_first_offsets_and_their_curves_big_endian)
{
    // Bones 0, 1 and 5, one locator track and a root block: 16 curves, of
    // which the first 2n + 3c + 2r = 11 are stored big-endian.
    motion_file file = one_bone(14);
    // Bits 0, 1 and 5 are three bones with three curves each, the locator track adds four and the
    // root block three: 9 + 4 + 3 = 16. With n = 3, c = 1 and r = 1 the swapped part is 6 + 3 + 2
    // = 11.
    file.track_mask[0] = 1 | 2 | 32;
    file.locator_tracks = 1;
    file.root = true;
    file.curves.clear();
    for (u32 i = 0; i < 16; ++i)
        file.curves.push_back(keyed(uskeleton::curve_constant, {}, {float(i), 0, 0}));
    const vfx::bytes native = vfx::motion_block(file);
    uskeleton::motion_data_header header;
    memcpy(&header, native.data(), sizeof(header));
    EXPECT_EQ(uskeleton::motion_data::curve_count(header), 16u);
    // 32 bytes of header and 16 offsets of 4 bytes give 96.
    EXPECT_EQ(uskeleton::motion_data::compute_offsets_size(header), 96u);
    EXPECT_EQ(uskeleton::motion_data::compute_size(native.data(), u32(native.size())), u32(native.size()));
    vfx::bytes stored = native;
    ASSERT_TRUE(uskeleton::motion_data::convert2be(stored.data(), u32(stored.size())));
    EXPECT_EQ(word_at(stored, 0), __builtin_bswap32(word_at(native, 0))) << "the track mask";
    for (u32 i = 0; i < 16; ++i) {
        // The offset is taken from the untouched copy, because in the converted block the first 11
        // entries are byte-swapped and could not be used to find a curve.
        const u32 offset = word_at(native, 32 + 4 * i);
        const bool swapped = i < 11;
        EXPECT_EQ(word_at(stored, 32 + 4 * i), swapped ? __builtin_bswap32(offset) : offset) << "entry " << i;
        // The first 4 bytes of a curve are its header, so the value starts at offset + 4. Curves
        // 11 to 15 must still hold it in native order.
        const u32 value = std::bit_cast<u32>(float(i));
        EXPECT_EQ(word_at(stored, offset + 4), swapped ? __builtin_bswap32(value) : value) << "curve " << i;
    }
    // The conversion back has to make the same choice of curves. If it swapped one that was left
    // native, the block would differ from the one at the start.
    ASSERT_TRUE(uskeleton::motion_data::adapt2native(stored.data(), u32(stored.size())));
    EXPECT_EQ(stored, native);
}

TEST(motion_data, decodes_packed_quaternions)
{
    // This is the size of one stored step: a word that differs from zero by one unit gives a or -a
    // in the table.
    const float a = std::bit_cast<float>(0x37B507C7u);
    const struct {
        u16 words[3];
        float q[4];
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0, 0}},
        {{1, 1, 0}, {a, a, 0, std::sqrt(1 - 2 * a * a)}},
        {{0, 0, 1}, {-std::sqrt(1 - a * a), 0, 0, a}},
        {{0xFFFF, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Twelve words are four quaternions of three words each, decoded in one call. The case
        // goes into the second place, words 3 to 5, and is read from out + 4, so a mix-up of the
        // lanes shows. The other places stay zero and decode to (1, 0, 0, 0).
        u16 words[12] = {};
        memcpy(words + 3, c.words, sizeof(c.words));
        float out[16];
        uskeleton::s3_decompress_v(out, words);
        const float* q = out + 4;
        // The last case checks a negative component and the one that is not stored. That one is
        // rebuilt from the unit length, sqrt(1 - a * a), so its row of zeros in the table is not
        // compared.
        if (c.words[0] == 0xFFFF) {
            // -1 with the omitted index 2: (-a, 0, omitted, 0).
            EXPECT_FLOAT_EQ(q[0], -a);
            EXPECT_FLOAT_EQ(q[2], std::sqrt(1 - a * a));
            continue;
        }
        for (u32 i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(q[i], c.q[i]) << c.words[0] << c.words[1] << c.words[2] << " component " << i;
        EXPECT_FLOAT_EQ(out[3], 0.0f) << "the first of the four is (1, 0, 0, 0)";
        EXPECT_FLOAT_EQ(out[0], 1.0f);
    }
}

// The value of a curve of the block at `time`.
std::vector<float> sample(const vfx::bytes& curve_bytes, float time)
{
    const uskeleton::curve curve(curve_bytes.data());
    // The fallback is 9 in each component, so a 9 in the result marks a component that the curve
    // did not supply, such as the fourth of a vector.
    const float fallback[4] = {9, 9, 9, 9};
    float out[4];
    curve.evaluate(time, fallback, out);
    return {out, out + 4};
}

TEST(curves, pass_through_the_first_and_last_keys_of_every_encoding)
{
    const float half = std::sqrt(0.5f);
    // The three keys turn about y by 0, 90 and 180 degrees; a quaternion holds the sine and cosine
    // of half the angle, which for 90 degrees are both sqrt(0.5).
    const std::vector<float> turn = {0, 0, 0, 1, 0, half, 0, half, 0, 1, 0, 0};
    const struct {
        const char* what;
        motion_curve curve;
        float tolerance;
    } cases[] = {
        {"floats", keyed(uskeleton::curve_floats, {0, 0.5f, 1}, {1, 2, 3, 4, 5, 6, -1, -2, -3}), 1e-6f},
        {"floats, rotation", keyed(uskeleton::curve_floats, {0, 0.5f, 1}, turn, 4), 1e-6f},
        {"16-bit vectors", keyed(uskeleton::curve_v3u16, {0, 0.5f, 1}, {1, 2, 3, 4, 5, 6, -1, -2, -3}), 1e-4f},
        {"packed quaternions", keyed(uskeleton::curve_quat48, {0, 0.5f, 1}, turn, 4), 1e-4f},
    };
    for (const auto& c : cases) {
        const vfx::bytes bytes = vfx::curve_bytes(c.curve);
        // The header is checked before sampling, since evaluating an encoding the decoder cannot
        // handle would say nothing about the keys.
        ASSERT_TRUE(uskeleton::curve_data::decodable(uskeleton::curve(bytes.data()).header())) << c.what;
        const u32 k = c.curve.components;
        const size_t last = c.curve.values.size() - k;
        const std::vector<float> first_value = sample(bytes, 0);
        const std::vector<float> last_value = sample(bytes, 1);
        // Time 3 is far past the last key at 1. The curve has to hold its last value there and not
        // extend the spline.
        const std::vector<float> beyond = sample(bytes, 3);
        for (u32 i = 0; i < k; ++i) {
            EXPECT_NEAR(first_value[i], c.curve.values[i], c.tolerance) << c.what << " component " << i;
            EXPECT_NEAR(last_value[i], c.curve.values[last + i], c.tolerance) << c.what << " component " << i;
            EXPECT_NEAR(beyond[i], c.curve.values[last + i], c.tolerance) << c.what << " held past the end";
        }
    }
    EXPECT_EQ(sample(vfx::curve_bytes(keyed(uskeleton::curve_constant, {}, {4, 5, 6})), 0.7f),
              (std::vector<float>{4, 5, 6, 9}));
    EXPECT_EQ(sample(vfx::curve_bytes(identity(true)), 0.7f), (std::vector<float>{9, 9, 9, 9}));
    // A curve with one component has times that can be searched, but evaluation gives no value for
    // it, so the fallback comes back in all four places.
    EXPECT_EQ(sample(vfx::curve_bytes(keyed(uskeleton::curve_scalar16, {0, 1}, {3, 4}, 1)), 0.5f),
              (std::vector<float>{9, 9, 9, 9}))
        << "one value per key is only searched";
}

TEST(curves, blend_interior_keys_as_a_quadratic_b_spline)
{
    // Evenly spaced keys: at an interior knot the spline is the mean of the
    // keys on either side of the knot before it.
    const motion_curve ramp = keyed(uskeleton::curve_floats, {0, 1, 2, 3, 4}, {0, 0, 0, 10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0});
    const vfx::bytes bytes = vfx::curve_bytes(ramp);
    // The key before the knot at 2 is 10 and its own key is 20, so the result is their mean, 15;
    // at 3 it is the mean of 20 and 30.
    EXPECT_NEAR(sample(bytes, 2)[0], 15.0f, 1e-5f);
    EXPECT_NEAR(sample(bytes, 3)[0], 25.0f, 1e-5f);
    const uskeleton::curve curve(bytes.data());
    // The result is clamped to the knots: -1 gives the first, 0, and 9 gives the last, 4. Between
    // knots it is the later one, so 1.5 gives 2. On tick times a time equal to knot 1 already
    // gives 2, and a curve without keys gives -1.
    EXPECT_EQ(curve.find_knot(-1), 0);
    EXPECT_EQ(curve.find_knot(1.5f), 2);
    EXPECT_EQ(curve.find_knot(9), 4);
    const vfx::bytes ticks = vfx::curve_bytes(keyed(uskeleton::curve_v3u16, {0, 1, 2}, std::vector<float>(9, 1)));
    EXPECT_EQ(uskeleton::curve(ticks.data()).find_knot(1.0f), 2);
    EXPECT_EQ(uskeleton::curve(vfx::curve_bytes(identity(false)).data()).find_knot(1.0f), -1);
}

// A key is a control point of the spline, not a value it passes through:
// read back at their own times, interior keys come out blended with the key
// before them (weighted by the gaps on either side), and a steady motion
// reaches each interior key half a key after its time. Only the first and
// last keys are met at their times. Stored motions rely on this meaning.
TEST(curves, read_back_interior_keys_half_a_key_late)
{
    struct reading {
        float time;
        float value;  // the x of a vector, degrees about y of a rotation
    };
    // Keys 0, 10, 20, 30, 40 a frame apart: read 0, 5, 15, 25, 40 at their
    // times, and meet 10 and 20 half a frame late.
    const std::vector<float> frames = {0, 1.0f / 30, 2.0f / 30, 3.0f / 30, 4.0f / 30};
    const std::vector<float> ramp = {0, 10, 20, 30, 40};
    // At frame 1 the result is (0 + 10) / 2 = 5, at frame 2 it is 15 and at frame 3 it is 25. Half
    // a frame later the curve reaches the key itself: 10 at frame 1.5 and 20 at frame 2.5.
    const std::vector<reading> ramp_readings = {
        {0, 0}, {1.0f / 30, 5}, {2.0f / 30, 15}, {3.0f / 30, 25}, {4.0f / 30, 40}, {1.5f / 30, 10}, {2.5f / 30, 20},
    };
    // For the uneven keys each weight comes from the gap on the other side. At time 1 the gaps are
    // 1 and 2, so the value is (2 * 0 + 1 * 10) / 3 = 10 / 3. At time 3 they are 2 and 1, which
    // gives (1 * 10 + 2 * 30) / 3 = 70 / 3. The tolerances are wider for the packed encodings,
    // which round their values.
    const struct {
        const char* what;
        u32 encoding;
        bool rotation;
        std::vector<float> times;
        std::vector<float> keys;  // x of a vector (y = -x, z = 1), or degrees about y
        std::vector<reading> readings;
        float tolerance;
    } cases[] = {
        {"evenly spaced floats", uskeleton::curve_floats, false, frames, ramp, ramp_readings, 1e-4f},
        {"evenly spaced 16-bit vectors", uskeleton::curve_v3u16, false, frames, ramp, ramp_readings, 2e-3f},
        {"unevenly spaced floats",
         uskeleton::curve_floats,
         false,
         {0, 1, 3, 4},
         {0, 10, 30, 40},
         {{0, 0}, {1, 10.0f / 3}, {3, 70.0f / 3}, {4, 40}},
         1e-4f},
        {"a twister in floats", uskeleton::curve_floats, true, frames, ramp, ramp_readings, 1e-3f},
        {"a twister in packed quaternions", uskeleton::curve_quat48, true, frames, ramp, ramp_readings, 1e-2f},
    };
    const float radians_per_degree = 3.14159265f / 180;
    for (const auto& c : cases) {
        std::vector<float> values;
        for (float key : c.keys) {
            const float half = key * radians_per_degree / 2;
            if (c.rotation)
                values.insert(values.end(), {0, std::sin(half), 0, std::cos(half)});
            else
                values.insert(values.end(), {key, -key, 1});
        }
        const vfx::bytes bytes = vfx::curve_bytes(keyed(c.encoding, c.times, values, c.rotation ? 4 : 3));
        ASSERT_TRUE(uskeleton::curve_data::decodable(uskeleton::curve(bytes.data()).header())) << c.what;
        for (const reading& r : c.readings) {
            const std::vector<float> out = sample(bytes, r.time);
            if (c.rotation) {
                // The angle is recovered as twice the arc tangent of y over w. That holds only for
                // a turn about y alone, which the next check confirms by looking at x and z.
                EXPECT_NEAR(2 * std::atan2(out[1], out[3]) / radians_per_degree, r.value, c.tolerance)
                    << c.what << " at " << r.time * 30 << " frames";
                EXPECT_NEAR(std::fabs(out[0]) + std::fabs(out[2]), 0.0f, 1e-4f) << c.what << " turns about y only";
            } else {
                EXPECT_NEAR(out[0], r.value, c.tolerance) << c.what << " at " << r.time;
                EXPECT_NEAR(out[1], -r.value, c.tolerance) << c.what << " at " << r.time;
                EXPECT_NEAR(out[2], 1.0f, c.tolerance) << c.what << " at " << r.time;
            }
        }
    }
}

TEST(curves, extract_16_bit_vectors_at_the_component_stride)
{
    // The components have different steps and signs, so values taken at a wrong stride cannot
    // match by chance.
    const motion_curve curve = keyed(uskeleton::curve_v3u16, {0, 0.1f, 0.2f}, {0, 10, -1, 1, 20, -2, 2, 30, -3});
    const vfx::bytes bytes = vfx::curve_bytes(curve);
    float times[2];
    float values[6];
    // The arguments 1 and 2 are the first key and the number of keys: keys 1 and 2 are written,
    // three floats each, one after the other. The call below passes no array for the times, which
    // is allowed, and reads key 0.
    uskeleton::curve_data_v3u16::extract_values(bytes.data(), 1, 2, times, values);
    EXPECT_NEAR(times[0], 0.1f, 1e-6f);
    EXPECT_NEAR(times[1], 0.2f, 1e-6f);
    const float expected[6] = {1, 20, -2, 2, 30, -3};
    for (u32 i = 0; i < 6; ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-3f) << i;
    uskeleton::curve_data_v3u16::extract_values(bytes.data(), 0, 1, nullptr, values);
    EXPECT_NEAR(values[1], 10.0f, 1e-3f);
}

TEST(motion, samples_its_tracked_bones_and_wraps_or_holds_the_time)
{
    motion_file file = one_bone(14);
    // The single track belongs to bone 2, so the three curves must end up in keys[2] and not in
    // the first key.
    file.track_mask[0] = 1u << 2;
    file.curves[1] = keyed(uskeleton::curve_floats, {0, 9.0f / 30}, {0, 0, 0, 9, 0, 0});
    for (const bool cyclic : {false, true}) {
        file.flags = cyclic ? 0x0002 : 0;
        const motion_ptr m = loaded(vfx::motion_file_bytes(file));
        ASSERT_NE(m, nullptr);
        uskeleton::bone_key keys[128];
        // The 42 is a mark: sampling must leave the keys of bones without a track as they were, so
        // callers have to fill those beforehand.
        keys[0].t.x = 42;
        uskeleton::calc_motion(keys, 20.0f / 30, *m);
        EXPECT_EQ(keys[0].t.x, 42) << "no track";
        EXPECT_EQ(keys[2].q.w, 1.0f);
        // 20 frames: held at frame 9, or wrapped to frame 0 of 10.
        EXPECT_NEAR(keys[2].t.x, cyclic ? 0.0f : 9.0f, 1e-5f) << (cyclic ? "cyclic" : "held");
    }
}

TEST(motion, keeps_its_jump_and_land_frames_within_the_motion)
{
    // The last frame is frames - 1, or frames itself when the motion is cyclic (flag 2) or has a
    // single frame. Land frame 10 of 10 frames is therefore valid with flag 2 and invalid without
    // it.
    const struct {
        u32 frames;
        u16 flags, jump, land;
        u32 last;
        bool valid;
        u16 jump_after, land_after;
    } cases[] = {
        {10, 0, 0, 5, 9, true, 0, 5},       {10, 2, 0, 10, 10, true, 0, 10}, {10, 0, 0, 10, 9, false, 0, 0},
        {10, 0, 20, 10, 9, false, 0, 0},    {10, 0, 5, 5, 9, false, 0, 0},   {1, 0, 0, 1, 1, true, 0, 1},
        {30, 0, 3, 12, 29, true, 3, 12},
    };
    for (const auto& c : cases) {
        motion m;
        m.frames = c.frames;
        m.flags = c.flags;
        m.jump_frame = c.jump;
        m.land_frame = c.land;
        EXPECT_EQ(m.last_frame(), c.last) << c.frames;
        EXPECT_EQ(m.is_valid_frames(), c.valid) << c.jump << " " << c.land;
        // An invalid pair is not clamped but reset as a whole: jump 5 with land 5 becomes 0 and 0,
        // which counts as valid. Valid pairs such as 3 and 12 must come through unchanged.
        m.correct_frames();
        EXPECT_EQ(m.jump_frame, c.jump_after) << c.jump << " " << c.land;
        EXPECT_EQ(m.land_frame, c.land_after) << c.jump << " " << c.land;
        EXPECT_TRUE(m.is_valid_frames());
    }
}

// The crc and the bone count are each put off by one in turn, so every refusal has one cause and
// must log its own line. Each case has a reader of its own, because validate takes it by reference
// and may move its position.
TEST(motion, validates_the_bone_set_it_was_made_for)
{
    const vfx::bytes data = vfx::motion_file_bytes(one_bone(14));
    const struct {
        u32 crc, bones;
        const char* line;
    } cases[] = {{0xABCD, 40, nullptr}, {0xABCE, 40, "![ANI] Invalid bones crc: walk"}, {0xABCD, 41, "![ANI] Different bone count: walk"}};
    for (const auto& c : cases) {
        log_capture log;
        vfs::reader_base in(data.data(), s32(data.size()));
        EXPECT_EQ(motion::validate(in, c.crc, c.bones, "walk"), c.line == nullptr);
        if (c.line) {
            EXPECT_TRUE(log.has(c.line));
        }
    }
}

TEST(motion, finds_the_jump_in_the_root_block_for_tools)
{
    // The root turns about y by 3 radians between frames 4 and 5 and stays.
    motion_file file = one_bone(14);
    // Without bone tracks the three curves below form the root block: its rotation, position and
    // scale.
    file.track_mask[0] = 0;
    file.root = true;
    // A quaternion holds half the angle, so the turn of 3 radians uses the sine and cosine of 1.5.
    const float s = std::sin(1.5f), c = std::cos(1.5f);
    file.curves = {keyed(uskeleton::curve_floats, {0, 4.0f / 30, 5.0f / 30, 6.0f / 30, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, s, 0, c, 0, s, 0, c, 0, s, 0, c}, 4),
                   keyed(uskeleton::curve_floats, {0}, {8, 0, 0}), identity(false)};
    const vfx::bytes block = vfx::motion_block(file);
    u16 jump = 0, land = 0;
    int far = 0;
    // The rotation keys lie on frames 0, 4, 5, 6 and 30, and 31 frames make 30 the last. The root
    // rests on frames 0 to 4 and again from 5 to 30; the second stretch is the longer one, so the
    // land frame is its end.
    EXPECT_TRUE(motion::check_xform_motion(block.data(), u32(block.size()), 31, jump, land, &far));
    EXPECT_EQ(far, 1) << "8 m from the origin";
    EXPECT_GE(jump, 4);
    EXPECT_EQ(land, 30) << "the longer run is after the turn";
    // The starting values 20 and 10 show that the call writes both results. With 2 frames there is
    // no jump to find, so they become 0, and the call still succeeds. The pointer for the distance
    // may be null.
    jump = 20;
    land = 10;
    EXPECT_TRUE(motion::check_xform_motion(block.data(), u32(block.size()), 2, jump, land, nullptr));
    EXPECT_EQ(jump, 0);
    EXPECT_EQ(land, 0);
}

// The demo soldier's motions that carry its body carry it by their root
// block, the movement the graph reads: the walk 1.2 m forward, the turn a
// quarter to the left, each step its travel. A carrying motion that moves
// only its root bone would carry nothing.
TEST(motion, the_demo_soldiers_carrying_motions_move_by_their_root_block)
{
    // A step between standing and walking covers half a stride, and a step from walk to walk a
    // whole one.
    const float half = vfx::demo_step_stride / 2;
    const struct {
        const char* name;
        float travel;
        float turn;
    } expected[] = {
        {"walk_fwd", vfx::demo_soldier_walk_speed, 0},
        {"turn_90", 0, 1.5707964f},
        {"idle2walk_l", half, 0},
        {"walk2walk_r", vfx::demo_step_stride, 0},
        {"walk2idle_l", half, 0},
    };
    u32 carrying = 0, checked = 0;
    for (const auto& [name, file] : vfx::demo_soldier_motions()) {
        // Motions without the flag leave the body where it is and have no travel to compare.
        if (!(file.flags & uskeleton::motion::flag_root_movement))
            continue;
        SCOPED_TRACE(name);
        ++carrying;
        const motion_ptr m = loaded(vfx::motion_file_bytes(file));
        ASSERT_NE(m, nullptr);
        _quat q;
        _vector p;
        // The movement is taken from the start to the last frame, which at 30 frames a second lies
        // at (frames - 1) / 30 seconds. The results arrive in q and p.
        as::bone_motion_blend_movement(q, p, float(file.frames - 1) / 30.0f, *m, false, false);
        const float turn = 2 * std::atan2(q.y, q.w);
        // A motion may carry the body by travel or by turning alone, so the two amounts are added:
        // the quarter turn has no travel, and the walk has no turn.
        EXPECT_GT(std::fabs(p.z) + std::fabs(turn), 0.1f) << "it carries its body";
        for (const auto& e : expected) {
            if (name != e.name)
                continue;
            ++checked;
            EXPECT_NEAR(p.z, e.travel, 1e-3f);
            EXPECT_NEAR(turn, e.turn, 1e-3f);
        }
    }
    EXPECT_EQ(carrying, 8u) << "the walk, the turn and the six steps";
    // The inner loop passes over names it does not find, so a renamed motion would go unchecked
    // without notice. The count makes sure that all five expectations were used: the walk, the
    // turn and three steps.
    EXPECT_EQ(checked, 5u);
}

TEST(motion, refuses_files_that_fail_a_check)
{
    const motion_file good = one_bone(14);
    const vfx::bytes whole = vfx::motion_file_bytes(good);
    // Changes to the description are written out by the same writer as the good file, so the rest
    // of the result stays consistent. Damage that the writer cannot express is made by patched,
    // which overwrites four bytes.
    auto changed = [&](auto change) {
        motion_file file = good;
        change(file);
        return vfx::motion_file_bytes(file);
    };
    // Chunk 1 starts after chunk 0 (8 + 14 bytes); chunk 9 after chunk 1.
    auto patched = [&](u32 at, u32 value) {
        // The value is written in native order. Words inside the block are stored big-endian, so
        // the cases below swap them first; without that the loader would see some other number.
        vfx::bytes data = whole;
        memcpy(data.data() + at, &value, 4);
        return data;
    };
    const u32 chunk1 = 8 + 14;
    // Chunk 1 starts at byte 22 and has 8 bytes of header and 62 of settings, so chunk 9 starts at
    // 92. Its block begins 8 bytes later.
    const u32 chunk9 = chunk1 + 8 + 22 + 16 + 8 + 16;
    // Offsets in the block: the track mask is at 0, the first table entry at 32, the rotation
    // curve at 44 and the position curve at 48. The block has 88 bytes, so 4000 lies past its end,
    // 32 points back into the table and 46 is not a multiple of 4.
    const struct {
        const char* what;
        vfx::bytes data;
    } cases[] = {
        {"no bytes", {}},
        {"version 15", changed([](motion_file& f) { f.version = 15; })},
        {"no settings chunk", patched(chunk1, 5)},
        {"a short settings chunk", patched(chunk1 + 4, 10)},
        {"no data chunk", patched(chunk9, 4)},
        {"a data size not the block's", changed([](motion_file& f) { f.stored_data_size = 90; })},
        {"a header size not the block's", changed([](motion_file& f) { f.stored_header_size = 36; })},
        {"a track mask not the block's", changed([](motion_file& f) { f.stored_track_mask = std::vector<u32>{3, 0, 0, 0}; })},
        {"a curve past the block", patched(chunk9 + 8 + 32, __builtin_bswap32(4000))},
        {"an offset into the table", patched(chunk9 + 8 + 32, __builtin_bswap32(32))},
        {"a misaligned curve", patched(chunk9 + 8 + 32, __builtin_bswap32(46))},
        {"an unknown encoding", changed([](motion_file& f) { f.curves[0].encoding = 9; })},
        {"too many knots for the block",
         patched(chunk9 + 8 + 48, __builtin_bswap32(uskeleton::curve_data::make_header(1000, 1, 2, 3, false)))},
        {"a track mask the table cannot hold", patched(chunk9 + 8, 0xFFFFFFFF)},
        {"a cut block", vfx::bytes(whole.begin(), whole.begin() + chunk9 + 8 + 40)},
        {"more locator tracks than the block", changed([](motion_file& f) {
             // The chunk names one locator while the block has no locator track, so its track
             // number would have no curves behind it.
             f.locators = std::vector<vfx::motion_locator_track>{{"loc", 1}};
         })},
        {"a locator name without its end", [&] {
             vfx::bytes data = whole;
             // The count says one locator, and the chunk ends after the letters without a zero.
             // Reading the name must stop at the end of the chunk.
             const vfx::bytes tail = vfx::chunk_file().chunk(10, {1, 0, 'l', 'o', 'c'}).get();
             data.insert(data.end(), tail.begin(), tail.end());
             return data;
         }()},
        {"more tags than the chunk holds", [&] {
             vfx::bytes data = whole;
             // The count is 0xFFFF, but just six bytes follow it. It must be compared with the
             // size of the chunk before any tags are read.
             const vfx::bytes tail = vfx::chunk_file().chunk(7, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0}).get();
             data.insert(data.end(), tail.begin(), tail.end());
             return data;
         }()},
        {"short movement points", [&] {
             vfx::bytes data = whole;
             // Two bytes are given where four 16-bit points need eight.
             const vfx::bytes tail = vfx::chunk_file().chunk(8, {1, 0}).get();
             data.insert(data.end(), tail.begin(), tail.end());
             return data;
         }()},
        {"more IK rules than the chunk holds", [&] {
             vfx::bytes data = whole;
             // Two rules are announced and three bytes follow, far less than a rule takes.
             const vfx::bytes tail = vfx::chunk_file().chunk(6, {2, 0, 0, 0, 1, 2, 3}).get();
             data.insert(data.end(), tail.begin(), tail.end());
             return data;
         }()},
    };
    // The unchanged file has to load first. Only then does a refusal below come from the damage of
    // its case.
    ASSERT_NE(loaded(whole), nullptr);
    for (const auto& c : cases) {
        log_capture log;
        EXPECT_EQ(loaded(c.data), nullptr) << c.what;
        EXPECT_TRUE(log.has_error("test_motion")) << c.what;
    }
}

} // namespace

namespace {

_vector at3(const vfx::bytes& bytes, float time)
{
    // The result starts at -1 and the default is 9, 8, 7, 6, so a component that was never written
    // can be told from one that took the default.
    _vector out = {-1, -1, -1, -1};
    uskeleton::curve(bytes.data()).evaluate_at3(time, out, _vector{9, 8, 7, 6});
    return out;
}

} // namespace

TEST(curves, three_component_evaluation_follows_the_spline_of_each_encoding)
{
    // The three components grow at different rates and signs, so a mixed-up component would not
    // pass.
    const std::vector<float> ramp = {0, 0, 0, 10, 5, -5, 20, 10, -10, 30, 15, -15, 40, 20, -20};
    const float half = std::sqrt(0.5f);
    const std::vector<float> turn = {0, 0, 0, 1, 0, half, 0, half, 0, 1, 0, 0};
    const struct {
        const char* what;
        motion_curve curve;
        float tolerance;
    } cases[] = {
        {"floats", keyed(uskeleton::curve_floats, {0, 1, 2, 3, 4}, ramp), 1e-5f},
        {"16-bit vectors", keyed(uskeleton::curve_v3u16, {0, 1, 2, 3, 4}, ramp), 2e-3f},
        {"packed quaternions, the vector part", keyed(uskeleton::curve_quat48, {0, 0.5f, 1}, turn, 4), 1e-4f},
    };
    for (const auto& c : cases) {
        const vfx::bytes bytes = vfx::curve_bytes(c.curve);
        const u32 k = c.curve.components;
        const size_t last = c.curve.values.size() - k;
        const float end = c.curve.times.back();
        const _vector first = at3(bytes, 0), at_end = at3(bytes, end);
        for (u32 i = 0; i < 3; ++i) {
            EXPECT_NEAR((&first.x)[i], c.curve.values[i], c.tolerance) << c.what << " component " << i;
            EXPECT_NEAR((&at_end.x)[i], c.curve.values[last + i], c.tolerance) << c.what << " component " << i;
        }
        // The general evaluator is checked against known values by the tests above, so here it
        // serves as the reference between the keys. Rotations are left out, and for them just the
        // two ends are compared.
        if (k == 3) {
            // Against the general evaluator at interior times.
            for (float t : {0.3f, 1.0f, 1.7f, 2.5f, 3.9f}) {
                const std::vector<float> general = sample(bytes, t);
                const _vector v = at3(bytes, t);
                for (u32 i = 0; i < 3; ++i)
                    EXPECT_NEAR((&v.x)[i], general[i], c.tolerance) << c.what << " at " << t;
            }
        }
    }
    const _vector constant = at3(vfx::curve_bytes(keyed(uskeleton::curve_constant, {}, {4, 5, 6})), 0.7f);
    EXPECT_EQ(constant.x, 4);
    EXPECT_EQ(constant.z, 6);
    EXPECT_EQ(constant.w, 0) << "only the three stored floats are read";
    EXPECT_EQ(at3(vfx::curve_bytes(identity(false)), 0.7f).x, 9) << "the caller's default";
    EXPECT_EQ(uskeleton::curve_ident_quat.w, 1);
}

TEST(curves, single_knots_and_hostile_times_give_finite_values)
{
    const float hostile[] = {-5, -1e-3f, 0, 0.5f, 1e6f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (const motion_curve& c : vfx::single_knot_curves(0.5f)) {
        const vfx::bytes bytes = vfx::curve_bytes(c);
        for (float t : hostile) {
            const _vector v = at3(bytes, t);
            // Adding the components checks them together: a NaN or an infinity in one of them
            // makes the sum non-finite as well.
            EXPECT_TRUE(std::isfinite(v.x + v.y + v.z + v.w)) << "encoding " << c.encoding << " at " << t;
            // With a single key there is no gap to divide by, and NaN fails every ordered
            // comparison, so both must still end at that key. For the other encodings the test
            // asks only for a finite result.
            if (c.encoding == uskeleton::curve_floats || c.encoding == uskeleton::curve_v3u16) {
                EXPECT_NEAR(v.x, 1.5f, 1e-3f) << "encoding " << c.encoding << " holds its one key at " << t;
            }
        }
    }
    // A negative time on tick times searches to the last knot; on float
    // times to the first.
    const vfx::bytes ticks = vfx::curve_bytes(keyed(uskeleton::curve_v3u16, {0, 1, 2}, std::vector<float>(9, 1)));
    EXPECT_EQ(uskeleton::curve(ticks.data()).find_knot(-0.5f), 2);
    const vfx::bytes floats = vfx::curve_bytes(keyed(uskeleton::curve_floats, {0, 1, 2}, std::vector<float>(9, 1)));
    EXPECT_EQ(uskeleton::curve(floats.data()).find_knot(-0.5f), 0);
}

TEST(curves, vector_windows_pad_at_the_ends_with_the_end_knots)
{
    const motion_curve ramp = keyed(uskeleton::curve_floats, {0, 1, 2, 3, 4}, {0, 0, 0, 10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0});
    const vfx::bytes bytes = vfx::curve_bytes(ramp);
    const uskeleton::curve curve(bytes.data());
    // The window for knot k covers the knots k - 2 to k + 1, each limited to 0 to 4. Knot 0 would
    // need -2, -1, 0 and 1 and gets 0, 0, 0 and 1; knot 4 would need knot 5 and gets 4 twice. The
    // function returns true when it had to pad.
    const struct {
        s32 knot;
        bool padded;
        float times[4];
    } cases[] = {
        {0, true, {0, 0, 0, 1}},
        {1, true, {0, 0, 1, 2}},
        {2, false, {0, 1, 2, 3}},
        {4, true, {2, 3, 4, 4}},
    };
    for (const auto& c : cases) {
        float times[4];
        _vector values[4];
        EXPECT_EQ(curve.construct_buffers_v<3>(c.knot, times, values), c.padded) << c.knot;
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(times[i], c.times[i]) << "knot " << c.knot << " slot " << i;
            // The keys rise by 10 for each unit of time, so a value of ten times the expected time
            // proves that times and values were padded with the same knots.
            EXPECT_EQ(values[i].x, 10 * c.times[i]) << "knot " << c.knot << " slot " << i;
        }
    }
}
