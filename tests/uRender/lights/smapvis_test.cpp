// The shadow-map occlusion probes: the caster list of a light's gather
// loses the casters a probe found hidden, the probe is issued into a query
// and its result read a frame later.

#include <gtest/gtest.h>

#include <vector>

#include "core/math/frustum.h"
#include "uRender/backend/device/backend_base.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/gather/gather_context.h"
#include "uRender/lights/smapvis.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The smallest model a gather item can point at. It deletes itself, so it must be created with new
// and held by counted pointers, never placed on the stack.
class caster final : public urender::model_base {
public:
    void mem_deallocate() override { delete this; }
};

// Every query of the device answers `answer` samples.
class answering_queries final : public _occlusion_query_server {
public:
    u32 i_create() override { return m_next++; }
    // The answer is looked up when the result is read, not when the query is issued, so a test may
    // still change it in between.
    u32 i_get(u32) override { return answer; }
    void i_begin(u32) override {}
    void i_end(u32) override {}
    u32 answer = 0;

private:
    // Numbering starts at 1, which keeps 0 from being handed out as a query.
    u32 m_next = 1;
};

class query_device final : public urender::cbackend_base {
public:
    query_device()
    {
        // The base reaches the server through its own pointer, while the typed copy lets tests set
        // the answer. The server has to be in place before it is constructed.
        m_queries = queries = new answering_queries;
        m_queries->_construct();
    }
    answering_queries* queries;
};

// Runs the probes against a device that draws nothing and answers as told. The probe state lives
// as long as one test, so successive gathers in a test act as successive frames of the same light.
struct smapvis_test : ::testing::Test {
    void SetUp() override
    {
        previous = backend_mt.device();
        // Commands already recorded belong to the previous device, so they are run before the
        // switch. TearDown does the same the other way round, before the test's device is
        // destroyed.
        backend_mt.kickoff(false);
        backend_mt.set_device(&device);
        for (int i = 0; i < 4; ++i)
            models.emplace_back(new caster);
    }
    void TearDown() override
    {
        backend_mt.kickoff(false);
        backend_mt.set_device(previous);
    }

    // A light's finished gather whose casters are the given models.
    std::unique_ptr<gather_context> gather_of(const std::vector<int>& which)
    {
        auto context = std::make_unique<gather_context>(hint, gather_context::kind_smap, nullptr, &view,
                                                        urender::identity(), _vector{0, 0, 0, 1},
                                                        gather_context::flag_view_entity, 1,
                                                        gather_context::completion_hook());
        for (int m : which) {
            r_item_std item;
            item.model = models[size_t(m)].get();
            EXPECT_TRUE(context->items_normal.push_back(item));
        }
        return context;
    }
    // One frame of the light whose casters are `which`: the gather's
    // completion, the probe drawn, its result read; the casters left.
    std::vector<const urender::model_base*> frame_of(const std::vector<int>& which)
    {
        std::unique_ptr<gather_context> context = gather_of(which);
        // This step both removes the casters known to be hidden and picks the next probe. The list
        // is copied right after it, so a result read at the end of the frame shows up only in the
        // following frame's list.
        EXPECT_TRUE(vis.process_sync(*context, false));
        std::vector<const urender::model_base*> left;
        for (const r_item_std& item : context->items_normal)
            left.push_back(item.model);
        vis.occq_issue();
        // The issued query is merely recorded until this call runs it; without it there would be
        // no result to fetch.
        backend_mt.kickoff(false);
        (void)vis.occq_fetch();
        return left;
    }

    urender::cbackend_base* previous = nullptr;
    query_device device;
    frustum view;
    u16 hint = 8;
    std::vector<gtl::intrusive_ptr<urender::model_base>> models;
    // Declared last and therefore destroyed first, while the models it may refer to still exist.
    urender::smapvis vis;
};

TEST_F(smapvis_test, a_caster_whose_probe_drew_nothing_leaves_the_next_gathers_caster_list)
{
    // The probe is the caster at the frame number modulo the list's length. The engine's frame
    // doesn't advance here, so both calls pick the same index.
    const u32 probe = engine.frame() % 3;
    device.queries->answer = 0;
    EXPECT_EQ(frame_of({0, 1, 2}).size(), 3u) << "nothing is known hidden yet";
    EXPECT_TRUE(vis.occluded(models[probe].get())) << "the probe drew no sample";
    EXPECT_EQ(vis.occluded_count(), 1u);

    // The hidden caster is chosen as probe again and draws nothing again, which must not enter it
    // a second time.
    const std::vector<const urender::model_base*> left = frame_of({0, 1, 2});
    EXPECT_EQ(left.size(), 2u);
    for (const urender::model_base* model : left)
        EXPECT_NE(model, models[probe].get());
    EXPECT_EQ(vis.occluded_count(), 1u) << "still hidden, remembered once";
}

TEST_F(smapvis_test, a_remembered_caster_chosen_as_probe_and_found_visible_is_a_caster_again)
{
    const u32 probe = engine.frame() % 2;
    device.queries->answer = 0;
    (void)frame_of({0, 1});
    ASSERT_TRUE(vis.occluded(models[probe].get()));
    // Any non-zero count means visible. The second frame still lacks the caster, as its removal
    // comes before the new result; only the third has both back.
    device.queries->answer = 7;
    // The same frame number picks the same probe: chosen before its removal.
    EXPECT_EQ(frame_of({0, 1}).size(), 1u);
    EXPECT_FALSE(vis.occluded(models[probe].get()));
    EXPECT_EQ(frame_of({0, 1}).size(), 2u);
}

TEST_F(smapvis_test, hidden_casters_that_stop_being_casters_are_forgotten_unless_kept)
{
    device.queries->answer = 0;
    const u32 probe = engine.frame() % 2;
    (void)frame_of({0, 1});
    ASSERT_EQ(vis.occluded_count(), 1u);
    // Neither hidden caster is in this list. The flag decides whether absent ones stay remembered,
    // and since no probe is issued here, no new result can blur the outcome.
    std::unique_ptr<gather_context> kept = gather_of({2, 3});
    EXPECT_TRUE(vis.process_sync(*kept, true));
    EXPECT_TRUE(vis.occluded(models[probe].get())) << "kept";
    std::unique_ptr<gather_context> moved_on = gather_of({2, 3});
    EXPECT_TRUE(vis.process_sync(*moved_on, false));
    EXPECT_EQ(vis.occluded_count(), 0u);
}

TEST_F(smapvis_test, an_empty_list_keeps_the_probe_and_a_pending_query_leaves_the_list_untouched)
{
    std::unique_ptr<gather_context> first = gather_of({0, 1});
    ASSERT_TRUE(vis.process_sync(*first, false));
    const urender::model_base* probe = vis.probe_model();
    // With no casters there is nothing to choose from, and a frame number modulo zero would be
    // undefined, so the earlier probe stays.
    std::unique_ptr<gather_context> empty = gather_of({});
    EXPECT_TRUE(vis.process_sync(*empty, false));
    EXPECT_EQ(vis.probe_model(), probe);

    vis.occq_issue();
    ASSERT_TRUE(vis.pending());
    // Until the pending result is read, the call refuses and changes nothing; a new probe chosen
    // now would be credited with the old one's result.
    std::unique_ptr<gather_context> waiting = gather_of({0, 1, 2});
    EXPECT_FALSE(vis.process_sync(*waiting, false)) << "the last result is unread";
    EXPECT_EQ(waiting->items_normal.size(), 3u);
    backend_mt.kickoff(false);
    // The answer is 1 so that the first read can be told from the second, which returns 0 because
    // nothing is pending.
    device.queries->answer = 1;
    EXPECT_EQ(vis.occq_fetch(), 1u);
    EXPECT_FALSE(vis.pending());
    EXPECT_EQ(vis.occq_fetch(), 0u) << "nothing to read twice";
}

} // namespace
