// The body's requests to its animation graph: the model's runner is bound
// while the model lives, and a tracked request's flags rise as the graph's
// notifications come back through the body's saveable callbacks.

#include <gtest/gtest.h>

#include <memory>

#include "objects/base/base_npc.h"
#include "objects/base/object_doubles.h"
#include "uRender/front/server.h"

namespace base_npc_request_cases {

// A scripted runner stands in for the animation graph: the test binds it through on_create_model,
// sends one request, then calls the stored callbacks by hand in the order begin0, begin1, end.
// g_render points at a test server meanwhile and is put back only after the body is gone.
class requesting_body final : public base_npc {};

TEST(base_npc_requests, a_tracked_request_rises_through_the_bodys_callbacks)
{
    object_test::model_server render;
    urender::server* previous = g_render;
    g_render = &render;
    {
        gtl::intrusive_ptr<requesting_body> body(new requesting_body);
        auto bones = std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"});
        bones->scripted = true;
        // Taken before the skeleton is moved into the model; the move hands over the pointer only,
        // so the reference stays good.
        object_test::test_scripted& runner = bones->script;
        body->model = new object_test::test_model("npc", std::move(bones));
        body->on_create_model();
        ASSERT_EQ(body->runner(), &runner);
        EXPECT_EQ(runner.graph_params, &body->graph_values());

        runner.takes = true;
        const str_shared reload("reload");
        ASSERT_NE(body->request(reload, false), 0);
        ASSERT_EQ(runner.requests.size(), 1u);
        const auto& sent = runner.requests[0];
        EXPECT_EQ(runner.event_receiver, static_cast<uskeleton::animated_callback*>(body.get()));
        EXPECT_EQ(sent.end.target(), static_cast<void*>(static_cast<uobject*>(body.get())))
            << "aimed at the body, so a save keeps it";
        EXPECT_EQ(sent.end.kind(), serializable_callback::kind_object);
        // The flags add up: begin1 leaves begin0 raised, and end leaves both raised.
        const std::vector<std::pair<const serializable_callback*, std::vector<bool>>> steps = {
            {&sent.begin0, {true, false, false}},
            {&sent.begin1, {true, true, false}},
            {&sent.end, {true, true, true}},
        };
        for (const auto& [call, after] : steps) {
            (*call)(reload);
            EXPECT_EQ((std::vector<bool>{body->begin0(), body->begin1(), body->ended()}), after);
        }

        // The runner lives inside the skeleton the model owns, so without this second reference
        // the count of stops below could be read from a freed object.
        const gtl::intrusive_ptr<urender::model> held = body->model;  // past the deletion
        body->on_delete_model();
        EXPECT_EQ(body->runner(), nullptr);
        EXPECT_EQ(runner.stops, 1) << "the runner stops before the model goes";
    }
    g_render = previous;
}

} // namespace base_npc_request_cases
