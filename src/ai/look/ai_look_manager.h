#pragma once
// This room, ai/look/, holds where an NPC looks: its interests
// (ai_interest.h), the angle arithmetic (look_angles.h) and the look
// manager below, which every brain embeds.
//
// The look manager keeps three interest lists: tactical targets (the
// enemy, the threat, the level's player in danger), random targets (things
// ahead, points on its own body) and synthetic ones (a script's "set
// interest"). Every 0.5 to 1.5 s it rebuilds the first two and chooses one
// interest by weight (update_target); every frame it turns the chosen one
// into a view target and a look direction, and from them into the aim
// goal (handed to the locomotion layer's aim angles), the head goal and
// the eye angles, each rate-limited and eased (ai_look_turning.cpp).
//
//   brain.look.update(delta);         // the brain's frame, body alive
//   brain.look.zeroize(delta);        // body dead: back to neutral
//   brain.look.vs_set_interest(action, on_aimed, on_end);
//
// Tasks also set the aim mode (`mode`, with the constant text of who set
// it, `tag`), the look point they strafe toward (`point`) and whether the
// body keeps facing it (`facing`).
//
// Threads: the brain's thread runs all of it; the interest lists take
// their own spin locks (ai_interest.h), and the on_aimed and on_end
// callbacks run with no lock held.

#include <atomic>

#include "ai/look/ai_interest.h"
#include "ai/look/look_receiver.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class base_brain_unit;
class base_npc;
class u_archive;
class uobject;

namespace vs {
// What a "set interest" block asks of the NPC it names.
struct set_interest_request {
    u8 mode = 2;  // 0 none, 1 clear, 2 look at the object
    u8 aim_mode = 2;
    gtl::weak_ptr<uobject> object;
    u32 duration_ms = 0;  // 0: no limit
    float speed_coef = 0;
    u8 eyes_speed = 0;  // 0 normal, 1 slow, 2 still
    float max_angle_deg = 0;
    float clamp_angle_deg = 0;
    float look_probability = 1;
    u32 ignore_angle_timeout = 0;
};
} // namespace vs

class ai_look_manager {
public:
    static constexpr u32 no_index = 0xFFFFFFFF;
    // The brain's capability bits: the look runs each frame, and turns the
    // head.
    static constexpr u32 look_capability = 1u << 10;
    static constexpr u32 head_capability = 1u << 11;
    enum list_id : u32 { tactical, random, synthetic, list_count };

    explicit ai_look_manager(base_brain_unit& brain) : m_brain(&brain) {}
    ai_look_manager(const ai_look_manager&) = delete;
    ai_look_manager& operator=(const ai_look_manager&) = delete;

    // Bound to the body: neutral goals, speeds 0.5 and 1, aim mode 2.
    void construct(base_npc* body);
    void destroy();
    base_npc* body() const { return m_body; }
    base_brain_unit& brain() const { return *m_brain; }

    // ---- the frame ----
    void update(u32 delta);
    // Aim, head and eyes back toward neutral (a dead body).
    void zeroize(u32 delta);
    void on_mental_state_change(u8 state);
    // The brain's enemy changed: a new choice at the next update. Any
    // thread (the memory job tells it); the update takes it.
    void on_enemy_changed() { m_enemy_changed.store(true, std::memory_order_release); }
    // Drops the ended synthetic interests; a choice is due when any went.
    void cleanup_vecs();

    // ---- what scripts ask ----
    void vs_set_interest(const vs::set_interest_request& action, const serializable_callback& on_aimed,
                         const serializable_callback& on_end);
    // All three lists emptied, no callback called.
    void vs_clear_interest();

    // The look mode and the constant text naming who set it (debugging).
    void look_mode(u32 value, const char* who)
    {
        mode = value;
        tag = who;
    }

    // ---- the choice ----
    ai_interests& list(list_id id) { return m_lists[id]; }
    const ai_interests& list(list_id id) const { return m_lists[id]; }
    // The index (over tactical, random, synthetic in turn) of the interest
    // the weights choose; no_index when all lists are empty.
    u32 update_target();
    // A copy of the current interest; false for none.
    bool current_interest(ai_interest& out) const;
    // speed_coef * 2 pi (rad/s) of the current interest when it sets one.
    int current_interest_speed(float& out) const;
    // A synthetic interest is current, or none.
    bool vs_interest() const { return look_target_index >= m_lists[tactical].size() + m_lists[random].size(); }
    const gtl::weak_ptr<uobject>& look_target() const { return m_look_target; }

    // ---- the turning (ai_look_turning.cpp) ----
    // One step of aim and head toward the look direction `dir` from `eye`.
    void update_head_body(u32 delta, const _vector& eye, const _vector& dir, float speed, int no_aim,
                          float head_limit);
    // The aim angles for the look direction; whether the NPC may aim now.
    int aim_at(_vec2<float>& out, const _vector& eye, const _vector& dir, int& aimed_from_weapon);
    void update_eye_direction(u32 delta, const _vector& dir, int eyes_forward);
    // The look direction's yaw kept within `angle` of the body's forward.
    void clamp_look_dir(_vector& dir, float angle) const;
    // The (pitch, yaw) of `dir` relative to the axes of `m`, each wrapped.
    static void calculate_local_angles(const _matrix& m, const _vector& dir, float& pitch, float& yaw);
    // The eye matrix toward `target` (the eye on its side) or the simple
    // one; both return the eye position.
    _vector calc_eye_matrix(const _vector& target);
    _vector calc_eye_matrix_simple();
    bool valid_head_target(const _vector& pos, const _vector& center, const _vector& dir) const;
    bool valid_head_target(const _vector& pos) const;
    float head_target_validity(const _vector& pos, int any_direction) const;

    // ---- saves ----
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;

    // ---- state (saved unless noted) ----
    _vector view_target = {0, 0, 0, 1};
    u32 light_update_time = 0;
    u32 heavy_update_time = 0;
    _vec2<float> goal_head = {0, 0};
    _vec2<float> goal_aim = {0, 0};
    _vec2<float> goal_aim_corr = {0, 0};
    float goal_speed_coef = 0.5f;
    float eyes_speed_coef = 1.0f;
    // The aim mode: 0 neutral, 1 and 3 head, eyes and weapon, 2 head and
    // eyes, 4 eyes only.
    u32 mode = 2;
    const char* tag = "";
    u32 look_target_index = no_index;
    float head_side = 0;  // not saved
    float interest_none_speed = -1;
    float interest_none_eyes_speed = -1;  // not saved
    bool look_hold = false;
    bool interest_none = false;
    u8 tactical_mode = 0;
    _vector last_look_dir = {0, 1, 0, 0};  // not saved
    u32 last_look_dir_time = 0;             // not saved
    _matrix eye_matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    u32 ignore_angle_timeout = 0;
    u32 ignore_angle_timer = 0;
    // The tasks' look point and facing switch (not saved here).
    _vec3<float> point = {0, 0, 0};
    bool facing = false;
    // The mental state last heard (not saved).
    u8 mental_state = 0;
    // The objects of interest near the NPC (look_receiver.h).
    look_receiver receiver;

private:
    // The receiver's best object for a random look from `center` along
    // `dir`: the player's body at once, else the heaviest valid one above
    // the record's weight; false for none.
    bool pick_random(const _vector& center, const _vector& dir, ai_interest& record);
    bool receiver_accepts(const uobject& object, const ai_interest& record, u32 now) const;
    void start_object_query(u32 now);
    // Out of view, farther than near_camera from the camera and not
    // fighting: the update is skipped.
    bool skip_far_update() const;
    static constexpr float near_camera = 15.0f;
    void light_update(u32 now);
    void update_tactical_targets(u32 interval, u32 now);
    void update_random_targets(u32 interval, u32 now);
    void add_locator_interests(const ai_interest& made, u32 now);
    // The interest's position follows its live target (near: where it is,
    // far: where the brain remembers it); b the blend used.
    void follow_target(ai_interest& interest, float& blend) const;
    void on_new_interest(const gtl::weak_ptr<uobject>& target);
    void turn(u32 delta, const _vector& eye, const _vector& dir, bool looking, float clamp, float head_limit);
    // The aim error against the weapon: on_aimed once it is met, and the
    // aim correction when the aim came from the weapon.
    void check_aimed(int from_weapon);
    // The current interest's on_aimed taken out and called, no lock held.
    void call_on_aimed();
    void head_limits(float head_limit, _vec2<float>& pitch, _vec2<float>& yaw) const;
    // A head yaw behind the NPC kept on the side it first turned to.
    float keep_head_side(float yh);
    void turn_head(u32 delta, const _vector& dir, float speed, int no_aim, float head_limit);
    bool current_is(list_id id) const { return m_current_list == id; }
    list_id list_of(u32 index) const;
    _vector body_forward() const;
    _vector body_eye() const;

    // The body's forward direction and its angles, taken once an update.
    void cache_forward();
    // The angles of the look direction `dir` (kept for the update's
    // further steps on the same direction), relative to the body's forward.
    void local_to_body(const _vector& dir, float& pitch, float& yaw);

    base_brain_unit* m_brain;
    base_npc* m_body = nullptr;
    // Which list the current interest is on (list_count: none), and whether
    // it still has an on_aimed to call; taken once an update.
    list_id m_current_list = list_count;
    bool m_current_aimed = false;
    // Set by on_enemy_changed on any thread, taken by update.
    std::atomic<bool> m_enemy_changed{false};
    _vector m_fwd = {0, 0, 1, 0};
    float m_fwd_pitch = 0, m_fwd_yaw = 0;
    _vector m_dir = {0, 0, 0, 0};
    float m_dir_pitch = 0, m_dir_yaw = 0;
    ai_interests m_lists[list_count];
    gtl::weak_ptr<uobject> m_look_target;
};
