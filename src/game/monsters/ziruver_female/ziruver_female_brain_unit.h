#pragma once
// ziruver_female_brain_unit: the ziruver female's brain. On top of the
// monster brain it keeps
//
//   - her surface state (ground, one of two wall sides, ceiling), in step
//     with the cover she clings to and written to the body's "wall_dir";
//   - her current cover, found among the covers within 1 m when she first
//     thinks or loads (a wall cover puts her on the wall);
//   - an anchor: the wall covers a level script wants her to stay among,
//     gathered over the cover links from a cover or a point, with the
//     script's callback, invoked when the anchor fails or is replaced;
//   - sleeping on a ceiling cover, dropping to the ground, the crit;
//   - her own handling of eight script part codes (ziruver_female_parts.cpp),
//     among them the search for her next cover over the cover links
//     (ziruver_female_covers.cpp, cover_dijkstra.h);
//   - her moves over the cover links: the cost of a link (a change of wall
//     face costs 10,000 more) and the jump action at each link
//     (ziruver_female_jumps.cpp);
//   - her scripted task and turn task (ziruver_female_tasks.h) and her six
//     action tasks (ziruver_female_actions.h).
//
// Save state after the monster brain's: "_state" (a state above 4 loads
// as ground with a "!" line), "_cur_cover", "cover_count" and that many
// "_covers_NNNN" cover links (one naming no cover of the level is skipped
// with a "!" line), then the callback "cb".
//
//   body.brain(std::make_unique<ziruver_female_brain_unit>());  // ziruver_female::_construct
//
// Threads: the thread that updates the brain (the game frame's), the
// script hooks and the body's animation signals; no lock of its own.

#include "game/monsters/monster_brain_unit.h"
#include "game/monsters/ziruver_female/ziruver_female.h"
#include "game/monsters/ziruver_female/ziruver_female_tasks.h"

class ziruver_female_brain_unit : public monster_brain_unit {
public:
    using enf_state = ziruver_female::enf_state;
    // The type byte of the covers she uses.
    static constexpr u8 wall_cover = 20, ground_cover = 21, ceiling_cover = 22;
    // The anchor's flood fill stops once this many covers are listed.
    static constexpr u32 anchor_limit = 200;
    // The window of position keys the nearby-cover scans walk past the
    // start, and their reach (squared metres).
    static constexpr float scan_window = 3.5f;
    static constexpr float near_reach = 1.0f;

    // ---- own fields, in order ----
    enf_state _state = ziruver_female::enf_none;
    gtl::weak_ptr<ucover::cover> cur_cover;
    u_vector16<gtl::weak_ptr<ucover::cover>> anchors;
    serializable_callback cb;
    ziruver_female_turn_task turn_task;
    action_melee_task melee_task;
    action_roar_task roar_task;
    action_range_task range_task;
    action_lookout_task lookout_task;
    action_wait_task wait_task;
    u32 cover_route_mode = 0;
    // The ids of the covers her last two cover searches found, which rate
    // lower in the next (no_id for none: id 0 is a cover like any other).
    u32 last_found_cover = ucover::cover::no_id;
    u32 prev_found_cover = ucover::cover::no_id;

    ~ziruver_female_brain_unit() override;

    ziruver_female_brain_unit* is_ziruver_female_brains() override { return this; }
    // Her scripted task, which construct puts in the default slot (it is
    // never replaced); it hides the monster brain's task().
    ziruver_female_scripted_task& task() const;
    class scripted_task* scripted_task() override { return &task(); }
    ziruver_female* object() const;
    static float squared_distance(const _vector& a, const _vector& b);
    // The type byte of a cover's type (0 for none).
    static u8 kind_of(const ucover::cover& item);

    // ---- the surface state ----
    enf_state state() const { return _state; }
    // Nothing when unchanged; the ground drops the current cover and the
    // base brain's; then "wall_dir".
    void state(enf_state s);
    bool fighting() const { return _state == ziruver_female::enf_walls_x || _state == ziruver_female::enf_walls_nx; }
    bool on_wall_or_ceiling() const { return fighting() || _state == ziruver_female::enf_ceil; }
    // The state of the covers within 1 m of `position`, the nearest
    // deciding (later entries win ties); the current cover becomes the
    // nearest wall or ceiling cover, none for a ground cover.
    enf_state init_state(const _vector& position, const _vector& eye);
    // The wall side of a cover for an eye looking from `position`.
    static enf_state wall_side(const ucover::cover& item, const _vector& position, const _vector& eye);
    // The object's height above the projected ground below it, the ground
    // position refreshed first; false without a ground point below it.
    bool ground_height(float& height);
    // Drops her to the ground: false on the ground or without an object.
    bool drop();
    bool play_crit();

    // ---- the anchor and the sleep (ziruver_female_anchor.cpp) ----
    void anchor(const gtl::weak_ptr<ucover::cover>& cover, float radius, const serializable_callback& callback);
    void anchor(const _vector& point, float radius, const serializable_callback& callback);
    // A new callback (a different one stored is invoked first); the list
    // empties.
    void controller(const serializable_callback& callback);
    // Invokes the stored callback; callback and list cleared.
    void controller();
    // Only for the stored callback: cleared without a call, and the idle
    // interrupt raised.
    void unlink(const serializable_callback& callback);
    void wander();
    void clear_anchor();
    // A failed script with an anchor ends the anchor (callback invoked): 1.
    int on_script_failed();
    // The nearest wall cover within `radius` of `point` (a negative radius
    // counts as 1 m); empty for none.
    gtl::weak_ptr<ucover::cover> find_cover(const _vector& point, float radius) const;
    // Appends the wall covers linked from `from` within r2 of `centre`,
    // going through ceiling covers; nothing at anchor_limit or more.
    void add_covers(const ucover::cover& from, const _vector& centre, float r2);
    void sleep(const gtl::weak_ptr<ucover::cover>& cover, const serializable_callback& callback);
    bool can_sleep();
    void on_sleep_interrupt();

    // ---- queries of the movement and script layers ----
    bool only_cover_route() const override;
    bool ground_stopping_path() const override { return cur_cover.get() == nullptr; }
    bool need_auto_movement() const override { return _state == ziruver_female::enf_ground; }
    void complete_movement() override;
    bool need_turn_before_move() const override { return false; }
    bool check_cover_by_cover() const override { return true; }
    bool play_invisible_flinch() const override { return true; }
    float valid_y_offset() const override { return 9.0f; }
    u32 max_multiplier() const override { return 2; }
    float attack_min_distance() const override;
    float attack_max_distance() const override;
    int override_update_yaw(float delta) override;
    int aimap_clamp_mode() const override;
    // The name an animation action is played as in her state.
    str_shared trans_action(const str_shared& name) const;
    void cur_action(const str_shared& name, int a, int b, int c) override;
    ai::precond update_melee_attack_preconds(u32 delta, const _vec3<float>& dir, float dot, float dist,
                                             const sighted_object& foe,
                                             const memory_space::memory_info& info) override;
    void on_path_completed() override;

    // ---- her covers and jumps (ziruver_female_covers.cpp, ziruver_female_jumps.cpp) ----
    // The search cost of a link leaving a chain's last cover: higher by
    // face_change_cost (cover_dijkstra.h) for a change of wall face.
    ground::graph::link_cost link_cost() const override;
    float dynamic_link_cost(const ucover::cover* from, const ucover::cover* to, const ucover::cover* previous,
                            u32 cost) const;
    // The jump action at a link of her route: 1 when she started it, 0 when
    // it was refused (she stays on her current cover, re-targeted).
    int on_move_jump_step(const ucover::link& link, int near_end, int& mode, int flag) override;
    // The jump action from wall cover `a` to wall cover `b` in `state`
    // over a link of type `lnk_type`, and the animation parameter it
    // writes: "dist" (the jump's length) or "vs_action_angle" (its slope).
    struct cover_jump {
        enum parameter : u8 { none, dist, angle };
        const char* action;
        parameter param = none;
        float value = 0;
    };
    static cover_jump choose_cover_jump(u32 state, const ucover::cover& a, const ucover::cover& b, u8 lnk_type);
    ai_cover_evaluator* dynamic_cover_eval(ai::scripts script) override;
    // The part_find_lock_cover choice: her only anchor, the best-rated of
    // several, else the best cover of the search from her current cover
    // (empty: none).
    gtl::weak_ptr<ucover::cover> choose_cover(const ai_script_part& part);
    gtl::weak_ptr<ucover::cover> search_cover(ai_cover_evaluator& eval) const;

    // ---- the update, the tasks, saves ----
    void construct(uobject* object, ground::holder* holder) override;
    void add_npc_specific_tasks() override;
    void update_preconds(u32 step) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // ---- the parts (ziruver_female_parts.cpp) ----
    int part_start(base_task& task, const ai_script_part& part) override;
    int part_run(base_task& task, const ai_script_part& part) override;

private:
    // Whether the list holds a cover of that id.
    bool listed(u16 cover_id) const;
    // The flood fill's step with its record of visited ceiling covers.
    void add_covers(const ucover::cover& from, const _vector& centre, float r2, u_vector<u16>& visited);
    // Every listed anchor, those appended meanwhile too, extended.
    void extend_anchors(const _vector& centre, float r2, u_vector<u16>& visited);
    // The callback invoked (when set) and cleared with the list.
    void fail_anchor();
    ai::scripts current_script() const;
    // The code of the current task's running part (part_invalid: none).
    ai::parts current_part() const;
    // The nearest cover of type `kind` within 1 m of the object.
    gtl::weak_ptr<ucover::cover> near_cover_of(u8 kind) const;
    int part_cover_path(base_task& task, const ai_script_part& part);
    int part_set_action_start(base_task& task, const ai_script_part& part);
    int part_stop_moving_start(base_task& task, const ai_script_part& part);
    int part_stop_moving_run(base_task& task, const ai_script_part& part);
    int part_find_lock_cover_start(base_task& task, const ai_script_part& part);
    gtl::weak_ptr<ucover::cover> best_anchor(ai_cover_evaluator& eval) const;
    // Locks `choice` as the base brain's cover: false when another holds it.
    bool take_cover(const gtl::weak_ptr<ucover::cover>& choice);
    // The jump's holding-on step: 1 when it ends the step (returning 0),
    // 0 when the jump goes on to the refusal test.
    bool hold_on();
    // Whether the jump to `target` is refused (she stays).
    bool refuse_jump(const ucover::cover* target) const;
    void stay_on_current_cover();
    // The jump action for the target's kind; false when the step is the
    // monster brain's.
    bool play_jump(const ucover::link& link, const ucover::cover* target);
    // The jump from wall cover `from` to the current cover, its
    // animation parameter written.
    void play_cover_jump(const ucover::link& link, const ucover::cover& from);
    void request_move_ideal(const gtl::weak_ptr<ucover::cover>& target, int mode, int flag);
};
