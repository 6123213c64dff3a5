// The marker and multiplayer-info blocks: the team marker notes the first
// target whichever is walked and walks back only while it lives; the
// communication marker notes the target's slot by the team rule of its
// icon; every field reads back.

#include <gtest/gtest.h>

#include <cmath>

#include "../trigger_world.h"
#include "block_round_trip.h"
#include "vs_blocks/actions/vs_marker_actions.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

using trigger_test::loaded;

// Fixture that supplies registered objects and the network's player records, the two things the
// marker blocks look their targets up in.
class marker_actions : public trigger_test::trigger_world {
protected:
    ref_test::object& entity(u16 id)
    {
        // The vector holds owning pointers, so the objects stay alive for the whole test and the
        // returned reference remains valid when the vector grows.
        objects.emplace_back(new ref_test::object);
        EXPECT_TRUE(registry->e_register(objects.back().get(), id));
        return *objects.back();
    }
    void aim(vs::pin_output& pin, u16 id)
    {
        auto& ref = add(graph(), new vs::entity_ref);
        ref.e_set_target(id);
        link(pin, ref);
    }
    void player(const ref_test::object& who, net_player::eteam team)
    {
        net_player record;
        record.team(team);
        // The position in this list is the player's slot, so the order of the calls to player
        // decides which number a marker notes.
        the_network.records.emplace_back(&who, record);
    }
    std::vector<ref_test::object_ptr> objects;
};

TEST_F(marker_actions, team_marker_notes_its_first_target_whichever_is_walked)
{
    ref_test::object& first = entity(410);
    entity(411);
    auto& marker = add(graph(), loaded<vs::action_marker>(vfx::team_marker_block({})));
    aim(marker.target, 410);
    // A second target linked after the first; the expectations below show that it never becomes
    // the marked one.
    aim(marker.target, 411);
    run(graph());
    EXPECT_EQ(trigger_test::pin_names(marker),
              (std::vector<std::string>{"in activate", "in deactivate", "out target", "out finish"}));
    // An empty pointer stands in for the walked object. The marker still notes 410, so it looks up
    // its own first target and ignores what it is handed.
    marker.execute(gtl::weak_ptr<uobject>());
    EXPECT_EQ(marker.marked.get(), &first) << "the walked object is not used";
    marker.activate();
    queue().process();
    EXPECT_EQ(marker.marked.get(), &first);
    marker.deactivate();
    queue().process();
    EXPECT_EQ(marker.marked.get(), &first) << "nothing clears it";
}

TEST_F(marker_actions, communication_marker_follows_the_team_rule_of_its_icon)
{
    struct row {
        const char* what;
        u8 icon_type;
        net_player::eteam target_team;
        net_player::eteam initiator_team;
        bool same_object;
        bool initiator_is_player;
        s32 marked;
    };
    // Icon 3 marks only a target on another team, icon 0 only one on the same team. The target is
    // the first record, so a marked one is slot 0, and -1 means nobody. The last two rows would
    // pass the team rule and fail for other reasons: initiator and target are one object, or the
    // initiator has no record.
    const row rows[] = {
        {"enemy icon, different teams", 3, net_player::team_red, net_player::team_green, false, true, 0},
        {"enemy icon, same team", 3, net_player::team_red, net_player::team_red, false, true, -1},
        {"mate icon, same team", 0, net_player::team_green, net_player::team_green, false, true, 0},
        {"mate icon, different teams", 0, net_player::team_green, net_player::team_red, false, true, -1},
        {"its initiator is its target", 0, net_player::team_red, net_player::team_red, true, true, -1},
        {"an initiator that plays no slot", 0, net_player::team_red, net_player::team_red, false, false, -1},
    };
    u16 id = 500;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Emptied for each row so that the target lands in slot 0 again.
        the_network.records.clear();
        ref_test::object& marked = entity(id);
        ref_test::object& from = r.same_object ? marked : entity(u16(id + 1));
        player(marked, r.target_team);
        if (r.initiator_is_player && !r.same_object)
            player(from, r.initiator_team);
        auto& comm = add(graph(), loaded<vs::action_comm_marker>(vfx::comm_marker_block(r.icon_type)));
        aim(comm.target, id);
        aim(comm.initiator, r.same_object ? id : u16(id + 1));
        // The registry is shared by all rows, so each takes a fresh pair of ids: 500 and 501, then
        // 502 and 503, and so on.
        id = u16(id + 2);
        run(graph());
        comm.activate();
        queue().process();
        EXPECT_EQ(comm.marked_player, r.marked);
    }
}

TEST(marker_blocks, every_field_reads_back_to_the_same_bytes_with_and_without_field_tags)
{
    // The default member values of these settings are already the unusual ones that the
    // expectations below list.
    const vfx::team_marker_settings odd;
    action_test::reads_back<vs::action_marker>(vfx::team_marker_block(odd));
    action_test::reads_back<vs::action_comm_marker>(vfx::comm_marker_block(3));
    action_test::reads_back<vs::action_mp_info>(vfx::mp_info_block(0xFF, true));

    vs::action_marker marker;
    marker.load_dynamic(*ref_test::reader_of(ref_test::block_record(vfx::team_marker_block(odd))), 20);
    const vs::marker_settings& read = marker.settings;
    EXPECT_EQ(read.text.key, str_shared("demo_marker"));
    EXPECT_EQ(read.color, 0xFFFF8000u) << "alpha, red, green (0.5 rounds up), blue";
    // Above 32767, so the field must be read as unsigned; as s16 it would come out as -25536.
    EXPECT_EQ(read.icon_type, 40000);
    EXPECT_EQ(read.team, 1);
    EXPECT_EQ(read.scalable, 0);
    EXPECT_EQ(read.marker_id, str_shared("flag_a"));
    EXPECT_EQ(read.icon_color, 0x8000FF00u);
    EXPECT_EQ(read.enemy_icon_color, 0xFFFF0000u);
    EXPECT_EQ(read.accrue_time, 1500u);
    // Kept whole, unlike the time to live of the screen-text record, where 15 bits turn 40000 into
    // 7232.
    EXPECT_EQ(read.falloff_time, 40000u);
    EXPECT_EQ(read.ttl, 0xFFFFFFFFu);
    EXPECT_EQ(read.flags, 0x7) << "three booleans";

    const std::vector<u8> whole = ref_test::block_record(vfx::team_marker_block(odd));
    vs::action_marker damaged;
    // The load gets the first half of the record. The icon type must then stay 0 and not become
    // 40000, so fields read before the cut are not taken over either.
    damaged.load_dynamic(*ref_test::reader_of(std::vector<u8>(whole.begin(), whole.begin() + long(whole.size() / 2))), 20);
    EXPECT_EQ(damaged.settings.text_size, 20) << "a record cut short keeps the defaults";
    EXPECT_EQ(damaged.settings.icon_type, 0);
}

} // namespace
