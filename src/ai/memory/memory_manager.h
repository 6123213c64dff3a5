#pragma once
// memory_manager: the engine side of one NPC's memory, the hub of its six
// sub-managers. Each sense (vision, hearing, hits) keeps an object list and
// a threat list of records in the squad's storage, one bit per member in
// the records' masks; every update runs the visual update, offers every
// valid record that this member knows to the enemy, threat and object
// memories (candidate lists, object_manager.h), lets the enemy and threat
// memories choose and caches their choices for the brain's queries.
//
//   memory.construct(owner);           // picks up the six sub-managers
//   memory.mask(1u << member_index);
//   memory.update(delta, callbacks, 0);    // the memory job
//   memory_space::memory_info info = memory.memory_object(obj, 0, 1);
//
// The game side derives from it and embeds the sub-managers; the create
// operations hand them over.
//
// Threads: update runs in the NPC's memory job on a task-pool worker, the
// jobs of one squad in parallel over the same sense lists. Each list is read
// and written only under its own spin lock: the update copies a list's
// candidates under its lock and offers them after releasing it, and every
// query (memory_object, memory_threat, memory_is_alive) holds the list's
// lock while it searches it. The cached enemy and threat infos, the
// candidate lists and the sub-manager references are written by the update
// (and construct/destroy) and read by the brain while no job of its brain
// runs.

#include "ai/memory/memory_records.h"
#include "ai/memory/object_manager.h"
#include "ai/memory/feel_manager.h"
#include "ai/memory/hit_memory.h"
#include "ai/memory/sense_lists.h"
#include "ai/memory/sound_memory.h"
#include "core/archive/serializable_callback.h"
#include "core/containers/u_hvector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;
class memory_manager;
class visual_memory_manager;

using object_candidates = base_object_manager_timed<gtl::weak_ptr<uobject>, memory_space::uobject_eq>;
using threat_candidates = base_object_manager_timed<memory_space::object_data, memory_space::threat_comparer>;

// The object memory: every perceived object is a candidate while it
// exists, none better than another; the selection moves only when the
// selected one stops being useful.
class object_memory_manager : public object_candidates {
public:
    virtual void construct(memory_manager* memory);
    virtual void destroy();
    memory_manager* memory() const { return m_memory; }
    uobject* owner() const { return m_owner; }

    bool useful(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info& info) const override;
    float evaluate(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info& info) const override;
    void update_data(gtl::weak_ptr<uobject>& key, memory_space::memory_info& info) const override;
    bool on_changing(const gtl::weak_ptr<uobject>& new_key, const gtl::weak_ptr<uobject>& old_key,
                     const memory_space::memory_info& new_info,
                     const memory_space::memory_info& old_info) const override;
    unsigned inertia_time() const override { return 2000; }
    // Records of objects that no longer exist go.
    bool should_remove(const gtl::weak_ptr<uobject>& key, u32 time,
                       const memory_space::memory_info& info) const override;

private:
    memory_manager* m_memory = nullptr;
    uobject* m_owner = nullptr;
};

// The enemy memory's engine side: a living, hostile object out of safety,
// known to some sense (seen only while vision still reports it visible), is
// a candidate; the nearest wins, a line of sight worth "los_bonus", sight
// "visible_bonus" and strict sight "visible_strict_bonus" less; a newcomer
// replaces the choice only when better by more than "change_enemy".
class enemy_memory_manager : public object_memory_manager {
public:
    bool useful(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info& info) const override;
    // The rules above; the first that fails names itself in `reason`.
    virtual bool useful_reason(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info& info, int quick,
                               const char*& reason) const;
    float evaluate(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info& info) const override;
    bool on_changing(const gtl::weak_ptr<uobject>& new_key, const gtl::weak_ptr<uobject>& old_key,
                     const memory_space::memory_info& new_info,
                     const memory_space::memory_info& old_info) const override;
};

// The threat memory's engine side: its candidates are threats' records
// (points, or objects while they exist), refreshed from the senses before
// they are ranked by distance, 1000 worse when vision confirms another
// threat in the same direction; 200 ms of inertia, a newcomer must be 50
// better; records go 200 ms after their time.
class threat_memory_manager : public threat_candidates {
public:
    virtual void construct(memory_manager* memory);
    virtual void destroy() { m_owner = nullptr; }
    memory_manager* memory() const { return m_memory; }
    uobject* owner() const { return m_owner; }

    bool useful(const memory_space::object_data& key, const memory_space::memory_info& info) const override;
    float evaluate(const memory_space::object_data& key, const memory_space::memory_info& info) const override;
    void update_data(memory_space::object_data& key, memory_space::memory_info& info) const override;
    bool on_changing(const memory_space::object_data& new_key, const memory_space::object_data& old_key,
                     const memory_space::memory_info& new_info,
                     const memory_space::memory_info& old_info) const override;
    unsigned inertia_time() const override { return 200; }
    bool should_remove(const memory_space::object_data& key, u32 time,
                       const memory_space::memory_info& info) const override;

private:
    memory_manager* m_memory = nullptr;
    uobject* m_owner = nullptr;
};

// Distance from the object's position to the info's current perceived
// position (0 without an object).
float distance_to(const uobject* from, const memory_space::memory_info& info, u32 now);

class memory_manager {
public:
    memory_manager() = default;
    virtual ~memory_manager() = default;
    memory_manager(const memory_manager&) = delete;
    memory_manager& operator=(const memory_manager&) = delete;

    // Stores the owner and takes the six sub-managers from the create
    // operations (visual, sound, hit, enemy, threat, object).
    virtual memory_manager* construct(uobject* owner);
    // Clears the owner and the six references (the game side destroys the
    // sub-managers).
    virtual void destroy();
    virtual visual_memory_manager* create_visual_memory_manager(memory_manager* memory) = 0;
    virtual sound_memory_manager* create_sound_memory_manager(memory_manager* memory) = 0;
    virtual hit_memory_manager* create_hit_memory_manager(memory_manager* memory) = 0;
    virtual enemy_memory_manager* create_enemy_memory_manager(memory_manager* memory) = 0;
    virtual threat_memory_manager* create_threat_memory_manager(memory_manager* memory) = 0;
    virtual object_memory_manager* create_object_memory_manager(memory_manager* memory) = 0;

    // The member bit, also the visual, sound and hit managers'.
    void mask(const unsigned& m);
    unsigned mask() const { return m_memory_mask; }

    // The update cycle: the visual update, the three passes over each
    // sense's lists, the removal passes and the enemy and threat choices.
    void update(unsigned delta, u_hvector<serializable_callback, 2>& callbacks, int flags);

    // What the NPC knows of an object (the cached enemy's info unless
    // no_cache; otherwise vision, hearing and hits merged).
    memory_space::memory_info memory_object(const gtl::weak_ptr<uobject>& obj, int no_cache, int only_valid) const;
    memory_space::memory_info memory_threat(const memory_space::object_data& threat, int no_cache,
                                            int only_valid) const;
    // Whether a sense holds a record of the live object for this member:
    // memory_object(obj, 1, 0) would name it.
    bool knows_object(const gtl::weak_ptr<uobject>& obj) const;
    bool memory_is_alive(const gtl::weak_ptr<uobject>& obj, int no_cache, int only_valid) const;
    // A candidate's refresh from the current records (the candidate lists'
    // update_data step).
    void update_object_data(const gtl::weak_ptr<uobject>& obj, memory_space::memory_info& info) const;
    void update_threat_data(memory_space::object_data& threat, memory_space::memory_info& info) const;

    uobject* owner() const { return m_owner; }
    visual_memory_manager* visual_memory() const { return m_visual; }
    sound_memory_manager* sound_memory() const { return m_sound; }
    hit_memory_manager* hit_memory() const { return m_hit; }
    enemy_memory_manager* enemy_memory() const { return m_enemy; }
    threat_memory_manager* threat_memory() const { return m_threat; }
    object_memory_manager* object_memory() const { return m_object; }
    bool attached() const { return m_visual && m_sound && m_hit && m_enemy && m_threat && m_object; }

    const memory_space::memory_info& enemy_info() const { return m_enemy_info; }
    const memory_space::memory_info& threat_info() const { return m_threat_info; }

protected:
    uobject* m_owner = nullptr;

private:
    template <class T>
    void offer(memory_space::objects<T>* objects, memory_space::objects<T>* threats,
               bool memory_space::memory_object::*flag, u32 now);
    // Each sense's record of obj merged into `info` (from its default).
    void merge_senses(memory_space::memory_info& info, const gtl::weak_ptr<uobject>& obj, int only_valid) const;

    visual_memory_manager* m_visual = nullptr;
    sound_memory_manager* m_sound = nullptr;
    hit_memory_manager* m_hit = nullptr;
    enemy_memory_manager* m_enemy = nullptr;
    threat_memory_manager* m_threat = nullptr;
    object_memory_manager* m_object = nullptr;
    memory_space::memory_info m_enemy_info;
    memory_space::memory_info m_threat_info;
    u32 m_memory_mask = 0;
};
