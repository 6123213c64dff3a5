// The common combat task's choice of script, which every human NPC in open
// combat runs at each script change: select_script for 64 NPCs over spread
// enemy distances and mixed precondition sets, against a plain loop running
// the same rule chain (the same bit tests, the distance, the stored last
// position and the primary draw) on plain structs; and the same choice with
// the frame's lean after it (update_params, on bodies whose skeletons carry
// "cc_lean"), against that loop with the lean's approach on a plain float.
// The counter "ratio" is ours over the peer's (least times of the runs).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/base_task_manager.h"
#include "ai/tasks/common_combat_task.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/math/urandom.h"
#include "objects/base/base_npc.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/uobject_t.h"
#include "thread_clock.h"
#include "uRender/models/model.h"

namespace {

using body_type = uobject_t<centity, 0, 25>;
// Each timed side makes 64 x 256 = 16384 choices an iteration. Tables holding one value per choice
// are indexed by round * npc_count + NPC, so their length must stay the product of these two.
constexpr u32 npc_count = 64, rounds = 256;

class plain_brain final : public base_brain_unit {};

// The body is declared first and so destroyed last: it outlives the brain, which is constructed
// with its raw pointer.
struct npc {
    gtl::intrusive_ptr<body_type> body{new body_type};
    plain_brain brain;
    common_combat_task task;
};

struct plain_npc {
    // Five words of 32 bits hold preconditions 0 to 159. The bit number's upper part picks the
    // word and its low five bits the place, so bit 37 is place 5 of word 1.
    u32 bits[5];
    float pos[3], enemy[3], last[3];
    // These flags stand for an enemy being held and for the enemy's node and the last seen node
    // being valid. Both benchmarks fill the struct by position, so the order of the fields
    // matters.
    bool has_enemy, enemy_node, last_node;
};

bool test(const plain_npc& n, u32 bit)
{
    return (n.bits[bit >> 5] >> (bit & 31)) & 1;
}

// Squared distance, so the limits it is compared with are squares too: 4 means 2 m and 36 means 6
// m.
float dist2(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// The order of the tests is the priority: the first match returns. The function also changes
// state, clearing the ambush bit and advancing the shared random seed on one path.
u32 plain_select(plain_npc& n)
{
    if (test(n, ai::precond_cc_dodging))
        return ai::scr_cc_dodging;
    if (test(n, ai::precond_cc_somersault))
        return ai::scr_cc_somersault;
    if (test(n, ai::precond_cc_ambush)) {
        // The ambush is consumed by being chosen. With the bit left set, every later call would
        // return here again until something rewrote the word.
        n.bits[ai::precond_cc_ambush >> 5] &= ~(1u << (ai::precond_cc_ambush & 31));
        return ai::scr_cc_ambush;
    }
    if (test(n, ai::precond_cc_can_throw_grenade))
        return ai::scr_cc_throw_grenade;
    // Without an enemy the distance counts as 0, so the range tests below fail and the result is a
    // look-around script unless one of the sight bits decides first.
    const float d2 = n.has_enemy ? dist2(n.pos, n.enemy) : 0;
    // The enemy counts as known when seen, or when not marked off the map and standing on a valid
    // node. Both benchmarks leave enemy_node false, so here the sight bit alone decides.
    if (test(n, ai::precond_see_enemy) || (!test(n, ai::precond_enemy_not_on_map) && n.enemy_node)) {
        if (test(n, ai::precond_cc_enemy_vis))
            return ai::scr_cc_kneel_attack;
        if (test(n, ai::precond_see_enemy_strict))
            return ai::scr_cc_move_around;
        const bool unreachable = test(n, ai::precond_enemy_unreachable);
        const bool checked = !test(n, ai::precond_cc_lp_blocked) && n.last_node;
        // Going to the last position needs a valid, unblocked node and an enemy beyond 1.5 m that
        // can be reached. An odd NPC with plain sight and an enemy at 3 m has d2 = 9 and a last
        // position 3 m away (9 > 4), so it returns goto_last_pos.
        if (checked && d2 > 1.5f * 1.5f && !unreachable) {
            if (dist2(n.pos, n.last) > 4 && !test(n, ai::precond_cc_enemy_data_changed))
                return ai::scr_cc_goto_last_pos;
            // Reached when the last position is within 2 m or the enemy data changed. An enemy at
            // 1.8 m (d2 = 3.24) gives look_around_ex, one at 2.5 m (6.25) move_around.
            return d2 > 4 ? ai::scr_cc_move_around : ai::scr_cc_look_around_ex;
        }
        if (d2 > 4) {
            // Even NPCs have no valid last node and take this branch with plain sight: at 5 m (25
            // < 36) move_around, at 7 m (49) move_around_ex.
            if (!checked)
                return d2 < 36 ? ai::scr_cc_move_around : ai::scr_cc_move_around_ex;
            if (d2 < 36 && !unreachable)
                return ai::scr_cc_move_around;
        }
        return ai::scr_cc_look_around_onfail;
    }
    if (d2 > 4) {
        // The draw is made only for an unknown enemy beyond 2 m, so the number of draws depends on
        // the inputs. Bit 19 of the advanced seed then picks between the two scripts.
        urandom::primary.draw();
        return (urandom::primary.seed >> 19) & 1 ? ai::scr_cc_face_enemy : ai::scr_cc_look_around_ex;
    }
    return ai::scr_cc_look_around_ex;
}

// A round's set for an NPC: mostly sight, some strict, some visible, some
// unseen.
u32 first_word(u32 round, u32 i)
{
    // Modulo 8 both 31 and 7 equal 7, so the pick falls by one with each round and each NPC: round
    // 0 gives 0, 7, 6 to the first three. Any eight rounds in a row take an NPC through all eight
    // picks.
    const u32 pick = (round * 31 + i * 7) % 8;
    u32 word = 0;
    // Picks 0 to 4 see the enemy, 3 strictly as well; 6 is off the map, and 5 and 7 leave the word
    // empty. The shifts fill word 0 only, so these three preconditions must stay below 32.
    if (pick < 5)
        word |= 1u << ai::precond_see_enemy;
    if (pick == 3)
        word |= 1u << ai::precond_see_enemy_strict;
    if (pick == 6)
        word |= 1u << ai::precond_enemy_not_on_map;
    return word;
}

void select_script(benchmark::State& state)
{
    std::vector<npc*> npcs;
    std::vector<plain_npc> plain(npc_count);
    // The brains take only weak pointers to the enemy, so this local reference is what keeps it
    // alive through the runs.
    gtl::intrusive_ptr<body_type> enemy(new body_type);
    for (u32 i = 0; i < npc_count; ++i) {
        npc* made = new npc;
        made->body->health = 100;
        made->brain.construct(made->body.get(), nullptr);
        (void)made->brain.tasks.add_task(&made->task);
        made->brain.enemy = gtl::weak_ptr<uobject>(enemy);
        // Odd NPCs get a valid last node and even ones an invalid one, which splits the set
        // between the checked and unchecked branches. The plain struct repeats the same split.
        made->brain.last_node = (i & 1) ? ground::pos{0, 0, 1} : ground::pos::invalid();
        made->brain.last_position = {-3, 0, 0};
        npcs.push_back(made);
        plain[i] = {{}, {0, 0, 0}, {0, 0, 0}, {-3, 0, 0}, true, false, (i & 1) != 0};
    }
    std::vector<float> dists;
    // 7919 shares no factor with 1200, so any 1200 entries in a row hold each distance from 0.50
    // to 12.49 m once, in scattered order: 0.50, 7.69, 2.88 and so on.
    for (u32 i = 0; i < npc_count * rounds; ++i)
        dists.push_back(0.5f + float((i * 7919u) % 1200) / 100.0f);
    bench::paired_times times;
    u32 sum = 0;
    for (auto _ : state) {
        const double mine = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r)
                for (u32 i = 0; i < npc_count; ++i) {
                    base_brain_unit& brain = npcs[i]->brain;
                    // Word 0 is rewritten before each choice, so nothing a choice changes in it
                    // carries into the next round. The peer does the same, from the same table and
                    // function.
                    brain.preconds.words[0] = first_word(r, i);
                    brain.enemy_pos = {dists[r * npc_count + i], 0, 0};
                    sum += npcs[i]->task.select_script();
                }
        });
        const double theirs = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r)
                for (u32 i = 0; i < npc_count; ++i) {
                    plain[i].bits[0] = first_word(r, i);
                    plain[i].enemy[0] = dists[r * npc_count + i];
                    sum += plain_select(plain[i]);
                }
        });
        // The sum takes in the results of both loops, so the compiler can't drop either as unused.
        benchmark::DoNotOptimize(sum);
        times.add(mine, theirs);
    }
    state.counters["ratio"] = times.ratio();
    for (npc* each : npcs)
        delete each;
}
// The reported time covers both sides of each iteration, so the counter is the figure that
// compares them.
BENCHMARK(select_script)->Unit(benchmark::kMicrosecond);

// ---- the choice of script and the frame's lean ----

// A skeleton with the parameters open combat drives, on a body's model.
class lean_skeleton final : public uskeleton::skeleton {
public:
    lean_skeleton()
    {
        model = new uskeleton::model_value;
        model->skeleton = new uskeleton::skeleton_value;
        for (const char* name : {"cc_lean", "cc_kneel_yaw", "move_yaw"})
            (void)model->skeleton->params.push_back({str_shared(name), -1, 1, 0});
    }
};

// The skeleton is a member handed out by address, so it lives exactly as long as the model.
class lean_model final : public urender::model {
public:
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return &m_skeleton; }

private:
    str_shared m_name{"bench_lean_body"};
    lean_skeleton m_skeleton;
};

// The human brain's answers as an NPC fighting a non-player enemy gives
// them: no ram, no squad rule, no grenade; the lean comes back at 2 a ms.
struct quiet_host final : common_combat_host {
    bool enemy_is_player() const override { return false; }
    bool taran_allowed() const override { return false; }
    bool flinched_within(u32) const override { return false; }
    bool enemy_yaw(float&) const override { return false; }
    float taran_probability() const override { return 0; }
    bool passable(const _vec3<float>&, const _vec3<float>&) const override { return false; }
    float inner_shape_radius() const override { return 0; }
    bool cover_search_failure_passed() const override { return false; }
    bool nearest_to_squad_threat() const override { return false; }
    bool grenade_allowed() const override { return false; }
    float grenade_min_range() const override { return 10; }
    bool find_grenade_target(const gtl::weak_ptr<ucover::cover>&) const override { return false; }
    float lean_walk_slow() const override { return 0.5f; }
    float lean_out_speed() const override { return out_speed; }
    float walk_slowly_speed() const override { return 0.8f; }
    void hold_fire() override {}
    bool suppress_fire() const override { return false; }
    bool client_update_types(const ai::state_data&) override { return false; }
    bool client_update_parts(const ai::state_data&) override { return false; }
    void crouch() override {}
    void client_update_weapon(u32, const ai::state_data&) override {}
    bool decide_fire(fire_order&) override { return false; }
    // Shared with plain_lean, so changing it alters the return speed on both sides together.
    static constexpr float out_speed = 2;
};

class lean_body final : public base_npc {};

struct leaning_npc {
    gtl::intrusive_ptr<lean_body> body{new lean_body};
    plain_brain brain;
    common_combat_task task;
};

// The peer's lean: the body's value toward the wanted one, out by dt / 500,
// back by dt x the out speed / 100.
void plain_lean(float& held, float wanted, float dt)
{
    // Magnitudes, not signs, choose the rate. With dt 16, from 0 toward 0.5 the step is 16 / 500 =
    // 0.032; from 0.5 toward 0.1 it is 16 x 2 / 100 = 0.32, giving 0.18.
    const float step = std::fabs(held) <= std::fabs(wanted) ? dt / 500.0f : dt * quiet_host::out_speed / 100.0f;
    const float target = std::clamp(wanted, -1.0f, 1.0f);
    // The min and max stop the value at the target, so the larger step can't overshoot and swing
    // round it.
    held = held < target ? std::min(held + step, target) : std::max(held - step, target);
}

// Every brain update of an NPC in open combat: the script choice and the
// frame's lean, for 64 NPCs whose wanted lean swings between the rounds.
void select_script_and_lean(benchmark::State& state)
{
    constexpr u32 frame_ms = 16;
    // One host serves all the tasks through its address, so it must outlive their use.
    quiet_host host;
    std::vector<leaning_npc*> npcs;
    std::vector<plain_npc> plain(npc_count);
    // The leans carry over between rounds and iterations: each approach starts where the last one
    // stopped.
    std::vector<float> plain_values(npc_count, 0);
    gtl::intrusive_ptr<body_type> enemy(new body_type);
    for (u32 i = 0; i < npc_count; ++i) {
        leaning_npc* made = new leaning_npc;
        made->body->health = 100;
        made->body->model = new lean_model;
        // The model must be on the body before this call, and the parameters are resolved further
        // down, once the brain's animation has been set up on that body.
        made->body->on_create_model();
        made->brain.construct(made->body.get(), nullptr);
        made->brain.animation.on_after_load_dynamic();
        (void)made->brain.tasks.add_task(&made->task);
        made->task.set_host(&host);
        made->task.resolve_params(made->brain.animation);
        made->brain.enemy = gtl::weak_ptr<uobject>(enemy);
        made->brain.last_node = (i & 1) ? ground::pos{0, 0, 1} : ground::pos::invalid();
        made->brain.last_position = {-3, 0, 0};
        npcs.push_back(made);
        plain[i] = {{}, {0, 0, 0}, {0, 0, 0}, {-3, 0, 0}, true, false, (i & 1) != 0};
    }
    // One NPC is enough to check, as all are built alike. Going on without the parameter would
    // time a frame step that has no lean to move.
    if (npcs[0]->task.lean_param == 0xFFFF) {
        state.SkipWithError("the bodies have no lean parameter");
        return;
    }
    std::vector<float> dists, leans;
    for (u32 i = 0; i < npc_count * rounds; ++i) {
        dists.push_back(0.5f + float((i * 7919u) % 1200) / 100.0f);
        // The remainder is made an int before 100 is taken off, or the unsigned subtraction would
        // wrap. Values run from -1.00 to 1.00; NPC 0 gets -1.00, 0.10, -0.81 in its first three
        // rounds.
        leans.push_back(float(int((i * 104729u) % 201) - 100) / 100.0f);
    }
    bench::paired_times times;
    u32 sum = 0;
    for (auto _ : state) {
        const double mine = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r)
                for (u32 i = 0; i < npc_count; ++i) {
                    leaning_npc& n = *npcs[i];
                    n.brain.preconds.words[0] = first_word(r, i);
                    n.brain.enemy_pos = {dists[r * npc_count + i], 0, 0};
                    sum += n.task.select_script();
                    // Set after the choice, so the frame step works toward the table's lean
                    // whatever the choice left there.
                    n.task.lean = leans[r * npc_count + i];
                    sum += n.task.update_params(frame_ms);
                }
        });
        const double theirs = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r)
                for (u32 i = 0; i < npc_count; ++i) {
                    plain[i].bits[0] = first_word(r, i);
                    plain[i].enemy[0] = dists[r * npc_count + i];
                    sum += plain_select(plain[i]);
                    plain_lean(plain_values[i], leans[r * npc_count + i], float(frame_ms));
                    // Stands for adding the result of update_params, so both loops do the same
                    // additions.
                    sum += 1;
                }
        });
        benchmark::DoNotOptimize(sum);
        // Lets the array escape, so the peer's lean writes have to be carried out.
        benchmark::DoNotOptimize(plain_values.data());
        times.add(mine, theirs);
    }
    state.counters["ratio"] = times.ratio();
    for (leaning_npc* each : npcs)
        delete each;
}
BENCHMARK(select_script_and_lean)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
