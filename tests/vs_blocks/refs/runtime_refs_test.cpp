// The references that find their object at run time, where a plain world
// can show them: the name search, the dialog actor of the one linked
// dialog block, the missing player's line of the player-item blocks (after
// the level's start, outside network games, once until a player is found),
// the chains that end at an object of the wrong kind, and the settings in
// level data. The engine's objects (the player's items, a soldier's rifle)
// are in the demo cases (refs_demo/).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive_types.h"
#include "support/log_capture.h"
#include "vs_blocks/logic_graph.h"
#include "vs_blocks/reference_world.h"
#include "vs_blocks/refs/dialog_ref.h"
#include "vs_blocks/refs/item_refs.h"
#include "vs_blocks/refs/relation_refs.h"

namespace
{

// A dialog block: its dialog plays while `actors` is not empty.
class dialog_block : public vs::block, public vs::dialog_ref {
public:
    // The pin is reported as "in", the name under which a walk over this block's inputs sees it.
    void enumerate_input_pins(input_enumerator each) override { each(in, "in"); }
    vs::dialog_ref* dcast_dialog_ref() override { return this; }
    str_shared dialog_name() const override { return str_shared("talk"); }
    // The size of `actors` is the number of roles, so with two entries roles 0 and 1 exist, and an
    // empty vector stands for a dialog that is not playing.
    u32 active_roles_count() const override { return u32(actors.size()); }
    // The index is not checked here: a role at or past active_roles_count() would read beyond the
    // vector. The cases that ask for roles 2 and 255 rely on the reference comparing the role with
    // the count first.
    gtl::weak_ptr<uobject> active_actor(u32 role) const override { return actors[role]; }
    void nothing() {}

    // The signal does nothing; the pin is there so that a dialog reference has an input of this
    // block to link to.
    vs::pin_input in{this, vs::on<&dialog_block::nothing>{}};
    // An entry may be an empty reference, which is a role of the dialog that nobody plays.
    std::vector<gtl::weak_ptr<uobject>> actors;
};

// Cases run in a world of plain spawned objects, with a level and an engine whose player, frame
// count and network mode they set by hand.
class runtime_refs : public ref_test::world
{
protected:
    // Resolves the reference anew at each call and gives the object's name. The cases read "" as
    // no object, so what they spawn needs a name that is not empty.
    std::string target_of(const vs::entity& item) { return ref_test::name_of(item.get_target_entity(nullptr)); }
};

TEST_F(runtime_refs, a_name_reference_finds_the_first_object_of_its_name)
{
    // This crate is spawned first and also has the lower id, 310 against 320, so both orders agree
    // on which one comes first.
    auto first = spawn(310, "crate");
    auto second = spawn(320, "crate");
    auto& named = add(graph_of(nullptr), new vs::entity_name);
    EXPECT_EQ(target_of(named), "") << "an empty name searches nothing";
    named.name = str_shared("crate");
    EXPECT_EQ(named.get_target_entity(nullptr).get(), first.get()) << "the registry's order";
    // The reference has already found the first crate once; with that object gone it must search
    // again and reach the second one instead of keeping its earlier answer.
    destroy(first);
    EXPECT_EQ(named.get_target_entity(nullptr).get(), second.get());
    // A name of 300 characters, far longer than that of the crate still alive, must end as an
    // ordinary miss.
    named.name = str_shared(std::string(300, 'n').c_str());
    EXPECT_EQ(target_of(named), "");
}

TEST_F(runtime_refs, a_dialog_actor_comes_from_the_one_linked_dialog_while_it_plays)
{
    auto actor = spawn(310, "actor");
    vs::core& graph = graph_of(nullptr);
    auto& dialog = add(graph, new dialog_block);
    auto& role = add(graph, new vs::entity_dialogs_actor);
    EXPECT_EQ(target_of(role), "") << "nothing linked";
    EXPECT_TRUE(role.reference.link(&dialog.in));
    EXPECT_EQ(target_of(role), "") << "not playing";
    // Two entries make the count 2: role 0 exists but is empty, role 1 is the actor. The block
    // still has its default role, 0, so it finds nobody.
    dialog.actors = {uobject::object_ref(), uobject::object_ref(actor.get())};
    EXPECT_EQ(target_of(role), "") << "nobody plays role 0";
    role.role = 1;
    EXPECT_EQ(target_of(role), "actor");
    // With two entries the last valid role is 1, so 2 is the first one outside the range.
    role.role = 2;
    EXPECT_EQ(target_of(role), "") << "a role at the count";
    role.role = 255;
    EXPECT_EQ(target_of(role), "");
    // Back to the role that found the actor, so that the empty answer below can come only from the
    // second link.
    role.role = 1;
    auto& other = add(graph, new dialog_block);
    // Both dialogs have the same actor in role 1, so the answer is empty because of the number of
    // linked dialogs and not because they disagree.
    other.actors = dialog.actors;
    EXPECT_TRUE(role.reference.link(&other.in));
    EXPECT_EQ(target_of(role), "") << "two dialog blocks";
}

TEST_F(runtime_refs, chains_that_meet_the_wrong_kind_of_object_are_empty)
{
    auto owner = spawn(310, "owner");
    auto hero = spawn(311, "hero");
    // The level's player is a plain object here, so a chain that falls back to it must still check
    // its kind.
    the_level.the_player = hero.get();
    vs::core& graph = graph_of(owner.get());
    auto& self = add(graph, new vs::entity_self);
    auto& weapon = add(graph, new vs::entity_active_weapon);
    link(weapon.npc, self);
    auto& target = add(graph, new vs::entity_target_npc);
    link(target.player, self);
    // The first two blocks reach the owner through a linked pin. The other four have no link, the
    // last being an active weapon with nothing on its npc pin.
    const std::vector<vs::entity*> chains = {
        &weapon, &target, &add(graph, new vs::entity_kulemet), &add(graph, new vs::entity_kulemet_hands),
        &add(graph, new vs::entity_user), &add(graph, new vs::entity_active_weapon)};
    for (vs::entity* each : chains)
        EXPECT_EQ(target_of(*each), "") << each->me()->block_clsid();
}

// The five player-item blocks, with nothing on "player" and a level player
// that is no player object.
TEST_F(runtime_refs, a_missing_player_is_told_once_after_the_start_and_never_in_a_network_game)
{
    auto hero = spawn(311, "hero");
    vs::core& graph = graph_of(nullptr);
    const struct {
        vs::players_entities* item;
        const char* line;
    } items[] = {
        {&add(graph, new vs::entity_players_hands), "] entity_players_hands: player is absent"},
        {&add(graph, new vs::entity_players_knife), "!G entity_players_knife: player is absent"},
        {&add(graph, new vs::entity_players_torch), "!G entity_players_torch: player is absent"},
        {&add(graph, new vs::entity_players_heap), "!G entity_players_heap: player is absent"},
        {&add(graph, new vs::entity_players_timer), "] entity_players_timer: player is absent"},
    };
    // Each block passes through two silent stages before the one that speaks. The order matters: a
    // block that had already told its line would stay silent anyway, and the silent stages would
    // then prove nothing.
    for (const auto& each : items) {
        SCOPED_TRACE(each.line);
        the_level.frames = 4;
        the_level.the_player = nullptr;
        {
            support::log_capture log;
            EXPECT_EQ(target_of(*each.item), "");
            EXPECT_FALSE(log.has("player is absent")) << "the level is starting";
        }
        // The frame count is now high enough for the line, so the network mode alone keeps it
        // back.
        the_level.frames = 5;
        engine.network_mode = 1;
        {
            support::log_capture log;
            EXPECT_EQ(target_of(*each.item), "");
            EXPECT_FALSE(log.has("player is absent")) << "a network game";
        }
        engine.network_mode = 0;
        // The earlier captures ended with their scopes, so this one counts only the lines of the
        // last stage.
        support::log_capture log;
        the_level.the_player = hero.get();
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(target_of(*each.item), "") << "the level's player is no player";
        EXPECT_EQ(log.count(each.line), 1) << "once, however often asked";
        // The wider count shows that the three calls brought no other line of this kind.
        EXPECT_EQ(log.count("!G "), 1);
    }
    for (const auto& each : items)
        EXPECT_EQ(logic_test::pin_names(*each.item), (std::vector<std::string>{"in connection", "out player"}));
}

TEST_F(runtime_refs, settings_travel_through_level_data_and_damage_keeps_the_defaults)
{
    vs::entity_user user;
    vs::entity_name name;
    vs::entity_dialogs_actor role;
    vs::entity_target_npc target;
    EXPECT_EQ(target.tid, 0xFFFFFFFFu) << "the invalid id by default";
    // 0x102 is 258, whose low byte is 2; the record is therefore compared with one written for
    // team 2.
    user.team = 0x102;
    name.name = str_shared("demo_row_1");
    role.role = 255;
    // Zero differs from the default 0xFFFFFFFF, so a load that left the field alone would show.
    target.tid = 0;
    // Each row refers to one of the blocks above, which must outlive the table. `make` gives a new
    // block that the caller owns and puts into a unique_ptr.
    const struct {
        vs::block& written;
        std::function<vs::block*()> make;
        vfx::script_block writer;
    } rows[] = {
        {user, [] { return new vs::entity_user; }, vfx::user_ref_block(2)},
        {name, [] { return new vs::entity_name; }, vfx::name_ref_block("demo_row_1")},
        {role, [] { return new vs::entity_dialogs_actor; }, vfx::dialogs_actor_block(255)},
        {target, [] { return new vs::entity_target_npc; }, vfx::target_npc_block(0)},
    };
    for (const auto& each : rows) {
        SCOPED_TRACE(each.writer.type);
        const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { each.written.save_dynamic(out); });
        EXPECT_EQ(saved, ref_test::block_record(each.writer)) << "the low byte of the team";
        std::unique_ptr<vs::block> read(each.make());
        u_archive_ptr in = ref_test::reader_of(saved);
        read->load_dynamic(*in, 20);
        EXPECT_FALSE(in->failed());
        // Nothing left over means that the load took exactly as many bytes as the save wrote.
        EXPECT_EQ(in->unread(), 0);
        // Saving the loaded block again and comparing bytes covers each saved setting without
        // naming the fields of four different types.
        EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { read->save_dynamic(out); }), saved);

        support::log_capture log;
        std::unique_ptr<vs::block> damaged(each.make());
        // This record ends after the block's position, so the settings are missing when the load
        // asks for them.
        damaged->load_dynamic(*ref_test::reader_of(ref_test::block_record({"position only", {}})), 20);
        EXPECT_TRUE(log.has("!G script [unknown]: damaged"));
        std::unique_ptr<vs::block> fresh(each.make());
        EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { damaged->save_dynamic(out); }),
                  vfx::archive_bytes(0, [&](u_archive& out) { fresh->save_dynamic(out); }));
    }
    // The item references have no settings of their own: their whole record is the position.
    for (const char* type : vfx::item_ref_types)
        EXPECT_EQ(ref_test::block_record(vfx::item_ref_block(type)), ref_test::block_record({"position only", {}}));
}

} // namespace
