/*
 * Reads one clip from a chunk file, checks it and samples it at a given time. create reads the
 * header chunk, load_internal takes the settings, the data block and the optional lists in file
 * order, and a failed check drops the half-built motion through destroy. The data block is what
 * the parts share: load_block must bring it in before load_locators can compare counts with its
 * header, and calc_motion evaluates its curves. The frame helpers keep the jump and land frames
 * inside the clip, and check_xform_motion uses them on a bare block without building a full
 * motion.
 */
#include "animation/motion/motion.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "animation/motion/motion_data.h"
#include "core/log/log.h"
#include "core/math/quat_math.h"
#include "core/memory/u_memory.h"

namespace uskeleton {

namespace {

constexpr u32 chunk_header = 0;
constexpr u32 chunk_settings = 1;
constexpr u32 chunk_ik_rules = 6;
constexpr u32 chunk_tags = 7;
constexpr u32 chunk_movement = 8;
constexpr u32 chunk_data = 9;
constexpr u32 chunk_locators = 10;

// Chunk 0: version, crc and bone count.
constexpr u32 header_bytes = 10;
constexpr float default_ray_height = 1.125f;
constexpr float default_radius = 0.156f;
// A jump's run of frames keeps its heading within 0.9 pi of its first.
constexpr float max_turn = 2.8274333f;

// Returns false in every case, so a failing check can log and leave in one statement.
bool refuse(const char* name, const char* why)
{
    rlog("! motion '%s': %s, not loaded", name, why);
    return false;
}

// A NUL-terminated name; false when the text runs to the end of the chunk.
bool r_name(vfs::reader_base& in, str_shared& out)
{
    // The search for the terminator stops at the chunk's end, so r_stringz runs only once a
    // terminator is known to lie inside the chunk.
    if (in.elapsed() <= 0 || !memchr(in.pointer(), 0, u32(in.elapsed())))
        return false;
    in.r_stringz(out, 0);
    return true;
}

// A count of records of at least `least` bytes each that the chunk can
// hold, within the lists' 65,535.
bool count_fits(const vfs::reader_base& in, u32 count, u32 least)
{
    // Tested before a list is resized, so a damaged count cannot ask for more records than the
    // remaining bytes could hold: three tags of at least 9 bytes need 27 bytes left.
    return count <= 0xFFFF && u64(count) * least <= u64(in.elapsed());
}

// The bits of `words` (of `word_count` words) below `limit` as a 128-bit mask.
sbitarray<128> mask_below(const u32* words, u32 word_count, u32 limit)
{
    sbitarray<128> mask;
    // Stops at whichever comes first: 128 bits, the words given or the limit. With a limit of 40,
    // a stored bit 45 is dropped.
    for (u32 bit = 0; bit < 128 && bit < 32 * word_count && bit < limit; ++bit)
        if (words[bit / 32] >> (bit % 32) & 1u)
            mask.set(bit);
    return mask;
}

motion_data_header data_header(const u8* block)
{
    // Copied out rather than read through a cast pointer, so the block needs no particular
    // alignment and later changes to the copy do not touch it.
    motion_data_header header;
    memcpy(&header, block, sizeof(header));
    return header;
}

constexpr float zero_vector[4] = {0, 0, 0, 0};
constexpr float identity_rotation[4] = {0, 0, 0, 1};

// Heading of a rotation about the vertical: the angle of the turned
// forward axis.
float heading_of(const float* q)
{
    const _vector forward = turned_by({0, 0, 1, 0}, {q[0], q[1], q[2], q[3]});
    // Measured from the z axis towards x: a forward axis left on z gives 0, one turned onto x
    // gives half pi.
    return std::atan2(forward.x, forward.z);
}

// The angle between two headings, 0 to pi.
float angle_between(float a, float b)
{
    constexpr float pi = std::numbers::pi_v<float>;
    // fmod leaves a difference between -2 pi and 2 pi, so one fold either way is enough. Headings
    // 3.0 and -3.0 differ by 6.0, which folds to about -0.283 and gives 0.283, the short way
    // round.
    float d = std::fmod(a - b, 2 * pi);
    if (d > pi)
        d -= 2 * pi;
    if (d < -pi)
        d += 2 * pi;
    return std::fabs(d);
}

} // namespace

// ---- IK rules ------------------------------------------------------------------

bool motion_ik_rule::load(vfs::reader_base& in, u32 version)
{
    // The fourteen floats are the rotation (0 to 3), the position (4 to 6), the four phase points
    // (7 to 10) and the solver values (11 to 13).
    float numbers[14];
    if (!in.r(numbers, sizeof(numbers)))
        return false;
    memcpy(q, numbers, sizeof(q));
    memcpy(pos, numbers + 4, sizeof(pos));
    start = numbers[7];
    peak = numbers[8];
    tail = numbers[9];
    end = numbers[10];
    memcpy(solver, numbers + 11, sizeof(solver));
    if (solver[0] == 0)
        solver[0] = default_ray_height;
    if (solver[1] == 0)
        solver[1] = default_radius;
    // Three bytes follow the chain name and only the last is kept. The other two must still be
    // read, or the tag after them would be taken from the wrong place.
    u8 bytes[3];
    if (!r_name(in, chain) || !in.r(bytes, sizeof(bytes)))
        return false;
    kind = bytes[2];
    if (!in.r(&tag, sizeof(tag)) || !r_name(in, locator))
        return false;
    return version < 9 || r_name(in, second);
}

// ---- making and destroying -------------------------------------------------------

motion* motion::create(u32 crc, u16 bone_count)
{
    motion* m = new motion;
    m->crc = crc;
    m->bone_count = bone_count;
    return m;
}

motion* motion::create(vfs::reader_base& in, const char* name, const skeleton_value* skeleton, bool edit)
{
    vfs::reader_base header;
    if (!in.chunk_try_open_at_current_position(chunk_header, header) || header.elapsed() < s32(header_bytes)) {
        refuse(name, "no header chunk");
        return nullptr;
    }
    const u32 version = header.r_u32();
    const u32 crc = header.r_u32();
    const u16 bones = header.r_u16();
    // The version decides which fields the later chunks hold, so an unknown layout is turned away
    // before a motion is allocated.
    if (version > newest_version) {
        rlog("! motion '%s': version %u is newer than %u, not loaded", name, version, newest_version);
        return nullptr;
    }
    motion* m = create(crc, bones);
    // destroy also clears m, so the return below gives null after a failed load.
    if (!m->load_internal(in, version, skeleton, edit, name))
        destroy(m);
    return m;
}

motion* motion::create_mt(vfs::reader_base& in, const char* name, const skeleton_value* skeleton)
{
    return create(in, name, skeleton, false);
}

void motion::destroy(motion*& m)
{
    delete m;
    m = nullptr;
}

motion::~motion()
{
    // A reallocation to size 0 frees the block. This also covers a load that failed after
    // load_block had stored the pointer.
    if (data)
        memory().main_realloc(data, 0, 16, "motion");
}

// Reads the header chunk and leaves the reader inside it. The version is skipped without a check,
// and when both values differ only the crc is logged.
bool motion::validate(vfs::reader_base& in, u32 crc, u32 bone_count, const char* name)
{
    if (in.chunk_find(chunk_header) < header_bytes)
        return refuse(name, "no header chunk");
    in.r_u32();
    const u32 stored_crc = in.r_u32();
    const u16 stored_bones = in.r_u16();
    if (stored_crc != crc) {
        rlog("![ANI] Invalid bones crc: %s", name);
        return false;
    }
    if (stored_bones != bone_count) {
        rlog("![ANI] Different bone count: %s", name);
        return false;
    }
    return true;
}

// ---- loading ---------------------------------------------------------------------

// What chunk 1 says of the block, checked against it once it is loaded.
struct motion::stored_sizes {
    // Both sizes stay 0 before version 12 and the mask keeps its default before version 14;
    // load_block compares them only from those versions on.
    u32 data_size = 0;
    u32 header_size = 0;
    sbitarray<128> track_mask;
};

// Chunks are opened at the current position, so the order of these steps is the order in the file.
// A missing settings or data chunk refuses the motion; a missing later chunk leaves its list or
// points at their defaults, while a damaged one still refuses it.
bool motion::load_internal(vfs::reader_base& in, u32 version, const skeleton_value*, bool, const char* name)
{
    vfs::reader_base chunk;
    stored_sizes sizes;
    if (!in.chunk_try_open_at_current_position(chunk_settings, chunk))
        return refuse(name, "no settings chunk");
    if (!load_settings(chunk, version, sizes))
        return refuse(name, "short settings chunk");
    if (!in.chunk_try_open_at_current_position(chunk_data, chunk))
        return refuse(name, "no data chunk");
    if (!load_block(chunk, version, sizes))
        return refuse(name, "damaged data block");
    if (in.chunk_try_open_at_current_position(chunk_locators, chunk) && !load_locators(chunk, version))
        return refuse(name, "damaged locator tracks");
    if (in.chunk_try_open_at_current_position(chunk_tags, chunk) && !load_tags(chunk))
        return refuse(name, "damaged time tags");
    if (in.chunk_try_open_at_current_position(chunk_movement, chunk) &&
        !chunk.r(movement_points, sizeof(movement_points)))
        return refuse(name, "short movement points");
    if (in.chunk_try_open_at_current_position(chunk_ik_rules, chunk) && !load_ik_rules(chunk, version))
        return refuse(name, "damaged IK rules");
    return true;
}

bool motion::load_settings(vfs::reader_base& chunk, u32 version, stored_sizes& sizes)
{
    // The common fields take 22 bytes. Version 14 adds 16 for the bone mask, 8 for the sizes and
    // 16 for the track mask, 62 in all. The && chain stops reading at the first field that does
    // not fit.
    bool whole = chunk.r(&flags, 2) && chunk.r(&speed, 4) && chunk.r(&accrue, 4) && chunk.r(&falloff, 4) &&
                 chunk.r(&frames, 4) && chunk.r(&jump_frame, 2) && chunk.r(&land_frame, 2);
    if (version >= 11) {
        whole = whole && chunk.r(bone_mask.words, 16);
    } else if (version >= 6) {
        // Versions 6 to 10 store 256 bits, of which mask_below keeps those that name a bone of
        // this motion. Older files store no mask and bone_mask keeps its default.
        u32 wide[8];
        whole = whole && chunk.r(wide, sizeof(wide));
        bone_mask = mask_below(wide, 8, bone_count);
    }
    if (version >= 12)
        whole = whole && chunk.r(&sizes.data_size, 4) && chunk.r(&sizes.header_size, 4);
    if (version >= 14)
        whole = whole && chunk.r(sizes.track_mask.words, 16);
    return whole;
}

bool motion::load_block(vfs::reader_base& chunk, u32 version, const stored_sizes& sizes)
{
    const u32 size = u32(chunk.elapsed());
    if (size < motion_header_size)
        return false;
    // Rounded up to a multiple of 16 and the tail zeroed: 100 bytes take 112, with 12 zero bytes
    // at the end.
    const u32 rounded = (size + 15) & ~15u;
    data = static_cast<u8*>(memory().main_realloc(nullptr, rounded, 16, "motion"));
    memcpy(data, chunk.pointer(), size);
    memset(data + size, 0, rounded - size);
    // The order matters: check reads the block in native order. On failure the block stays in data
    // and the destructor frees it.
    if (!motion_data::adapt2native(data, size) || !motion_data::check(data, size))
        return false;
    motion_data_header header = data_header(data);
    header_size = motion_data::compute_offsets_size(header);
    if (version >= 12) {
        // The sizes chunk 1 gives must be the block's own.
        if (sizes.data_size != size || sizes.header_size != header_size)
            return false;
        data_size = size;
    } else {
        // Older files give no size, so it is summed from the header, the offset table and the
        // curves, and may differ from the chunk's length.
        data_size = motion_data::compute_size(data, size);
    }
    header.size = data_size;
    // Writes the size back, so the block's own header agrees with data_size.
    memcpy(data, &header, sizeof(header));
    memcpy(track_mask.words, header.track_mask, sizeof(header.track_mask));
    return version < 14 || sizes.track_mask == track_mask;
}

bool motion::load_locators(vfs::reader_base& chunk, u32 version)
{
    const u16 count = chunk.r_u16();
    // The shortest record is an empty name's terminator, plus the animated byte from version 11.
    const u32 least = version >= 11 ? 2 : 1;
    // A track beyond the block's locator tracks would have no curves.
    if (!count_fits(chunk, count, least) || count > data_header(data).locator_tracks || !locators.resize(count))
        return false;
    for (u16 j = 0; j < count; ++j) {
        if (!r_name(chunk, locators[j].name))
            return false;
        locators[j].id = u16(j | nb_flag);
        if (version >= 11) {
            u8 animated = 0;
            if (!chunk.r(&animated, 1))
                return false;
            // From version 11 the file's bit replaces the flag set above: track 3 becomes 0x8003
            // when animated and 0x0003 when not.
            locators[j].id = u16(j | (animated & 1u) << 15);
        }
    }
    // Sorting moves the entries, but each id keeps its track number from the file and so still
    // leads to the right curves.
    _shell_sort(locators.data(), locators.size(), pred_sort_nb{});
    return true;
}

bool motion::load_tags(vfs::reader_base& chunk)
{
    const u32 count = chunk.r_u32();
    // A tag takes at least 9 bytes: a time of 4, an empty name of 1 and a value of 4.
    if (!count_fits(chunk, count, 9) || !tags.resize(count))
        return false;
    for (time_tag& tag : tags)
        if (!chunk.r(&tag.time, 4) || !r_name(chunk, tag.name) || !chunk.r(&tag.value, 4))
            return false;
    return true;
}

bool motion::load_ik_rules(vfs::reader_base& chunk, u32 version)
{
    const u32 count = chunk.r_u32();
    // The smallest rule: 56 bytes of floats, an empty chain name, three bytes, a tag of 4 and an
    // empty locator name make 65, or 66 from version 9 with the second name.
    const u32 least = 14 * 4 + 1 + 3 + 4 + 1 + (version >= 9 ? 1 : 0);
    if (!count_fits(chunk, count, least) || !ik_rules.resize(count))
        return false;
    for (motion_ik_rule& rule : ik_rules)
        if (!rule.load(chunk, version))
            return false;
    return true;
}

// ---- frames ----------------------------------------------------------------------

u32 motion::last_frame() const
{
    // With 30 frames a cyclic motion answers 30, the frame where it wraps, and any other answers
    // 29.
    if (flags & flag_looped)
        return frames;
    return frames > 2 ? frames - 1 : 1;
}

bool motion::is_valid_frames() const
{
    const u32 last = last_frame();
    // A jump frame of 0 means no jump, and the land frame then needs only to be in range.
    return jump_frame <= last && land_frame <= last && (jump_frame == 0 || jump_frame < land_frame);
}

// Each frame is put in range before the pair is compared. In a plain motion of 20 frames, jump 5
// and land 25 first become 5 and 0, then both 0; jump 25 and land 10 become 0 and 10.
void motion::correct_frames()
{
    const u32 last = last_frame();
    if (jump_frame > last)
        jump_frame = 0;
    if (land_frame > last)
        land_frame = 0;
    if (jump_frame != 0 && jump_frame >= land_frame)
        jump_frame = land_frame = 0;
}

bool motion::check_xform_motion(const u8* block, u32 block_size, u32 frame_count, u16& jump, u16& land, int* far)
{
    // A throwaway motion lends its frame rules. Its flags are 0, so the clip counts as not cyclic,
    // and it owns no data for the destructor to free.
    motion probe;
    probe.frames = frame_count;
    probe.jump_frame = jump;
    probe.land_frame = land;
    probe.correct_frames();
    jump = probe.jump_frame;
    land = probe.land_frame;
    // The function returns true on every path: its answers are jump, land and far. A block that
    // fails the check still gets its frames corrected.
    if (!motion_data::check(block, block_size))
        return true;
    const motion_data_header header = data_header(block);
    if (!header.root)
        return true;
    // The root's three curves are the last of the table: rotation, then position, then one not
    // used here.
    const u32 root = motion_data::curve_count(header) - 3;
    float position[4];
    curve(motion_data::curve_of(block, root + 1)).evaluate(0, zero_vector, position);
    // far is written only when the limit is passed, so the caller must set it to 0 first.
    if (far && position[0] * position[0] + position[1] * position[1] + position[2] * position[2] > 57.5f)
        *far = 1;
    // Frames past 0xFFFF would not fit jump and land, and with two frames or fewer there is no run
    // worth finding.
    if (jump != 0 || land != 0 || frame_count <= 2 || frame_count > 0xFFFF)
        return true;
    u_vector<float> headings;
    if (!headings.resize(frame_count))
        return true;
    const curve rotation(motion_data::curve_of(block, root));
    for (u32 f = 0; f < frame_count; ++f) {
        float q[4];
        rotation.evaluate(float(f) / frames_per_second, identity_rotation, q);
        headings[f] = heading_of(q);
    }
    u32 best_first = 0;
    u32 best_last = 0;
    // Tries every start and grows the run while headings stay near that of its first frame, not of
    // the frame before. The strict comparison keeps the earliest of equally long runs: 0 to 10
    // wins over 5 to 15. The time grows with the square of the frame count at worst.
    for (u32 first = 0; first < frame_count; ++first) {
        u32 last = first;
        while (last + 1 < frame_count && angle_between(headings[last + 1], headings[first]) <= max_turn)
            ++last;
        if (last - first > best_last - best_first) {
            best_first = first;
            best_last = last;
        }
    }
    jump = u16(best_first);
    land = u16(best_last);
    return true;
}

// ---- sampling --------------------------------------------------------------------

void calc_motion(bone_key* keys, float time, const motion& m)
{
    if (!m.data)
        return;
    float frame = time * motion::frames_per_second;
    // Written as a negation so that a time that is not a number also becomes frame 0.
    if (!(frame >= 0))
        frame = 0;
    // With 30 frames, 1.5 seconds is frame 45: a cyclic motion wraps it to frame 15, or 0.5
    // seconds, and any other holds frame 29.
    if ((m.flags & motion::flag_looped) && m.frames > 0)
        frame = std::fmod(frame, float(m.frames));
    else if (const float last = m.frames > 1 ? float(m.frames - 1) : 0.0f; frame > last)
        frame = last;
    const float at = frame / motion::frames_per_second;
    // Curves are packed without gaps for untracked bones. If only bones 2 and 5 are tracked, bone
    // 5 has rank 1 and uses curves 3, 4 and 5.
    u32 rank = 0;
    for (u32 bone = 0; bone < 128; ++bone) {
        if (!m.track_mask.test(bone))
            continue;
        bone_key& key = keys[bone];
        // evaluate writes four floats from the address given. A curve that stores nothing yields
        // the fallback: no rotation here, zeros for the position and scale.
        curve(motion_data::curve_of(m.data, 3 * rank)).evaluate(at, identity_rotation, &key.q.x);
        curve(motion_data::curve_of(m.data, 3 * rank + 1)).evaluate(at, zero_vector, &key.t.x);
        curve(motion_data::curve_of(m.data, 3 * rank + 2)).evaluate(at, zero_vector, &key.s.x);
        ++rank;
    }
}

} // namespace uskeleton
