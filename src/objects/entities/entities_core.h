#pragma once
// This folder, objects/entities/, holds the entity registry (below) and its
// lists: ids and lookup, links, the deferred request queues, entity lists of
// levels and saves, and the level's set-up and tear-down
// (entities_server.h). Spawning and cloning are in objects/spawning/.
//
// The entity registry: the owner of every world object of a session,
// reached through g_entities while a session exists (null otherwise).
//
// Ownership and lookup. The registry holds the only owning reference of
// each registered object in a table sorted by 16-bit entity id; everything
// else holds weak references or u_link values. Ids 0 to 255 are player ids
// (the player and what travels with it between levels), 256 to 65,279
// ordinary ids, 0xFFFF "no id" (objects that are never found by id). The
// server form (entities_server.h) draws the ids.
//
// Deferred requests. Threads other than the owner of an object never change
// it directly: they queue a request here and one of four passes carries it
// out at a fixed point of the frame:
//   physics pass  hits, trigger reports, controller contacts: the end of each
//                 game frame, on the game thread; then deaths, as a task-pool
//                 job (at once when asked) that holds the serial-job claim
//                 alone;
//   serial pass   reparenting, unparenting, detaching and delayed
//                 destruction, attaching by ids, physics links: each serial
//                 frame on the main thread;
//   attach pass   attaching by ids and by reference, right after it.
// Each queue has its own lock (the three physics queues share one that
// their deliverer holds, re-entrant so that a hit handler may queue more
// hits); a pass swaps the whole queue out under the lock and works outside
// it, so requests made meanwhile wait for the next pass. A queue holds at
// most 65,535 requests: beyond that a register_* call answers false.
//
// The serial-job count is a shared-or-exclusive claim on entity state:
// task-pool jobs that read entity state add one while queued or running;
// ser_lock takes it alone (-1). Every wait on it runs queued jobs meanwhile.
// The death job writes what deaths change (health, and so is_alive; a
// body's transform and collision form as its ragdoll takes over) only under
// the claim alone, so a job reading them from a worker holds a share (the
// level's use-flag pass and the bullets' jobs do, added by ser_share on the
// game thread).
//
// Threads: lookups, registration and the register_* functions may be called
// from any thread, except register_reparent, register_unparent,
// register_attach by ids and register_physics_link, which belong to the
// game and main threads (they lock anyway). Weak references handed out keep
// nothing alive: a caller that uses an object across a call takes a strong
// reference first.

#include <atomic>
#include <cassert>

#include "core/containers/u_map.h"
#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/mutex.h"
#include "core/threading/owner_spin_lock.h"
#include "core/types.h"
#include "network/net_clone_item.h"
#include "objects/base/u_link.h"
#include "objects/entities/request_queue.h"
#include "physics/world/hit_info.h"
#include "physics/world/hit_trigger.h"
#include "vEdiroz/level/serial_clone_item.h"

class archive_stable;
class u_archive;
class u_archive_storage;
class uobject;
template <class Archive>
class archive_array_stream;
namespace urender {
class model;
}

class entities_core {
public:
    using object_ref = gtl::weak_ptr<uobject>;
    using object_ptr = gtl::intrusive_ptr<uobject>;

    static constexpr u16 no_id = 0xFFFF;
    static constexpr u16 player_ids = 256;

    // Old id to new id, for the objects of a load with remapped ids or of a
    // move between the id ranges; handed to uobject::correct_links.
    using id_map = u_map<u16, u16>;

    // ---- queue records ---------------------------------------------------
    struct hit_info {
        object_ref target;
        ::hit_info hit;
    };
    struct hit_trigger_info {
        object_ref target;
        hit_trigger trigger;
    };
    struct controller_hit_info {
        object_ref first;
        object_ref second;
    };
    struct reparent_info {
        guid child_guid;
        guid parent_guid;
        u16 child_id;
        u16 parent_id;
        u8 flag;
    };
    struct unparent_info {
        _matrix transform;
        guid identity;
        u16 id;
    };
    struct attach_info {
        matrix_43T offset;
        str_shared point;
        guid child_guid;
        guid parent_guid;
        u16 child_id;
        u16 parent_id;
        // Bits 0 to 2: the three switches of uobject::attach.
        u8 flags;
    };
    struct attach_info2 {
        matrix_43T offset;
        str_shared point;
        object_ref child;
        guid parent_guid;
        u16 parent_id;
    };
    struct physic_link_info {
        object_ref object;
        // Empty when the target is given by id.
        object_ref target;
        str_shared object_point;
        str_shared target_point;
        float distance;
        guid target_guid;
        // 0 when the target is given by reference.
        u16 target_id;
    };
    struct detach_info {
        object_ref object;
        // 0 detach only; 1 destroy in this pass; n > 1 destroy n - 1 serial
        // frames later. Only the low 8 bits count.
        u32 countdown;
    };

    entities_core();
    // ---- virtual operations, in this order --------------------------------
    virtual ~entities_core();
    virtual bool is_server() const { return true; }
    virtual bool is_client() const { return false; }
    // Ends the session's requests: every queue but the death queue is
    // emptied without being performed, the skeleton manager is told and
    // every manager drops its cached static data.
    virtual void disconnect();
    // The objects' output of the frame, when no level runs its own.
    virtual void update_output() {}
    // Writes the id into the object and stores it under that id; false, with
    // the table unchanged, when the id is taken (the first object keeps it)
    // or the table is full. A refused object must not be kept as if it were
    // registered.
    virtual bool e_register(const object_ref& object, u16 id);
    // Unloads the object (unless keep_loaded), commits the spatial database
    // and drops the table's entry of this very object; true when there was
    // one. The object dies here when nothing else owns it.
    virtual bool e_unregister(const object_ref& object, int keep_loaded);

    // ---- session steps of the level code --------------------------------
    // Unregisters every object queued for destruction, first in first out,
    // including those queued meanwhile. Main thread.
    virtual void e_garbage_collect();
    // Builds the level named `map`, from the save `save_name` when it is
    // not null; on the calling (secondary) thread. False, after a "!" line,
    // when the level or the save could not be set up. The default reports
    // that no level can be built.
    virtual bool map_setup(const char* map, const char* save_name);
    // Marks the object for destruction: in a network game (unless
    // local_only) the network is asked to destroy it everywhere; else it
    // is queued (e_destroy_net).
    virtual void e_destroy(const object_ref& object, int local_only);

    // ---- spawning and destruction (entities_spawn.cpp) -----------------
    // Creates the object through the class registry, names it (when the
    // name is not empty), registers it under `id`, loads its spawn data and
    // queues its attachment to the parent (dropped for no_id); a root joins
    // the network's relevant set. A class the registry cannot make, or one
    // that is no world object, is logged ("!G") and answers empty, as does
    // an id the table refuses (the object is then unloaded and let go). The
    // two booleans have no effect.
    object_ref e_spawn(u16 version, u32 class_id, u32 static_id, u16 id, u16 parent_id, const str_shared& point,
                       const matrix_43T& offset, const str_shared& name, u_archive& record, bool, bool,
                       int attach0, int attach1);
    // Queues the living object for garbage collection. In a single-player
    // level that has run five frames, the player and its hands or knife are
    // refused ("#!") and only lose their parent.
    void e_destroy_net(const object_ref& object);
    // Asks the network to destroy a living object softly.
    void e_destroy_soft(const object_ref& object);
    // The receiving side: the object keeps living without an id until it
    // is collected (single play, or everything being destroyed) or has
    // faded out (a network game's effects; other kinds are collected).
    void e_destroy_soft_net(const object_ref& object);
    // Destroys every object: the roots are queued (children go with them)
    // and collected at once, after the task pool ran dry.
    void e_destroy();
    void e_dump() {}
    // Reads the record's head and spawns it under `wanted` (no_id: the
    // record's id), claimed like a loaded record's; a wanted id marks the
    // object a clone. Empty when the id cannot be had.
    object_ref e_spawn(u16 version, u_archive& record, int ordinary_only, int, u16 wanted);
    // Spawns under `id` (no_id: a new ordinary id; else the id when free),
    // places the object at `transform` when given and appends it to `out`.
    object_ref e_init(u_vector<object_ref>& out, u16 version, u32 class_id, u32 static_id, u16 parent_id,
                      const str_shared& point, const matrix_43T& offset, const str_shared& name,
                      const _matrix* transform, u_archive& record, bool, bool, bool, u16 id, int attach0,
                      int attach1);
    // An object without an id and without spawn data (free effects): kept
    // by the table, found by no lookup.
    object_ref e_init_dynamic(u_vector<object_ref>& out, u16 version, u32 class_id, u32 static_id,
                              const str_shared& name, const _matrix* transform);
    // Registers the object again under the wanted id (player: a player id)
    // or the one the generator gives instead. With no id to be had the
    // object keeps its old one ("!"). The guid is not used.
    void e_change_id(const object_ref& object, u16 wanted, const guid*, int player);
    // Moves the object and its tree into the player range (player_mode) or
    // the ordinary range, noting each move in `map` and each moved object
    // in `changed`.
    void correct_players_ids(const object_ref& object, u_vector<object_ref>& changed, id_map& map, int player_mode);
    // The object's descendants, depth first, whose ids are player ids
    // (player_mode) or ordinary ids; a dynamic child is skipped with its
    // subtree. The object itself is never listed.
    static void e_collect_recursive_player(const uobject& object, u_vector<object_ref>& out, int player_mode);
    // Takes the object into the table without an id (found by no lookup);
    // used for objects that are never saved.
    void e_append_no_id(const object_ref& object);

    // ---- entity lists (entities_persist.cpp) ---------------------------
    static constexpr u16 list_version = 30;
    static constexpr u16 last_string_version = 24;

    // The fixed head of an entity record.
    struct spawn_record {
        u32 class_id = 0xFFFFFFFF;
        u32 static_id = 0xFFFFFFFF;
        str_shared point;
        u16 id = 0xFFFF;
        u16 parent_id = 0xFFFF;
        matrix_43T offset;
    };

    // The list version (30), in place.
    static void e_save_params(u_archive& out);
    // The version of the section "entities_params"; false (version
    // untouched) when the section is missing or short.
    static bool e_load_params(u_archive& in, u16& version);
    static void e_save_init_data(u_archive& out, u32 class_id, u32 static_id, u16 id, u16 parent_id,
                                 const gtl::intrusive_ptr<urender::model>& model, const str_shared& point,
                                 const matrix_43T& offset);
    // Both forms: up to version 24, while level or save data is read
    // (engine serialization 2), class and static data are strings whose
    // CRC-32 is the id.
    static void e_load_initial_data(u16 version, spawn_record& out, u_archive& in);
    // The object's entity record: its spawn record, then its spawn data.
    void e_save(uobject& object, u_archive& record);
    // The parameters and the array "entities" of every registered object
    // that is not dynamic, in id order, under the table lock.
    void e_save(u_archive& list);
    // The object (when include_self and not dynamic), then depth first
    // every descendant; a dynamic child is skipped with its subtree.
    void e_save_recursive(uobject& object, archive_array_stream<u_archive>& records, int include_self);
    // Spawns every record of the array under its stored id and appends the
    // objects to `out`. A record whose class cannot be made or whose id is
    // taken (or gets no player id) is logged and skipped, its claimed id
    // given back. Records of a kind that can be made are read to their end
    // even when skipped; in a list whose records lie in place, a record of
    // an unknown class ends the list ("!"), as its length is unknown.
    void e_load_recursive(u16 version, u_vector<object_ref>& out, archive_array_stream<u_archive>& records,
                          int ordinary_only);

    // The further arrays of a load with remapped ids, with their versions
    // and out lists, taken in step from the front.
    struct further_lists {
        const u16* versions = nullptr;
        archive_array_stream<u_archive>* const* arrays = nullptr;
        u_vector<object_ref>* const* lists = nullptr;
        u32 left = 0;

        bool waiting() const { return left > 0 && arrays[0] && lists[0]; }
        void advance()
        {
            ++versions, ++arrays, ++lists;
            --left;
        }
    };
    // Spawns every record under a remapped id (process_remap); before a
    // record with an ordinary id, a waiting further array is loaded first
    // the same way. Records that cannot be had are skipped as above, each
    // leaving an empty place in `out`: the carried objects' active states
    // are read by place, so a skipped record must not hand its state to
    // the object after it.
    void e_load_recursive(u16 version, id_map& map, archive_array_stream<u_archive>& records,
                          u_vector<object_ref>& out, further_lists& further);
    // The carried-over player: the first array and every further one with
    // one map, then correct_links with the map on every object loaded.
    void e_load_recursive_player(u16 version, archive_array_stream<u_archive>& records, u_vector<object_ref>& out,
                                 further_lists further);
    // The new ids of a record: a player id is kept when it is free, and
    // when the level holds it the record takes the lowest free player id,
    // noted in the map (logged), so that the carried object and the links
    // naming it come along; an ordinary id takes its mapped id, or a new
    // one noted in the map (the lowest free player id for a parented
    // record, else the id itself when free); a parent id the map holds
    // follows it. False (logged) when no id can be had.
    bool process_remap(id_map& map, u16& id, u16& parent_id);

    // ---- cloning (entities_clone.cpp) -----------------------------------
    // A copy is the source's entity record written into a memory archive
    // and spawned again under a new id. The copies of a tree get an id map
    // (source id to copy id) where the network needs every machine to agree
    // on the ids: the host reserves them beforehand (prepared clones), and
    // the peers spawn the records it sends.

    // One prepared copy (vEdiroz/level/serial_clone_item.h: a list of them
    // is a stack of groups, each opened by a marker).
    using clone_item = serial_clone_item;
    static_assert(serial_clone_item::no_id == no_id);

    // Spawns the entity record under `id` (no_id: a new one) as a child of
    // `parent_id`, placed at `transform`; with clear_point the record's
    // attachment point is dropped. Runs the serial pass when asked.
    object_ref e_clone(u16 version, u_vector<object_ref>& out, u16 parent_id, const _matrix& transform,
                       u_archive& record, bool, u16 id, bool clear_point, bool run_serial);
    // Copies the source through `storage` (with the shared string table
    // when given) under `parent`, at the source's world transform; the copy,
    // marked a clone, lands in `clone` (empty when no id could be had).
    void e_clone(uobject& source, const object_ref& parent, object_ref& clone, u_archive_storage& storage,
                 archive_stable* table, bool, u16 id, bool clear_point, bool run_serial);
    // Copies the source (unless dynamic) and then, depth first, its tree,
    // each copy a child of its parent's copy; sources and copies are listed
    // in step. Subtrees are attached (serial pass) before their parent's
    // call goes on.
    void e_clone_recursive(uobject& source, u_vector<object_ref>& sources, u_vector<object_ref>& clones,
                           u_archive_storage& storage, archive_stable* table, const object_ref& parent, bool,
                           bool clear_point, int depth);
    // The same without a parent for the copy of the source, through a
    // memory archive and string table of its own.
    void e_clone_recursive(uobject& source, u_vector<object_ref>& sources, u_vector<object_ref>& clones, bool,
                           bool clear_point);
    // On the host of a network game only: reserves a copy id for the source
    // and every non-dynamic descendant and pushes their items, children
    // first. A tree that gets no id (every id taken) gets no items.
    void e_clone_prepare(uobject& source, u_vector<clone_item>& items, u16 parent_clone_id);
    // On the host: gives the reserved ids back.
    void e_clone_unprepare(const u_vector<clone_item>& items);
    // Whether the id is held for a prepared copy: taken from the registry's
    // ids (a registry that draws none takes every id as asked) and held by
    // no registered object.
    virtual bool e_id_reserved(u16 id);
    // An ordinary id drawn from the generators for a copy the host sends
    // (no_id when none is left), and one given back.
    u16 e_reserve_id() { return claim_id(no_id, 1); }
    void e_release_id(u16 id) { release_id(id); }
    // Performs prepared copies, popping the items: each copy takes its
    // item's id and its parent's copy as parent, and each group's copies
    // correct their links with the group's id map. A source that is gone
    // is skipped (its id stays reserved, as the peers were told of it).
    void e_clone_recursive(u_vector<clone_item>& items, u_vector<object_ref>& sources, u_vector<object_ref>& clones,
                           u_archive_storage& storage, archive_stable* table, bool, bool clear_point);
    // The same through a memory archive and string table of its own.
    void e_clone_recursive(u_vector<clone_item>& items, u_vector<object_ref>& sources, u_vector<object_ref>& clones,
                           bool, bool clear_point);
    // Copies sent by the host: `count` entity records back to back, each
    // spawned under the next of `ids` (claimed; another id when taken) as
    // a child of `parent_id` and placed at the parent's world transform.
    // Damaged storage or a record that cannot be made ends the copies ("!").
    void e_ui_clone_smpl(u_archive& storage, u32 count, const u16* ids, u16 parent_id);
    // Whole entity lists sent by the host, one after another until `count`
    // ids are used: each record takes the next id, its parent's copy (or
    // `root_parent_id` for a record whose parent is not in its list), and
    // every list's copies correct their links with the list's id map.
    // Storage that runs out of lists ends the copies ("!").
    void e_ui_clone_cmlx(u_archive& storage, u32 count, const u16* ids, u16 root_parent_id);

    // ---- lookup ----------------------------------------------------------
    // Empty for no_id and, while player_loading is set, for every id of 256
    // or more; else e_find_simple. The guid is not compared.
    object_ref e_find(u16 id, const guid* identity = nullptr);
    object_ref e_find_simple(u16 id);
    // The first object in id order with exactly this interned name that is
    // not a clone.
    object_ref e_find(const str_shared& name);
    // Whether e_find refuses the id in the current mode.
    bool refuses(u16 id) const
    {
        return id == no_id || (player_loading.load(std::memory_order_relaxed) && id >= player_ids);
    }
    // Entries in the table.
    u32 size();
    // Calls visit(object) for the table's entries from `cursor` on (limited
    // to the last entry), wrapping after the last, until visit answers false
    // or the walk is back where it began; answers where the next walk
    // starts. An empty table visits nothing. The walk holds the table lock:
    // nothing that visit reaches may take it (asserted in debug builds),
    // since the re-entrant lock would let it change the table under the walk.
    template <class Visit>
    u32 e_walk(u32 cursor, Visit&& visit)
    {
        threading::owner_spin_lock::holder hold(table_lock());
        const u32 n = m_table.size();
        if (n == 0)
            return cursor;
        const u32 start = cursor < n ? cursor : n - 1;
        u32 at = start;
        m_walker.store(gtl::intrusive_base::current_thread_id(), std::memory_order_relaxed);
        bool more = true;
        do {
            more = visit(m_table[at].object.get());
            at = at + 1 < n ? at + 1 : 0;
        } while (more && at != start);
        m_walker.store(0, std::memory_order_relaxed);
        return at;
    }

    // ---- deferred requests: queueing ------------------------------------
    // Each copies its arguments into a record at the end of its queue and
    // answers false when the queue is full (the request is dropped).
    bool register_hit(const object_ref& target, const ::hit_info& hit);
    bool register_trigger(const object_ref& target, const hit_trigger& trigger);
    bool register_controller_hit(const object_ref& moving, const object_ref& other);
    bool register_death(const object_ref& target, const ::hit_info& hit);
    bool register_reparent(u16 child_id, const guid* child_guid, u16 parent_id, const guid* parent_guid, int flag);
    bool register_unparent(u16 id, const guid* identity, const _matrix& transform);
    bool register_attach(u16 child_id, const guid* child_guid, u16 parent_id, const guid* parent_guid,
                         const str_shared& point, const matrix_43T& offset, int s0, int s1, int s2);
    bool register_attach(const object_ref& child, u16 parent_id, const guid* parent_guid, const str_shared& point,
                         const matrix_43T& offset);
    bool register_physics_link(const object_ref& object, const str_shared& object_point,
                               const str_shared& target_point, float distance, const guid* target_guid,
                               u16 target_id);
    bool register_physics_link(const object_ref& object, const str_shared& object_point,
                               const str_shared& target_point, float distance, const object_ref& target);
    // A non-zero countdown also marks the object destroy-requested at once.
    bool register_detach_destroy(const object_ref& object, u32 countdown);

    // ---- deferred requests: passes ---------------------------------------
    // Hits, triggers and contacts, then deaths: here when `now` is non-zero,
    // else in a task-pool job. Game thread.
    void perform_deff_actions_physics(int now);
    // Deaths, under the exclusive serial-job claim.
    void perform_deff_actions_ser();
    // Main thread, while the game frame stands.
    void perform_deff_actions_serial();
    void perform_deff_actions_attach();
    // Everything at once: the loaders' and the network's way to see every
    // request carried out.
    void e_perform_deff_actions();
    void perform_deff_actions();
    void e_clone_post() { perform_deff_actions_serial(); }
    // Requests wait for their pass; a save does not start meanwhile.
    bool deff_actions_pending() const
    {
        return m_serial_pending.load(std::memory_order_acquire) || m_physics_pending.load(std::memory_order_acquire);
    }

    // ---- serial-job count --------------------------------------------------
    // Takes the claim alone, running queued jobs while shares are held.
    void ser_lock(const char* holder);
    void ser_unlock(const char* holder);
    // Adds `count` shares for jobs about to be queued, first waiting out (and
    // running queued jobs meanwhile) a caller that holds the claim alone: a
    // job queued on the game thread while the death job runs must not count
    // itself into that job's -1. Each job drops its share with a release
    // subtraction when it is done.
    void ser_share(s32 count = 1);
    // Returns once no share and no exclusive claim is held, running queued
    // jobs meanwhile.
    void wait_for_ser();
    // Blanks waiting task-pool jobs that equal the job, so that they never
    // run; how many.
    u32 remove_ser_task(const fastdelegate::FastDelegate<void()>& job);
    const str_shared& ser_holder() const { return m_ser_holder; }

    // Task-pool jobs holding a share (-1: one caller holds it alone). Job
    // owners add and drop their shares here directly.
    std::atomic<s32> ser_jobs{0};
    // 1 while everything is being destroyed; others skip work meanwhile.
    std::atomic<u32> destroying_all{0};
    // Set while the carried-over player state loads: only player ids are
    // found.
    std::atomic<u8> player_loading{0};

protected:
    // Claims the record's id for loading: id_check, or id_check_player for
    // a player id unless ordinary_only. The server form draws ids; a
    // registry without generators takes every id as asked.
    virtual u16 claim_id(u16 id, int ordinary_only)
    {
        (void)ordinary_only;
        return id;
    }
    virtual void release_id(u16 id) { (void)id; }
    // The player id when free, else the lowest free one; no_id when none.
    virtual u16 claim_player_id(u16 wanted) { return wanted; }
    // The world object of the class, or null ("!G") for a class the
    // registry cannot make or that is no world object.
    object_ptr make_world_object(u32 class_id, u32 static_id, u16 id);
    // Registers the made object under the record's id, loads its spawn
    // data and queues its attachment; empty when the table refuses the id.
    object_ref spawn_made(const object_ptr& object, u16 version, const spawn_record& head, const str_shared& name,
                          u_archive& record, int attach0, int attach1);
    // A record whose object could not be made: the claimed id (no_id:
    // none) goes back; true when the list must end there, as its records
    // lie in place and this one's length is unknown.
    bool ends_list_unmade(const u_archive& record, u16 claimed);
    // Reads a record that is not kept to its end and lets the object go.
    static void discard_record(const object_ptr& object, u_archive& record, u16 version);
    // The record's head; false (logged) when the record is damaged, which
    // ends the list.
    static bool read_head(u16 version, spawn_record& head, u_archive& in);
    // Appends a living object to a list of loaded or copied objects.
    static void list_object(u_vector<object_ref>& out, const object_ref& object);
    // Appends the object, or an empty place for a record not loaded, to a
    // list whose places match the records.
    static void list_in_place(u_vector<object_ref>& out, const object_ref& object);
    // The object's children as they are now: walks that may change the
    // children lists go over this copy.
    static u_vector<object_ref> children_of(const uobject& object);
    // A record the host sent, spawned under the id it gave: claimed here
    // too (another id when it is taken, none when every id is), placed at
    // `at` and listed. False, with nothing claimed, when the record's
    // object cannot be made, so its end is unknown.
    bool spawn_sent(u16 version, spawn_record& head, u_archive& in, u16 given, const _matrix& at,
                    u_vector<object_ref>& out);
    // The world transform of the living object with the id; the identity
    // when there is none.
    _matrix placement_of(u16 id);
    // A prepared copy: its source found by id, copied under the object
    // with `parent_id` (its parent's copy) with the reserved id; the copy,
    // or empty when the source is gone or dynamic or no copy could be made.
    object_ref clone_prepared(const clone_item& item, u16 parent_id, u_vector<object_ref>& sources,
                              u_vector<object_ref>& clones, u_archive_storage& storage, archive_stable* table,
                              bool clear_point);

private:
    struct entry {
        u16 id;
        object_ptr object;
    };

    u32 lower_bound(u16 id) const;
    // The table lock, for everything but e_walk's visitor.
    threading::owner_spin_lock& table_lock()
    {
        assert(m_walker.load(std::memory_order_relaxed) != gtl::intrusive_base::current_thread_id() &&
               "the table lock is taken from inside e_walk");
        return m_table_lock;
    }
    void help_pool();
    void queue_death_job();
    void run_death_job();
    void deliver_hits();
    void deliver_triggers();
    void deliver_contacts();
    void perform_reparents(const u_vector<reparent_info>& records);
    void perform_unparents(const u_vector<unparent_info>& records);
    void perform_detaches(const u_vector<detach_info>& records);
    void perform_attaches(const u_vector<attach_info>& records);
    void perform_attaches(const u_vector<attach_info2>& records);
    void perform_physics_links(const u_vector<physic_link_info>& records);

    // The table and the locks the fields below it use; the table lock is
    // re-entrant for its holder (a saver looking links up while the list is
    // saved under it).
    threading::owner_spin_lock m_table_lock;
    u_vector<entry> m_table;
    // The thread inside e_walk's visitor, 0 when none.
    std::atomic<u32> m_walker{0};

    threading::owner_spin_lock m_physics_lock;
    implement::request_queue<hit_info> m_hits;
    implement::request_queue<hit_trigger_info> m_triggers;
    implement::request_queue<controller_hit_info> m_contacts;

    str_shared m_ser_holder;
    threading::spin_lock m_death_lock;
    implement::request_queue<hit_info> m_deaths;
    // Death jobs queued on the task pool and not yet run.
    std::atomic<u32> m_death_jobs{0};

    threading::spin_lock m_reparent_lock;
    implement::request_queue<reparent_info> m_reparents;
    threading::spin_lock m_unparent_lock;
    implement::request_queue<unparent_info> m_unparents;
    threading::spin_lock m_attach_lock;
    implement::request_queue<attach_info> m_attaches;
    threading::spin_lock m_attach_ref_lock;
    implement::request_queue<attach_info2> m_attaches_by_ref;
    threading::spin_lock m_physics_link_lock;
    implement::request_queue<physic_link_info> m_physics_links;
    threading::spin_lock m_detach_lock;
    implement::request_queue<detach_info> m_detaches;
    threading::spin_lock m_destroy_lock;
    implement::request_queue<object_ref> m_pending_destroy;

    std::atomic<u8> m_serial_pending{0};
    std::atomic<u8> m_physics_pending{0};
};

// The object with the id in g_entities (e_find's rules); empty without a
// registry.
entities_core::object_ref a_find_entity(u16 id, const guid* identity = nullptr);

extern entities_core* g_entities;
