/*
 * Serializes face actors and saved speeches field by field, and supplies a demo actor with broken
 * variants of it. The actor writer checks nothing, which lets the variants be made by spoiling one
 * value and writing again; the remaining ones are cut or patched in the finished bytes. Counts
 * precede their lists, so the order of the writes is the format itself.
 */
#include "models/face_writer.h"

#include <cmath>

#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"

namespace vfx {

namespace {

// No length is written: the array's size is fixed by its type, and a reader has to know it.
template <size_t N>
void put_floats(bytes& out, const std::array<float, N>& values)
{
    for (float v : values)
        put_f32(out, v);
}

void put_key(bytes& out, const face_key& key)
{
    put_f32(out, key.time);
    put_floats(out, key.position);
    put_floats(out, key.rotation);
    put_floats(out, key.scale);
    put_f32(out, key.weight);
}

// A turn of `degrees` about the layer's x axis (w x y z).
std::array<float, 4> turn_x(float degrees)
{
    // A quaternion holds half the turn, hence 360 and not 180: 20 degrees give h = 0.1745 and
    // about (0.985, 0.174, 0, 0).
    const float h = degrees * 3.14159265f / 360.0f;
    return {std::cos(h), std::sin(h), 0, 0};
}

} // namespace

bytes face_actor_bytes(const face_actor_file& file)
{
    bytes out;
    put_le32(out, file.magic);
    put_le32(out, file.version);
    // Counts are 16 bits wide, so a list may hold at most 65535 entries before its count wraps.
    put_le16(out, u16(file.bones.size()));
    for (const face_bone& bone : file.bones) {
        put_stringz(out, bone.name);
        put_floats(out, bone.position);
        put_floats(out, bone.rotation);
    }
    put_le16(out, u16(file.groups.size()));
    for (const face_group& group : file.groups) {
        put_stringz(out, group.name);
        put_le16(out, u16(group.animations.size()));
        for (const face_animation& anim : group.animations) {
            put_stringz(out, anim.name);
            put_f32(out, anim.start);
            put_f32(out, anim.end);
            put_le16(out, u16(anim.tracks.size()));
            for (const face_track& track : anim.tracks) {
                // The track names its bone by index into the list above, written as given even
                // when it is out of range.
                put_le16(out, track.bone);
                put_le16(out, u16(track.keys.size()));
                for (const face_key& key : track.keys)
                    put_key(out, key);
            }
        }
    }
    return out;
}

face_actor_file demo_face_actor()
{
    face_actor_file file;
    // Reference poses in the layer's axes (z up): the demo body's head sits
    // 1.8 m up, its spine 1.3 m.
    file.bones = {{"Head", {0, 0, 1.8f}, {1, 0, 0, 0}},
                  {"spine", {0, 0, 1.3f}, {1, 0, 0, 0}},
                  {"l eye", {0.03f, 0.1f, 1.85f}, {1, 0, 0, 0}},
                  {"tongue", {0, 0.05f, 1.75f}, {1, 0, 0, 0}}};
    face_animation hello;
    hello.name = "hello";
    hello.start = -0.25f;
    hello.end = 1.0f;
    // Tracks 0 and 3 are "Head" and "tongue" by their place in the bone list, so reordering the
    // bones would move the animation to others. The head's outer keys equal its reference pose, so
    // the nod starts and ends at rest.
    hello.tracks = {{0,
                     {{-0.25f, {0, 0, 1.8f}, {1, 0, 0, 0}, {1, 1, 1}, 1},
                      {0.5f, {0, 0.02f, 1.8f}, turn_x(20), {1, 1, 1}, 1},
                      {1.0f, {0, 0, 1.8f}, {1, 0, 0, 0}, {1, 1, 1}, 1}}},
                    {3, {{0, {0, 0.05f, 1.75f}, {1, 0, 0, 0}, {1, 1, 1}, 1}}}};
    face_animation bye;
    bye.name = "bye";
    bye.start = 0;
    bye.end = 0.5f;
    bye.tracks = {{1, {{0, {0, 0, 1.3f}, {1, 0, 0, 0}, {1, 1, 1}, 0.5f}, {0.5f, {0, 0, 1.3f}, turn_x(-10), {1, 1, 1}, 0.5f}}}};
    file.groups = {{demo_face_group, {hello, bye}}};
    return file;
}

// The good file needs at least one bone, and its first animation's first track at least two keys
// with different times; these are indexed without a check. Each case starts again from the good
// file, so that faults don't add up.
std::vector<damaged_file> damaged_face_actors(const face_actor_file& good)
{
    std::vector<damaged_file> out;
    const bytes whole = face_actor_bytes(good);
    out.push_back({"cut short", bytes(whole.begin(), whole.begin() + long(whole.size() / 2))});
    bytes longer = whole;
    longer.push_back(0);
    out.push_back({"a byte too many", longer});
    face_actor_file f = good;
    f.magic = 0x32414656;
    out.push_back({"wrong magic", face_actor_bytes(f)});
    f = good;
    f.version = 2;
    out.push_back({"unknown version", face_actor_bytes(f)});
    f = good;
    // The count itself is the first index past the end: 4 for the demo actor's bones 0 to 3.
    f.groups[0].animations[0].tracks[0].bone = u16(f.bones.size());
    out.push_back({"track bone past the bones", face_actor_bytes(f)});
    f = good;
    f.groups[0].animations[0].tracks[0].keys.clear();
    out.push_back({"track without keys", face_actor_bytes(f)});
    f = good;
    std::swap(f.groups[0].animations[0].tracks[0].keys[0], f.groups[0].animations[0].tracks[0].keys[1]);
    out.push_back({"keys out of order", face_actor_bytes(f)});
    f = good;
    // Only the end moves: in the demo actor it becomes -0.25, which leaves the keys at 0.5 and 1.0
    // beyond it too.
    f.groups[0].animations[0].end = f.groups[0].animations[0].start;
    out.push_back({"ends at its start", face_actor_bytes(f)});
    f = good;
    f.groups[0].animations[0].tracks[0].keys[0].weight = NAN;
    out.push_back({"a weight not finite", face_actor_bytes(f)});
    f = good;
    f.bones[0].rotation = {0, 0, 0, 0};
    out.push_back({"a rotation of no length", face_actor_bytes(f)});
    bytes unterminated = whole;
    // The 13 bytes end after "Hea" of the demo's "Head", before any terminating zero; a shorter
    // first name would not give this case.
    unterminated.resize(8 + 2 + 3);  // header, bone count, part of the first name
    out.push_back({"a name without its end", unterminated});
    bytes huge_count = whole;
    // Bytes 8 and 9, just after magic and version, are the bone count; both at 0xFF make it 65535
    // while the data stays as it was.
    huge_count[8] = 0xFF;
    huge_count[9] = 0xFF;
    out.push_back({"a bone count past the data", huge_count});
    return out;
}

bytes saved_speech_bytes(const saved_speech& speech, u8 options)
{
    return archive_bytes(options, [&speech](u_archive& out) {
        out.w_bool8_bits(0, "flags", "bool8", speech.flags);
        // Without an event or a sound the flags are the whole record: a value of 4, locked alone,
        // ends here.
        if (!(speech.flags & 3))
            return;
        const serializable_callback none;
        serializable_callback::serialize(out, "_on_end", &none);
        out.w_u32(0, "start_time", "u32", speech.start_time);
        // The two parts are independent: flags 3 write both, the event first, and flags 5 only the
        // event, as bit 2 adds no fields.
        if (speech.flags & 1) {
            out.w_str(0, "group", "stringz", str_shared(speech.group.c_str()));
            out.w_str(0, "anim", "stringz", str_shared(speech.anim.c_str()));
            out.w_fp32(0, "time", "fp32", speech.time);
        }
        if (speech.flags & 2) {
            out.w_str(0, "sound_name", "stringz", str_shared(speech.sound_name.c_str()));
            out.w_fp32(0, "sound_volume", "fp32", speech.volume);
            out.w_fp32(0, "audio_time", "fp32", speech.audio_time);
            out.w_u8(0, "sound_filter", "u8", speech.filter);
            out.w_u8(0, "sound_bus", "u8", speech.bus);
            out.w_vec3f(0, "sound_position", "vec3f", {speech.position[0], speech.position[1], speech.position[2]});
        }
    });
}

bool write_demo_face(const std::filesystem::path& tree)
{
    return write_file(tree / "content" / (std::string("facefx.") + demo_face_language) / "demo_face.facefx_ingame",
                      face_actor_bytes(demo_face_actor()));
}

} // namespace vfx
