// Objects of a loaded entity list under script actions: effects and
// multi-leaf effects play particles, particle objects remove themselves
// through the timer queue and the registry, and an aux blend reports its
// end across a save and load of the timer queue.

#include <gtest/gtest.h>

#include <optional>

#include "core/archive/archive_fixtures.h"
#include "effect_doubles.h"
#include "level/entity_list_writer.h"
#include "particle_doubles.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/vs/iaction_set_aux_value.h"

using namespace effect_test;
using particle_test::effect_of;

namespace {

// A script block's part of a particle action: it finds its target and acts
// on it holding the target's owner lock, as blocks do.
class particle_block final : public vs::iaction_play_particles {
public:
    particle_block(const char* effect, u8 bits)
    {
        particles = str_shared(effect);
        flags = bits;
    }
    void play(uobject& target) const
    {
        gtl::intrusive_base::owner_lock hold(target);
        target.vs_play_particles(this, nullptr, serializable_vs_callback());
    }
};

class particles_session : public effect_fixture {
protected:
    void SetUp() override
    {
        effect_fixture::SetUp();
        particle_test::install_particle_kinds();
        session.emplace();
        g_game = &game;  // the fixture's list of deferred callbacks
    }
    void TearDown() override
    {
        session.reset();
        g_entity_scheduler.destroy();
        effect_fixture::TearDown();
    }
    void load(const vfx::bytes& list)
    {
        archive_test::reading in(list);
        ASSERT_TRUE(session->load_list(*in));
    }
    uobject* find(u16 id) { return session->registry->e_find_simple(id).get(); }

    particle_test::particle_services services;
    std::optional<support::level_session> session;
};

TEST_F(particles_session, listed_effects_play_their_particles_and_script_leaves)
{
    vfx::entity_fields torch;
    torch.spawn = {.class_id = particle_test::effect_class, .id = 300};
    torch.object.name = "torch";
    torch.is_effect = true;
    torch.effect = {.particles = "flame", .particle_flags = 1};
    load(vfx::entity_list({torch, vfx::mleaf_effect_entity(301, "sparks", {1, 2, 3}, {})}));
    uobject_effect* lit = find(300)->dcast_uobject_effect();
    ASSERT_NE(lit, nullptr);
    EXPECT_FALSE(lit->particles_model);
    game.frame_callbacks.process();  // the start-up particles
    ASSERT_TRUE(lit->particles_model);
    EXPECT_EQ(lit->particles_model->name(), str_shared("flame"));

    auto* sparks = static_cast<u_object_effect_mleaf*>(find(301));
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->xform.c.z, 3.0f);
    const particle_block left("spark", 0), right("spark", vs::iaction_play_particles::flag_local);
    left.play(*sparks);
    right.play(*sparks);
    ASSERT_EQ(sparks->leaves.size(), 2u);
    EXPECT_TRUE(sparks->object_flags & object_flag::visible);
    _matrix m = sparks->xform;
    sparks->update_xform(16, m);
    EXPECT_EQ(effect_of(sparks->leaves[1].model).moves.size(), 1u);
}

// They outlive their effects' time limit on the clock (the effects count
// it in their ticks) and end 100 ms after their effects stop.
TEST_F(particles_session, particle_objects_end_after_their_effects_through_the_timer_queue_and_the_registry)
{
    services.render.limit = 300;
    std::vector<gtl::weak_ptr<uobject>> made;
    for (const char* effect : {"impact", "shell"}) {
        u_vector<entities_core::object_ref> out;
        const entities_core::object_ref object = session->registry->e_init_dynamic(
            out, entities_core::list_version, particle_test::particles_class, 0, str_shared(effect), nullptr);
        ASSERT_TRUE(object.get());
        const matrix_43T at = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
        ASSERT_TRUE(object.get()->dcast_uobject_particles()->play_particles(at, {0, 0, 0}, str_shared(effect), false,
                                                                          0xFFFFFFFF, 0xFFFFFFFF));
        made.push_back(object);
    }
    advance(400);
    session->registry->e_garbage_collect();
    ASSERT_TRUE(made[0].get() && made[1].get()) << "their effects still play";
    for (const gtl::weak_ptr<uobject>& each : made) {
        uobject_particles& object = *each.get()->dcast_uobject_particles();
        effect_of(object.model).running = false;
        object.update_state(16);
    }
    advance(50);
    session->registry->e_garbage_collect();
    EXPECT_TRUE(made[0].get() && made[1].get());
    advance(100);
    session->registry->e_garbage_collect();
    EXPECT_FALSE(made[0].get());
    EXPECT_FALSE(made[1].get());
}

TEST_F(particles_session, an_aux_blend_reports_its_end_across_a_save_and_load)
{
    vfx::entity_fields lamp;
    lamp.spawn = {.class_id = particle_test::effect_class, .id = 310};
    lamp.object.name = "lamp";
    lamp.is_effect = true;
    load(vfx::entity_list({lamp}));
    uobject* target = find(310);
    ASSERT_NE(target, nullptr);
    test_action& script = action("script", "hum");

    class blend final : public vs::iaction_set_aux_value {
    public:
        blend()
        {
            values[0] = 100.0f;
            blend_times[0] = 500;
            enabled[0] = true;
        }
    } half_second;
    {
        gtl::intrusive_base::owner_lock hold(*target);
        target->vs_aux_value(&half_second, script.end_cb());
    }
    float last = target->aux_values().x;
    for (int commit = 0; commit < 2; ++commit) {
        advance(100);
        const float now = target->aux_values().x;
        EXPECT_GT(now, last);
        last = now;
    }

    // The game is saved and loaded: the queue's pending end goes with it.
    const u32 saved_at = now();
    u_archive_ptr in = round_trip([&](u_archive& out) { engine.timing().queue().save_active(out, saved_at); });
    engine.timing().queue().clear();
    engine.timing().queue().load_active(*in, now());
    advance(250);
    EXPECT_TRUE(heard().empty());
    advance(100);
    EXPECT_EQ(heard(), std::vector<std::string>{"script:end"});
    EXPECT_FLOAT_EQ(target->aux_values().x, 100.0f);
    EXPECT_EQ(target->aux, nullptr);
}

} // namespace
