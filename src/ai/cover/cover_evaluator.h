#pragma once
// Cover evaluators: the tactics that rate the candidates of one cover
// search (ucover.h, the manager's queries). An evaluator is configured
// (load_dynamic from a script block's level data, or set_params), then
// initialised for each search with the NPC, a target, the search point, a
// distance window and an option; its rate_it is the search's rating
// delegate (delegate()).
//
//   ai_cover_evaluator_nearenemy& rate = ai_tactical_manager::calc_nearenemy();
//   rate.init(npc, enemy, 0.0f, 30.0f, 0);
//   ucover_manager->find_cover(locker, owner, npc, point, rate.delegate(), params);
//
// Threads: an instance holds the state of one search; its user initialises
// and uses it within one search on one thread. The shared instances of the
// tactical manager are used by one search at a time.

#include "ai/cover/ucover.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;
class uobject;
class ai_cover_evaluator_mp;

class ai_cover_evaluator {
public:
    static constexpr float unbounded = 1.7014117e38f;

    virtual ~ai_cover_evaluator() = default;
    virtual void init(uobject* npc, uobject* target, const _vector& point, float min_distance, float max_distance,
                      int option)
    {
        (void)npc, (void)target, (void)point, (void)min_distance, (void)max_distance, (void)option;
    }
    // The target's position as the point (the zero vector without one).
    virtual void init(uobject* npc, uobject* target, float min_distance, float max_distance, int option);
    virtual void load_dynamic(u_archive& in) { (void)in; }
    virtual void save_dynamic(u_archive& out) const { (void)out; }
    virtual bool rate_it(ucover::cover* item, const _vector& direction, float distance, float& rate, int& stop)
    {
        return (void)item, (void)direction, (void)distance, (void)rate, (void)stop, false;
    }
    virtual void set_params(float a, float b, float c) { (void)a, (void)b, (void)c; }
    // Re-applies the stored parameters.
    virtual void set_params() { set_params(1.0f, 1.0f, 1.0f); }
    virtual void set_params(float a, float b, float c, u32 x, u32 y, u32 z)
    {
        (void)x, (void)y, (void)z;
        set_params(a, b, c);
    }
    virtual const char* debug_name() const = 0;
    virtual float radius() const { return unbounded; }
    virtual ai_cover_evaluator_mp* dcast_ai_cover_evaluator_mp() { return nullptr; }

    // The rating delegate of the searches, bound to this instance.
    ucover::rate_delegate delegate() { return ucover::rate_delegate::bind<&ai_cover_evaluator::rate_it>(this); }
};

// The state every kind shares.
class ai_cover_evaluator_base : public ai_cover_evaluator {
public:
    using ai_cover_evaluator::init;
    using ai_cover_evaluator::set_params;
    void init(uobject* npc, uobject* target, const _vector& point, float min_distance, float max_distance,
              int option) override;
    float radius() const override { return max_distance; }
    virtual void height(float low, float high) { (void)low, (void)high; }

    _vector point{0, 0, 0, 0};
    uobject* npc = nullptr;
    uobject* target = nullptr;
    float min_distance = 0;
    float max_distance = unbounded;
    int option = 0;

protected:
    bool in_window(float d) const { return min_distance <= d && d < max_distance; }
    // Writes `value` when it beats the best so far.
    static bool accept(float value, float& rate)
    {
        if (value <= rate)
            return false;
        rate = value;
        return true;
    }
};

// Nearest to the point, facing it, reachable straight (Algorithms of the
// nearest kinds share calc_rate).
class ai_cover_evaluator_nearest : public ai_cover_evaluator_base {
public:
    using ai_cover_evaluator_base::set_params;
    void load_dynamic(u_archive& in) override;
    void save_dynamic(u_archive& out) const override;
    bool rate_it(ucover::cover* item, const _vector& direction, float distance, float& rate, int& stop) override;
    void set_params(float dist, float dir, float direct_path) override;
    void set_params() override { set_params(m_stored[0], m_stored[1], m_stored[2]); }
    const char* debug_name() const override { return "nearest"; }
    virtual bool calc_rate(const ucover::cover& item, float distance, float& rate) const;

    float dist_coef = 1.0f;
    float dir_coef = 1.0f;
    float direct_path_coef = 1.0f;

protected:
    float m_stored[3] = {1.0f, 1.0f, 1.0f};
};

class ai_cover_evaluator_nearest_back_dir : public ai_cover_evaluator_nearest {
public:
    bool rate_it(ucover::cover* item, const _vector& direction, float distance, float& rate, int& stop) override;
    const char* debug_name() const override { return "nearest back dir"; }
};

// A cover whose own radius holds the point, within a height window.
class ai_cover_evaluator_inradius : public ai_cover_evaluator_nearest {
public:
    using ai_cover_evaluator_nearest::set_params;
    ai_cover_evaluator_inradius() { m_stored[2] = 0; }
    bool rate_it(ucover::cover* item, const _vector& direction, float distance, float& rate, int& stop) override;
    // dist_coef, dir_coef, the radius margin; no direct-path term.
    void set_params(float dist, float dir, float margin) override;
    void height(float low, float high) override { min_height = low, max_height = high; }
    const char* debug_name() const override { return "inradius"; }

    float radius_margin = 0;
    float min_height = -3.4028235e38f;
    float max_height = 3.4028235e38f;
};

// inradius, preferring covers other than the three held last.
class ai_cover_evaluator_inradius_historical : public ai_cover_evaluator_inradius {
public:
    using ai_cover_evaluator_inradius::set_params;
    bool rate_it(ucover::cover* item, const _vector& direction, float distance, float& rate, int& stop) override;
    void set_params(float dist, float dir, float margin, u32 first, u32 second, u32 third) override;
    bool calc_rate(const ucover::cover& item, float distance, float& rate) const override;
    const char* debug_name() const override { return "inradius_historical"; }

    u32 recent[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
};

// Near the target, facing it, behind or before its facing.
class ai_cover_evaluator_nearenemy : public ai_cover_evaluator_base {
public:
    using ai_cover_evaluator_base::set_params;
    void load_dynamic(u_archive& in) override;
    void save_dynamic(u_archive& out) const override;
    bool rate_it(ucover::cover* item, const _vector& direction, float distance, float& rate, int& stop) override;
    // dist_coef, dir_coef, back_coef.
    void set_params(float dist, float dir, float back) override;
    void set_params() override { set_params(m_stored[0], m_stored[1], m_stored[2]); }
    const char* debug_name() const override { return "nearenemy"; }

    float dist_coef = 1.0f;
    float dir_coef = 1.0f;
    float back_coef = 1.0f;
    float fwd_coef = 1.0f;
    bool check_enemy_accessibility = false;
    float enemy_dir_coef = 0;

protected:
    float m_stored[3] = {1.0f, 1.0f, 1.0f};
};

// nearenemy with the level's player as the target.
class ai_cover_evaluator_nearplayer : public ai_cover_evaluator_nearenemy {
public:
    using ai_cover_evaluator_nearenemy::init;
    // The player as target and point, option 0.
    void init(uobject* npc, float min_distance, float max_distance);
    const char* debug_name() const override { return "nearplayer"; }
};

// Around the NPC itself, preferring covers before or behind it.
class ai_cover_evaluator_around_self : public ai_cover_evaluator_base {
public:
    using ai_cover_evaluator_base::set_params;
    void load_dynamic(u_archive& in) override;
    void save_dynamic(u_archive& out) const override;
    bool rate_it(ucover::cover* item, const _vector& direction, float distance, float& rate, int& stop) override;
    void set_params(float fwd, float back) { fwd_coef = fwd, back_coef = back; }
    void set_params() override {}
    const char* debug_name() const override { return "around_self"; }

    float back_coef = 0;
    float fwd_coef = 5.0f;
};

// Hidden from the point: little free room towards it.
class ai_cover_evaluator_hide : public ai_cover_evaluator_base {
public:
    bool rate_it(ucover::cover* item, const _vector& direction, float distance, float& rate, int& stop) override;
    const char* debug_name() const override { return "hide"; }
    bool calc_rate(const ucover::cover& item, float distance, float& rate) const;
    // The free distance (m) of the cover towards the unit direction (x, z).
    static float free_distance(u32 dist_in_dir, float x, float z);
};

class ai_cover_evaluator_other_floor : public ai_cover_evaluator_hide {
public:
    bool rate_it(ucover::cover* item, const _vector& direction, float distance, float& rate, int& stop) override;
    const char* debug_name() const override { return "other floor"; }
};

class ai_cover_evaluator_dirrandom : public ai_cover_evaluator_base {
public:
    bool rate_it(ucover::cover* item, const _vector& direction, float distance, float& rate, int& stop) override;
    const char* debug_name() const override { return "dirrandom"; }
};

// The largest random draw wins.
class ai_cover_evaluator_random : public ai_cover_evaluator_base {
public:
    bool rate_it(ucover::cover* item, const _vector& direction, float distance, float& rate, int& stop) override;
    const char* debug_name() const override { return "random"; }
};

// Away from the NPC's facing, away from its enemy.
class ai_cover_evaluator_escape : public ai_cover_evaluator_base {
public:
    using ai_cover_evaluator_base::set_params;
    bool rate_it(ucover::cover* item, const _vector& direction, float distance, float& rate, int& stop) override;
    void set_params(float forward, float, float) override { forward_coef = forward; }
    void set_params() override { forward_coef = 1.0f; }
    const char* debug_name() const override { return "escape"; }

    float forward_coef = 1.0f;
};

// ---- the multiplayer kinds: respawn covers ----------------------------------------------
// Their rate_it is the interface's (false): the respawn logic calls
// calc_rate and, when no cover rates, forced_cover directly. Distance
// windows whose minimum equals their maximum give terms of 0.
class ai_cover_evaluator_mp : public ai_cover_evaluator_base {
public:
    static constexpr u32 max_positions = 32;
    using ai_cover_evaluator_base::init;
    ai_cover_evaluator_mp* dcast_ai_cover_evaluator_mp() override { return this; }
    void load_dynamic(u_archive& in) override;
    void save_dynamic(u_archive& out) const override;
    // The respawn search's state: at most 32 friends and 32 enemies (the
    // rest are cut), the group by name (255: any), no forced choice yet.
    virtual void init(int use_group, uobject* owner, const _vector& at, const _vector* friends, u32 friend_count,
                      const _vector* enemies, u32 enemy_count);
    virtual bool calc_rate(const ucover::cover& item, float& rate) = 0;
    // The choice when no cover rates: the enemy spread (mp_far, mp_equidistant).
    virtual bool forced_cover(const ucover::cover& item, float& value);

    float friend_bonus = 0, min_friend_dist = 0, max_friend_dist = 0;
    float enemy_bonus = 0, min_enemy_dist = 0, max_enemy_dist = 0;
    str_shared cover_group;
    float result_deviation = 0;
    u8 group_index = ucover::cover::no_group;
    _vector friends[max_positions] = {};
    _vector enemies[max_positions] = {};
    u32 friend_count = 0, enemy_count = 0;

protected:
    bool passes_group(const ucover::cover& item) const;
    float noise() const;
    static float distance(const ucover::cover& item, const _vector& at);
    // The smallest and largest distance of the cover to the positions.
    static void spread(const ucover::cover& item, const _vector* at, u32 count, float& near, float& far);
    // The band of a (near, far) pair against a (low, high) window.
    static u32 band(float near, float far, float low, float high);

    bool m_forced = false;
    float m_forced_far = 0, m_forced_near = 0;
};

class ai_cover_evaluator_mp_near final : public ai_cover_evaluator_mp {
public:
    void load_dynamic(u_archive& in) override;
    void save_dynamic(u_archive& out) const override;
    void init(int use_group, uobject* owner, const _vector& at, const _vector* friends, u32 friend_count,
              const _vector* enemies, u32 enemy_count) override;
    bool calc_rate(const ucover::cover& item, float& rate) override;
    bool forced_cover(const ucover::cover& item, float& value) override;
    const char* debug_name() const override { return "mp_near"; }

    float group_bonus = 0, min_group_dist = 0, max_group_dist = 0;

private:
    // A forced choice has passed the nearest-enemy rule.
    bool m_has_enemy_distance = false;
};

class ai_cover_evaluator_mp_far final : public ai_cover_evaluator_mp {
public:
    bool calc_rate(const ucover::cover& item, float& rate) override;
    const char* debug_name() const override { return "mp_far"; }
};

class ai_cover_evaluator_mp_dm final : public ai_cover_evaluator_mp {
public:
    bool calc_rate(const ucover::cover& item, float& rate) override;
    bool forced_cover(const ucover::cover& item, float& value) override;
    const char* debug_name() const override { return "mp_dm"; }
};

class ai_cover_evaluator_mp_equidistant final : public ai_cover_evaluator_mp {
public:
    // "cover_group" and "result_deviation" only.
    void load_dynamic(u_archive& in) override;
    void save_dynamic(u_archive& out) const override;
    bool calc_rate(const ucover::cover& item, float& rate) override;
    const char* debug_name() const override { return "mp_equidistant"; }
};

// The evaluator of the kind named by `debug name`, made with its defaults;
// null for a name of no kind.
ai_cover_evaluator* make_cover_evaluator(const char* name);

namespace ucover {

// How a human rates its own combat covers (the human's evaluator reads the
// records' fields after the cover id).
class human_combat_cover_evaluator {
public:
    // False ends the whole scan.
    virtual bool valid() const = 0;
    virtual void initialize() = 0;
    virtual bool accessible(const cover& item) = 0;
    virtual bool evaluate(const cover& item, const human_combat_cover& record, void* argument, float& rate,
                          void* reserved, int flags) = 0;
    virtual void finalize(const cover* chosen) = 0;

protected:
    ~human_combat_cover_evaluator() = default;
};

} // namespace ucover
