// Shared scripts in the real engine: prototypes read once from the packed
// "content\config.bin", instances cloned from them, names whose case
// differs, dropping and clearing the cache, and scripts that cannot load.
//
// The engine is created once for this binary over a configuration file
// written by the script writer.

#include <gtest/gtest.h>

#include "formats/content_writers.h"
#include "vEdiroz/game/igame.h"
#include "formats/package_writer.h"
#include "level/script_writer.h"
#include "objects/vs/test_blocks.h"
#include "support/engine_environment.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"

namespace {

using vs_test::relay;
using vs_test::relay_at;
using vs_test::relay_block;
using vs_test::trace;
using strings = std::vector<std::string>;

// Link {0, 0, 1, 0} joins output 0 ("out") of block 0 to input 0 ("in") of block 1, so a signal
// into the first relay traces "1:in" and then "2:in". Block indices start at 0 and tags at 1: tag
// 2 belongs to block 1.
vfx::script_graph doors()
{
    vfx::script_graph graph;
    graph.blocks = {relay_block(1), relay_block(2)};
    graph.links = {{0, 0, 1, 0}};
    return graph;
}

// The chunk names are the script names the tests load. "mixed" is stored in lower case because
// lookups fold the requested name to lower case.
bool write_scripts(const std::string& root)
{
    // Cutting the last 6 bytes leaves a chunk that is found by name but fails while its graph is
    // read, unlike "missing", which has no chunk at all.
    vfx::bytes broken = vfx::shared_script(doors(), archive_def::inline_sections);
    broken.resize(broken.size() - 6);
    vfx::chunk_file config;
    config.chunk(vfx::script_chunk_id("doors"), vfx::shared_script(doors()))
        .chunk(vfx::script_chunk_id("mixed"), vfx::shared_script(doors(), archive_def::inline_sections))
        .chunk(vfx::script_chunk_id("empty"), vfx::shared_script(vfx::script_graph{}))
        .chunk(vfx::script_chunk_id("broken"), broken)
        .chunk(vfx::script_chunk_id("noscript"), vfx::archive_bytes(0, [](u_archive& out) {
                   // A readable archive whose one section is not a script's: the chunk is found,
                   // yet there is no graph to load from it.
                   out.do_w_section(0, "other", "section")->w_u32(0, "x", "u32", 1);
               }));
    vfx::package_writer writer(root);
    return writer.write_base({{"content0", {}, {{"content\\config.bin", config.get(), true}}}});
}

// Registration happens during static initialisation, before the tests run. GoogleTest takes
// ownership of the environment and deletes it, so this pointer must not be deleted here.
const auto* const s_engine = ::testing::AddGlobalTestEnvironment(new support::engine_environment(write_scripts));

// The trace, the prototype cache and g_game are shared by the whole process. The fixture resets
// them around each test, so exact cache sizes and trace contents do not depend on the order of the
// tests.
class shared_scripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        vs_test::register_test_blocks();
        trace().clear();
        g_game = &game;
    }
    void TearDown() override
    {
        vs::core::clear_refs();
        // The game double is a member and dies with the fixture, so the global must not keep
        // pointing at it.
        g_game = nullptr;
    }

    support::game_double game;
};

TEST_F(shared_scripts, two_instances_of_a_script_are_independent_copies_of_an_unlinked_prototype)
{
    vs::core first, second;
    ASSERT_TRUE(first.load_ref("doors", nullptr, 0, true, false));
    ASSERT_TRUE(second.load_ref("doors", nullptr, 0, true, false));
    ASSERT_EQ(vs::refs().size(), 1u);
    const vs::core& prototype = *vs::refs()[0].second;
    // A prototype stays unlinked: its one link is still a record and its first relay's output has
    // no connection. Each instance makes its own connections from that record.
    EXPECT_FALSE(prototype.linked());
    EXPECT_EQ(prototype.records().size(), 1u) << "the prototype keeps its records for the instances";
    EXPECT_EQ(relay_at(prototype, 0).out.size(), 0u);

    ASSERT_EQ(first.blocks().size(), 2u);
    EXPECT_TRUE(first.linked());
    EXPECT_EQ(relay_at(first, 1).parent(), &first);
    EXPECT_EQ(relay_at(first, 1).tag, 2u);
    // Blocks note their linking in the same trace, so it is emptied to leave just the signal's
    // events.
    trace().clear();
    relay_at(first, 0).in();
    EXPECT_EQ(trace(), (strings{"1:in", "2:in"})) << "a signal stays inside its instance";
    ASSERT_EQ(relay_at(second, 0).out.size(), 1u);
    // Comparing addresses shows that the copy's output leads to its own second relay, not to the
    // prototype's or the first instance's.
    EXPECT_EQ(relay_at(second, 0).out[0], &relay_at(second, 1).in);
    first.unload();
    second.unload();
}

TEST_F(shared_scripts, names_are_looked_up_in_lower_case_and_cached_as_given)
{
    vs::core upper, mixed;
    ASSERT_TRUE(upper.load_ref("MIXED", nullptr, 0, true, false));
    ASSERT_TRUE(mixed.load_ref("Mixed", nullptr, 0, true, false));
    // Both spellings read the chunk "mixed", but each is its own cache key, hence two entries.
    EXPECT_EQ(vs::refs().size(), 2u);
    EXPECT_EQ(upper.blocks().size(), 2u);
    EXPECT_EQ(mixed.blocks().size(), 2u);
    upper.unload();
    mixed.unload();
}

TEST_F(shared_scripts, an_instance_links_when_asked_or_at_the_next_link_step)
{
    vs::core waiting, deferred;
    ASSERT_TRUE(waiting.load_ref("doors", nullptr, 0, false, true));
    EXPECT_FALSE(waiting.linked());
    EXPECT_EQ(waiting.records().size(), 1u);
    // This has to be checked before the next load, which queues a link callback. With these flags
    // the graph stays unlinked, keeps its record and queues nothing.
    EXPECT_EQ(game.link_callbacks.pending(), 0u);

    ASSERT_TRUE(deferred.load_ref("doors"));
    EXPECT_FALSE(deferred.linked());
    game.link_callbacks.process();
    EXPECT_TRUE(deferred.linked());
    EXPECT_EQ(relay_at(deferred, 0).out.size(), 1u);
    waiting.unload();
    deferred.unload();
}

TEST_F(shared_scripts, a_dropped_prototype_is_read_again_and_clearing_empties_the_cache)
{
    vs::core::clear_refs();
    EXPECT_TRUE(vs::refs().empty());
    ASSERT_TRUE(vs::core::touch_ref("doors"));
    ASSERT_TRUE(vs::core::touch_ref("empty")) << "a script without blocks is cached too";
    EXPECT_EQ(vs::refs().size(), 2u);

    vs::core graph;
    // Dropping "doors" takes the cache from two entries to one. The name that was never cached
    // changes nothing, and the load that follows brings the count back to two.
    graph.save_ref("doors", 0);
    graph.save_ref("never cached", 0);
    EXPECT_EQ(vs::refs().size(), 1u);
    ASSERT_TRUE(graph.load_ref("doors", nullptr, 0, true, false));
    EXPECT_EQ(vs::refs().size(), 2u);
    EXPECT_EQ(graph.blocks().size(), 2u);
    graph.unload();

    vs::core::clear_refs();
    EXPECT_TRUE(vs::refs().empty());
}

TEST_F(shared_scripts, a_script_that_cannot_be_read_is_not_cached_and_is_tried_again)
{
    support::log_capture log;
    // "missing" comes twice so that its second attempt follows other failures and must still fail
    // in the same way, leaving no cache entry.
    for (const char* name : {"missing", "noscript", "broken", "missing"}) {
        SCOPED_TRACE(name);
        vs::core graph;
        EXPECT_FALSE(vs::core::touch_ref(name));
        EXPECT_FALSE(graph.load_ref(name, nullptr, 0, true, false));
        EXPECT_TRUE(graph.blocks().empty());
        EXPECT_TRUE(vs::refs().empty());
    }
    EXPECT_TRUE(log.has_error("!G script broken: damaged graph"));
    EXPECT_EQ(game.link_callbacks.pending(), 0u);
}

} // namespace
