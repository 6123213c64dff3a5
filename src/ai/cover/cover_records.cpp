// The cover records: their level data and save-game records, the lock
// word, the cover's matrix, and the cover links.

#include <cmath>
#include <new>
#include <utility>

#include "ai/cover/cover_local.h"
#include "ai/cover/ucover.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/skeleton/ground_pos.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/log/log.h"
#include "core/threading/mutex.h"
#include "objects/base/u_link.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

// The reciprocal square root as the hardware estimates it, refined by one
// Newton step, as the cover matrix has always been built.
float rsqrt(float x)
{
#if defined(__SSE__)
    const float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#else
    const float r = 1.0f / std::sqrt(x);
#endif
    // One Newton step for 1 / sqrt(x). An exact r makes x * r * r equal 1, so the bracket is 2 and
    // r comes back unchanged. For x = 4 an estimate of 0.49 becomes 0.49 * (3 - 0.9604) * 0.5,
    // about 0.4997.
    return r * (3.0f - x * r * r) * 0.5f;
}

_vec3<float> normalised(const _vec3<float>& v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    // The negated test catches NaN as well as zero: such a vector is returned as it came instead
    // of being scaled by an infinite or undefined root.
    if (!(squared > 0.0f))
        return v;
    const float r = rsqrt(squared);
    return {v.x * r, v.y * r, v.z * r};
}

_vec3<float> cross(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A cover link as the level data stores it: the current id of the cover
// it resolves to, else its stored id while it is still to be resolved.
u16 stored_id(const cover_link& ref)
{
    // Resolving works on a copy, so that saving leaves the caller's const link as it was.
    cover_link copy = ref;
    if (copy.try_link())
        return copy.id();
    return copy.valid_link() ? copy.id() : cover_link::no_id;
}

cover_link read_link(u_archive& in, const char* name)
{
    return cover_link(in.r_cover_link(0, name).id);
}

str_shared read_motion(u_archive& in, const char* name)
{
    str_shared motion = archive_fields::r_reference(in, 0, name, "animation_str");
    // A blank reference means no motion and requests nothing; a named one is requested as soon as
    // the link is read.
    if (motion.c_str()[0] != 0)
        g_skeleton->mpf_request(str_shared(), motion);
    return motion;
}

uobject* live(const gtl::weak_ptr<uobject>& ref)
{
    return ref.get();
}

} // namespace

namespace ucover {

u32 now_ms()
{
    return engine.timing().engine_time();
}

// Adds in 64 bits and stops at the largest u32. With now = 0xFFFFFFF0 and delay = 0x20 a 32-bit
// sum would wrap to 0x10, a time long past, and the delay would count as over at once.
u32 saturated_deadline(u32 now, u32 delay)
{
    const u64 until = u64(now) + delay;
    return until > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(until);
}

// Each row ends with the flag's own bit and the bits it rules out. Stand fire and popup exclude
// each other, as do the two AI map flags, so a change to one row of a pair needs the same change
// in the other.
const cover_flag cover_flags_quadra[8] = {
    {"Stand Fire", "Combat Actions\\Stand", action::stand_fire, action::can_popup},
    {"Sit Fire", "Combat Actions\\Sit", action::sit_fire, 0},
    {"Can Popup", "Combat Actions\\Up", action::can_popup, action::stand_fire},
    {"Left Action", "Common Actions\\Left Action", action::left_action, 0},
    {"Right Action", "Common Actions\\Right Action", action::right_action, 0},
    {"Must Be On AI Map", "AI Map\\Must Be On AI Map", action::on_ai_map, action::not_on_ai_map},
    {"Must Be Not On AI Map", "AI Map\\Must Be Not On AI Map", action::not_on_ai_map, action::on_ai_map},
    {"Named", "Named", action::named, 0},
};

// Looks the bit up in the table, clears what it excludes and then sets it: adding can_popup to a
// cover that has stand_fire leaves can_popup without stand_fire. The argument is compared whole,
// and a value the table does not list is simply added.
u8 set_allowed_action(u8 actions, u8 bit)
{
    for (const cover_flag& flag : cover_flags_quadra)
        if (flag.bit == bit)
            return u8((actions & ~flag.excludes) | bit);
    return u8(actions | bit);
}

// Indexed by pose number, so the order must match the pose constants and the offset tables that
// share the index.
const char* const cover_tokens[pose_count] = {"sit_left",    "sit_right", "stand_left", "stand_right",
                                              "up_left",     "up_right",  "none"};

// ---- the cover ------------------------------------------------------------------------

cover::cover(const cover& other) : gtl::intrusive_base()
{
    *this = other;
}

// Copies the fields but leaves the intrusive base alone, so weak pointers stay with the slot and
// not with the value. A field added to the cover must be added here too, or the copy constructor,
// swap and add_cover will lose it.
cover& cover::operator=(const cover& other)
{
    position = other.position;
    ground_cell = other.ground_cell;
    conn_reg = other.conn_reg;
    dist_in_dir = other.dist_in_dir;
    owner = other.owner;
    next_lock = other.next_lock;
    cover_id = other.cover_id;
    group0 = other.group0;
    group1 = other.group1;
    pe_index = other.pe_index;
    direction = other.direction;
    cover_type_id = other.cover_type_id;
    allowed_actions = other.allowed_actions;
    radius = other.radius;
    lock_count = other.lock_count;
    return *this;
}

// Builds the axes from the packed direction: k is the facing, i is world up crossed with k, and j
// is k crossed with i. For k = (0, 0, 1) this gives i = (1, 0, 0) and j = (0, 1, 0). The operand
// order decides the handedness.
_matrix cover::create_xform() const
{
    const _vec3<float> k = normalised(compression::decompress::normal(direction));
    const _vec3<float> i = normalised(cross({0, 1, 0}, k));
    // No normalising is needed here: k and i are perpendicular and already of about unit length.
    const _vec3<float> j = cross(k, i);
    _matrix out = m4f_identity;
    out.i = {i.x, i.y, i.z, 0};
    out.j = {j.x, j.y, j.z, 0};
    out.k = {k.x, k.y, k.z, 0};
    out.c = {position.x, position.y, position.z, 1};
    return out;
}

bool cover::human_stand() const
{
    const cover_type* type = ucover_manager->type_of(*this);
    return type && type->type == 1;
}

// Only the ground cell and region change; the cover's position stays as it was.
void cover::e_ground_pos(const ground::pos& at, s32 region)
{
    ground_cell = at.cell;
    conn_reg = region;
}

void cover::load_dynamic(u_archive& in, u16, u32)
{
    const _vec3<float> at = in.r_vec3f(0, "position");
    position = {at.x, at.y, at.z, 1};
    ground_cell = in.r_s32(0, "ground_cell");
    conn_reg = in.r_s32(0, "conn_reg");
    dist_in_dir = in.r_u32(0, "dist_in_dir");
    // The stored id is a request: if it is taken, another is given, and if none is left the cover
    // gets no_id, which spawn_cover_record answers by dropping the record.
    cover_id = ucover_manager->id_check(in.r_u16(0, "cover_id"));
    group0 = in.r_u8(0, "group0");
    group1 = in.r_u8(0, "group1");
    pe_index = in.r_u16(0, "pe_index");
    direction = in.r_u16(0, "direction");
    cover_type_id = in.r_u8(0, "cover_type_id");
    allowed_actions = in.r_flags8(0, "allowed_actions");
    // The byte as metres and back: bytes survive unchanged, 255 reads as 10 m.
    in.r_debug_info_impl(0, "radius", "fp32_q8");
    const float metres = std::fmin(float(in.r_u8(0, "radius")) * 10.0f / 255.0f, 10.0f);
    radius = u8(std::lround(std::fmax(metres, 0.0f) / 10.0f * 255.0f));
}

// Writes the same fields in the same order as load_dynamic reads them, so the two must change
// together.
void cover::save_dynamic(u_archive& out, u32) const
{
    out.w_vec3f(0, "position", "vec3f", {position.x, position.y, position.z});
    out.w_s32(0, "ground_cell", "s32", ground_cell);
    out.w_s32(0, "conn_reg", "s32", conn_reg);
    out.w_u32(0, "dist_in_dir", "u32", dist_in_dir);
    out.w_u16(0, "cover_id", "u16", cover_id);
    out.w_u8(0, "group0", "u8", group0);
    out.w_u8(0, "group1", "u8", group1);
    out.w_u16(0, "pe_index", "u16", pe_index);
    out.w_u16(0, "direction", "u16", direction);
    out.w_u8(0, "cover_type_id", "u8", cover_type_id);
    out.w_flags8(0, "allowed_actions", "flags8", allowed_actions);
    const float metres = std::fmin(std::fmax(radius_metres(), 0.0f), 10.0f);
    out.w_u8(0, "radius", "fp32_q8", u8(std::lround(metres / 10.0f * 255.0f)));
}

// Gives the id back but leaves it in the field, so call it once, just before the record goes: by a
// second call the id may belong to another cover.
void cover::unload_dynamic()
{
    if (cover_id != no_id)
        ucover_manager->ids.release(cover_id);
}

// The owner is looked up by id right here, so entities must exist before covers load their active
// state. All three fields are read before the owner is tested, which keeps the archive in step.
void cover::load_active(u_archive& in, u16)
{
    owner = find_entity(in.r_u16(0, "_owner"));
    load_timer(in, "_next_lock", now_ms(), next_lock);
    lock_count = in.r_u8(0, "_lock_count");
    // With no living owner there is nobody to bring the count down, so the cover returns to its
    // unlocked state.
    if (!live(owner)) {
        owner.reset();
        next_lock = 0;
        lock_count = 0;
    }
}

void cover::save_active(u_archive& out) const
{
    const uobject* holder = live(owner);
    // An owner left out of the save could not be found on loading, so the cover is written as
    // free. Both branches write the same three fields, as load_active expects.
    if (holder && owner_not_saved(*holder)) {
        out.w_u16(0, "_owner", "u16", 0xFFFF);
        out.w_u32(0, "_next_lock", "u32", 0);
        out.w_u8(0, "_lock_count", "u8", 0);
        return;
    }
    out.w_u16(0, "_owner", "u16", holder ? holder->id : u16(0xFFFF));
    save_timer(out, "_next_lock", next_lock, now_ms());
    out.w_u8(0, "_lock_count", "u8", lock_count);
}

// The owner is read only under the lock word: a look before taking it
// would race with another thread's store into the same weak pointer (and
// could follow a shared part that store releases).
bool cover::try_lock(const gtl::weak_ptr<uobject>& by)
{
    lock_guard held(ucover_manager->lock_word);
    return lock_held(by);
}

// Unlike try_lock, this respects the reopening time, except for the present owner. With next_lock
// = 5000, a newcomer is refused at 4999 and goes on to the ownership test at 5000.
bool cover::try_lock_open(const gtl::weak_ptr<uobject>& by, u32 now)
{
    lock_guard held(ucover_manager->lock_word);
    const uobject* holder = live(owner);
    if (!(holder && holder == by.get()) && now < next_lock)
        return false;
    return lock_held(by);
}

// Owner and time are read under one hold of the lock word, so they belong together. The owner is a
// raw pointer and is not kept alive by the view.
cover::lock_view cover::lock_state() const
{
    lock_guard held(ucover_manager->lock_word);
    return {live(owner), next_lock};
}

// The caller must hold the lock word. The same owner may lock repeatedly and adds to the count;
// another living owner means refusal. If the old owner has died, the cover is taken over and its
// count restarts at 1, whatever it was.
bool cover::lock_held(const gtl::weak_ptr<uobject>& by)
{
    uobject* holder = live(owner);
    if (holder && holder == by.get()) {
        // An 8-bit count that wrapped would read as free.
        if (lock_count == 255) {
            rlog("!P cover %u: its owner holds it 255 times; the lock count stays at 255", cover_id);
            return true;
        }
        ++lock_count;
        return true;
    }
    if (holder)
        return false;
    owner = by;
    lock_count = 1;
    return true;
}

bool cover::unlock(const gtl::weak_ptr<uobject>& by, u32 delay_ms)
{
    lock_guard held(ucover_manager->lock_word);
    if (owner.get() != by.get())
        return false;
    if (lock_count > 0)
        --lock_count;
    // Only the last unlock frees the cover: a count of 2 drops to 1 and the owner stays. At 0 the
    // reopening delay starts, so a delay of 3000 ms at time 10000 closes the cover to
    // try_lock_open until 13000.
    if (lock_count == 0) {
        owner.reset();
        next_lock = saturated_deadline(now_ms(), delay_ms);
    }
    return true;
}

void swap(cover& a, cover& b)
{
    // A fresh base has no shared part: every weak pointer to either reads
    // empty from here on.
    for (cover* each : {&a, &b}) {
        gtl::intrusive_base* base = each;
        base->~intrusive_base();
        new (base) gtl::intrusive_base();
    }
    // The three copies exchange fields only. The bases stay in their slots, which is why old weak
    // pointers had to be emptied first: they would now name the other cover.
    cover kept = a;
    a = b;
    b = kept;
}

// The word is 0 when free and -1 when held. It records no holder, so a thread that takes it twice
// waits for itself forever.
lock_guard::lock_guard(std::atomic<s32>& word) : m_word(word)
{
    for (;;) {
        // Reset on each round, because a failed exchange overwrites it with the value found.
        s32 expected = 0;
        if (m_word.compare_exchange_weak(expected, -1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        // Waits with plain reads, which disturb other cores less than repeated exchanges, and
        // tries again once the word reads 0.
        while (m_word.load(std::memory_order_relaxed) != 0)
            threading::spin_pause();
    }
}

lock_guard::~lock_guard()
{
    m_word.store(0, std::memory_order_release);
}

// ---- groups, links and pe links -----------------------------------------------------------

void group::load_dynamic(u_archive& in)
{
    name = in.r_str(0, "name");
}

void group::save_dynamic(u_archive& out) const
{
    out.w_str(0, "name", "stringz", name);
}

void link::load_dynamic(u_archive& in)
{
    from = read_link(in, "from");
    to = read_link(in, "to");
    move_action = read_motion(in, "move_action");
    move_action_add = read_motion(in, "move_action_add");
    cost = in.r_u32(0, "cost");
    trans_frame = in.r_u16(0, "trans_frame");
    trans_speed = in.r_u8(0, "trans_speed");
    // Stored as 32 bits, but only the low 8 are kept.
    lnk_type = u8(in.r_u32(0, "lnk_type"));
    // Fields of an older layout, read past.
    in.r_u32(0, "type");
    in.r_u8(0, "anim_state");
    in.r_u8(0, "mental_state");
}

void link::save_dynamic(u_archive& out) const
{
    out.w_cover_link(0, "from", "cover_link", stored_id(from));
    out.w_cover_link(0, "to", "cover_link", stored_id(to));
    out.w_str(0, "move_action", "animation_str", move_action);
    out.w_str(0, "move_action_add", "animation_str", move_action_add);
    out.w_u32(0, "cost", "u32", cost);
    out.w_u16(0, "trans_frame", "u16", trans_frame);
    out.w_u8(0, "trans_speed", "u8", trans_speed);
    out.w_u32(0, "lnk_type", "u32", lnk_type);
    // Fixed values fill the places of the three fields that load_dynamic reads past, so the record
    // keeps its layout.
    out.w_u32(0, "type", "u32", 0);
    out.w_u8(0, "anim_state", "u8", 255);
    out.w_u8(0, "mental_state", "u8", 255);
}

// Unlike a cover link, this record has no motions and keeps its anim_state and mental_state.
void pe_link::load(u_archive& in)
{
    from = read_link(in, "from");
    to = read_link(in, "to");
    cost = in.r_u32(0, "cost");
    anim_state = in.r_u8(0, "anim_state");
    mental_state = in.r_u8(0, "mental_state");
}

void pe_link::save(u_archive& out) const
{
    out.w_cover_link(0, "from", "cover_link", stored_id(from));
    out.w_cover_link(0, "to", "cover_link", stored_id(to));
    out.w_u32(0, "cost", "u32", cost);
    out.w_u8(0, "anim_state", "u8", anim_state);
    out.w_u8(0, "mental_state", "u8", mental_state);
}

} // namespace ucover

// Covers are found by id alone, so the guid plays no part and validate_guid clears it.
gtl::weak_ptr<ucover::cover> ucover_link_base::link(u16 id, const guid* identity)
{
    (void)identity;
    return ucover_manager->find(id);
}

u16 ucover_link_base::id_of(const ucover::cover& item)
{
    return item.cover_id;
}

void ucover_link_base::validate_guid(guid* identity)
{
    if (identity)
        *identity = guid{};
}
