#pragma once
// This folder, objects/kinds/, holds the kinds of world object the
// shell defines: effects (below) and the gameplay entities built on them
// (centity.h, entity_as.h, ragdoll.h), particle objects, static and
// breakable props, restrictors, zones and proxies with their forwarding of
// script requests, script holders, AI points and interests.
//
// uobject_effect: the world-object kind of every visible thing that does
// more than sit in the level (class "EFFECT"; every gameplay entity derives
// from it).
//
// On load it queues its start-up motion and start-up particles on the
// game's deferred-callback list and starts its looping default sound at
// once. Scripts start, queue, pause, resume and stop sounds on it, which it
// arbitrates by importance (uobject_effect_sounds.cpp); it carries a life
// time after which it destroys itself, text labels that scripts test, and
// common scripts (shared script files attached by name) besides its own
// graph.
//
// Everything it adds to the engine's timer queue, the game's callback list
// and its sounds' end callbacks aims at the object itself: unload_dynamic
// takes every such entry back, so none outlives the object.
//
// Threads: the thread that updates the object (the game thread for loading,
// saving and scripts); the sound system calls a feedback's end callback from
// its own processing, so the effect touches end callbacks only under the
// feedback's lock (usound::play_feedback).

#include "core/archive/serializable_callback.h"
#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "objects/base/uobject.h"
#include "objects/kinds/interest_info.h"
#include "objects/vs/effect_listeners.h"
#include "objects/vs/iaction_play_particles.h"
#include "objects/vs/iaction_play_sound.h"
#include "objects/vs/named_vs.h"
#include "sound/sound.h"

class uobject_effect : public uobject {
public:
    // The bits of object_flags the effect uses besides visible and useful.
    static constexpr u32 particles_local = object_flag::kind_bit_11;
    static constexpr u32 particles_position_only = object_flag::kind_bit_12;
    // Bits of the first render word that use marking reads and writes.
    static constexpr u64 use_blink = u64(1) << 44;
    static constexpr u64 script_blink = u64(1) << 45;
    static constexpr u64 blink_off = u64(1) << 46;

    static constexpr u32 no_time = 0xFFFFFFFF;
    static constexpr float max_speed = 500.0f;
    static constexpr u32 speed_steps = (1u << 20) - 1;

    // A script sound started by an action.
    struct vs_sound {
        // Null once the action's block is unlinked.
        const vs::iaction_play_sound* action = nullptr;
        serializable_callback on_start;
        serializable_callback on_end;
        // Owned.
        usound::sound* sound = nullptr;
        // Played by the facial-animation player.
        bool fx = false;
    };
    // A request waiting for its turn.
    struct vs_queue {
        const vs::iaction_play_sound* action = nullptr;
        serializable_callback on_start;
        serializable_callback on_end;

        // The action's block reference under `action_key`, the callbacks
        // under the other keys (the start callback only with its key; both
        // written empty for a null action).
        void save(u_archive& out, const char* action_key, const char* start_key, const char* end_key) const;
        void load(u_archive& in, const char* action_key, const char* start_key, const char* end_key);
    };
    // The request remembered by a sound-control pause.
    struct vs_sound_paused : vs_queue {
        bool start_again = false;
        bool overwrite = false;
    };
    struct play_sound_params {
        bool looped = false;
        bool is_player = false;
        bool time_scaled = false;
        bool music = false;
        // Milliseconds.
        u32 delay = 0;
        // Seconds.
        float fade_in = 0;
        float start_position = 0;
        u32 filter = 0;
        u32 bus = usound::default_bus;
        str_shared fx_name;
    };
    // The common scripts: attached now, and detached ones waiting to be
    // destroyed by an update on the game thread.
    struct common_vss {
        vs_callback_list commons;
        vs_callback_list removed;
    };

    using model_ref = gtl::intrusive_ptr<urender::model>;

    uobject_effect();
    ~uobject_effect() override;

    // The function of every saved callback aimed at an effect: it calls
    // `Method` only when the world object it is given is an effect. A saved
    // callback names its target by entity id alone, so a damaged save may
    // name an object of another kind.
    template <void (uobject_effect::*Method)()>
    static void effect_call(void* target)
    {
        if (uobject_effect* effect = static_cast<uobject*>(target)->dcast_uobject_effect())
            (effect->*Method)();
    }
    // ---- particle models (uobject_effect_particles.cpp) ------------------------
    // A particle model is placed locally (the particles live in the object's
    // space M: identity transform, M's axis lengths as scale, drawn with M),
    // in the world at M's position only, or in the world at M. These drive
    // one particle model held by `model`, for the effect's own particles and
    // for every leaf of a multi-leaf effect.
    //
    // Keeps a running, not stopping effect of that name (moved to the new
    // placement) instead of restarting it; else a new model replaces the
    // old one. An empty name or an unknown effect changes nothing.
    static void particles_play(model_ref& model, const str_shared& name, const _vec3<float>& velocity, int local,
                               int position_only, const _matrix& M);
    // False without a model; else the effect stops and, unless `keep`, the
    // model is released. Answers `keep`.
    static bool particles_stop(model_ref& model, int keep);
    // Moves and updates the effect; a local, position-only one overwrites
    // `out` with M's position and no rotation. Once the effect no longer
    // plays the model is released and the answer is false.
    static bool particles_update(model_ref& model, _matrix& out, int local, int position_only, const _matrix& M,
                                 const _vector& velocity, int flag);
    // The effect's box in world space; false without a model.
    static bool particles_aabb(_aabb3& out, const model_ref& model, int local, int position_only, const _matrix& M);
    static void particles_modifier_play(const model_ref& model, const str_shared& modifier,
                                        const gtl::weak_ptr<uobject>& object, const str_shared& name);
    static void particles_modifier_stop(const model_ref& model, const str_shared& modifier,
                                        const gtl::weak_ptr<uobject>& object, int);
    // The placement transform of an effect for the object transform M.
    static _matrix particles_placement(int local, int position_only, const _matrix& M);
    bool particles_aabb(_aabb3& out) const;
    // The model's effect has a bounding box fixed by its definition.
    static bool forced_box(const model_ref& model);

    // ---- overrides of uobject ------------------------------------------------
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    const interest_info* interest() const override { return &m_interest; }
    interest_info* interest() override { return &m_interest; }
    // Minus the worker-thread bit while detached common scripts wait.
    u32 update_type() const override;
    uobject_effect* dcast_uobject_effect() override { return this; }
    // No repeat check; dropped when the list is full.
    void add_label(const str_shared& label) override;
    // Exact (case-sensitive); the object's own label does not count.
    bool check_label(const str_shared& label) const override;
    void on_after_independent(const object_ref& parent, const parent_context& context) override;
    void on_after_attach(const object_ref& parent, const parent_context& context) override;
    void on_before_detach(const object_ref& parent, const parent_context& context) override;
    void on_after_detach(const object_ref& parent, const parent_context& context) override;
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    bool particles_attp_pos(const str_shared& point, matrix_43T& out) const override;
    float radius() const override;
    bool spatial_bounding_box(_aabb3& box) const override;
    bool spatial_aabb(_aabb3& box, _aabb3* own, int* has_own) const override;
    // Moves the particles; an update on the game thread destroys the
    // detached common scripts.
    void update_xform(u32 time, _matrix& out) override;
    void update_renderable(uscheduler_spu::renderstate& state) const override;
    void force_transform(const _matrix& m, int) override;
    void vs_play_particles(const vs::iaction_play_particles* action, const vs::iaction_play_particles_ex* ex,
                           const serializable_vs_callback& callback) override;
    void vs_stop_particles(const vs::iaction_play_particles* action, const serializable_vs_callback& callback) override;
    void vs_play_particle_modifier(const vs::iaction_play_particle_modifier* action,
                                   const serializable_vs_callback& callback) override;
    void vs_stop_particle_modifier(const vs::iaction_play_particle_modifier* action,
                                   const serializable_vs_callback& callback) override;
    void vs_particles_color(const _vec4<float>& color) override;
    // An object without an entity id is not kept in saves.
    bool is_dynamic() const override { return id == no_id; }
    void update_use_flags() override;
    // The first step of update_use_flags alone: the use bits reset from
    // the object's own flags (the auto loot bundles stop there).
    void reset_use_flags();
    // dao_blink from the use and script blink bits.
    void refresh_use_blink();
    // Lives 2,000 ms more, restarted whenever the renderer sees it.
    bool on_soft_destroy() override;
    void vs_play_sound(const vs::iaction_play_sound* action, const serializable_callback& on_start,
                       const serializable_callback& on_end) override;
    void vs_stop_sound(const vs::iaction_play_sound* action) override;
    void vs_unlink_sound(const vs::iaction_play_sound* action) override;
    // The object's graph, then the common scripts, then the detached ones.
    void enum_vs(vs_callback_list& list) const override;
    bool has_vs_refs() const override;
    void clear_vs_vs() override;

    // ---- added virtual operations, in this order ------------------------------
    virtual bool triggered_use(const cplayer* player, int mode) const;
    virtual void play_startup_animation();
    virtual void play_startup_particles();
    virtual void play_particles(const str_shared& name, const _vec3<float>& velocity, int local, int position_only);
    virtual void vs_play_particles_ex(const vs::iaction_play_particles* action, const vs::iaction_play_particles_ex* ex,
                                      const serializable_vs_callback& callback);
    virtual void vs_stop_particles_ex(const vs::iaction_play_particles* action, const vs::iaction_play_particles_ex* ex,
                                      const serializable_vs_callback& callback);

    // ---- life time -------------------------------------------------------------
    // Re-arms the life-time timer after life_time or soft changed.
    void on_life_time_changed();
    void on_life_time();
    void on_visibility();
    // A network client's side of a soft destruction, from a former parent.
    void on_independent(const object_ref& parent);

    // ---- script trigger lists --------------------------------------------------
    // Appends (a listener added twice is called twice); false, with one "!"
    // line, when the list is full.
    bool add_listener(ianim_event_receiver* receiver);
    bool add_listener(iattach_listener* listener);
    // Removes every entry of it, each by moving the last entry into its
    // place.
    void remove_listener(const ianim_event_receiver* receiver);
    void remove_listener(const iattach_listener* listener);

    // ---- common scripts ---------------------------------------------------------
    // Lists an instance of the shared script under `name`, linked, and
    // calls its start delegate ("start script" triggers); logs and changes
    // nothing when the name is listed already, changes nothing when the
    // script cannot be loaded.
    void attach_common_vs(const str_shared& name, const str_shared& script);
    // By name, or by graph when the name is empty.
    void detach_common_vs(const str_shared& name, const str_shared& script, const vs::core* graph);
    void on_add_common_vs(u32, u32);
    void on_remove_common_vs(u32 index, u32);
    void destroy_removed_vs();

    // ---- particles ------------------------------------------------------------------
    void stop_particles(int keep);
    void play_startup_particles_editor();

    // ---- script sounds (uobject_effect_sounds.cpp) -----------------------------------
    // Starts a request now, outside arbitration.
    void play_sound(const vs::iaction_play_sound* action, serializable_callback on_start, serializable_callback on_end,
                    u32 delay);
    // Starts the handle attached to the object.
    void play_sound(usound::sound& sound, const play_sound_params& params);
    void queue_sound(const vs::iaction_play_sound* action, const serializable_callback& on_start,
                     const serializable_callback& on_end, int play_when_free);
    void dequeue_sound(const vs::iaction_play_sound* action);
    // Stops the action's records (every record for null); the count removed.
    u32 stop_vs_sounds(const vs::iaction_play_sound* action, int fade, float fade_time);
    void check_vs_sounds();
    void add_check_sounds(u32 delay);
    void remove_check_sounds();
    static serializable_callback check_sounds_cb(uobject_effect* object);
    // The first record with a feedback and an action of some importance.
    vs_sound* find_vse();
    void vs_sound_control_pause(bool stop, bool start_again, bool overwrite);
    void vs_sound_control_resume();
    void destroy_vs_sounds();
    void play_default_sound(usound::filter_type filter);
    void stop_default_sound();

    // The start-up motion's speed, as stored in 20 bits.
    float startup_speed() const { return float(speed) * max_speed / float(speed_steps); }
    // Clamped to 0..500 (NaN: 0) and rounded to 20 bits.
    void startup_speed(float value);

    // ---- fields ----------------------------------------------------------------------
    // Milliseconds; 0 or less: unlimited.
    s32 life_time = -1;
    // Engine time the life time ends; no_time: no timer.
    u32 life_time_end = no_time;
    bool soft = false;
    str_shared startup_animation;
    str_shared bone_part;
    // The start-up motion's packed words: its speed in 20-bit steps, the
    // looping mode, held at start_frame / 30 s, the speed replaces the
    // channel's instead of scaling it, and the frame.
    u32 speed : 20 = 0;
    u32 force_looped : 2 = 0;
    u32 hold_start_frame : 1 = 0;
    u32 absolute_speed : 1 = 0;
    u32 start_frame : 16 = 0;
    usound::sound sound;
    float sound_volume = 0;
    u_vector<vs_queue> queued_vs_sounds;
    u_vector<vs_sound> vs_sounds;
    vs_sound_paused sound_paused;
    u32 check_sounds_time = no_time;
    model_ref particles_model;
    str_shared particles;
    // Not owned and not saved: the triggers enter and leave them
    // (add_listener, remove_listener).
    u_vector<ianim_event_receiver*> ae_triggers;
    u_vector<iattach_listener*> attach_triggers;
    u_vector<str_shared> labels;
    // Owned; null while there are none.
    common_vss* common_vs = nullptr;

protected:
    // The object a modifier action names when it lives, else this effect.
    object_ref modifier_target(const vs::iaction_play_particle_modifier& action);

private:
    // Sets particles_local and particles_position_only.
    void particle_placement(bool local, bool position_only);
    serializable_callback self_callback(serializable_callback::function_type function, u64 marks);
    void queue_deferred(serializable_callback::function_type function);
    void remove_deferred(serializable_callback::function_type function);
    // Withdraws the queued start-up motion and particles (unload, destroy).
    void remove_startup_steps();
    void free_empty_common_vs();
    void save_vs_sounds(u_archive& out);
    void load_vs_sounds(u_archive& in);
    void load_vs_sound(u_archive& in, vs_sound& record);
    void remove_vs_sound(u32 index);

    interest_info m_interest;
};
