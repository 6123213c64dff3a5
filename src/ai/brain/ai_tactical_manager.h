#pragma once
// ai_tactical_manager: spreads the NPCs' cover searches over game frames
// and runs them off the game thread. A brain registers its body when it
// needs a new cover; each game frame cgame::on_frame queues one task-pool
// job (process_cover_find) with the entity registry's job count raised,
// once the frame's object updates are done (the next frame's scheduler
// update waits for it), and that job runs the cover search
// (base_brain_unit::mt_cover_find) of at most one registered NPC. After every pass over the registered NPCs the
// queue rests 200 to 299 ms. The manager also hands out the shared default
// cover evaluators.
//
//   ai_tactical_manager::instance().register_cover_find(body);   // a brain
//
// Threads: brains register from the game thread and from brain jobs; the
// pending and processing lists change only under the manager's spin lock
// (the pass's swap included), and registration reads both under it. The
// cursor, the pass times and the random state belong to the job, which
// runs once a frame and never beside itself (the frame waits for it). The
// shared evaluators hold one search's state: one user at a time.

#include <atomic>

#include "ai/cover/cover_evaluator.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

class ai_tactical_manager {
public:
    static constexpr u32 no_pass = 0xFFFFFFFF;

    static ai_tactical_manager& instance();

    // False when the NPC is pending or in the current pass already.
    bool register_cover_find(uobject* npc);
    bool exist_cover_find(const uobject* npc);
    // The task-pool job: one step, then the entity registry's job count
    // drops by one.
    void process_cover_find();
    // One step of the queue: at most one NPC's search.
    void do_process_cover_find();

    u32 pending_count();
    u32 next_pass_time() const { return m_next_pass_time; }
    bool pass_running() const { return m_cursor != no_pass; }

    // ---- the shared evaluators, with their defaults ----
    static ai_cover_evaluator_nearest& calc_nearest();
    static ai_cover_evaluator_nearest_back_dir& calc_nearest_back_dir();
    static ai_cover_evaluator_dirrandom& calc_dirrandom();
    static ai_cover_evaluator_hide& calc_hide();
    static ai_cover_evaluator_other_floor& calc_other_floor();
    static ai_cover_evaluator_nearenemy& calc_nearenemy();
    static ai_cover_evaluator_inradius& calc_inradius();
    static ai_cover_evaluator_inradius_historical& calc_inradius_historical();
    static ai_cover_evaluator_escape& calc_escape();
    static ai_cover_evaluator_random& calc_random();
    static ai_cover_evaluator_around_self& calc_around_self();

private:
    using list = u_vector32<gtl::weak_ptr<uobject>>;

    void lock();
    void unlock() { m_lock.store(0, std::memory_order_release); }
    static bool holds(const list& entries, const uobject* npc);
    // The first NPC of the pass, or false when nobody registered.
    bool start_pass();
    void end_pass(u32 now);

    std::atomic<s32> m_lock{0};
    list m_pending;
    list m_processing;
    u32 m_next_pass_time = 0;
    u32 m_random = 1;
    u32 m_cursor = no_pass;
};
