// The blocks that hear the player through its lists: which player a trigger
// links to (its target, else the level's player; never another object), the
// die trigger's killer filter (no killer, NPC type, bullet), its fields as
// old and new graphs store them, the torch trigger's "on"/"off" only while
// on and its "check" telling every torch trigger of the player, and a
// trigger leaving on unlink and on destruction.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "game/world/torchlight.h"
#include "level/script_writer.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "uRender/lights/light.h"
#include "vs_blocks/trigger_world.h"
#include "vs_blocks/triggers/player/vs_player_triggers.h"
#include "vs_blocks/triggers/player/player_trigger_fixture.h"

namespace player_trigger_cases {

using torch_kind = uobject_t<torchlight, 0, 25>;

// The target pin decides first. Only a trigger whose target is not connected falls back to the
// level's player.
TEST_F(player_triggers, a_trigger_hears_its_target_player_else_the_level_player_and_never_another_object)
{
    vs::core& graph = graph_of(nullptr);
    auto& level_one = linked(new vs::trigger_player_die, graph);
    auto& named = linked(new vs::trigger_player_die, graph, 641);
    // The target is connected but is no player. The trigger must not fall back to the hero, or it
    // would hear someone the graph did not name.
    auto& on_crate = linked(new vs::trigger_torch, graph, 642);
    EXPECT_TRUE(hero->script_triggers.player_die.contains(&level_one));
    EXPECT_TRUE(other_player->script_triggers.player_die.contains(&named));
    EXPECT_FALSE(hero->script_triggers.player_die.contains(&named));
    EXPECT_FALSE(on_crate.linked()) << "a target that is no player links nothing";

    level_one.on_deactivate();
    process();
    EXPECT_FALSE(hero->script_triggers.player_die.contains(&level_one)) << "unlinked when switched off";

    {
        // Outside a graph: the block is destroyed while linked.
        auto dropped = std::make_unique<vs::trigger_torch>();
        // Without a graph there is no target either, so the block links to the level's player. The
        // assertion after it matters: the list being empty later proves a withdrawal only if the
        // block was in it.
        dropped->link();
        ASSERT_TRUE(hero->script_triggers.torch.contains(dropped.get()));
    }
    EXPECT_EQ(hero->script_triggers.torch.size(), 0u) << "a destroyed trigger withdrew";
}

// The filter asks for a killer first, then for its type, and looks at the bullet only once a type
// has been set.
TEST_F(player_triggers, the_die_trigger_fires_only_for_a_killer_it_lets_through)
{
    struct row {
        const char* what;
        bool bullet_kill;
        u32 npc_type;
        bool with_killer;
        ehit_type type;
        bool fires;
    };
    const u32 librarian = class_id_of("LIBRARIAN"), rat = class_id_of("RAT");
    // Both 0 and 0xFFFFFFFF mean any killer, and the bullet setting is then ignored. Hit type 5 is
    // the bullet. With the librarian set and a bullet asked for, type 5 fires and type 2 does not.
    const row rows[] = {
        {"any killer", false, 0xFFFFFFFF, true, 2, true},
        {"any killer, bullet asked (ignored)", true, 0xFFFFFFFF, true, 2, true},
        {"type 0 is any killer", false, 0, true, 2, true},
        {"no killer object", false, 0xFFFFFFFF, false, 5, false},
        {"the killer's NPC type", false, librarian, true, 2, true},
        {"another NPC type", false, rat, true, 5, false},
        {"the type by a bullet", true, librarian, true, 5, true},
        {"the type, not by a bullet", true, librarian, true, 2, false},
    };
    for (const row& r : rows) {
        vs::core& graph = graph_of(nullptr);
        auto& trigger = linked(new vs::trigger_player_die, graph);
        trigger.bullet_kill = r.bullet_kill;
        trigger.npc_type = r.npc_type;
        tally& heard = tally_on(graph, trigger.event);
        hero->notify_dead(hit_by(r.with_killer ? killer.get() : nullptr, r.type));
        EXPECT_EQ(heard.hits, r.fires ? 1 : 0) << r.what;
        // Switched off before the next row, so that one death is not also told to the triggers of
        // earlier rows.
        trigger.on_deactivate();
        process();
    }
}

// The crate is hit type 5 and a real killer object, so only its lack of a class record can stop
// the trigger.
TEST_F(player_triggers, a_crate_is_no_npc_killer_of_a_type)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = linked(new vs::trigger_player_die, graph);
    trigger.npc_type = class_id_of("LIBRARIAN");
    tally& heard = tally_on(graph, trigger.event);
    hero->notify_dead(hit_by(crate.get(), 5));
    EXPECT_EQ(heard.hits, 0) << "an object without a class record is no NPC";
}

TEST_F(player_triggers, die_trigger_fields_load_from_old_and_new_graphs)
{
    struct row {
        u16 version;
        const char* name;
        u32 type;
        u32 expected;
    };
    // Up to version 7 the type is stored as text and turned into an id on loading, with a blank
    // name giving any killer. The type column is not used by those rows, since their settings
    // writer is replaced below.
    const row rows[] = {
        {20, "", 77, 77},
        {7, "", 0, 0xFFFFFFFF},
        {7, "LIBRARIAN", 0, class_id_of("LIBRARIAN")},
    };
    for (const row& r : rows) {
        // An old graph names the type; a new one stores its id.
        vfx::script_block record = vfx::player_die_trigger_block(true, true, r.type);
        // The replacement writes the whole settings part in the old layout. It holds its own copy
        // of the name, so it does not depend on the row when it is called.
        if (r.version < 8)
            record.settings = [name = std::string(r.name)](u_archive& out) {
                out.w_bool(0, "active", "bool", true);
                out.w_bool(0, "bullet_kill", "bool", true);
                out.w_str(0, "npc_type", "stringz", str_shared(name.c_str()));
            };
        vs::trigger_player_die loaded;
        loaded.load_dynamic(*ref_test::reader_of(ref_test::block_record(record)), r.version);
        EXPECT_TRUE(loaded.bullet_kill);
        EXPECT_EQ(loaded.npc_type, r.expected) << r.version << " " << r.name;
    }
    vs::trigger_player_die written, read_back;
    written.bullet_kill = true;
    written.npc_type = 1234;
    // Copies the settings and not the saved state, as both fields belong to the graph.
    copy_through(written, read_back, false);
    EXPECT_TRUE(read_back.bullet_kill);
    EXPECT_EQ(read_back.npc_type, 1234u);

    vs::trigger_player_die damaged;
    // This record ends after the common trigger part, so neither field of the die trigger can be
    // read and both must stay at their defaults.
    damaged.load_dynamic(*ref_test::reader_of(ref_test::block_record(vfx::trigger_block("triggers/player die", true))),
                         20);
    EXPECT_FALSE(damaged.bullet_kill);
    EXPECT_EQ(damaged.npc_type, vs::trigger_player_die::any_killer) << "damaged data keeps the defaults";
}

// The two triggers reach the same hero in different ways, one by default and one through its
// target, so each report should be heard by both.
TEST_F(player_triggers, torch_triggers_say_on_and_off_while_on_and_check_tells_them_all)
{
    vs::core& graph = graph_of(nullptr);
    auto& first = linked(new vs::trigger_torch, graph);
    auto& second = linked(new vs::trigger_torch, graph, 640);
    tally& first_on = tally_on(graph, first.lit);
    tally& first_off = tally_on(graph, first.unlit);
    tally& second_on = tally_on(graph, second.lit);
    EXPECT_EQ(trigger_test::pin_names(first), (std::vector<std::string>{"in activate", "in deactivate", "in check", "out on",
                                                           "out off", "out target"}));

    // Neither on nor off may be signalled here, since there is no torch whose state could be told.
    first.on_check();
    EXPECT_EQ(first_on.hits + first_off.hits, 0) << "no torch: the check does nothing";

    gtl::intrusive_ptr<torch_kind> torch(new torch_kind);
    torch->health = 1;
    torch->light = new urender::light;
    // The torch has to be in the hero's link before the switch. From then on each switch_torch()
    // call flips it and reports the new state: on first, then off.
    hero->links[cplayer::torch].object = torch.get();
    hero->switch_torch();
    EXPECT_EQ(first_on.hits, 1);
    EXPECT_EQ(second_on.hits, 1);
    hero->switch_torch();
    EXPECT_EQ(first_off.hits, 1);

    // The check is made on the second trigger but goes out through the player's list. The torch is
    // off by now, so the first trigger's off count goes from 1 to 2.
    second.on_check();
    EXPECT_EQ(first_off.hits, 2) << "a check tells every torch trigger of the player";

    // The first trigger is still in the list, as only its state was changed. The same report
    // raises the second trigger's count from 1 to 2 and leaves the first one's at 1.
    first.state = vs::trigger_abstract::state_unlinking;
    hero->notify_torch(true);
    EXPECT_EQ(first_on.hits, 1) << "not while switching off";
    EXPECT_EQ(second_on.hits, 2);
    // The link is emptied while the local pointer still holds the torch, so the hero does not keep
    // it into the tear down.
    hero->links[cplayer::torch].object = nullptr;
}

} // namespace player_trigger_cases
