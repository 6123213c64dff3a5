/*
 * Runs a brain and its movement driver on a body whose animation graph is a scripted double, so a
 * case decides the root motion and reads back the graph's parameters. The names given to the
 * constructor become the skeleton's parameters. SetUp then builds skeleton, model, body and brain
 * in that order, each needing the one before. A case writes through `runner` and reads through
 * value(). TearDown takes the brain down before the model and puts the previous renderer back.
 */
#pragma once
// A body whose model runs a test graph (object_test::test_scripted) with
// the named parameters, driven by a brain of the test's type.
//
//   class my_cases : public movement_test::graph_body_fixture<my_brain> {};
//   runner->movement_key.position = {0, 0, 0.5f, 0};   // this update's root

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "ai/ai_animation.h"
#include "objects/base/base_npc.h"
#include "objects/base/object_doubles.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "uRender/front/server.h"

namespace movement_test {

class graph_body final : public base_npc {};

template <class Brain>
class graph_body_fixture : public ::testing::Test {
protected:
    explicit graph_body_fixture(std::initializer_list<const char*> params) : m_params(params) {}
    void SetUp() override
    {
        previous_render = g_render;
        g_render = &render;
        g_level = &level;
        clock.advance(1000);
        auto bones = std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"});
        bones->scripted = true;
        for (const char* name : m_params)
            ASSERT_TRUE(bones->model->skeleton->params.push_back({str_shared(name)}));
        // Taken before the skeleton is moved into the model. The pointer doesn't own the script,
        // and the check below proves that the body runs this very one.
        runner = &bones->script;
        body->model = new object_test::test_model("npc", std::move(bones));
        body->on_create_model();
        ASSERT_EQ(body->runner(), runner);
        body->health = 100;
        brain.construct(body.get(), nullptr);
        driver().on_after_load_dynamic();
    }
    void TearDown() override
    {
        brain.destroy();
        body->on_delete_model();
        g_level = nullptr;
        g_render = previous_render;
    }
    ai_animation& driver() { return brain.animation; }
    // The driver turns the name into an index, so pass one of the names given to the constructor.
    const uskeleton::variant& value(const char* name)
    {
        return body->graph_values()[driver().param_index(str_shared(name))];
    }

    level_test::manual_clock clock;
    support::frame_level level;
    object_test::model_server render;
    urender::server* previous_render = nullptr;
    gtl::intrusive_ptr<graph_body> body{new graph_body};
    object_test::test_scripted* runner = nullptr;
    Brain brain;

private:
    std::vector<const char*> m_params;
};

} // namespace movement_test
