/*
 * Reads a binary actor file into one memory block and plays its animations onto an array of bone
 * poses. Loading runs the same parser twice: the first pass checks the bytes and counts the
 * records, the second fills a block sized from those counts. An instance plays animations by name
 * in a fixed number of event slots, and a tick advances the events and writes their sampled tracks
 * over the reference pose. startup has to come before an allocation can succeed. An actor must
 * stay loaded while instances use it, because their events point into its block.
 */
#include "animation/face/face.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/math/quat_math.h"

namespace face {

namespace {

// Kept after shutdown, so that blocks still held can be given back.
memory_policy g_policy = {};
bool g_started = false;

// The policy's blocks are aligned to 4 at least; the layer's records hold
// pointers, so each block is asked 8 bytes larger and used from its first
// 8-aligned byte, the offset kept in the byte before.
constexpr u32 block_slack = 8;

// Returns null before startup, after shutdown, when the size would overflow, or when the policy
// has no memory. The caller has to pass the same size to release_aligned.
void* allocate_aligned(u32 size)
{
    if (!g_started || size > 0xFFFFFFFFu - block_slack)
        return nullptr;
    auto* raw = static_cast<unsigned char*>(g_policy.allocate(size + block_slack));
    if (!raw)
        return nullptr;
    // The offset is 1 to 8 and never 0, so the byte before the result is inside the block. An
    // address ending in 4 gives 4, and one that is 8-aligned already gives 8.
    const u32 offset = block_slack - u32(reinterpret_cast<uintptr_t>(raw) & (block_slack - 1));
    raw[offset - 1] = u8(offset);
    return raw + offset;
}

void release_aligned(void* p, u32 size)
{
    // Blocks made before a shutdown still go back to the memory they came
    // from.
    if (!p || !g_policy.release)
        return;
    auto* at = static_cast<unsigned char*>(p);
    // The stored offset leads back to the address the policy handed out; the size grows by the
    // same slack as in allocate_aligned.
    const u32 offset = at[-1];
    g_policy.release(at - offset, size + block_slack);
}

// Rounds up to a multiple of 8: 20 becomes 24, and 24 stays 24.
constexpr u32 align8(u32 n)
{
    return (n + 7u) & ~7u;
}

// The actor file's cursor: a read past the end, or a value the format
// forbids, fails it for good and later reads give zeros.
class file_cursor {
public:
    file_cursor(const unsigned char* data, u32 size) : m_data(data), m_left(size) {}

    bool failed() const { return m_why != nullptr; }
    const char* why() const { return m_why; }
    u32 left() const { return m_left; }
    // The first reason is kept, since later failures merely follow from it. With no bytes left,
    // reads after this fail too, so callers may read several values and test failed() once.
    void fail(const char* why)
    {
        if (!m_why)
            m_why = why;
        m_left = 0;
    }

    u32 u32_() { return read_scalar<u32>(); }
    u16 u16_() { return read_scalar<u16>(); }
    // The value is returned even when it fails the cursor, so callers must test failed() before
    // relying on it.
    float f32(const char* what)
    {
        const float v = read_scalar<float>();
        if (!std::isfinite(v))
            fail(what);
        return v;
    }
    // The string at the cursor (its length without the terminator), or
    // null when it runs past the end.
    const char* stringz(u32& length)
    {
        // The search is limited to the bytes left, so a name without a terminator fails instead of
        // running on.
        const void* end = m_left ? std::memchr(m_data, 0, m_left) : nullptr;
        if (!end) {
            fail("a name runs past the end");
            length = 0;
            return nullptr;
        }
        // Points into the file data itself, so it lasts only as long as that data; the loader
        // copies names in its second pass.
        const char* s = reinterpret_cast<const char*>(m_data);
        length = u32(static_cast<const unsigned char*>(end) - m_data);
        skip(length + 1);
        return s;
    }
    void skip(u32 n)
    {
        if (n > m_left) {
            fail("the file ends early");
            return;
        }
        m_data += n;
        m_left -= n;
    }

private:
    template <class T>
    T read_scalar()
    {
        T v{};
        if (m_left < sizeof(T)) {
            fail("the file ends early");
            return v;
        }
        // Copied by memcpy because names of arbitrary length leave the cursor at unaligned
        // addresses.
        std::memcpy(&v, m_data, sizeof(T));
        skip(sizeof(T));
        return v;
    }

    const unsigned char* m_data;
    u32 m_left;
    const char* m_why = nullptr;
};

constexpr u32 file_magic = 0x31414656;  // "VFA1"
constexpr u32 file_version = 1;
// Twelve floats, as read_key takes them: time 1, position 3, rotation 4, scale 3 and weight 1.
constexpr u32 key_bytes = 12 * 4;

// The totals a file needs, counted by the first pass.
struct actor_totals {
    // Also the running positions while loading: each record's index or name offset is the total
    // before it was added. Both passes must therefore count alike.
    u32 bones = 0, groups = 0, animations = 0, tracks = 0, keys = 0, name_bytes = 0;
};

// The two passes over the file: counting (out null) checks every count,
// bone index and value against the bytes there; filling copies into the
// records the count sized.
struct actor_records {
    master_bone* bones;
    group* groups;
    animation* animations;
    track* tracks;
    key* keys;
    char* names;
};

quat read_rotation(file_cursor& in)
{
    quat q;
    // The file holds w first. The result has unit length, which sample relies on: 2, 0, 0, 0 gives
    // d = 4, r = 0.5 and the identity.
    q.w = in.f32("a rotation is not finite");
    q.x = in.f32("a rotation is not finite");
    q.y = in.f32("a rotation is not finite");
    q.z = in.f32("a rotation is not finite");
    const float d = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    // Written as a negated comparison so that NaN fails as well. Very large components can
    // overflow d to infinity, which the second test catches.
    if (!(d > 1e-12f) || !std::isfinite(d)) {
        in.fail("a rotation has no length");
        return {1, 0, 0, 0};
    }
    const float r = 1.0f / std::sqrt(d);
    return {q.w * r, q.x * r, q.y * r, q.z * r};
}

vec3 read_vec3(file_cursor& in, const char* what)
{
    vec3 v;
    v.x = in.f32(what);
    v.y = in.f32(what);
    v.z = in.f32(what);
    return v;
}

}  // namespace

// Refuses a second start without a shutdown in between, and a policy that lacks either function.
bool startup(const memory_policy& policy)
{
    if (g_started || !policy.allocate || !policy.release)
        return false;
    g_policy = policy;
    g_started = true;
    return true;
}

void shutdown()
{
    // Stops new allocations only; g_policy stays in place for release_aligned.
    g_started = false;
}

bool started()
{
    return g_started;
}

// ---- the actor ---------------------------------------------------------------------

class actor_loader {
public:
    // A null out makes this a counting pass. The filling pass needs records sized by a counting
    // pass over the same bytes.
    actor_loader(const void* data, u32 size, actor_records* out)
        : m_in(static_cast<const unsigned char*>(data), size), m_out(out)
    {
    }

    bool run(actor_totals& totals)
    {
        if (m_in.u32_() != file_magic)
            m_in.fail("not an actor file");
        else if (m_in.u32_() != file_version)
            m_in.fail("an unknown version");
        // After a failure the counts read as 0, so the loops below do not run and the first reason
        // survives.
        const u32 bones = m_in.u16_();
        for (u32 b = 0; b < bones && !m_in.failed(); ++b)
            bone(b);
        // Set before the groups are read, because track_ checks its bone numbers against it.
        m_totals.bones = bones;
        const u32 groups = m_in.u16_();
        for (u32 g = 0; g < groups && !m_in.failed(); ++g)
            group_(g);
        m_totals.groups = groups;
        if (!m_in.failed() && m_in.left() != 0)
            m_in.fail("bytes are left after the last group");
        totals = m_totals;
        return !m_in.failed();
    }

    const char* why() const { return m_in.why(); }

private:
    const char* name()
    {
        u32 length = 0;
        const char* text = m_in.stringz(length);
        if (!text)
            return "";
        const u32 at = m_totals.name_bytes;
        // Grows equally in both passes, terminator included: "jaw" takes 4 bytes. The sum cannot
        // exceed the file size, as each name's bytes are read from the file.
        m_totals.name_bytes += length + 1;
        if (!m_out)
            return text;
        std::memcpy(m_out->names + at, text, length + 1);
        return m_out->names + at;
    }

    void bone(u32 b)
    {
        master_bone made{};
        made.name = name();
        made.reference.position = read_vec3(m_in, "a reference position is not finite");
        made.reference.rotation = read_rotation(m_in);
        // The file gives a bone only a name, a position and a rotation; the rest of the pose is
        // set here.
        made.reference.scale = {1, 1, 1};
        made.reference.weight = 0;
        made.client_index = 0xFFFF;
        if (m_out)
            m_out->bones[b] = made;
    }

    void group_(u32 g)
    {
        const char* group_name = name();
        // The group's whole range is reserved before its animations are read, so they lie next to
        // each other and a pointer with a count describes them. animation_ does the same with its
        // tracks.
        const u32 first = m_totals.animations;
        const u32 count = m_in.u16_();
        m_totals.animations += count;
        for (u32 a = 0; a < count && !m_in.failed(); ++a)
            animation_(first + a);
        if (!m_out)
            return;
        group& made = m_out->groups[g];
        made.m_name = group_name;
        made.m_animation_count = count;
        made.m_animations = m_out->animations + first;
    }

    void animation_(u32 a)
    {
        const char* anim_name = name();
        const float start = m_in.f32("a start time is not finite");
        const float end = m_in.f32("an end time is not finite");
        // An equal start and end is refused too, so a loaded animation has a length above 0 and is
        // not over at its first tick.
        if (!m_in.failed() && !(end > start))
            m_in.fail("an animation ends before it starts");
        const u32 first = m_totals.tracks;
        const u32 count = m_in.u16_();
        m_totals.tracks += count;
        for (u32 t = 0; t < count && !m_in.failed(); ++t)
            track_(first + t);
        if (!m_out)
            return;
        animation& made = m_out->animations[a];
        made.m_name = anim_name;
        made.m_start = start;
        made.m_end = end;
        made.m_track_count = count;
        made.m_tracks = m_out->tracks + first;
    }

    void track_(u32 t)
    {
        const u32 bone_index = m_in.u16_();
        const u32 count = m_in.u16_();
        if (m_in.failed())
            return;
        // compute_bones uses this number as an index into its pose array without testing it again.
        if (bone_index >= m_totals.bones)
            return m_in.fail("a track names a bone the actor lacks");
        // sample reads the first key unconditionally, so an empty track must not get through.
        if (count == 0)
            return m_in.fail("a track has no keys");
        // Multiplied in 64 bits and checked before the keys are read, so a false count fails here
        // at once.
        if (u64(count) * key_bytes > m_in.left())
            return m_in.fail("the keys run past the end");
        const u32 first = m_totals.keys;
        m_totals.keys += count;
        // Lets the first key have whatever finite time it has. Equal neighbouring times are
        // accepted; sample copes with them.
        float previous = -INFINITY;
        for (u32 k = 0; k < count && !m_in.failed(); ++k) {
            const key made = read_key();
            if (!m_in.failed() && made.time < previous)
                m_in.fail("keys are not in time order");
            previous = made.time;
            if (m_out)
                m_out->keys[first + k] = made;
        }
        if (m_out)
            m_out->tracks[t] = {u16(bone_index), u16(count), m_out->keys + first};
    }

    key read_key()
    {
        key made{};
        made.time = m_in.f32("a key time is not finite");
        made.pose.position = read_vec3(m_in, "a key position is not finite");
        made.pose.rotation = read_rotation(m_in);
        made.pose.scale = read_vec3(m_in, "a key scale is not finite");
        made.pose.weight = m_in.f32("a key weight is not finite");
        return made;
    }

    file_cursor m_in;
    actor_records* m_out;
    actor_totals m_totals;
};

namespace {

// Offsets of the records in one block, each 8-aligned.
struct actor_layout {
    u32 bones, groups, animations, tracks, keys, names, size;
};

bool layout_of(const actor_totals& t, actor_layout& l)
{
    // Summed in 64 bits, so totals that are too large show up in the final test instead of
    // wrapping round. The 32-bit offsets in l are usable only when this returns true.
    u64 at = 0;
    // Returns where the record array starts and moves on to the next multiple of 8: 20 bytes
    // placed at 0 put the next array at 24.
    auto place = [&at](u64 bytes) {
        const u64 here = at;
        at = (at + bytes + 7) & ~u64(7);
        return u32(here);
    };
    l.bones = place(u64(t.bones) * sizeof(master_bone));
    l.groups = place(u64(t.groups) * sizeof(group));
    l.animations = place(u64(t.animations) * sizeof(animation));
    l.tracks = place(u64(t.tracks) * sizeof(track));
    l.keys = place(u64(t.keys) * sizeof(key));
    l.names = place(t.name_bytes);
    l.size = u32(at);
    return at < 0x7FFFFFFF;
}

}  // namespace

actor::~actor()
{
    release();
}

void actor::release()
{
    // Bones, groups and the records they point to share this one block, so one release frees them
    // together. The fields are cleared so that a second call does nothing.
    release_aligned(m_block, m_block_size);
    m_block = nullptr;
    m_block_size = 0;
    m_bone_count = 0;
    m_bones = nullptr;
    m_group_count = 0;
    m_groups = nullptr;
}

bool actor::load(const void* data, u32 size, const char** why)
{
    // The old content goes first, so a failed load leaves an empty actor, not the previous one.
    release();
    actor_totals totals;
    actor_loader counting(data, size, nullptr);
    actor_layout layout{};
    const char* failure = nullptr;
    if (!counting.run(totals))
        failure = counting.why();
    else if (!layout_of(totals, layout))
        failure = "the actor is too large";
    unsigned char* block = failure ? nullptr : static_cast<unsigned char*>(allocate_aligned(layout.size));
    if (!failure && !block)
        failure = "no memory for the actor";
    if (failure) {
        // Written on failure only; the text is a string literal, so the caller does not free it.
        if (why)
            *why = failure;
        return false;
    }
    actor_records records{reinterpret_cast<master_bone*>(block + layout.bones),
                          reinterpret_cast<group*>(block + layout.groups),
                          reinterpret_cast<animation*>(block + layout.animations),
                          reinterpret_cast<track*>(block + layout.tracks),
                          reinterpret_cast<key*>(block + layout.keys),
                          reinterpret_cast<char*>(block + layout.names)};
    // The result is ignored because the first pass has accepted these same bytes. The data must
    // therefore not change between the two passes.
    actor_loader filling(data, size, &records);
    (void)filling.run(totals);
    m_block = block;
    m_block_size = layout.size;
    m_bone_count = totals.bones;
    m_bones = records.bones;
    m_group_count = totals.groups;
    m_groups = records.groups;
    return true;
}

int actor::find_group(const char* name) const
{
    // The comparison is exact and the first match wins, so a later group with the same name is not
    // reached by name.
    for (u32 g = 0; g < m_group_count; ++g)
        if (std::strcmp(m_groups[g].name(), name) == 0)
            return int(g);
    return -1;
}

const animation* group::find_animation(const char* name) const
{
    for (u32 a = 0; a < m_animation_count; ++a)
        if (std::strcmp(m_animations[a].name(), name) == 0)
            return &m_animations[a];
    return nullptr;
}

actor* create_actor()
{
    // Null when the layer is not started or has no memory. The object comes from the policy, so it
    // must go back through destroy, not delete.
    void* at = allocate_aligned(sizeof(actor));
    return at ? new (at) actor : nullptr;
}

void destroy(actor* a)
{
    if (!a)
        return;
    // The destructor gives back the loaded block first, then the object's own memory follows.
    a->~actor();
    release_aligned(a, sizeof(actor));
}

// ---- sampling ----------------------------------------------------------------------

bone_pose sample(const track& t, float time)
{
    const key* keys = t.keys;
    // Times outside the track hold the first or last pose. A track with one key always returns
    // here or just below, so the search has at least two keys.
    if (time <= keys[0].time)
        return keys[0].pose;
    const u32 last = t.key_count - 1u;
    if (time >= keys[last].time)
        return keys[last].pose;
    // keys[lo].time <= time < keys[hi].time
    u32 lo = 0, hi = last;
    // With key times 0, 1, 2, 4 and time 1.5, lo becomes 1 and hi becomes 2, so s below is 0.5.
    while (hi - lo > 1) {
        const u32 mid = (lo + hi) / 2;
        if (keys[mid].time <= time)
            lo = mid;
        else
            hi = mid;
    }
    const bone_pose& a = keys[lo].pose;
    const bone_pose& b = keys[hi].pose;
    // The divisor is above 0 even when some keys share a time, because the search keeps
    // keys[lo].time <= time < keys[hi].time.
    const float s = (time - keys[lo].time) / (keys[hi].time - keys[lo].time);
    const float r = 1.0f - s;
    bone_pose out;
    out.position = {a.position.x * r + b.position.x * s, a.position.y * r + b.position.y * s,
                    a.position.z * r + b.position.z * s};
    out.scale = {a.scale.x * r + b.scale.x * s, a.scale.y * r + b.scale.y * s, a.scale.z * r + b.scale.z * s};
    out.weight = a.weight * r + b.weight * s;
    const quat& p = a.rotation;
    quat q = b.rotation;
    // Negating a quaternion leaves its rotation unchanged, so this takes the shorter way round.
    if (p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z < 0)
        q = {-q.w, -q.x, -q.y, -q.z};
    quat m = {p.w * r + q.w * s, p.x * r + q.x * s, p.y * r + q.y * s, p.z * r + q.z * s};
    // With the signs aligned, d is at least r * r + s * s, which is 0.5 at its lowest.
    const float d = m.w * m.w + m.x * m.x + m.y * m.y + m.z * m.z;
    // Sign-aligned unit rotations never blend to zero length.
    const float inv = rsqrt_refined(d);
    out.rotation = {m.w * inv, m.x * inv, m.y * inv, m.z * inv};
    return out;
}

// ---- the instance ------------------------------------------------------------------

actor_instance::actor_instance(const actor& a, u32 capacity, event* events, bone_pose* bones)
    : m_actor(a), m_capacity(capacity), m_events(events), m_bones(bones)
{
    // The arrays lie in raw memory behind the instance, so the events are constructed in place.
    // Setting the bones to the reference pose makes them readable before the first tick.
    for (u32 i = 0; i < capacity; ++i)
        new (&m_events[i]) event;
    for (u32 b = 0; b < a.bone_count(); ++b)
        m_bones[b] = a.bone(b).reference;
}

u32 actor_instance::bytes_for(const actor& a, u32 capacity)
{
    // Must agree with the offsets in create_instance, and destroy relies on it to get the same
    // size again.
    return align8(sizeof(actor_instance)) + align8(capacity * u32(sizeof(event))) +
           a.bone_count() * u32(sizeof(bone_pose));
}

u32 actor_instance::play(const char* group_name, const char* animation_name)
{
    const int g = m_actor.find_group(group_name);
    if (g < 0)
        return no_event;
    const group& in = m_actor.group_at(u32(g));
    const animation* played = in.find_animation(animation_name);
    if (!played)
        return no_event;
    // The slot index is the event's id. A slot is used again once its event ends or is stopped, so
    // an old id can come to mean a newer event.
    for (u32 i = 0; i < m_capacity; ++i) {
        event& e = m_events[i];
        if (e.m_live)
            continue;
        e = event();
        e.m_group = &in;
        e.m_animation = played;
        // Slots are reused, so their position says nothing about age; this number gives
        // compute_bones the play order.
        e.m_order = m_next_order++;
        e.m_live = true;
        m_idle = false;
        return i;
    }
    return no_event;
}

void actor_instance::stop(u32 id, float time)
{
    (void)time;
    // Frees the slot without touching the bones; the next tick writes them without this event. An
    // id out of range is ignored, which includes no_event when that lies past the capacity.
    if (id < m_capacity)
        m_events[id].m_live = false;
}

const event* actor_instance::find(u32 id) const
{
    return id < m_capacity && m_events[id].m_live ? &m_events[id] : nullptr;
}

u32 actor_instance::event_count() const
{
    u32 n = 0;
    for (u32 i = 0; i < m_capacity; ++i)
        n += m_events[i].m_live ? 1u : 0u;
    return n;
}

float actor_instance::event_tick_time(u32 id) const
{
    const event* e = find(id);
    // An event that was played but not yet ticked has no start time and reports 0.
    return e && e->m_ticked ? m_time - e->m_tick_time : 0.0f;
}

// Starts the events played since the last tick and ends those past their
// length.
void actor_instance::advance(float time)
{
    m_time = time;
    // Worked out afresh on each pass: it becomes false only if some event is still live after the
    // check of its length.
    m_idle = true;
    for (u32 i = 0; i < m_capacity; ++i) {
        event& e = m_events[i];
        if (!e.m_live)
            continue;
        // The clock starts at the first tick after play, not at play itself. An animation 2 long
        // that is first ticked at 10 ends at the tick that reaches 12.
        if (!e.m_ticked) {
            e.m_ticked = true;
            e.m_tick_time = time;
        }
        const animation& a = *e.m_animation;
        if (time - e.m_tick_time >= a.end_time() - a.start_time()) {
            e.m_live = false;
            continue;
        }
        m_idle = false;
    }
}

void actor_instance::tick(float time)
{
    advance(time);
    compute_bones();
}

void actor_instance::pseudo_tick(float time)
{
    // Events start and end as in tick, but the bones keep the pose of the last full tick.
    advance(time);
}

void actor_instance::compute_bones()
{
    const u32 bones = m_actor.bone_count();
    // The reset comes first, so a bone whose event has ended returns to its reference pose.
    for (u32 b = 0; b < bones; ++b)
        m_bones[b] = m_actor.bone(b).reference;
    if (m_idle)
        return;
    // Events in play order, so that the later one's tracks are written last.
    u32 done_order = 0;
    for (;;) {
        const event* next = nullptr;
        for (u32 i = 0; i < m_capacity; ++i) {
            const event& e = m_events[i];
            // Picks the lowest order above the last one done, which sorts without extra memory.
            // With orders 3 and 1 in slots 0 and 1, slot 1 is written first and slot 0 over it. An
            // order of 0 would not be picked.
            if (e.m_live && e.m_order > done_order && (!next || e.m_order < next->m_order))
                next = &e;
        }
        if (!next)
            return;
        done_order = next->m_order;
        const animation& a = *next->m_animation;
        // Key times are on the animation's own scale: with start 5 and 0.5 elapsed, tracks are
        // sampled at 5.5.
        const float at = a.start_time() + (m_time - next->m_tick_time);
        for (u32 t = 0; t < a.track_count(); ++t) {
            const track& tr = a.track_at(t);
            // Replaces the whole pose instead of blending, so where two events move the same bone
            // the later one wins. Bones it has no track for keep the earlier result.
            m_bones[tr.bone] = sample(tr, at);
        }
    }
}

actor_instance* create_instance(const actor& a, u32 capacity)
{
    const u32 size = actor_instance::bytes_for(a, capacity);
    auto* block = static_cast<unsigned char*>(allocate_aligned(size));
    if (!block)
        return nullptr;
    // One block holds the instance, then the events, then the bones. The instance stands at the
    // front, so its address is the one to release.
    auto* events = reinterpret_cast<event*>(block + align8(sizeof(actor_instance)));
    auto* bones =
        reinterpret_cast<bone_pose*>(block + align8(sizeof(actor_instance)) + align8(capacity * u32(sizeof(event))));
    return new (block) actor_instance(a, capacity, events, bones);
}

void destroy(actor_instance* instance)
{
    if (!instance)
        return;
    // Worked out before the destructor runs, while the instance can still be read. It uses the
    // actor's bone count, so the actor must still be loaded with the same bones.
    const u32 size = actor_instance::bytes_for(instance->source(), instance->capacity());
    instance->~actor_instance();
    release_aligned(instance, size);
}

}  // namespace face
