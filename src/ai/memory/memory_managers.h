#pragma once
// This room, ai/memory/, holds what a brain remembers and what its squad
// shares: the engine's memory hub (memory_manager.h) and visual memory
// (visual_memory.h), the brain's memory (base_memory_manager, their game
// side, here) with its six sub-managers, the squad (brain_unit_group, brain_unit_group.h) with its
// member table, and the level's storage of squads (brain_group_storage.h).
//
// A complete memory has six sub-managers: visual, sound, hit, enemy, threat
// and object, handed to the hub by its create operations. Until the
// vision's passes are scheduled for brains and the squad's storage gives
// the sense lists, the game side also keeps its own sight: the visual one
// holds its two blocks of vision parameters (the
// body's own and the one the perception reads each update), its state value,
// the objects it remembers as interests and its records of what it saw: an
// object within the vision range (all around within the backward range) and
// field of view of the second block, whose eye a clear line reaches from the
// owner's eye, is seen (visible, strictly, with a line of sight), and its
// record is kept, with where it stood and when it was seen, until
// forget_ms after. Beside them it keeps the three mood sets of the
// engine's parameters in force and moves those toward the set of the
// current mental state (base_visual_memory.cpp), and takes over the threats
// of alarmed friends it sees clearly.
// The enemy one chooses the NPC's enemy from the sense lists' candidates by
// the game's rules (the brain answers through memory_brain.h), keeping a
// lost enemy for its post-enemy wait; while the vision has no lists it
// takes the nearest remembered living hostile object of its own sight. The
// threat one grades the threats and drives the threat state (free,
// disturbed, light alert, alert, danger). The object one watches burning
// explosives and hands each to the squad's explosive watch
// (memory_brain.h). A brain's memory counts as present only while all six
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
// no job runs; no lock. The object memory's hand-over to the squad's
// explosive watch happens inside the job; the watch locks its own list.

#include "ai/memory/memory_brain.h"
#include "ai/memory/memory_manager.h"
#include "ai/memory/memory_records.h"
#include "ai/memory/perception_view.h"
#include "ai/memory/visibility.h"
#include "ai/memory/visual_memory.h"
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

class base_threat_memory_manager;
class agent_manager_memory;

// The game side of hearing: the squad pool's two hearing lists, the
// on/off switch (on from construction), a threshold set for each mental
// state (free, alert, danger; the one in force follows the state), and the
// threat memory told of each record written.
class base_sound_memory_manager : public sound_memory_manager {
public:
    enum mood_set : u8 { free_set, alert_set, danger_set, mood_sets };
    struct thresholds {
        float disturb = 0.12f, light_alert = 0.4f, alert = 0.6f, danger = 0.8f;
    };

    thresholds sets[mood_sets];
    bool sound_enabled = true;
    // The squad's pool the lists come from (null: no lists).
    agent_manager_memory* pool = nullptr;
    base_threat_memory_manager* threat_side = nullptr;
    // The mental state the thresholds in force were chosen for.
    u8 mental_state = 0;

    // Ignored (0) while hearing is off, unless forced.
    int on_sound(const sound_descr& descr, int forced, const str_shared& name, int unused) override;
    list* create_sounds() override;
    void destroy_sounds() override {}
    list* create_threats() override;
    void destroy_threats() override {}
    bool on_alert_sound(const memory_space::sound_object& record) override;
    bool on_danger_sound(const memory_space::sound_object& record) override;
    // Selector 0 free, 1 alert, 2 danger: each value not below 0 replaces
    // that threshold; then the set in force is chosen again. 255 and any
    // other selector change nothing.
    void set_vs_params(u8 selector, float disturb, float light_alert, float alert, float danger) override;
    // 40 and above the danger set, 1 to 39 the alert set, 0 the free set.
    void on_mental_state_change(u8 state);
    // Level data: "sound_enabled", then the twelve thresholds (free, alert,
    // danger sets); the free set is then in force.
    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out) const;

private:
    void use(const thresholds& set);
};

// The game side of sight. Beside the engine's parameters in force it keeps
// one set for each mental state (free, alert, danger) from the level data,
// the set the parameters move toward (dest_parameters) and the speed of
// that move (per second, 0 for none); a change of mood switches at once or
// starts a move, each update steps it. Changes of the parameters in force
// are made under the work lock, which the vision's pass jobs hold.
class base_visual_memory_manager : public visual_memory_manager {
public:
    enum mood_set : u8 { free_set, alert_set, danger_set, mood_sets };
    // The eanim_state that names all three sets in set_range.
    static constexpr u8 all_sets = 255;

    vision_parameters dest_parameters;
    float transition_speed = 0;
    vision_parameters sets[mood_sets];
    // Seconds; the speed toward a set is 1 / its time (0 for 0).
    u32 transition_times[mood_sets] = {0, 0, 0};
    bool vision_enabled = true;
    // The threat memory the new sights are told to (base_memory_manager).
    base_threat_memory_manager* threat_side = nullptr;

    // The engine's construct, then the destination the parameters in
    // force, no move, vision on.
    void construct(memory_manager* memory) override;
    bool on_alert_vision(memory_space::visible_object& record) override;
    bool on_danger_vision(memory_space::visible_object& record) override;
    // 0, 30 and 50 switch at once to the free, alert and danger set; 40
    // moves toward the danger set, any other state toward the alert set.
    void on_mental_state_change(u8 state);
    // The range of a set (0 free, 1 alert, 2 danger, 255 all three in that
    // order) and of the destination, the speed that set's; other values
    // change nothing.
    void set_range(u8 anim_state, float range);
    // The survival word of the parameters in force and of the three sets.
    void survival_mode(bool on);
    // One step of the move toward dest_parameters over dt ms.
    void step_transition(u32 dt);
    // Level data: "vision_enabled", then the 19 keys of each set (free,
    // alert, danger) clamped as each mood allows; the parameters in force
    // and the destination become the free set.
    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out) const;
    // Save game, after the engine's part: "_survival_mode", the 18 saved
    // fields of the parameters in force and of the destination (clamped),
    // "_transition_speed".
    void load_active(u_archive& in, u32 now) override;
    void save_active(u_archive& out, u32 now) const override;

    // The squad's pool the two lists come from (null: none, and the
    // memory keeps to its own sight).
    agent_manager_memory* pool = nullptr;
    list* create_visibles() override;
    void destroy_visibles() override {}
    list* create_threats() override;
    void destroy_threats() override {}
    void set_range(float range) override { parameters.range = range; }

    static constexpr u32 capacity = 16;
    // How long a record outlives the object's last sight.
    static constexpr u32 forget_ms = 30000;

    vision_parameters params[2];
    // Reset when the parameters change, so that the next update starts over.
    u32 state = 0;
    // The engine's update, the threats of alarmed friends in sight (from
    // the job's view), the move of the parameters, then the passes' due
    // times pulled earlier when the parameters ask for shorter waits.
    // Nothing while vision is off (0); else 1.
    u32 update(u32 dt, u_hvector<serializable_callback, 2>& callbacks, int unused) override;
    // Set by an update whose engine step reported a new event; the brain
    // takes it after the job (take_new_events) and brings its next heavy
    // update forward. Written by the memory job, read and cleared by the
    // brain's thread once the job has finished.
    bool new_events = false;
    bool take_new_events()
    {
        const bool had = new_events;
        new_events = false;
        return had;
    }
    // The view of the memory job in progress (base_memory_manager::update
    // sets it around the hub's cycle on the job's thread; null between
    // jobs).
    const perception_view* job_view = nullptr;
    // Forgets the interests and what it saw.
    void clear();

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

    visual_record records[capacity];
    u32 count = 0;

private:
    bool in_view(const perception_view& view, const sighted_object& other);
    // The record of the object, made when missing; null when the records
    // are full of objects seen in this update.
    visual_record* record_for(const sighted_object& other, u32 now);
    void forget(u32 now);

    // cos(fov / 2) of the fov it was taken for.
    float m_fov = -1;
    float m_half_fov_cos = 0;
};

// The enemy memory's game side: the brain's view (the current enemy that
// holds the NPC locked, the script's locked enemy, the navigation and the
// body's turning limits), the current enemy with its remembered record,
// the wait after it was lost, and its saved state. Until the squad's
// storage gives the sense lists, an NPC whose vision has no lists chooses
// from its own sight instead (update with the view): the nearest
// remembered living hostile object, in `chosen`.
class base_enemy_memory_manager : public enemy_memory_manager {
public:
    static constexpr u32 none = 0xFFFFFFFF;

    memory_brain* brain = nullptr;
    // End of the wait after the enemy was lost; none.
    u32 target_time = none;
    u32 post_enemy_wait_interval_static = 0;
    u32 post_enemy_wait_interval_random = 0;
    u32 enemy_inertia_time = 2000;
    u32 enemy_remember_time = 10000;
    gtl::weak_ptr<uobject> locked_enemy;
    gtl::weak_ptr<uobject> enemy;
    memory_space::memory_object enemy_memory;
    // Written by the brain after each memory update.
    bool has_enemy = false;

    // The brain's choice: the current enemy, or without the sense lists the
    // sight's (empty for none).
    gtl::weak_ptr<uobject> chosen;
    const uobject* chosen_identity = nullptr;

    using enemy_memory_manager::useful_reason;
    bool useful(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info& info) const override;
    bool useful_reason(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info& info, int quick,
                       const char*& reason) const override;
    float evaluate(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info& info) const override;
    bool should_remove(const gtl::weak_ptr<uobject>& key, u32 time,
                       const memory_space::memory_info& info) const override;
    unsigned inertia_time() const override { return enemy_inertia_time; }
    void on_changed(const gtl::weak_ptr<uobject>* old_key, const gtl::weak_ptr<uobject>* new_key) override;
    // The timed selection, the locked enemy, then the current enemy kept,
    // changed or held for the post-enemy wait.
    void update(unsigned delta) override;
    // 1 (danger) unless the enemy is only heard through a sound of a type
    // other than 4.
    int danger_type(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info& info) const;
    // Locks the enemy for a level script; false with the failing rule's
    // text in `reason`.
    bool lock_enemy(const gtl::weak_ptr<uobject>& key, const char*& reason);
    // The enemy lies within the brain's heading and pitch limits.
    bool process_cannot_turn_body(const gtl::weak_ptr<uobject>& key) const;
    void force_free_state();

    // Level data: the four "u32" parameters.
    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out) const;
    // Save game: "_target_time", the four parameters, "_locked_enemy",
    // "_enemy", the enemy memory. An entity gone loads as none.
    void load_active(u_archive& in, u32 now);
    void save_active(u_archive& out, u32 now) const;

    // The sight's choice (used while the vision has no lists).
    using enemy_memory_manager::update;
    void update(const perception_view& view, const base_visual_memory_manager& visual);

private:
    bool holds_owner_locked(const uobject** enemy_out) const;
    bool locked_alive() const;
    float target_terms(const uobject& target, const memory_space::memory_info& info) const;
    void keep_or_change(const gtl::weak_ptr<uobject>& candidate, const memory_space::memory_info& info);
};

// The threat memory's game side: threat types from what vision, hearing
// and hits say, the threat state (0 free, 10 disturbed, 20 light alert, 30
// alert, 40 danger) with its timers and counters, and its saved state.
class base_threat_memory_manager : public threat_memory_manager {
public:
    static constexpr u32 none = 0xFFFFFFFF;

    memory_brain* brain = nullptr;
    // When the light-alert band was last entered; none.
    u32 disturb_time = none;
    int state = 0;
    u32 la_free_inertia_time = 0, max_sounds_count = 0, la_alert_time = 0, vision_time_ms = 0,
        vision_period_ms = 0, survival_vision_time = 0, survival_vision_period = 0, sound_count = 0,
        sound_period = 0, a_free_inertia_time = 0;
    // Deadlines in engine time; 0 not running.
    u32 la_free_timer = 0, la_alert_timer = 0, a_free_timer = 0;
    u32 sounds_count = 0, vision_value = 0, sound_value = 0;
    bool survival_mode = false;

    void construct(memory_manager* memory) override;
    // The removal pass, then the reset of the state.
    void clear_state();
    void force_free_state() { clear_state(); }

    bool useful(const memory_space::object_data& key, const memory_space::memory_info& info) const override;
    float evaluate(const memory_space::object_data& key, const memory_space::memory_info& info) const override;
    void on_changed(const memory_space::object_data* old_key, const memory_space::object_data* new_key) override;
    // The timed selection, then the threat state machine.
    void update(unsigned delta) override;

    int threat_type(const memory_space::memory_info& info) const;
    int visual_threat_type(const memory_space::memory_info& info, bool dead, bool alive, bool enemy,
                           bool friend_) const;
    int sound_threat_type(const memory_space::memory_info& info, bool enemy) const;
    int hit_threat_type(const memory_space::memory_info& info, bool enemy) const;
    u32 vision_period() const { return survival_mode ? survival_vision_period : vision_period_ms; }
    u32 vision_time() const { return survival_mode ? survival_vision_time : vision_time_ms; }

    // Told by vision and hearing of a threat seen or heard; true when it is
    // a threat (the vision value grows by the frame's step, the sound
    // counters by 1).
    bool on_vision(const memory_space::visible_object& v);
    bool on_alert_vision(const memory_space::visible_object& v) { return on_vision(v); }
    bool on_danger_vision(const memory_space::visible_object& v) { return on_vision(v); }
    bool on_sound(const memory_space::sound_object& s);
    bool on_alert_sound(const memory_space::sound_object& s) { return on_sound(s); }
    bool on_danger_sound(const memory_space::sound_object& s) { return on_sound(s); }

    // The brain's view: the state as an emental_state value and the
    // selected threat's record (null for none).
    u8 mental_state() const { return u8(state); }
    const memory_space::object_data* current() const
    {
        const record* r = selected();
        return r ? &r->key : nullptr;
    }

    // Level data: the ten "u32" parameters.
    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out) const;
    // Save game: the three timers, the three counters, "_disturb_time",
    // "_mental_state", "_survival_mode". A state other than 0, 10, 20, 30
    // or 40 loads as 0 with a "!" line; a free state saves its timers and
    // counters reset, as its load takes them; a timer saved past its
    // deadline loads due.
    void load_active(u_archive& in, u32 now);
    void save_active(u_archive& out, u32 now) const;

private:
    void reset_state();
    void step_state(u32 now);
};

// The object memory's game side: it watches burning explosives. An object
// is useful while its fuse burns, as the memory job's view saw it (an
// object outside the view, unlit or gone is not), so a lying unlit one
// never enters and a record goes with the removal pass of the first update
// after its fuse ended. Each time an explosive is found useful (every
// update that perceives it) it is handed to the squad's explosive watch
// the brain names.
class base_object_memory_manager : public object_memory_manager {
public:
    // What the watch is told of each explosive.
    static constexpr unsigned explosive_delay = 1000;
    static constexpr float explosive_radius = 10.0f;
    static constexpr float explosive_weight = 10000.0f;

    memory_brain* brain = nullptr;
    // The view of the memory job in progress (base_memory_manager::update
    // sets it around the hub's cycle on the job's thread; null between
    // jobs).
    const perception_view* job_view = nullptr;

    bool useful(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info& info) const override;
};

class base_memory_manager : public memory_manager {
public:
    enum part : u8 { visual_part, sound_part, hit_part, enemy_part, threat_part, object_part, part_count };
    static constexpr u8 all_parts = (1u << part_count) - 1;

    // Made with all six parts for the brain (the brain constructs it for
    // its body when it joins its squad, destroys it when it leaves).
    explicit base_memory_manager(memory_brain* owner_brain = nullptr)
    {
        m_visual.threat_side = &m_threat;
        m_sound.threat_side = &m_threat;
        brain(owner_brain);
    }
    base_memory_manager(const base_memory_manager&) = delete;
    base_memory_manager& operator=(const base_memory_manager&) = delete;
    // The visual memory's subscription goes with it; then the parts go in
    // the reverse of their order (object first, visual last).
    ~base_memory_manager() override { destroy(); }
    // All six parts for `owner`, handed to the hub and constructed with
    // it in their order, the memory mask set (a second construct starts
    // over).
    memory_manager* construct(uobject* owner) override;
    // The six parts destroyed in their order, then the hub's references:
    // the memory is absent until the next construct. A memory whose hub
    // does not hold all six (never constructed, or destroyed already) is
    // left as it is.
    void destroy() override;
    base_visual_memory_manager* create_visual_memory_manager(memory_manager* memory) override;
    base_sound_memory_manager* create_sound_memory_manager(memory_manager* memory) override;
    hit_memory_manager* create_hit_memory_manager(memory_manager* memory) override;
    enemy_memory_manager* create_enemy_memory_manager(memory_manager* memory) override;
    threat_memory_manager* create_threat_memory_manager(memory_manager* memory) override;
    object_memory_manager* create_object_memory_manager(memory_manager* memory) override;
    // Without the part (a brain built short of it).
    void drop(part which);
    bool has(part which) const { return (m_parts & (1u << which)) != 0; }
    bool complete() const { return m_parts == all_parts; }

    base_visual_memory_manager* visual() { return has(visual_part) ? &m_visual : nullptr; }
    base_sound_memory_manager* sound() { return has(sound_part) ? &m_sound : nullptr; }
    const base_sound_memory_manager* sound() const { return has(sound_part) ? &m_sound : nullptr; }
    base_hit_memory_manager* hit() { return has(hit_part) ? &m_hit : nullptr; }
    base_enemy_memory_manager* enemy() { return has(enemy_part) ? &m_enemy : nullptr; }
    base_threat_memory_manager* threat() { return has(threat_part) ? &m_threat : nullptr; }
    base_object_memory_manager* object() { return has(object_part) ? &m_object : nullptr; }
    const base_object_memory_manager* object() const { return has(object_part) ? &m_object : nullptr; }
    const base_visual_memory_manager* visual() const { return has(visual_part) ? &m_visual : nullptr; }
    const base_enemy_memory_manager* enemy() const { return has(enemy_part) ? &m_enemy : nullptr; }
    const base_threat_memory_manager* threat() const { return has(threat_part) ? &m_threat : nullptr; }

    // The brain the enemy, threat and object memories ask (null: none).
    void brain(memory_brain* b)
    {
        m_enemy.brain = b;
        m_threat.brain = b;
        m_object.brain = b;
    }

    // A change of mental state: the vision parameters switch or start
    // their move (base_visual_memory_manager).
    void on_mental_state_change(u8 state)
    {
        m_mental_state = state;
        m_visual.on_mental_state_change(state);
        m_sound.on_mental_state_change(state);
    }
    // The squad's pooled memory the senses' lists come from at the next
    // construct (null: none).
    void pool(agent_manager_memory* squad_pool)
    {
        m_sound.pool = squad_pool;
        m_visual.pool = squad_pool;
        m_hit.pool = squad_pool;
    }
    u8 mental_state() const { return m_mental_state; }

    // Ages and refreshes every memory from the view: the game side's
    // sight, then the hub's update cycle (callbacks for the game thread go
    // to `out`), then the sight's enemy choice. A memory short of a part
    // does nothing.
    using memory_manager::update;
    void update(u32 delta, u_hvector<serializable_callback, 2>& out, const perception_view& view,
                const sight_line& line);
    using memory_manager::memory_object;
    using memory_manager::memory_threat;
    using memory_manager::memory_is_alive;
    // The merged record of an object (an empty one for an object in no
    // memory; the sound and hit memories add nothing yet, so the record is
    // the visual memory's own, not a copy) and of a threat's record (the
    // sight's, else the senses' threat lists', else the threat's own).
    const memory_space::memory_info& memory_object(const uobject* object) const;
    memory_space::memory_info memory_threat(const memory_space::object_data& data) const;
    // Whether the memory believes the object alive (false when it does not
    // remember it).
    bool memory_is_alive(const uobject* object) const;
    // The owner's member bit in its squad, as the memory last took it (the
    // hub's memory mask).
    u32 group_mask() const { return m_group_mask; }
    void group_mask(u32 bit)
    {
        m_group_mask = bit;
        mask(bit);
    }

    // Makes the NPC aware of `object` at `position`: with `lock` a forced
    // sound of type 4 valid an hour, and the enemy locked (a refusal logged
    // with both names and the reason); without, a sound valid 2.5 s when
    // `power` is above 0.001 (type 3 in mental state 40, 4 in 50, else 2),
    // else a hit valid an hour (0.001, the threat record alone, with
    // `threat_only`; 0.01 otherwise).
    void add_memory(const _vec3<float>& position, uobject* object, bool threat_only, bool lock, float power);
    // Obstacles added or removed: nothing to do.
    void on_restrictions_change() {}

    // Level data: the visual, sound, threat and enemy memories' parameters
    // in that order; then vision and hearing take the free state's sets.
    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out) const;
    // Save game: "valid" (all six parts present); when set, the visual,
    // threat and enemy memories' active data (hearing, hits and objects
    // keep none), then "_sight_records" and the sight's records (the
    // memory_object, "sight" flags: visible, strictly, line of sight) with
    // "_sight_enemy", the sight's choice. A record of an entity that no
    // longer exists loads as none; a damaged list loads empty with a "!"
    // line.
    void load_active(u_archive& in, u32 now);
    void save_active(u_archive& out, u32 now) const;

private:
    void load_sight(u_archive& in, u32 now);
    void save_sight(u_archive& out, u32 now) const;
    const char* owner_name() const;

    base_visual_memory_manager m_visual;
    base_sound_memory_manager m_sound;
    base_hit_memory_manager m_hit;
    base_enemy_memory_manager m_enemy;
    base_threat_memory_manager m_threat;
    base_object_memory_manager m_object;
    u32 m_group_mask = 1;
    u8 m_parts = all_parts;
    u8 m_mental_state = 0;
};
