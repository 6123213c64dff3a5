// The particle actions: the record each target is handed (the stored bits
// of the flags, the colour, the modifier's names and anchor), "finish" after
// each activation and deactivation, the log line of an object without
// particles, and the level data written back as read.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../trigger_world.h"
#include "support/log_capture.h"
#include "vs_blocks/actions/vs_particle_actions.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

using strings = std::vector<std::string>;

// Notes the particle requests it gets.
class effect_kind : public ref_test::world_object {
public:
    // A second record adds " ex" to the line. The expected lines have none, so the plain play
    // action must pass null for it.
    void vs_play_particles(const vs::iaction_play_particles* action, const vs::iaction_play_particles_ex* ex,
                           const serializable_vs_callback&) override
    {
        journal.push_back("play " + std::string(action->particles.c_str()) + " flags " +
                          std::to_string(action->flags) + (ex ? " ex" : ""));
    }
    void vs_stop_particles(const vs::iaction_play_particles* action, const serializable_vs_callback&) override
    {
        // Decided by keep(), which follows bit 3 of the flags: 8 gives "stop keep", while 1 and 6
        // give "stop release".
        journal.push_back(action->keep() ? "stop keep" : "stop release");
    }
    void vs_play_particle_modifier(const vs::iaction_play_particle_modifier* action,
                                   const serializable_vs_callback&) override
    {
        // The anchor may be null, which is noted as "nobody".
        const uobject* anchor = action->source_entity().get();
        journal.push_back("modifier " + std::string(action->modifier.c_str()) + " at " + action->name.c_str() +
                          " for " + (anchor ? anchor->name().c_str() : "nobody"));
    }
    void vs_stop_particle_modifier(const vs::iaction_play_particle_modifier* action,
                                   const serializable_vs_callback&) override
    {
        journal.push_back("no modifier " + std::string(action->modifier.c_str()));
    }
    void vs_particles_color(const _vec4<float>& color) override
    {
        // The colour is noted with one decimal, so the tests use values that print exactly, such
        // as 0.5.
        char line[64];
        std::snprintf(line, sizeof line, "colour %.1f %.1f %.1f %.1f", double(color.x), double(color.y),
                      double(color.z), double(color.w));
        journal.emplace_back(line);
    }
    bool is_alive() const override { return alive; }

    strings journal;
    // Switched off by the modifier test to turn a linked anchor into a dead one.
    bool alive = true;
};
using effect = uobject_t<effect_kind, 0, 25>;

class particle_actions : public trigger_test::trigger_world {
protected:
    // The caller holds the counted pointer for as long as the test needs the object, and can read
    // its journal through it.
    gtl::intrusive_ptr<effect> object(u16 id, const char* name)
    {
        gtl::intrusive_ptr<effect> made(new effect);
        made->name(str_shared(name));
        EXPECT_TRUE(registry->e_register(made.get(), id));
        return made;
    }
    // Adds a reference block to the graph and links the pin to it; the pin does not name the
    // object directly.
    void aim(vs::pin_output& out, u16 id)
    {
        auto& ref = add(graph(), new vs::entity_ref);
        ref.e_set_target(id);
        link(out, ref);
    }
    // Activates, then deactivates, each step run from the frame list;
    // answers how often "finish" fired after each.
    std::pair<int, int> play_and_stop(vs::action& action)
    {
        // The counter is not reset between the steps, so the second number includes the first: 1
        // and 1 means that the deactivation added no finish.
        trigger_test::counter& finished = listen(action.finish);
        run(graph());
        action.activate();
        queue().process();
        const int after_play = finished.count;
        action.deactivate();
        queue().process();
        return {after_play, finished.count};
    }
};

TEST_F(particle_actions, play_particles_hands_the_stored_flag_bits_and_stops_by_the_keep_bit)
{
    struct row {
        const char* what;
        std::optional<u8> stored;  // none: a block made without level data
        u8 flags;
        const char* stop;
    };
    // Only the low four bits are read: 0xF6 becomes 6, which has bit 3 clear and therefore
    // releases. The default of 8 is bit 3 alone and keeps.
    const row rows[] = {
        {"the default", std::nullopt, 8, "stop keep"},
        {"free, released", 1, 1, "stop release"},
        {"bits above 3 are not read", 0xF6, 6, "stop release"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto fire = object(320, "fire");
        vs::action_play_particles* made =
            r.stored ? trigger_test::loaded<vs::action_play_particles>(vfx::play_particles_block("smoke", *r.stored))
                     : new vs::action_play_particles;
        // A block made without level data has no effect name, so it gets the one the expected line
        // contains.
        if (!r.stored)
            made->particles = str_shared("smoke");
        auto& action = add(graph(), made);
        aim(action.target, 320);
        EXPECT_EQ(trigger_test::pin_names(action),
                  (strings{"in activate", "in deactivate", "out target", "out finish"}));
        EXPECT_EQ(play_and_stop(action), std::make_pair(1, 1)) << "one finish, after the play";
        EXPECT_EQ(fire->journal, (strings{"play smoke flags " + std::to_string(r.flags), r.stop}));
        // The record handed to the targets leads back to the action it belongs to.
        EXPECT_EQ(action.action_block(), &action);
        // Each row registers a new object as 320, so the id must be free again before the next
        // one.
        registry->e_unregister(uobject::object_ref(fire.get()), 0);
    }

    // Loaded with all bits set and compared with a record made from 0x0F, so the upper four bits
    // must be lost between loading and saving. It joins no graph, hence the delete.
    auto& stored = *trigger_test::loaded<vs::action_play_particles>(vfx::play_particles_block("smoke", 0xFF));
    EXPECT_EQ(ref_test::block_record(vfx::play_particles_block("smoke", 0x0F)),
              vfx::archive_bytes(0, [&](u_archive& out) { stored.save_dynamic(out); }))
        << "only bits 0 to 3 are written";
    delete &stored;
}

TEST_F(particle_actions, an_object_without_particles_logs_each_request_and_the_action_still_finishes)
{
    // A plain object does not override the particle calls, so the ones of uobject answer and log.
    auto plain = ref_test::object_ptr(new ref_test::object);
    ASSERT_TRUE(registry->e_register(plain.get(), 321));
    support::log_capture log;
    auto& action = add(graph(), trigger_test::loaded<vs::action_play_particles>(vfx::play_particles_block("smoke", 8)));
    aim(action.target, 321);
    // The finish does not depend on the target having done anything: the count is the same as for
    // an object with particles.
    EXPECT_EQ(play_and_stop(action), std::make_pair(1, 1));
    EXPECT_TRUE(log.has("!G vs_play_particles not implemented for uobject"));
    EXPECT_TRUE(log.has("!G vs_stop_particles not implemented for uobject"));
}

TEST_F(particle_actions, particle_colour_tints_the_targets_and_its_deactivation_only_finishes)
{
    auto fire = object(320, "fire");
    auto& tint = add(graph(), trigger_test::loaded<vs::action_particles_color>(
                                  vfx::particles_color_block({1.0f, 0.0f, 0.5f, 1.0f})));
    aim(tint.target, 320);
    EXPECT_EQ(play_and_stop(tint), std::make_pair(1, 1));
    // One line after both steps, so the deactivation sent nothing to the target.
    EXPECT_EQ(fire->journal, (strings{"colour 1.0 0.0 0.5 1.0"}));
    EXPECT_EQ(ref_test::block_record(vfx::particles_color_block({1.0f, 0.0f, 0.5f, 1.0f})),
              vfx::archive_bytes(0, [&](u_archive& out) { tint.save_dynamic(out); }));

    vs::action_particles_color fresh;
    // Exact comparison is fine here, because 1 has an exact float value and nothing is calculated.
    const auto white = [](const _vec4<float>& c) { return c.x == 1 && c.y == 1 && c.z == 1 && c.w == 1; };
    EXPECT_TRUE(white(fresh.color));
    support::log_capture log;
    // The empty data fails on the first read, and the colour must stay white instead of being
    // partly overwritten.
    fresh.load_dynamic(*ref_test::reader_of(trigger_test::bytes{}), 20);
    EXPECT_TRUE(white(fresh.color)) << "damaged data keeps the colour";
    EXPECT_TRUE(log.has("!G"));
}

TEST_F(particle_actions, a_modifier_is_anchored_at_the_living_object_behind_position_or_at_none)
{
    auto fire = object(320, "fire");
    // Only serves as the anchor; the requests go to the other object, whose journal is checked.
    auto wind = object(322, "wind");
    struct row {
        const char* what;
        int position;  // -1: unlinked
        bool anchor_alive;
        const char* heard;
    };
    const row rows[] = {
        {"position unlinked", -1, true, "modifier gust at nozzle for nobody"},
        {"position linked", 322, true, "modifier gust at nozzle for wind"},
        {"the anchor is dead", 322, false, "modifier gust at nozzle for nobody"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Both objects are shared by the rows, so the journal and the alive flag are set afresh
        // each time.
        fire->journal.clear();
        wind->alive = r.anchor_alive;
        // The record takes the name first and the modifier second, while the journal prints them
        // the other way round.
        auto& action = add(graph(), trigger_test::loaded<vs::action_play_particle_modifier>(
                                        vfx::particle_modifier_block("nozzle", "gust")));
        aim(action.target, 320);
        // Left unlinked in the first row, which must give the same line as a linked but dead
        // anchor.
        if (r.position >= 0)
            aim(action.position, u16(r.position));
        EXPECT_EQ(trigger_test::pin_names(action),
                  (strings{"in activate", "in deactivate", "out target", "out finish", "out position"}));
        EXPECT_EQ(play_and_stop(action), std::make_pair(1, 1));
        // The stop line names the modifier without an anchor, so it is the same in all three rows.
        EXPECT_EQ(fire->journal, (strings{r.heard, "no modifier gust"}));
        EXPECT_EQ(ref_test::block_record(vfx::particle_modifier_block("nozzle", "gust")),
                  vfx::archive_bytes(0, [&](u_archive& out) { action.save_dynamic(out); }));
    }
}

} // namespace
