// Entity reference blocks: what each kind yields in a world with an owner,
// its parent and children, a player, labels and enemies; the team filter of
// network games; references without an owner; their settings in level data
// and damaged records.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "vs_blocks/reference_world.h"
#include "core/archive/archive_types.h"
#include "vs_blocks/refs/entity_refs.h"

namespace
{

using names = std::vector<std::string>;

// Helpers for asking a single reference block directly, with no user linked to it and no run of
// its graph. What a block yields then depends on the graph's owner, the level's player and the
// network records alone.
class entity_refs : public ref_test::world
{
protected:
    // The targets of `item` when its graph is owned by `owner`.
    names yields(vs::entity& item)
    {
        // An empty target is listed as an empty name. So {""} in the tests means one target that
        // is null, while {} means that the block reports no targets at all.
        names found;
        const u32 count = item.get_target_entity_count(nullptr);
        for (u32 i = 0; i < count; ++i)
            found.push_back(ref_test::name_of(item.get_target_entity(nullptr, i)));
        return found;
    }
    // Each call makes a new graph for the item, so blocks in one test do not meet. The graph is
    // kept until TearDown, and `owner` may be null.
    template <class T>
    T& owned_by(uobject* owner, T* item)
    {
        return add(graph_of(owner), item);
    }
};

TEST_F(entity_refs, each_kind_finds_its_objects_from_the_owner)
{
    // The parents run holder, owner, first, nested. "outside" has the same tag as owner and nested
    // but belongs to no one, so it shows whether a search leaves the owner's tree.
    auto holder = spawn(300, "holder");
    auto owner = spawn_child(*holder, 301, "owner", "mark");
    auto first = spawn_child(*owner, 302, "first");
    auto nested = spawn_child(*first, 303, "nested", "mark");
    auto outside = spawn(304, "outside", "mark");
    auto hero = spawn(305, "hero");
    the_level.the_player = hero.get();
    std::vector<ref_test::object_ptr> enemies;
    for (int kind = 0; kind < 4; ++kind) {
        enemies.push_back(spawn(u16(310 + kind), ("enemy" + std::to_string(kind)).c_str()));
        // The slots match the getters of world_object: 0 for the player's enemy, 1 for the
        // player's enemy in multiplayer, 2 for the npc's and 3 for the monster's.
        owner->enemies[kind] = uobject::object_ref(enemies.back().get());
    }

    struct row {
        const char* kind;
        std::function<vs::entity*()> make;
        names expected;
    };
    // The label search starts with the owner itself and goes down through children of children,
    // hence owner and nested but not outside. "player self" gives one null target because the
    // owner is not the hero. With no label there are no targets, rather than a null one.
    const row rows[] = {
        {"ref", [] { auto* made = new vs::entity_ref; made->e_set_target(302); return made; }, {"first"}},
        {"level player", [] { auto* made = new vs::entity_level_player; made->e_set_target(305); return made; },
         {"hero"}},
        {"self", [] { return new vs::entity_self; }, {"owner"}},
        {"parent", [] { return new vs::entity_parent; }, {"holder"}},
        {"player", [] { return new vs::entity_player; }, {"hero"}},
        {"player self", [] { return new vs::entity_player_self; }, {""}},
        {"self not player", [] { return new vs::entity_self_not_player; }, {"owner"}},
        {"labeled", [] { auto* made = new vs::entity_labeled; made->label = str_shared("mark"); return made; },
         {"owner", "nested"}},
        {"labeled without a label", [] { return new vs::entity_labeled; }, {}},
        {"player enemy", [] { return new vs::entity_player_enemy; }, {"enemy0"}},
        {"player enemy mp", [] { return new vs::entity_player_enemy_mp; }, {"enemy1"}},
        {"npc enemy", [] { return new vs::entity_npc_enemy; }, {"enemy2"}},
        {"monster enemy", [] { return new vs::entity_monster_enemy; }, {"enemy3"}},
    };
    for (const row& each : rows) {
        vs::entity* made = each.make();
        // `me` gives the block behind the entity interface, which is what a graph takes.
        owned_by(owner.get(), made->me());
        EXPECT_EQ(yields(*made), each.expected) << each.kind;
    }
}

TEST_F(entity_refs, owner_based_kinds_find_nothing_without_an_owner)
{
    // The hero has the tag that the labeled reference looks for, so finding none below shows that
    // the search needs an owner and does not go through the whole world.
    auto hero = spawn(300, "hero", "mark");
    the_level.the_player = hero.get();
    const std::function<vs::entity*()> kinds[] = {
        [] { return new vs::entity_self; },
        [] { return new vs::entity_parent; },
        [] { return new vs::entity_player_enemy; },
        [] { return new vs::entity_monster_enemy; },
        [] { return new vs::entity_player_self; },
    };
    for (const auto& make : kinds) {
        // This block joins no graph, so the test must free it. The second one, made for the graph
        // without an owner, is left to that graph.
        std::unique_ptr<vs::block> loose(make()->me());
        vs::entity& made = *loose->dcast_entity();
        // These kinds report one target whatever they find, so a caller has to check the target
        // and cannot rely on the count. The labeled kind below counts what it found, and gives 0.
        EXPECT_EQ(made.get_target_entity_count(nullptr), 1u);
        EXPECT_EQ(made.get_target_entity(nullptr).get(), nullptr);
        EXPECT_EQ(owned_by(nullptr, make()->me()).dcast_entity()->get_target_entity(nullptr).get(), nullptr);
    }
    auto& labeled = owned_by(nullptr, new vs::entity_labeled);
    labeled.label = str_shared("mark");
    EXPECT_EQ(labeled.get_target_entity_count(nullptr), 0u);
    // Without a player, the owner is never the player.
    the_level.the_player = nullptr;
    // A missing player matches no owner: the "not player" kind still yields the hero, and the
    // "player self" kind yields a null target.
    EXPECT_EQ(yields(owned_by(hero.get(), new vs::entity_self_not_player)), names{"hero"});
    EXPECT_EQ(yields(owned_by(hero.get(), new vs::entity_player_self)), names{""});
}

TEST_F(entity_refs, player_kinds_compare_the_owner_with_the_player)
{
    auto hero = spawn(300, "hero");
    the_level.the_player = hero.get();
    // The two kinds are opposites: for the same owner, one yields it and the other yields null.
    EXPECT_EQ(yields(owned_by(hero.get(), new vs::entity_player_self)), names{"hero"});
    EXPECT_EQ(yields(owned_by(hero.get(), new vs::entity_self_not_player)), names{""});
}

TEST_F(entity_refs, network_games_filter_the_player_by_team)
{
    auto hero = spawn(300, "hero");
    the_level.the_player = hero.get();
    struct row {
        s32 network_mode;
        u8 wanted;
        int record_team;   // -1: no record
        bool found;
    };
    // In a network game the player's team must equal the wanted one, so 2 against 1 fails and 2
    // against 2 passes. A wanted team of 0 accepts team 1 too. A player without a record is not
    // found when team 1 is wanted. In mode 0 the teams are not compared, so 2 against 1 passes.
    const row rows[] = {
        {1, 2, 1, false}, {1, 2, 2, true}, {1, 0, 1, true}, {1, 1, -1, false}, {0, 2, 1, true},
    };
    for (const row& each : rows) {
        engine.network_mode = each.network_mode;
        // The lookup returns the first record of an object, so one left from an earlier row would
        // hide the new one.
        the_network.records.clear();
        if (each.record_team >= 0) {
            net_player record;
            record.team(net_player::eteam(each.record_team));
            the_network.records.emplace_back(hero.get(), record);
        }
        auto& player = owned_by(nullptr, new vs::entity_player);
        player.team = each.wanted;
        // The hero owns this graph so that the comparison of owner and player succeeds and the
        // team alone decides. The plain player block needs no owner.
        auto& player_self = owned_by(hero.get(), new vs::entity_player_self);
        player_self.team = each.wanted;
        EXPECT_EQ(player.get_target_entity(nullptr).get() != nullptr, each.found)
            << each.network_mode << " " << int(each.wanted) << " " << each.record_team;
        EXPECT_EQ(player_self.get_target_entity(nullptr).get() != nullptr, each.found);
    }
}

TEST_F(entity_refs, a_reference_to_a_destroyed_object_saves_none_and_stays_empty)
{
    auto target = spawn(300, "target");
    auto& ref = owned_by(nullptr, new vs::entity_ref);
    ref.e_set_target(300);
    EXPECT_EQ(ref.get_target_entity(nullptr).get(), target.get());
    destroy(target);

    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { ref.save_dynamic(out); });
    // A dead target is written as 0xFFFF, not as the id 300 it was set with.
    EXPECT_EQ(saved, ref_test::block_record(vfx::entity_ref_block(0xFFFF)));
    // The new object takes over id 300, but the reference does not pick it up. It follows the
    // object it was given, and the id is looked up again only when the target is set.
    auto again = spawn(300, "again");
    EXPECT_EQ(ref.get_target_entity(nullptr).get(), nullptr);
    ref.e_set_target(0xFFFF);
    EXPECT_EQ(ref.get_target_entity(nullptr).get(), nullptr);
    ref.e_set_target(300);
    EXPECT_EQ(ref.get_target_entity(nullptr).get(), again.get());
}

TEST_F(entity_refs, settings_travel_through_level_data)
{
    // The two bytes of the id differ, so the saved 34 12 shows that the low byte comes first.
    auto target = spawn(0x1234, "target");
    auto& ref = owned_by(nullptr, new vs::entity_ref);
    ref.e_set_target(0x1234);
    auto& player = owned_by(nullptr, new vs::entity_player_self);
    player.team = 2;
    auto& labeled = owned_by(nullptr, new vs::entity_labeled);
    labeled.label = str_shared("mark");
    struct row {
        const vs::block& written;
        vs::block* read;
        vfx::bytes expected;
        vfx::script_block writer;
    };
    // The options byte of a plain archive, then the editor position.
    auto with_position = [](std::initializer_list<u8> fields) {
        vfx::bytes out{0, 0, 0, 0, 0};
        for (u8 byte : fields)
            out.push_back(byte);
        return out;
    };
    // The blocks in `written` belong to their graphs, while those in `read` are loose and are
    // deleted at the end. The label takes a closing zero byte, and the self block adds no fields
    // of its own.
    row rows[] = {
        {ref, new vs::entity_ref, with_position({0x34, 0x12}), vfx::entity_ref_block(0x1234)},
        {player, new vs::entity_player_self, with_position({2}), vfx::player_block("entities/entity player self", 2)},
        {labeled, new vs::entity_labeled, with_position({'m', 'a', 'r', 'k', 0}), vfx::labeled_block("mark")},
        {add(graph_of(nullptr), new vs::entity_self), new vs::entity_self, with_position({}), {"entities/entity self", {}}},
    };
    for (row& each : rows) {
        const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { each.written.save_dynamic(out); });
        EXPECT_EQ(saved, each.expected);
        // The content writer must produce the same bytes as the block, since other tests feed
        // blocks with records from that writer.
        EXPECT_EQ(ref_test::block_record(each.writer), each.expected) << each.writer.type;
        u_archive_ptr in = ref_test::reader_of(saved);
        each.read->load_dynamic(*in, 20);
        EXPECT_FALSE(in->failed());
        // Nothing may be left over: a block that read too little would shift everything stored
        // after it.
        EXPECT_EQ(in->unread(), 0);
        // Saving the loaded block again shows that the values arrived, and not just that the right
        // number of bytes was read.
        const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { each.read->save_dynamic(out); });
        EXPECT_EQ(again, saved);
    }
    for (row& each : rows)
        delete each.read;
}

// With every field's tags (a debug save) the link's field tag comes before
// its own: the reference and the fields after it read back in place.
TEST_F(entity_refs, a_reference_reads_back_with_field_tags)
{
    auto target = spawn(0x1234, "target");
    const vfx::bytes stored = vfx::archive_bytes(archive_def::debug_info, [](u_archive& out) {
        vfx::write_block_fields(out, vfx::entity_ref_block(0x1234));
        // This value stands right behind the reference. It reads back as 7 only if the block
        // consumed its field and the tags exactly.
        out.w_u32(0, "after", "u32", 7);
    });
    vs::entity_ref& read = owned_by(nullptr, new vs::entity_ref);
    u_archive_ptr in = ref_test::reader_of(stored);
    read.load_dynamic(*in, 20);
    EXPECT_EQ(in->r_u32(0, "after"), 7u);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(read.get_target_entity(nullptr).get(), target.get());
}

TEST_F(entity_refs, damaged_settings_keep_the_defaults)
{
    // The single byte 0x02 given to "ref" below is the low half of this id. The object exists, so
    // a reference completed from half an id could not pass unnoticed.
    auto target = spawn(0x0102, "target");
    struct row {
        const char* kind;
        std::function<vs::block*()> make;
        vfx::bytes fields;
        std::function<bool(vs::block&)> at_defaults;
    };
    // "ref" gets one byte of two, "player" gets no byte for its team, and "labeled" gets its
    // letters without the closing zero. The partial label must be dropped, not kept as "mark".
    const row rows[] = {
        {"ref", [] { return new vs::entity_ref; }, {0x02},
         [](vs::block& item) { return item.dcast_entity()->get_target_entity(nullptr).get() == nullptr; }},
        {"player", [] { return new vs::entity_player; }, {},
         [](vs::block& item) { return static_cast<vs::entity_player&>(item).team == 0; }},
        {"labeled", [] { return new vs::entity_labeled; }, {'m', 'a', 'r', 'k'},
         [](vs::block& item) { return static_cast<vs::entity_labeled&>(item).label.size() == 0; }},
    };
    for (const row& each : rows) {
        support::log_capture log;
        // A record without fields supplies a sound options byte and editor position, so the
        // reading fails at the block's own fields and not before them.
        vfx::bytes data = ref_test::block_record({"position only", {}});
        data.insert(data.end(), each.fields.begin(), each.fields.end());
        std::unique_ptr<vs::block> made(each.make());
        made->load_dynamic(*ref_test::reader_of(data), 20);
        EXPECT_TRUE(each.at_defaults(*made)) << each.kind;
        // The check stops at the word the messages share, so it holds for each kind of block.
        EXPECT_TRUE(log.has("!G script [unknown]: damaged")) << each.kind;
    }
}

} // namespace
