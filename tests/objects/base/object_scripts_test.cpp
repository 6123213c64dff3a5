// Script graphs of objects: lists and references in archives, clones,
// lockers, and deferred destruction through the game's callback list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "objects/base/object_scripts.h"
#include "objects/spawning/uobject_t.h"
#include "objects/vs/named_vs.h"
#include "objects/vs/vs_core.h"
#include "objects/vs/vs_object_factory.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"

namespace {

using thing = uobject_t<uobject, 1, 25>;
using thing_ptr = gtl::intrusive_ptr<thing>;

// A locker whose name and state are its settings, registered so that a
// graph holding it saves and loads.
class test_locker final : public vs::block, public vs::ilocker {
public:
    test_locker() = default;
    test_locker(const char* name, bool state) : m_name(name), m_locked(state)
    {
        // The class id comes from the same string that SetUp registers the type under. The two
        // must agree for a saved graph to recreate this block.
        block_clsid(u_identifier_typed<2>(type).value());
    }
    vs::ilocker* dcast_ilocker() override { return this; }
    const str_shared& explosed_name() const override { return m_name; }
    bool locked() const override { return m_locked; }
    void locked(bool value) override { m_locked = value; }
    void load_dynamic(u_archive& in, u16 version) override
    {
        // The base part is read first, then the name, then the state, in the order save_dynamic
        // writes them. A change to one method needs the same change in the other.
        vs::block::load_dynamic(in, version);
        m_name = in.r_str(0, "name");
        m_locked = in.r_bool(0, "locked");
    }
    void save_dynamic(u_archive& out) const override
    {
        vs::block::save_dynamic(out);
        out.w_str(0, "name", "stringz", m_name);
        out.w_bool(0, "locked", "bool", m_locked);
    }

    static constexpr const char* type = "tests/locker";

private:
    str_shared m_name;
    bool m_locked = false;
};

// Does not override dcast_ilocker, so a graph also holds a block that is no locker. It still
// counts towards the 4 blocks the tests expect.
struct plain_block : vs::block {
    static constexpr const char* type = "tests/plain";
    plain_block() { block_clsid(u_identifier_typed<2>(type).value()); }
};

// Counts deletions of graphs.
class counted_graph_log {
public:
    static int& shared_loads()
    {
        static int count = 0;
        return count;
    }
};

// Shared scripts: "doors" holds lockers "front" (locked) and "" (not saved)
// and "back" (unlocked); any other name cannot be loaded.
bool load_shared(vs::core& graph, const char* name)
{
    // An unknown name is refused before the graph is touched, so a failed load adds no blocks.
    if (std::string(name) != "doors")
        return false;
    ++counted_graph_log::shared_loads();
    // The tests find these blocks by position: 0 is "front", 1 the unnamed locker, 2 "back" and 3
    // the plain block. Reordering them breaks the locker_at calls.
    graph.add_block(new test_locker("front", true));
    graph.add_block(new test_locker("", true));
    graph.add_block(new test_locker("back", false));
    graph.add_block(new plain_block);
    return true;
}

class game_double final : public igame {
public:
    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}
};

// Dereferences the cast without a check, so the index must be that of a locker: 0 to 2 in a
// "doors" graph.
vs::ilocker& locker_at(const vs::core& graph, u32 index)
{
    return *graph.blocks()[index]->dcast_ilocker();
}

class scripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The loader is a static hook shared by all graphs, so it is set for each test and taken
        // away again in TearDown.
        vs::core::ref_loader = &load_shared;
        vs_register_block<test_locker>(test_locker::type, nullptr);
        vs_register_block<plain_block>(plain_block::type, nullptr);
        counted_graph_log::shared_loads() = 0;
        owner = new thing;
        owner->name(str_shared("gate"));
    }
    void TearDown() override
    {
        vs::core::ref_loader = nullptr;
        // The deferred destruction test points this at a game on its own stack, which is gone by
        // now. It is nulled before the owner's graph is cleared, so that the clearing cannot reach
        // a dead object. The cloning flag is reset because the list test leaves it at 1.
        g_game = nullptr;
        engine.cloning = 0;
        owner->clear_vs_vs();
    }
    template <class Write>
    u_archive_ptr round_trip(Write write)
    {
        // The returned archive reads straight from this storage, which is why it is a member. Each
        // call replaces it, so an archive from an earlier call must not be read afterwards.
        storage = new vfs::istorage;
        {
            // The inner scope ends the writer before the start and size of the storage are taken
            // for the reader.
            u_archive_ptr out = create_u_archive_stream(storage, 0x34);
            write(*out);
        }
        return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(
            new vfs::ireader(storage->begin(), s32(storage->size()))));
    }

    thing_ptr owner;
    gtl::intrusive_ptr<vfs::istorage> storage;
};

TEST_F(scripts, a_graph_list_round_trips_with_its_locker_states)
{
    vs_callback_list list;
    ASSERT_TRUE(list.push_back(named_vs{str_shared("main"), str_shared("doors"), nullptr}));
    ASSERT_TRUE(list.push_back(named_vs{str_shared("none"), str_shared("gone"), nullptr}));
    load_vs_ref(*round_trip([](u_archive& out) { out.w_str(0, "r", "stringz", str_shared("doors"));
                                                 out.w_bool(0, "r_dyn_state_exist", "bool", false); }),
                "r", list[0].graph, list[0].ref, owner.get(), 1);
    ASSERT_NE(list[0].graph, nullptr);
    EXPECT_EQ(list[0].graph->owner(), owner.get());
    // Both named lockers are flipped from what load_shared gives them: "front" from locked to
    // unlocked, "back" the other way. A load that merely ran the script again would therefore fail
    // the checks below.
    locker_at(*list[0].graph, 0).locked(false);
    locker_at(*list[0].graph, 2).locked(true);

    for (u8 cloning : {0, 1}) {
        // The flag is set before saving as well as loading, so both sides of the round trip see
        // the same mode.
        engine.cloning = cloning;
        u_archive_ptr in = round_trip([&](u_archive& out) { save_vss(out, list, "vss", "scripts"); });
        vs_callback_list loaded;
        load_vss(*in, loaded, owner.get(), "vss");
        ASSERT_EQ(loaded.size(), 2u) << int(cloning);
        EXPECT_EQ(loaded[0].name, str_shared("main"));
        EXPECT_EQ(loaded[0].ref, str_shared("doors"));
        ASSERT_NE(loaded[0].graph, nullptr);
        // A clone loads the shared script afresh, anything else the graph
        // saved with it; then the locker states.
        ASSERT_EQ(loaded[0].graph->blocks().size(), 4u);
        EXPECT_FALSE(locker_at(*loaded[0].graph, 0).locked());
        // The unnamed locker was never changed, so it is locked in both modes: from the script for
        // a clone, from the saved graph otherwise.
        EXPECT_TRUE(locker_at(*loaded[0].graph, 1).locked());
        EXPECT_TRUE(locker_at(*loaded[0].graph, 2).locked());
        // An entry without a graph is saved without its reference.
        EXPECT_EQ(loaded[1].ref.size(), 0u);
        EXPECT_EQ(loaded[1].graph, nullptr);
        // The list holds plain graph pointers, so each loaded list is cleared before it goes out
        // of scope. The argument is 0 because no game is set here to take deferred deletions.
        clear_vss(loaded, 0);
    }
    clear_vss(list, 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(scripts, a_reference_that_cannot_load_or_is_inactive_loads_no_script)
{
    const struct {
        const char* ref;
        int active;
        bool graph;
        // An active "gone" gives no graph, as does an empty reference. An inactive "doors" gives a
        // graph with 0 blocks, and an active one gives all 4.
        u32 blocks;
    } cases[] = {{"gone", 1, false, 0}, {"doors", 0, true, 0}, {"doors", 1, true, 4}, {"", 1, false, 0}};
    for (const auto& c : cases) {
        u_archive_ptr in = round_trip([&](u_archive& out) {
            out.w_str(0, "r", "stringz", str_shared(c.ref));
            out.w_bool(0, "r_dyn_state_exist", "bool", false);
            // The script makes "front" locked, so finding it unlocked below proves that this value
            // was read from the archive and applied after the script had loaded.
            out.w_bool(0, "front", "bool", false);
        });
        vs::core* graph = nullptr;
        str_shared ref;
        load_vs_ref(*in, "r", graph, ref, owner.get(), c.active);
        // The reference is handed back even when its script cannot be loaded.
        EXPECT_EQ(ref, str_shared(c.ref)) << c.ref;
        ASSERT_EQ(graph != nullptr, c.graph) << c.ref << c.active;
        if (graph) {
            EXPECT_EQ(graph->blocks().size(), c.blocks);
            if (c.blocks) {
                EXPECT_FALSE(locker_at(*graph, 0).locked());
            }
        }
        // Two of the cases arrive here with a null graph, which the call must accept.
        clear_vs_vs(graph);
    }
}

TEST_F(scripts, an_object_without_graph_saves_none_and_lists_one_empty_entry)
{
    u_archive_ptr in = round_trip([&](u_archive& out) { save_vs_vs(owner->vs_vs(), out, "vs"); });
    vs::core* graph = nullptr;
    load_vs_vs(graph, *in, "vs", owner.get());
    EXPECT_EQ(graph, nullptr);

    vs_callback_list list;
    // The object's own slot is listed as "_vs" even while it holds no graph.
    owner->enum_vs(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, str_shared("_vs"));
    EXPECT_EQ(list[0].graph, nullptr);

    // Passing 1 creates the graph if there is none, so the same save now has something to write.
    owner->vs_vs(1);
    in = round_trip([&](u_archive& out) { save_vs_vs(owner->vs_vs(), out, "vs"); });
    // This makes a second graph, separate from the owner's. It is cleared here, while TearDown
    // clears the owner's.
    load_vs_vs(graph, *in, "vs", owner.get());
    ASSERT_NE(graph, nullptr);
    clear_vs_vs(graph);
    EXPECT_EQ(graph, nullptr);
    // The graph knows its owner, whose name its log lines carry.
    EXPECT_EQ(owner->vs_vs()->owner(), owner.get());
}

TEST_F(scripts, deferred_destruction_empties_the_holder_and_deletes_once)
{
    // The queued deletions live in this local game, so they have to be processed before the test
    // returns.
    game_double game;
    g_game = &game;
    // Each graph's stop delegate keeps a plain pointer to this recorder, which must outlive the
    // calls.
    struct listener {
        void cleared(int how) { calls.push_back(how); }
        std::vector<int> calls;
    } told;
    vs::core* graph = owner->vs_vs(1);
    unload_vs_vs(owner->vs_graph, 1);
    EXPECT_EQ(owner->vs_graph, nullptr);
    // The holder is already empty, so clearing it again queues nothing and the pending count stays
    // at 1.
    owner->clear_vs_vs();
    EXPECT_EQ(game.link_callbacks.pending(), 1u);
    (void)graph;

    vs_callback_list list;
    for (const char* name : {"a", "b"}) {
        vs::core* g = nullptr;
        create_vs(g, owner.get());
        g->set_on_stop(fastdelegate::MakeDelegate<&listener::cleared>(&told));
        ASSERT_TRUE(list.push_back(named_vs{str_shared(name), str_shared(), g}));
    }
    clear_vss(list, 1);
    EXPECT_TRUE(list.empty());
    // Both stop delegates have been called with 1 by this point, before the queue is processed.
    EXPECT_EQ(told.calls, (std::vector<int>{1, 1}));
    // One deletion from the owner's graph plus two from the list.
    EXPECT_EQ(game.link_callbacks.pending(), 3u);
    // The sanitizer reports a second deletion or a leak here.
    game.link_callbacks.process();
    EXPECT_EQ(game.link_callbacks.pending(), 0u);
}

} // namespace
