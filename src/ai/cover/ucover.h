#pragma once
// Covers: the points of a level where non-player characters stand or
// crouch protected, hold a combat pose or wait, owned by the level's cover
// manager, the one process-wide `ucover_manager` (made by static
// initialisation, emptied at exit).
//
// The manager keeps the covers in one array (a cover's id is its position
// in it), the names of the named covers, the cover groups, the directed
// links between covers, the links through the navigation mesh (pe links),
// the distance tables, the human combat cover records with their grid
// index, and the game-wide cover type tables. The level drives it:
//   load_static      the cover type file, during the level's static load;
//   on_load_level    the level's cover file and human combat cover file;
//   load_active / save_active   the covers' locks with the level's active
//                    data; unload_dynamic   on unload and dynamic unload.
// Every reader checks each count and id against what is really there:
// bad records are skipped with a "!G" line and the rest loads.
//
// Other objects hold covers only through weak pointers or cover links: a
// cover dies when the manager drops or moves it, and every weak pointer to
// it then reads empty; a cover link finds it again by its id.
//
// A brain keeps the cover it holds in a `ucover::cover_locker`.
//
// Threads: the tables are written only on the game thread while a level's
// covers load, unload or are edited, with no cover search running; readers
// (scripts, brains, task-pool cover searches) take no lock. A cover's lock
// fields (owner, next_lock, lock_count) change only under the global cover
// lock word (`manager::lock_word`), from the game thread and task-pool jobs,
// and the brains and searches read them under it too (`manager::may_take`).

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/owner_spin_lock.h"
#include "core/memory/u_link_t.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "animation/skeleton/ground_pos.h"

class uobject;
class u_archive;
struct guid;

namespace ground {
struct pos;
}

namespace ucover {
class cover;
}

// Told when a non-player character reaches a cover or passes one over a
// link (manager::on_pass_cover).
class icover_listener {
public:
    virtual void on_pass_cover(const gtl::weak_ptr<ucover::cover>& cover, const gtl::weak_ptr<uobject>& object) = 0;

protected:
    ~icover_listener() = default;
};

struct ucover_link_base {
    static constexpr u16 no_id = 0xFFFF;

    // The cover at that position of ucover_manager's array; empty for
    // no_id. The identity is not compared.
    static gtl::weak_ptr<ucover::cover> link(u16 id, const guid* identity);
    static u16 id_of(const ucover::cover& item);
    // Only clears a given non-zero identity.
    static void validate_guid(guid* identity);
};

// A weak pointer to a cover that finds it again by its id (try_link).
using cover_link = u_link_t<ucover_link_base, ucover::cover>;

namespace ucover {

// A cover type by its number (the cover type table's "type": 14 the
// human-combat covers, 20 wall, 21 ground, 22 ceiling; 255 any). Packed
// script parameters carry it in the third group of their whole form
// (ai/scripts/ai_params.h).
enum e_cover_type : u32 { cover_type_any = 255 };

class human_combat_cover_evaluator;
struct human_combat_cover;
class cover_locker;

// Rates one candidate of a search: the cover, the unit direction from the
// search point to it, the distance, the rate (in: the best so far; out:
// the candidate's) and a stop flag (out, starts 0). True when acceptable.
using rate_delegate = fastdelegate::FastDelegate<bool(cover*, const _vector&, float, float&, int&)>;
using cover_filter = fastdelegate::FastDelegate<bool(cover*)>;

// What every rated search asks of a candidate besides its rate.
struct cover_search_params {
    static constexpr s32 any = 255;
    // Flag bits.
    static constexpr u8 same_shape = 0x01;   // the type's shape is the NPC's pathfinding shape type
    static constexpr u8 lock_rules = 0x02;   // the cover must be free or the lock owner's
    static constexpr u8 ask_npc = 0x04;      // the NPC's accessible(cover, flag bit 4)
    static constexpr u8 no_lock_owner = 0x08;
    static constexpr u8 ask_npc_flag = 0x10;
    // The type class 4 also asks for the cover's first link to be reachable.
    static constexpr s32 linked_type = 4;

    s32 cover_type = any;
    // any: the cover itself; else the cover reached over its first pe link
    // to a cover of this type class.
    s32 pe_cover_type = any;
    u8 flags = 0;
    cover_filter filter;
};

// A candidate of sort_by_links; a rank at or below -0.001 is not ranked.
struct cover_entry {
    cover* item = nullptr;
    const struct link* link = nullptr;
    float rank = -1.0f;
};

// Bits of cover::allowed_actions.
namespace action {
inline constexpr u8 stand_fire = 0x01;
inline constexpr u8 sit_fire = 0x02;
inline constexpr u8 can_popup = 0x04;
inline constexpr u8 left_action = 0x08;
inline constexpr u8 right_action = 0x10;
inline constexpr u8 on_ai_map = 0x20;
inline constexpr u8 not_on_ai_map = 0x40;
inline constexpr u8 named = 0x80;
} // namespace action

// The editor's flag table of allowed actions: setting `bit` clears
// `excludes`.
struct cover_flag {
    const char* label;
    const char* path;
    u8 bit;
    u8 excludes;
};
extern const cover_flag cover_flags_quadra[8];
// The allowed actions after `bit` is set in `actions`, with its exclusions.
u8 set_allowed_action(u8 actions, u8 bit);

enum e_combat_pose : u8 {
    sit_left,
    sit_right,
    stand_left,
    stand_right,
    up_left,
    up_right,
    pose_none,
    pose_count
};
extern const char* const cover_tokens[pose_count];

class cover : public gtl::intrusive_base {
public:
    static constexpr u16 no_id = 0xFFFF;
    static constexpr u8 no_group = 255;
    static constexpr u8 no_type = 255;
    // Kept for the callers that name the bit.
    static constexpr u8 named_flag = action::named;

    cover() = default;
    // A copy keeps no weak pointers (intrusive_base) and no owner.
    cover(const cover& other);
    cover& operator=(const cover& other);

    bool named() const { return (allowed_actions & named_flag) != 0; }
    // The cover's world matrix: rows side axis, up, facing, position.
    _matrix create_xform() const;
    // Its type record has type class 1.
    bool human_stand() const;
    void e_ground_pos(const ground::pos& at, s32 region);
    // Its mesh position: its point in millimetres on its ground cell.
    ground::pos node() const { return {s32(position.x * 1000.0f), s32(position.z * 1000.0f), ground_cell}; }
    // Covers carry no display name in the game.
    const str_shared& debug_name() const { return str_shared::empty; }
    float radius_metres() const { return float(radius) * 10.0f / 255.0f; }

    // ---- level data ----
    void load_dynamic(u_archive& in, u16 version, u32 mode);
    void save_dynamic(u_archive& out, u32 flags) const;
    // Gives the id back to the manager's id generator.
    void unload_dynamic();
    // ---- save games ----
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;

    // ---- the lock word (under manager::lock_word) ----
    // The same owner again raises lock_count (at most 255); a cover with no
    // live owner is taken with lock_count 1. next_lock is the callers' test.
    bool try_lock(const gtl::weak_ptr<uobject>& by);
    // The last unlock frees the cover and closes it to others for delay_ms.
    bool unlock(const gtl::weak_ptr<uobject>& by, u32 delay_ms);
    // try_lock that also refuses anybody but the owner before next_lock.
    bool try_lock_open(const gtl::weak_ptr<uobject>& by, u32 now);
    // The live owner and next_lock as they stand now, read under the lock
    // word: the holder is for comparing (another thread may unlock the
    // cover right after).
    struct lock_view {
        const uobject* holder = nullptr;
        u32 next_lock = 0;
    };
    lock_view lock_state() const;

    _vector position{0, 0, 0, 1};
    s32 ground_cell = -1;
    s32 conn_reg = -1;
    u32 dist_in_dir = 0;
    gtl::weak_ptr<uobject> owner;
    // Engine ms before which nobody else may lock the cover; 0 none. The
    // clone blocks also set it to keep a cover for what they placed there.
    u32 next_lock = 0;
    u16 cover_id = no_id;
    u8 group0 = no_group;
    u8 group1 = no_group;
    u16 pe_index = no_id;
    u16 direction = 0;
    u8 cover_type_id = no_type;
    u8 allowed_actions = 0;
    u8 radius = 0;
    u8 lock_count = 0;

private:
    // try_lock's step, with the lock word held.
    bool lock_held(const gtl::weak_ptr<uobject>& by);
};

// Exchanges every field of two covers after releasing their weak
// pointers' shared parts: weak pointers to either read empty afterwards.
void swap(cover& a, cover& b);

struct group {
    str_shared name;

    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out) const;
};

// A directed step from one cover to another made with a motion.
struct link {
    cover_link from;
    cover_link to;
    str_shared move_action;
    str_shared move_action_add;
    u32 cost = 0;
    u16 trans_frame = 0;
    u8 trans_speed = 0;
    u8 lnk_type = 0;

    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out) const;
};

// A connection between two covers through the navigation mesh.
struct pe_link {
    cover_link from;
    cover_link to;
    u32 cost = 0;
    u8 anim_state = 0;
    u8 mental_state = 0;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

// One kind of cover, from the cover type file.
struct cover_type {
    str_shared name;
    str_shared model;
    _vec3<float> aabb_min{0, 0, 0};
    _vec3<float> aabb_max{0, 0, 0};
    u8 type = 0;
    u8 icon = 0;
    u8 shape = 0;
    u8 radius = 0;
    bool g2g = false;
};

struct link_inner_pair {
    u8 mask = 0;
    u8 icon = 0;
};

// A record of the level tools; the human cover evaluator reads the fields
// after the id.
struct human_combat_cover {
    u16 cover_id;
    u8 body[218];
};
static_assert(sizeof(human_combat_cover) == 220);

// The grid index of the human combat covers, ordered by (a, b).
struct hcc_index_entry {
    float position[3];
    s16 a;
    s16 b;
    u16 cover_id;
    u16 record;
};
static_assert(sizeof(hcc_index_entry) == 20);

// 65,536 ids: a bit per id (set = free), a summary word per block of 256.
class id_generator {
public:
    static constexpr u32 blocks = 256;
    static constexpr u32 words = 2048;
    static constexpr u16 none = 0xFFFF;

    id_generator() { reset(); }
    void reset();
    // Marks the id used; false when it already was.
    bool claim(u16 id);
    // The lowest free id from the hint's block on; none when all are used.
    u16 new_id();
    void release(u16 id);
    bool is_free(u16 id) const { return (m_bits[id >> 5] >> (id & 31)) & 1; }

private:
    void summarise(u32 block);

    u32 m_bits[words];
    u32 m_summary[blocks];
    u32 m_hint = 0;
};

class manager {
public:
    struct named_id {
        str_shared name;
        u16 id = cover::no_id;   // no_id: the name stands for no cover
    };

    manager();
    ~manager();

    // The cover with the id, or empty: no_id and ids at or beyond the
    // table's count find none.
    gtl::weak_ptr<cover> find(u16 id);

    // ---- driven by the level ----
    void load_static();
    // `folder` ends with a path separator.
    void on_load_level(const char* folder);
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;
    void unload_dynamic();

    // ---- level data; the level editor's and tools' entry points ----
    // `made`, when given, gets a link to every cover read.
    void load_dyn(u_archive& in, u_vector<cover_link>* made, u32 mode);
    void save_dyn(u_archive& out, u32 flags);
    // The cover type file's layout.
    void load(u_archive& in);
    void save(u_archive& out) const;
    // The level cover file's bytes ("srvc", version 8, the archive); false
    // (no covers) for a file that is not one.
    bool load_level_file(const u8* data, u32 size);
    // The human combat cover file's bytes; false, with one "!" line and no
    // human combat covers, for a damaged file.
    bool load_human_combat_covers(const u8* data, u32 size);

    cover_link spawn_cover(u_archive& in, u32 mode);
    // A copy of `made` appended as a new cover, its id its place in the
    // table (covers that later move read empty through old weak
    // pointers); empty, with a "!G" line, when no id or room is left.
    gtl::weak_ptr<cover> add_cover(const cover& made);
    // Moves every later cover one place down (weak pointers to them read
    // empty until resolved again by id) and drops the links that no longer
    // resolve.
    void destroy(cover& item);
    void spawn_group(u_archive& in);
    void destroy_group(u32 index);
    void cleanup_links();
    link* add_link(cover& from, cover& to);
    bool remove_link(const cover& from, const cover& to);
    u16 id_check(u16 id);
    u16 new_id();

    // ---- tables ----
    u8 cover_group_id(const str_shared& name) const;
    // The editor's chooser: (name, name) for every group.
    void choose_cover_group(const char* pattern, u_vector<named_id>& items) const;
    // The first link inner type whose mask shares a bit with `type`'s low
    // byte; null for none.
    const link_inner_pair* link_inner_type(u32 type) const;
    static const _vec3<float>* cover_offset(u32 pose);
    static const _vec3<float>* cover_enter270_offset(u32 pose);
    static const char* cover_name(u32 pose);
    // The array position of the first cover with that pe index, or
    // 0xFFFFFFFF.
    u32 find_cover(u16 pe_index) const;
    const cover_type* type_of(const cover& item) const
    {
        return item.cover_type_id < cover_types.size() ? &cover_types[item.cover_type_id] : nullptr;
    }

    // ---- the human combat covers ----
    // The combat cover record of `item` (binary search by id): `out` the
    // cover itself when it has one, else emptied.
    bool find_corresponding_hcc(const gtl::weak_ptr<cover>& item, gtl::weak_ptr<cover>& out);
    bool find_corresponding_hcc(const cover& item, const human_combat_cover*& record) const;
    // The nearest combat cover within `distance` across and below `height`
    // up or down from `position`: `out` and `hcc` the cover; false, outputs
    // untouched, when none lies there.
    bool find_nearest_hcc(const _vec3<float>& position, float distance, float height, gtl::weak_ptr<cover>& out,
                          gtl::weak_ptr<cover>& hcc);
    bool find_nearest_hcc(const _vec3<float>& position, float distance, float height, gtl::weak_ptr<cover>& out,
                          const human_combat_cover*& record);
    // Replaces the human combat covers: index entries and records naming
    // covers or records that do not exist are dropped; the index is sorted.
    void set_human_combat_covers(const human_combat_cover* records, u32 count, const hcc_index_entry* index,
                                 u32 entries, u8 axis);
    // The index entry of a cover at `at` for the axis flag.
    static hcc_index_entry index_entry(const _vec3<float>& at, u16 cover_id, u16 record, u8 axis);

    // In id order. Growing the table makes new covers: weak pointers to the
    // old ones read empty.
    u_vector<cover> covers;
    // In the level's order; lookups take the first entry of a name.
    u_vector<named_id> names;
    u_vector<group> groups;
    u_vector<link> links;
    bool links_sorted = true;
    u_vector<pe_link> pe_links;
    bool pe_links_resolved = true;
    u_vector<human_combat_cover> hccs;
    u_vector<hcc_index_entry> hcc_index;
    u8 hcc_axis = 1;
    u_vector<float> pe_dist_coefs;
    u_vector32<u8> pe_dist_infos;
    u_vector<str_shared> cover_inner_types;
    u_vector<named_id> cover_inner_chooser;
    u_vector<cover_type> cover_types;
    u_vector<link_inner_pair> link_inner_types;
    id_generator ids;
    // The global cover lock word: 0 free, -1 held (covers' lock fields).
    std::atomic<s32> lock_word{0};

    // ---- queries (cover_queries.cpp) ----
    // Searches run on the game thread and on task-pool jobs; they read the
    // tables, change lock fields under lock_word, and sort or resolve the
    // link tables and rebuild the position table once under their own lock
    // words.
    static constexpr float worst_rate = -3.4028235e38f;
    // The best cover within `radius` of `point`; stops on a stop flag.
    void find_cover_near_point(gtl::weak_ptr<cover>& out, uobject* npc, const _vector& point, float radius,
                               rate_delegate rate, const cover_search_params& params);
    // Two searches in one walk over the same candidates.
    void find_cover_near_point2(gtl::weak_ptr<cover>& out_a, gtl::weak_ptr<cover>& out_b, uobject* npc,
                                const _vector& point, float radius, rate_delegate rate_a, rate_delegate rate_b,
                                const cover_search_params& params_a, const cover_search_params& params_b);
    // Rates every cover and holds the best in `locker` for `owner` (really
    // locked with params' lock_rules); true when it stopped on a held cover.
    bool find_cover(cover_locker& locker, const gtl::weak_ptr<uobject>& owner, uobject* npc, const _vector& point,
                    rate_delegate rate, const cover_search_params& params);
    // Tests and rates one candidate; the candidate's stop flag when it became
    // the new best, else false.
    bool process_cover(cover& item, gtl::weak_ptr<cover>& best, float& best_rate, uobject* npc,
                       const uobject* lock_owner, const _vector& point, rate_delegate rate, int shape_type,
                       const cover_search_params& params);
    // A random cover of the group (group0 only) and type class that the NPC
    // may take; null for none.
    cover* choose_cover(const uobject* npc, u8 group_index, u8 type_class);
    // The cover whose key is the smallest at or above the point's (the last
    // when none is) and its table position; null, `index` untouched, with
    // no covers.
    cover* find_cover_ptr(const _vector& point, u32& index);
    // That table as find_cover_ptr last left it: its size and the cover at
    // an index (null past the end).
    u32 cover_ptr_count() const { return m_positions.size(); }
    cover* cover_ptr(u32 index) const { return index < m_positions.size() ? m_positions[index].item : nullptr; }
    void update_cover_ptrs();
    static float position_key(float x, float y, float z) { return (x * 0.5f + z) + (y + y); }
    void validate_links();
    void validate_pe_links();
    // The first link leaving `from` (or from `from` to `to`); links.end()
    // when none.
    link* find_link(const cover& from);
    link* find_link(const cover& from, const cover& to);
    pe_link* find_pe_link(const cover& from);
    pe_link* find_pe_link(const cover& from, const cover& to);
    // The link when the NPC may take its to-cover, else null.
    link* follow_link(link* step, const uobject* npc);
    // The first link leaving `from` sharing a bit with `mask` (0: any) whose
    // to-cover the NPC may take.
    link* follow_link(const cover& from, const uobject* npc, u8 mask);
    gtl::weak_ptr<cover> follow_pe_link(const cover& from, const uobject* npc, s32 type_class);
    // Whether `npc` may take the cover: its live owner, or no live owner
    // and the relock delay over (not under the lock word: it takes it).
    static bool may_take(const cover& item, const uobject* npc, u32 now);
    // The best human combat cover for the evaluator; the best rate.
    float find_human_combat_cover(gtl::weak_ptr<cover>& out, const human_combat_cover*& record,
                                  human_combat_cover_evaluator& evaluator, void* argument);
    // The straight and the estimated path distance of two covers (their
    // indices into the pe distance tables); -1 both when either is off the
    // mesh.
    bool est_distance(const cover& a, u32 index_a, const cover& b, u32 index_b, float& straight, float& estimated) const;
    bool est_distance(const human_combat_cover& a, const human_combat_cover& b, float& straight, float& estimated);
    // Ranks the candidates by link steps to a cover ranked 1 and sorts them
    // by rank; entries on a cycle of unranked ones stay unranked.
    void sort_by_links(u_vector<cover_entry>& entries);

    // ---- listeners: raw pointers, so a listener leaves before it goes ----
    // False when the list is full.
    [[nodiscard]] bool add_listener(icover_listener* listener);
    // Removes every entry of the listener; each removal moves the last
    // entry into its place.
    void remove_listener(const icover_listener* listener);
    u32 listener_count() const { return m_listeners.size(); }
    // Tells every listener in list order, the count read again after each
    // call, so a listener may leave from inside its call.
    void on_pass_cover(const gtl::weak_ptr<cover>& item, const link* step, const gtl::weak_ptr<uobject>& npc);

private:
    // spawn_cover without the link (no weak pointer made for it).
    cover* spawn_cover_record(u_archive& in, u32 mode);
    void read_inner_types(u_archive& in);
    void read_cover_types(u_archive& in);
    void read_link_inner_types(u_archive& in);
    void read_covers(u_archive& in, u_vector<cover_link>* made, u32 mode);
    void read_names(u_archive& in);
    void read_groups(u_archive& in);
    void read_links(u_archive& in);
    void read_pe_links(u_archive& in);
    void read_distances(u_archive& in);
    void clear_human_combat_covers();
    // The file's raw records and index, `count` of each.
    void adopt_human_combat_covers(const u8* records, const u8* index, u32 count, u8 axis);
    void validate_human_combat_covers();
    // Binary search of the records by cover id.
    const human_combat_cover* record_of(u16 cover_id) const;

    // The shared search steps of the near-point walks.
    const uobject* lock_owner_of(uobject* npc, const cover_search_params& params) const;
    // process_cover with the best kept as a plain pointer during a search.
    bool process_candidate(cover& item, cover*& best, float& best_rate, uobject* npc, const uobject* lock_owner,
                           const _vector& point, rate_delegate rate, int shape_type,
                           const cover_search_params& params);
    void sort_links_held();

    u_vector<icover_listener*> m_listeners;

    // The position is kept beside the key so that the walk's distance test
    // does not visit the covers.
    struct position_entry {
        float key;
        float x, y, z;
        cover* item;
    };
    // Sorted by key; rebuilt under m_positions_word when not valid, with
    // the covers' lowest and highest y (the walk's window need not reach
    // past them).
    u_vector32<position_entry> m_positions;
    float m_positions_low_y = 0;
    float m_positions_high_y = 0;
    std::atomic<bool> m_positions_valid{false};
    std::atomic<s32> m_positions_word{0};
    // The link tables' lazy sorting and resolving (taken again by its
    // holder without waiting).
    threading::owner_spin_lock m_links_lock;

public:
    // The covers changed: the position table is rebuilt before its next use.
    void invalidate_positions() { m_positions_valid.store(false, std::memory_order_release); }
};

// Holds the global cover lock word for a scope (compare-and-swap 0 to -1).
class lock_guard {
public:
    explicit lock_guard(std::atomic<s32>& word);
    ~lock_guard();
    lock_guard(const lock_guard&) = delete;
    lock_guard& operator=(const lock_guard&) = delete;

private:
    std::atomic<s32>& m_word;
};

// One owner's hold on at most one cover: really locked through the cover's
// lock word, or only remembered. Used from the threads that run its brain.
class cover_locker {
public:
    bool locked() const { return cover.get() != nullptr; }
    // True when the locker now holds `target` for `by`; false, unchanged,
    // when it holds another live cover for a live owner, or when `really`
    // and the cover is held by another or closed until its next_lock.
    bool lock(const gtl::weak_ptr<ucover::cover>& target, const gtl::weak_ptr<uobject>& by, u16 reuse_delay,
              bool really);
    // The cover becomes lockable by others `delay` ms after its last
    // holder lets go.
    void unlock(u32 delay);
    // A body's reuse delay as the locker keeps it: longer than the 16-bit
    // field holds is the longest it holds, never a wrapped short one.
    static u16 clamp_delay(u32 delay_ms) { return delay_ms > 0xFFFFu ? u16(0xFFFFu) : u16(delay_ms); }
    // Moves a real lock to `other` for the same owner; null only unlocks.
    bool swap(const gtl::weak_ptr<ucover::cover>& other);
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;

    gtl::weak_ptr<ucover::cover> cover;
    gtl::weak_ptr<uobject> owner;
    u16 reuse_delay = 0;
    bool realloc = false;
};

} // namespace ucover

// Never null: a manager with empty tables until a level fills them.
extern ucover::manager* ucover_manager;
