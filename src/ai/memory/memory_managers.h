#pragma once
// This room, ai/memory/, holds what a brain remembers and what its squad
// shares: the brain's memory (base_memory_manager) with its six
// sub-managers, the squad (brain_unit_group, brain_unit_group.h) with its
// member table, and the level's storage of squads (ai/brain_group_storage.h).
//
// A complete memory has six sub-managers: visual, sound, hit, enemy, threat
// and object. The visual one holds its two blocks of vision parameters (the
// body's own and the one the perception reads each update), its state value,
// the objects it remembers as interests and its records of what it saw: an
// object within the vision range (all around within the backward range) and
// field of view of the second block, whose eye a clear line reaches from the
// owner's eye, is seen (visible, strictly, with a line of sight), and its
// record is kept, with where (its eye) and when it was seen, until
// forget_ms after.
// The enemy one selects the nearest remembered living object of a hostile
// friend type; the threat one holds the threats' mental state and current
// record (none come from the sound and hit memories yet, which remember
// nothing so far). A brain's memory counts as present only while all six
// exist: construct(owner) makes them, destroy() takes them away (a brain
// leaving its squad), and every operation that needs the memory asks
// complete() first.
//
//   memory.update(step, callbacks, view, line);   // the memory job
//   memory_space::memory_info info = memory.memory_object(enemy);
//
// Records are flat arrays (visual_memory_manager::capacity); an update
// allocates nothing.
//
// Threads: the brain's memory job (ai/brain/base_brain_unit.h) updates it on
// a task-pool thread, from the world as its perception_view saw it; the
// game thread reads and changes it only while no job of the brain is in
// flight (the brain waits for the job before it changes or destroys the
// memory), and other brains' views read it at the frame's safe point, when
// no job runs; no lock.

#include "ai/memory/feel_manager.h"
#include "ai/memory/memory_records.h"
#include "ai/memory/perception_view.h"
#include "ai/memory/visibility.h"
#include "core/archive/serializable_callback.h"
#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/threading/fastdelegate.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

// Whether a straight line from `from` reaches the target's eye at `to`,
// nothing but the looker and the target in the way.
using sight_line = fastdelegate::FastDelegate<bool(const _vec3<float>& from, const _vec3<float>& to,
                                                   const sighted_object& looker, const sighted_object& target)>;

// Two friend types are hostile when both are set and differ, or one is
// hostile to all (the rule of the entities' is_enemy).
bool hostile_friend_types(u32 a, u32 b);

// What the visual memory remembers of one object.
struct visual_record {
    // The record with its visual flag set: what memory_object answers.
    memory_space::memory_info data;
    const uobject* identity = nullptr;
    // As of the last update.
    u8 visible = 0, visible_strict = 0, los = 0;
};

class visual_memory_manager : public feel_manager {
public:
    // Binds the memory and subscribes the debug drawing (event 0).
    void construct(base_memory_manager* memory) override;
    void destroy() override;
    // Draws nothing (the debug options are read by the debug drawing
    // when it comes).
    void debug_render(void*) {}

    static constexpr u32 capacity = 16;
    // How long a record outlives the object's last sight.
    static constexpr u32 forget_ms = 30000;

    vision_parameters params[2];
    // Reset when the parameters change, so that the next update starts over.
    u32 state = 0;
    // The objects the brain looks at as interests.
    u_vector<gtl::weak_ptr<uobject>> interests;
    // Updates asked for by the brain's frame (try_update); the perception
    // that answers them comes with the AI's perception work.
    u32 update_requests = 0;

    // A template so that this header needs no complete uobject: the callers
    // instantiate it.
    template <class Object = uobject>
    bool find_interest(const Object* object) const
    {
        for (const gtl::weak_ptr<uobject>& interest : interests)
            if (object && interest.get() == object)
                return true;
        return false;
    }
    // Asks for a vision update when one is due.
    void try_update() { ++update_requests; }
    void clear()
    {
        interests.clear();
        count = 0;
    }

    // The sight of one update: every object of the view in range and field
    // of view whose line is clear is seen and recorded; records past
    // forget_ms go.
    void update(const perception_view& view, const sight_line& line);
    const visual_record* find(const uobject* object) const;
    bool visible(const uobject* object) const;
    bool visible_strict(const uobject* object) const;
    bool los(const uobject* object) const;
    // The memory keeps no ghosts yet: no time, no position.
    u32 ghost_time(const uobject* object) const { return (void)object, 0; }
    const _vec3<float>* ghost_pos(const uobject* object) const { return (void)object, nullptr; }
    // The threat's object is in sight.
    bool valid_threat(const memory_space::object_data& data) const;
    void update_vision_triggers() {}

    visual_record records[capacity];
    u32 count = 0;

private:
    bool in_view(const perception_view& view, const sighted_object& other);
    visual_record& record_for(const sighted_object& other, u32 now);
    void forget(u32 now);

    // cos(fov / 2) of the fov it was taken for.
    float m_fov = -1;
    float m_half_fov_cos = 0;
};

class sound_memory_manager : public feel_manager {
public:
    void clear() {}
};

class hit_memory_manager : public feel_manager {
public:
    void clear() {}
};

class enemy_memory_manager {
public:
    // The enemy the memory chose; empty for none.
    gtl::weak_ptr<uobject> selected;
    const uobject* selected_identity = nullptr;
    // The brain has had an enemy since its last free state.
    u8 had_enemy = 0;
    void force_free_state();
    // The nearest remembered object that the view shows alive and hostile
    // (the weak reference is only written when the choice changes).
    void update(const perception_view& view, const visual_memory_manager& visual);
};

class threat_memory_manager {
public:
    // The mental state the threats call for (an emental_state value).
    u8 mental_state = 0;
    // The current threat's record; null for none.
    memory_space::object_data* current = nullptr;
    void force_free_state()
    {
        mental_state = 0;
        current = nullptr;
    }
    // The kind of threat a memory is (4 an uber threat); none is known yet.
    u32 threat_type(const memory_space::memory_info& info) const { return (void)info, 0; }
};

class object_memory_manager {
public:
};

class base_memory_manager {
public:
    enum part : u8 { visual_part, sound_part, hit_part, enemy_part, threat_part, object_part, part_count };
    static constexpr u8 all_parts = (1u << part_count) - 1;

    // Made with all six parts (the brain constructs it for its body when
    // it joins its squad, destroys it when it leaves).
    base_memory_manager() = default;
    // The visual memory's subscription goes with it.
    ~base_memory_manager() { destroy(); }
    base_memory_manager(const base_memory_manager&) = delete;
    base_memory_manager& operator=(const base_memory_manager&) = delete;
    // All six parts, for `owner`.
    void construct(uobject* owner);
    // No part left: the memory is absent until the next construct.
    void destroy();
    // Without the part (a brain built short of it).
    void drop(part which);
    bool has(part which) const { return (m_parts & (1u << which)) != 0; }
    bool complete() const { return m_parts == all_parts; }
    uobject* owner() const { return m_owner; }

    visual_memory_manager* visual() { return has(visual_part) ? &m_visual : nullptr; }
    sound_memory_manager* sound() { return has(sound_part) ? &m_sound : nullptr; }
    hit_memory_manager* hit() { return has(hit_part) ? &m_hit : nullptr; }
    enemy_memory_manager* enemy() { return has(enemy_part) ? &m_enemy : nullptr; }
    threat_memory_manager* threat() { return has(threat_part) ? &m_threat : nullptr; }
    object_memory_manager* object() { return has(object_part) ? &m_object : nullptr; }
    const visual_memory_manager* visual() const { return has(visual_part) ? &m_visual : nullptr; }
    const enemy_memory_manager* enemy() const { return has(enemy_part) ? &m_enemy : nullptr; }
    const threat_memory_manager* threat() const { return has(threat_part) ? &m_threat : nullptr; }

    // The memory's own answer to a change of mental state (the vision
    // parameters follow it with the perception work).
    void on_mental_state_change(u8 state) { m_mental_state = state; }
    u8 mental_state() const { return m_mental_state; }

    // Ages and refreshes every memory from the view; callbacks for the
    // game thread would go to `out` (none yet). A memory short of a part
    // does nothing.
    void update(u32 delta, u_hvector<serializable_callback, 2>& out, const perception_view& view,
                const sight_line& line);
    // The merged record of an object (an empty one for an object in no
    // memory; the sound and hit memories add nothing yet, so the record is
    // the visual memory's own, not a copy) and of a threat's record.
    const memory_space::memory_info& memory_object(const uobject* object) const;
    memory_space::memory_info memory_threat(const memory_space::object_data& data) const;
    // Whether the memory believes the object alive (false when it does not
    // remember it).
    bool memory_is_alive(const uobject* object) const;
    // The owner's member bit in its squad, as the memory last took it.
    u32 group_mask() const { return m_group_mask; }
    void group_mask(u32 mask) { m_group_mask = mask; }

private:
    visual_memory_manager m_visual;
    sound_memory_manager m_sound;
    hit_memory_manager m_hit;
    enemy_memory_manager m_enemy;
    threat_memory_manager m_threat;
    object_memory_manager m_object;
    uobject* m_owner = nullptr;
    u32 m_group_mask = 1;
    u8 m_parts = all_parts;
    u8 m_mental_state = 0;
};
