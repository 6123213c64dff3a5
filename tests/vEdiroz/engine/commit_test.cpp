// Render commits: records written into the objects' render states by the
// commit jobs, 32 per job over both lists.

#include <cfloat>
#include <vector>

#include "animation/skeleton/skeleton.h"
#include "objects/scheduler/entity_scheduler.h"
#include "vEdiroz/engine/scheduler_fixture.h"

namespace sched_test {
namespace {

// The counter is atomic because the commit jobs make the call, and they may run on other threads
// than the test that reads it.
class counting_skeleton final : public uskeleton::skeleton {
public:
    void commit_renderstate() override { ++commits; }
    std::atomic<u32> commits{0};
};

// Does not own its skeleton and takes null, which stands for a model without one.
class fake_model final : public urender::model {
public:
    explicit fake_model(uskeleton::skeleton* skeleton) : m_skeleton(skeleton) {}
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return m_skeleton; }

private:
    str_shared m_name;
    uskeleton::skeleton* m_skeleton;
};

using model_ptr = gtl::intrusive_ptr<urender::model>;

// Gives the twelve stored components distinct whole numbers, so a swapped row or column shows up,
// and floats hold them exactly, so the comparisons need no tolerance. For example, transform(100)
// has its translation at 110, 111, 112.
_matrix transform(float base)
{
    _matrix m;
    m.i = {base + 1, base + 2, base + 3, 0};
    m.j = {base + 4, base + 5, base + 6, 0};
    m.k = {base + 7, base + 8, base + 9, 0};
    m.c = {base + 10, base + 11, base + 12, 1};
    return m;
}

// Each row vector of the matrix becomes a column of the stored one, and w is dropped. For
// transform(0) the first stored row is 1, 4, 7, 10: the x of i, j, k and c.
void expect_transposed(const matrix_43T& stored, const _matrix& m)
{
    const _vector rows[4] = {m.i, m.j, m.k, m.c};
    for (int col = 0; col < 4; ++col) {
        EXPECT_EQ(stored.m[0][col], rows[col].x) << col;
        EXPECT_EQ(stored.m[1][col], rows[col].y) << col;
        EXPECT_EQ(stored.m[2][col], rows[col].z) << col;
    }
}

// Keeps pointers to the matrices, not copies, so they must outlive the serial half that commits
// the record. With 0 slots the loop does not run, and both arrays may be null.
uscheduler_spu::rcommit record(probe& object, u32 slots, _matrix* xforms, const model_ptr* models, uobject* next)
{
    uscheduler_spu::rcommit r;
    for (u32 s = 0; s < slots; ++s) {
        r.xforms[s] = &xforms[s];
        r.models[s] = models[s];
    }
    r.slots = slots;
    r.next = next;
    r.object = &object;
    return r;
}

TEST_F(scheduler, commit_writes_transforms_models_and_keeps_the_previous_frame)
{
    probe_ptr object(new probe);
    counting_skeleton skeleton;
    // One model has a skeleton and the other returns null from control(), so the commit has to
    // cope with both; the skeleton count below is 1 for two slots.
    const model_ptr models[2] = {new fake_model(&skeleton), new fake_model(nullptr)};
    probe_ptr next(new probe);
    _matrix xforms[2] = {transform(0), transform(100)};

    sched().add_rcommit(record(*object, 2, xforms, models, next.get()));
    serial_half();
    const renderable::renderstate* state = object->render_state();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->slots, 2u);
    EXPECT_EQ(state->next.get(), next.get());
    EXPECT_EQ(state->models[0], models[0]);
    EXPECT_EQ(state->models[1], models[1]);
    EXPECT_EQ(state->models[2], nullptr);
    for (int s = 0; s < 2; ++s) {
        expect_transposed(state->current[s], xforms[s]);
        // A new state shows no motion.
        expect_transposed(state->previous[s], xforms[s]);
    }
    // Raised once for the commit, not once per slot.
    EXPECT_EQ(object->bounds, 1u);
    EXPECT_EQ(skeleton.commits, 1u);

    // Next frame: one slot, moved.
    game_half(16);
    _matrix moved[1] = {transform(50)};
    sched().add_rcommit(record(*object, 1, moved, models, next.get()));
    serial_half();
    // The pointer fetched in the first frame is read again, so this relies on the second commit
    // updating the same state in place.
    EXPECT_EQ(state->slots, 1u);
    expect_transposed(state->current[0], moved[0]);
    // What was current in the last frame has moved to previous, here transform(0), while current
    // holds transform(50).
    expect_transposed(state->previous[0], xforms[0]);
    // Going from two slots to one clears the model of the slot no longer used.
    EXPECT_EQ(state->models[1], nullptr);
    EXPECT_EQ(skeleton.commits, 2u);
}

TEST_F(scheduler, commit_with_no_slot_and_no_next_drops_the_render_state)
{
    probe_ptr object(new probe);
    // The state is made beforehand, so finding null afterwards proves that the commit removed it.
    object->do_create_renderstate();
    sched().add_rcommit(record(*object, 0, nullptr, nullptr, nullptr));
    serial_half();
    EXPECT_EQ(object->render_state(), nullptr);
    EXPECT_EQ(object->bounds, 0u);

    // A next object alone keeps a state, marked as without transforms.
    game_half(16);
    probe_ptr next(new probe);
    sched().add_rcommit(record(*object, 0, nullptr, nullptr, next.get()));
    serial_half();
    ASSERT_NE(object->render_state(), nullptr);
    EXPECT_EQ(object->render_state()->previous[0].m[0][0], FLT_MAX);
}

TEST_F(scheduler, commit_jobs_cover_both_lists_and_skip_dead_objects)
{
    std::vector<probe_ptr> objects;
    // Sized once, before the records take addresses into it; growing it later would leave them
    // dangling.
    std::vector<_matrix> xforms(70);
    const model_ptr model(new fake_model(nullptr));
    for (u32 i = 0; i < 70; ++i) {
        xforms[i] = transform(float(i));
        objects.emplace_back(new probe);
        // While the primary list is held, commits go to the secondary one.
        if (i % 3 == 0) {
            // The lock lasts to the end of this branch. It sends i = 0, 3, ..., 69 to the
            // secondary list, 24 records, and leaves 46 for the primary one.
            centityscheduler::commit_list_lock primary(sched());
            sched().add_rcommit(record(*objects.back(), 1, &xforms[i], &model, nullptr));
        } else {
            sched().add_rcommit(record(*objects.back(), 1, &xforms[i], &model, nullptr));
        }
    }
    // 33 is a multiple of 3, so the record of the dead object sits in the secondary list.
    objects[33].reset();
    serial_half();
    // 70 records at 32 per job make jobs of 32, 32 and 6.
    EXPECT_EQ(chunks, 3u);
    EXPECT_EQ(chunk_processing, 0u);
    for (u32 i = 0; i < 70; ++i) {
        if (i == 33)
            continue;
        ASSERT_NE(objects[i]->render_state(), nullptr) << i;
        expect_transposed(objects[i]->render_state()->current[0], xforms[i]);
    }

    // The game half empties the lists: nothing is committed twice.
    game_half(16);
    // With the state removed by hand, a record left over from the last frame would give itself
    // away by creating it again.
    objects[0]->do_destroy_renderstate();
    serial_half();
    EXPECT_EQ(chunks, 0u);
    EXPECT_EQ(objects[0]->render_state(), nullptr);
}

} // namespace
} // namespace sched_test
