// The zombie triggers: one links to a living or dying body, not to a dead
// one, and leaves it when switched off or destroyed; a death tells it the
// killer, which its "player" filter passes or not (a table); the ameba
// kind also hears a suicide when "suicide_signal" asks; their records
// read back, and damaged ones keep the defaults with a line.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "level/npc_script_writer.h"
#include "level/script_writer.h"
#include "support/log_capture.h"
#include "vs_blocks/npc/vs_zombie_triggers.h"
#include "vs_blocks/trigger_world.h"
#include "vs_blocks/triggers/player/player_trigger_fixture.h"

namespace player_trigger_cases {

using zombie_triggers = player_triggers;

// The table pairs health and dying mask: either one above zero lets the body be held, and only
// with both at zero does the link count stay 0.
TEST_F(zombie_triggers, a_zombie_trigger_holds_a_living_or_dying_body_only_while_it_is_on)
{
    const struct {
        const char* what;
        float health;
        u32 dying;
        u32 held;
    } rows[] = {
        {"alive", 1, 0, 1},
        {"dying", 0, 1, 1},
        {"dead and not dying", 0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // One body serves all rows, so both values are set before the trigger is made; linking
        // looks at them at once.
        hero->health = r.health;
        hero->dying_mask = r.dying;
        vs::core& graph = graph_of(nullptr);
        auto& trigger = linked(new vs::trigger_zombie, graph, 640);
        EXPECT_EQ(hero->zombie_links(), r.held);
        // A second link() on a trigger that already holds the body must not add another hold, or
        // one deactivation could not bring the count back to 0.
        trigger.link();
        EXPECT_EQ(hero->zombie_links(), r.held) << "held once";
        // The hold is dropped only once process() has run, so the count is read after it.
        trigger.on_deactivate();
        process();
        EXPECT_EQ(hero->zombie_links(), 0u);
    }
    hero->health = 1;
    hero->dying_mask = 0;
    {
        // The inner scope ends the trigger's life while the hero lives on. It was never switched
        // off, so the release can come only from its destructor.
        vs::core& graph = graph_of(nullptr);
        vs::trigger_ameba_zombie dropped;
        link(dropped.target, ref_to(graph, 640));
        dropped.link();
        // An ASSERT, since a count of 0 after the scope would prove nothing if the body had never
        // been held.
        ASSERT_EQ(hero->zombie_links(), 1u);
    }
    EXPECT_EQ(hero->zombie_links(), 0u) << "a destroyed trigger let go";
}

// Both kinds listen to the same death, so each row shows where they agree and where they part.
// They differ only in the last row, a suicide with the signal asked for: 0 for the plain one, 1
// for the ameba.
TEST_F(zombie_triggers, a_death_fires_it_for_the_killer_its_filter_passes_and_a_suicide_only_when_asked)
{
    const struct {
        const char* what;
        bool player_filter, suicide_signal;
        bool by_player, suicide;
        int plain_hits, ameba_hits;
    } rows[] = {
        {"the player kills it, the filter on", true, false, true, false, 1, 1},
        {"another kills it, the filter on", true, false, false, false, 0, 0},
        {"another kills it, the filter off", false, false, false, false, 1, 1},
        {"a suicide, not asked", false, false, false, true, 0, 0},
        {"a suicide, asked", false, true, false, true, 0, 1},
    };
    other_player->health = 1;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        vs::core& graph = graph_of(nullptr);
        auto& plain = linked(new vs::trigger_zombie, graph, 640);
        auto& ameba = linked(new vs::trigger_ameba_zombie, graph, 640);
        // The same filter goes to both triggers; in the two suicide rows it is off, so the silence
        // there cannot be blamed on the killer.
        plain.player = ameba.player = r.player_filter;
        ameba.suicide_signal = r.suicide_signal;
        tally& plain_heard = tally_on(graph, plain.event);
        tally& ameba_heard = tally_on(graph, ameba.event);
        // The body is dead before the call, as at a real death, and the triggers were linked while
        // it still lived.
        hero->health = 0;
        // The filter passes a living player.
        const gtl::weak_ptr<uobject> by = r.by_player ? ref(other_player.get()) : ref(killer.get());
        (void)hero->call_zombies(by, r.suicide, r.suicide);
        // The events are counted only after the queue has run.
        process();
        EXPECT_EQ(plain_heard.hits, r.plain_hits);
        EXPECT_EQ(ameba_heard.hits, r.ameba_hits);
        // This holds in every row, even where no event fires: keeping the body for resurrection
        // does not depend on the filter or on the suicide switch.
        EXPECT_NE(hero->dying_mask & 4u, 0u) << "held for resurrection";
        // Both let go before the next row, which would otherwise have old triggers hearing its
        // death along with the new ones.
        plain.on_deactivate();
        ameba.on_deactivate();
        process();
        hero->health = 1;
        hero->dying_mask = 0;
    }
}

TEST_F(zombie_triggers, their_records_read_back_and_damaged_ones_keep_the_defaults)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = linked(new vs::trigger_zombie, graph, 640);
    EXPECT_EQ(trigger_test::pin_names(trigger),
              (std::vector<std::string>{"in activate", "in deactivate", "in resurrect", "out Event", "out target",
                                        "out Initiator"}));
    // The loader hands back a raw pointer, which the unique_ptr takes over. The values differ from
    // the defaults, player on and suicide off, so fields that were not read would show.
    std::unique_ptr<vs::trigger_ameba_zombie> ameba(
        trigger_test::loaded<vs::trigger_ameba_zombie>(vfx::ameba_zombie_trigger_block(true, false, true)));
    EXPECT_FALSE(ameba->player);
    EXPECT_TRUE(ameba->signal_on_suicide());
    vs::trigger_ameba_zombie back;
    // Saves one trigger and loads the other from it, to check the block's own writer beside the
    // test's record writer.
    copy_through(*ameba, back, false);
    EXPECT_FALSE(back.player);
    EXPECT_TRUE(back.suicide_signal);
    std::unique_ptr<vs::trigger_zombie> plain(
        trigger_test::loaded<vs::trigger_zombie>(vfx::zombie_trigger_block(true, false)));
    EXPECT_FALSE(plain->player);
    // The plain kind has no such switch and always answers no, which is why it stayed silent at
    // both suicides above.
    EXPECT_FALSE(plain->signal_on_suicide());

    support::log_capture log;
    // This record has the common trigger part but neither of the kind's own fields. Both keep
    // their defaults, and the two missing fields together cost one log line, not two.
    std::unique_ptr<vs::trigger_ameba_zombie> bare(
        trigger_test::loaded<vs::trigger_ameba_zombie>(vfx::trigger_block("triggers/ameba zombie", true)));
    EXPECT_TRUE(bare->player);
    EXPECT_FALSE(bare->suicide_signal);
    EXPECT_EQ(log.count("!G script"), 1);
}

} // namespace player_trigger_cases
