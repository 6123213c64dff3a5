// The target cache of entity references: queries answered from it, the
// relinking of the blocks that use a reference whose targets changed, and
// the cache in save games.

#include <gtest/gtest.h>

#include "vEdiroz/engine/engine_timing.h"
#include "vs_blocks/reference_world.h"
#include "vs_blocks/refs/entity_refs.h"

namespace
{

using journal = std::vector<std::string>;

// The engine time, moved by hand.
class step_clock final : public timing_host {
public:
    u64 counter() override { return ticks; }
    // At 1000 ticks per second one tick is one millisecond, so a test moves the time by whole
    // milliseconds.
    u64 frequency() override { return 1000; }
    u64 ticks = 0;
};

// A world with one user whose output leads to one labeled reference. The tests change tags or
// objects after `build` and then see what the cache, the user's journal and its link counters make
// of it.
class entity_cache : public ref_test::world
{
protected:
    // A graph owned by `owner`: a user linked to a labeled reference.
    void build(uobject* owner, const char* label)
    {
        vs::core& graph = graph_of(owner);
        user = &add(graph, new ref_test::target_user);
        labeled = &add(graph, new vs::entity_labeled);
        // The label has to be set before the graph runs: linking makes the user ask for its
        // targets at once, and a reference without a label yields none.
        labeled->label = str_shared(label);
        link(user->target, *labeled);
        run(graph);
    }

    // Both point to blocks in the graph that `build` made last. The fixture unloads that graph in
    // TearDown, so a test must not delete them.
    ref_test::target_user* user = nullptr;
    vs::entity_labeled* labeled = nullptr;
};

TEST_F(entity_cache, changed_targets_relink_the_users_which_release_the_old_ones_first)
{
    auto owner = spawn(300, "owner");
    auto first = spawn_child(*owner, 301, "first", "mark");
    build(owner.get(), "mark");
    EXPECT_EQ(user->journal, (journal{"attach first"}));

    auto second = spawn_child(*owner, 302, "second", "mark");
    user->journal.clear();
    EXPECT_EQ(user->targets(1), (journal{"first"}));   // the world changed, the cache did not
    EXPECT_EQ(user->targets(), (journal{"first", "second"}));
    // The user's unlink asks for cached targets, so it still sees the old list and detaches from
    // "first" alone. Its link then queries afresh and attaches to both. If the cache were replaced
    // before the unlink, "second" would be detached without ever having been attached.
    EXPECT_EQ(user->journal, (journal{"detach first", "attach first", "attach second"}));
    EXPECT_EQ(labeled->cache().size(), 2u);
}

TEST_F(entity_cache, only_the_count_and_the_first_target_tell_that_the_cache_is_stale)
{
    auto owner = spawn(300, "owner");
    auto first = spawn_child(*owner, 301, "first", "mark");
    auto second = spawn_child(*owner, 302, "second", "mark");
    auto third = spawn_child(*owner, 303, "third");
    build(owner.get(), "mark");
    EXPECT_FALSE(labeled->need_update_cache());

    // The cache holds first and second. The world now gives first and third: still two targets
    // with the same one in front, so the change goes unnoticed.
    second->tag = str_shared();
    third->tag = str_shared("mark");
    EXPECT_FALSE(labeled->need_update_cache());
    // Now the world gives second and third. The count is still two, but the front target differs,
    // and that is enough.
    first->tag = str_shared();
    second->tag = str_shared("mark");
    EXPECT_TRUE(labeled->need_update_cache());
    // Only third is left, so the count differs as well.
    second->tag = str_shared();
    EXPECT_TRUE(labeled->need_update_cache());
}

TEST_F(entity_cache, an_index_beyond_the_cache_grows_it)
{
    auto owner = spawn(300, "owner", "mark");
    build(owner.get(), "mark");
    EXPECT_EQ(labeled->cache().size(), 1u);
    // Index 3 is asked of a cache with one entry. The cache grows to 3 + 1 = 4 entries, the asked
    // one is empty, and entry 0 keeps the owner.
    EXPECT_EQ(labeled->target_entity(nullptr, 3, 1).get(), nullptr);
    EXPECT_EQ(labeled->cache().size(), 4u);
    EXPECT_EQ(labeled->cache()[0].get(), owner.get());
}

TEST_F(entity_cache, no_relinking_while_every_entity_is_destroyed)
{
    auto owner = spawn(300, "owner");
    auto first = spawn_child(*owner, 301, "first", "mark");
    build(owner.get(), "mark");
    user->journal.clear();
    // Without its tag, "first" is no longer a target, so the cache is stale and a fresh query
    // would normally relink the user.
    first->tag = str_shared();
    // While this is set, the query reports no targets and empties the cache, but the user is
    // neither unlinked nor linked, so its journal stays empty.
    registry->destroying_all = 1;
    EXPECT_EQ(vs::target_ref::get_targets_count(user->target, 0), 0);
    registry->destroying_all = 0;
    EXPECT_TRUE(user->journal.empty());
    EXPECT_TRUE(labeled->cache().empty());
}

TEST_F(entity_cache, the_cache_travels_in_save_games_with_dead_entries_as_none)
{
    auto owner = spawn(300, "owner");
    auto first = spawn_child(*owner, 0x0102, "first", "mark");
    auto second = spawn_child(*owner, 0x0304, "second", "mark");
    build(owner.get(), "mark");
    // The object dies after it was cached. Its entry keeps its place, so the count stays 2 and the
    // second target keeps index 1.
    destroy(first);

    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { labeled->save_active(out); });
    // After the options byte comes the count, 2, in four bytes with the low byte first. Then each
    // entry is a two-byte id: 0xFFFF for the dead object and 0x0304 as 04 03.
    EXPECT_EQ(saved, (vfx::bytes{0, 2, 0, 0, 0, 0xFF, 0xFF, 0x04, 0x03}));
    auto& restored = add(graph_of(owner.get()), new vs::entity_labeled);
    u_archive_ptr in = ref_test::reader_of(saved);
    restored.load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    ASSERT_EQ(restored.cache().size(), 2u);
    EXPECT_EQ(restored.cache()[0].get(), nullptr);
    EXPECT_EQ(restored.cache()[1].get(), second.get());
}

TEST_F(entity_cache, a_damaged_cache_record_leaves_the_cache_empty)
{
    auto owner = spawn(300, "owner", "mark");
    // Each record starts with the options byte. The bytes 2C 01 are 300, the owner's id, so the
    // last two records hold an entry that could be found; it is dropped with the rest. The count
    // bytes 0, 0, 1, 0 read as 65,536, one above the limit.
    const vfx::bytes damaged[] = {
        {0, 1, 0},                         // a short count
        {0, 3, 0, 0, 0, 0x2C, 0x01},       // more entries than bytes
        {0, 0, 0, 1, 0, 0x2C, 0x01},       // beyond 65,535 entries
    };
    for (const vfx::bytes& data : damaged) {
        support::log_capture log;
        auto& restored = add(graph_of(owner.get()), new vs::entity_labeled);
        restored.load_active(*ref_test::reader_of(data), 30);
        EXPECT_TRUE(restored.cache().empty());
        EXPECT_TRUE(log.has("!G script [owner]: damaged target cache"));
    }
}

TEST_F(entity_cache, a_user_of_two_changed_references_is_relinked_once)
{
    auto owner = spawn(300, "owner");
    auto first = spawn_child(*owner, 301, "first", "a");
    auto second = spawn_child(*owner, 302, "second", "b");
    build(owner.get(), "a");
    auto& other = add(*labeled->graph(), new vs::entity_labeled);
    other.label = str_shared("b");
    link(user->target, other);
    run(*labeled->graph());
    user->journal.clear();
    // The counters are cleared after the second run, so they count the forced relink alone.
    user->links = user->unlinks = 0;

    // Swapping the labels makes both references stale in the same pass: "a" now finds second, and
    // "b" finds first.
    first->tag = str_shared("b");
    second->tag = str_shared("a");
    labeled->graph()->force_relink();
    EXPECT_EQ(user->unlinks, 1);
    EXPECT_EQ(user->links, 1);
    // All the detaching comes before any attaching, and both follow the order of the links, "a"
    // before "b". A relink for each reference would have detached and attached the user twice.
    EXPECT_EQ(user->journal, (journal{"detach first", "detach second", "attach second", "attach first"}));
    // The marks are cleared when the pass ends, so neither reference still asks for a relink.
    EXPECT_FALSE(labeled->relink_mark());
    EXPECT_FALSE(other.relink_mark());
}

TEST_F(entity_cache, references_are_refreshed_once_per_engine_millisecond)
{
    step_clock clock;
    engine.timing().set_host(&clock);
    engine.timing().initialize();
    engine.timing().update();
    auto owner = spawn(300, "owner");
    auto first = spawn_child(*owner, 301, "first", "mark");
    auto second = spawn_child(*owner, 302, "second");
    build(owner.get(), "mark");
    vs::core& graph = *labeled->graph();

    // The first refresh of this millisecond sees the swap and caches "second". The swap back below
    // falls in the same millisecond and is skipped, until one more tick lets the next refresh find
    // "first".
    std::swap(first->tag, second->tag);
    graph.touch_entity_refs();
    EXPECT_EQ(ref_test::name_of(labeled->cache()[0]), "second");
    std::swap(first->tag, second->tag);
    graph.touch_entity_refs();
    EXPECT_EQ(ref_test::name_of(labeled->cache()[0]), "second") << "the same millisecond";
    clock.ticks += 1;
    // The tick reaches the engine's time through this update, which must come before the refresh.
    engine.timing().update();
    graph.touch_entity_refs();
    EXPECT_EQ(ref_test::name_of(labeled->cache()[0]), "first");
    // The clock is a local of this test, so the engine has to let go of it before the test
    // returns.
    engine.timing().set_host(nullptr);
}

} // namespace
