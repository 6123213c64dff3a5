// The player carried to the next level in the real engine: a player of its
// own kind, with objects below it and an inventory item, saved on one level
// and loaded by the next level's set-up in place of that level's player;
// and the chunks that must not replace a player.

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "game/cgame/cgame.h"
#include "game/items/inventory.h"
#include "game/level/clevel.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/inventory_item.h"
#include "level/level_state_writers.h"
#include "level/level_writer.h"
#include "formats/package_writer.h"
#include "game_data/player_data_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_server.h"
#include "support/engine_environment.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"

namespace {

using support::log_capture;
using object_ref = gtl::weak_ptr<uobject>;

// The level records written below and the constructors registered in SetUp share these two ids; if
// they differ, a record no longer finds its kind.
constexpr u32 traveller_class = 0x7E571031u;
constexpr u32 medkit_class = 0x7E571032u;

// An inventory that holds the items it is given.
class item_list final : public inventory {
public:
    void attach_list(u_vector<object_ref>& out) const override
    {
        for (const object_ref& item : items)
            EXPECT_TRUE(out.push_back(item));
    }
    void set_attach_list(const u_vector<object_ref>& list) override
    {
        // The new list replaces the old one. References that are dead, or whose object is not an
        // inventory item, are dropped, so a size check on the items also shows that the carried
        // references were resolved.
        items.clear();
        for (const object_ref& ref : list) {
            if (ref.get() && ref.get()->dcast_inventory_item()) {
                EXPECT_TRUE(items.push_back(ref));
            }
        }
    }

    u_vector<object_ref> items;
};

// A player that takes control when it loads, carries an inventory and keeps
// its ammunition in its active data.
class traveller_kind : public cplayer {
public:
    inventory* player_inventory() const override { return &pack; }
    void load_dynamic(u_archive& in, u16 version) override
    {
        // The base part is read first, and then the traveller takes control, which is how a
        // carried player becomes the controlled one. The throwaway traveller in record_ids runs
        // this too, so a test that needs the level's player afterwards must hold a pointer taken
        // earlier.
        cplayer::load_dynamic(in, version);
        if (g_level)
            g_level->control_entity(this);
    }
    void save_active(u_archive& out) override
    {
        // The base's fields come first and the ammunition after them. load_active has to read in
        // the same order, since in a stream a field is found by its position.
        cplayer::save_active(out);
        out.w_u32(0, "ammo", "u32", ammo);
    }
    void load_active(u_archive& in, u16 version) override
    {
        cplayer::load_active(in, version);
        ammo = in.r_u32(0, "ammo");
    }
    bool is_alive() const override { return alive; }
    int nl_player_resets(int fix) override
    {
        // Keeps the arguments in call order. A save during a level change is expected to leave {0,
        // 1} here, and a save without one to leave nothing.
        resets.push_back(fix);
        return fix ? 1 : first_reset_answer;
    }
    void on_player_load() override { ++player_loads; }

    // Mutable because player_inventory is const but hands out a pointer through which the list can
    // be changed.
    mutable item_list pack;
    u32 ammo = 0;
    bool alive = true;
    int first_reset_answer = 1;
    std::vector<int> resets;
    int player_loads = 0;
};

// An inventory item that is put down when its player moves on.
class medkit_kind : public uobject, public inventory_item {
public:
    // The conversion to the second base may shift the pointer, so the tests get back to
    // medkit_kind with a static_cast from inventory_item, never straight from the uobject's
    // address.
    inventory_item* dcast_inventory_item() override { return this; }
    bool can_take() const override { return true; }
    u32 units() const override { return 1; }
    // Leaves a visible trace: a test sets in_hands before the save, and finding it false on the
    // carried medkit shows that the item was put down on the way.
    void nl_reset() override { in_hands = false; }
    void save_active(u_archive& out) override
    {
        uobject::save_active(out);
        out.w_bool(0, "in_hands", "bool", in_hands);
    }
    void load_active(u_archive& in, u16 version) override
    {
        uobject::load_active(in, version);
        in_hands = in.r_bool(0, "in_hands");
    }

    bool in_hands = false;
};

using traveller = uobject_t<traveller_kind, 0, 25>;
using medkit = uobject_t<medkit_kind, 0, 25>;

vfx::entity_fields placed(u32 class_id, u16 id, const char* name, u16 parent, const float (&at)[3])
{
    vfx::entity_fields fields;
    fields.spawn = {.class_id = class_id, .id = id, .parent_id = parent};
    fields.object = {.name = name};
    // Row 3 of the pose is the position; the other rows keep the defaults of the fields.
    for (int axis = 0; axis < 3; ++axis)
        fields.object.pose[3][axis] = at[axis];
    return fields;
}

// The parent id of a record that hangs from nothing.
constexpr u16 none = 0xFFFF;
constexpr float origin[3] = {0, 0, 0};
constexpr float first_spot[3] = {1, 2, 3};
// Differs from first_spot on all three axes, so a position check tells whether the carried player
// stands where the old one stood or where it was saved.
constexpr float market_spot[3] = {10, 0, -4};

// "000": the traveller with a gun (player id) holding a knife (player id,
// deeper than the bag), a bag (ordinary id) holding a strap, a medkit and a
// box lying about. "l02_market": a player of its own with a gun, and a stall
// under the bag's id.
const std::vector<vfx::entity_fields> first_objects = {
    vfx::player_entity(traveller_class, 3, "traveller", first_spot),
    placed(support::crate_class, 300, "bag", 3, origin),
    placed(support::crate_class, 4, "gun", 3, origin),
    placed(support::crate_class, 301, "strap", 300, origin),
    placed(support::crate_class, 5, "knife", 4, origin),
    placed(medkit_class, 310, "medkit", none, origin),
    placed(support::crate_class, 320, "box", none, origin),
};
// Two kinds of id clash meet here. Id 4 belongs to an object below the local player and becomes
// free when that player goes, while id 300 belongs to the stall, which has no parent and stays, so
// the carried bag has to give way.
const std::vector<vfx::entity_fields> market_objects = {
    vfx::player_entity(traveller_class, 3, "local", market_spot),
    placed(support::crate_class, 4, "local_gun", 3, origin),
    placed(support::crate_class, 300, "stall", none, origin),
};
// "l03_depot": a level whose own objects hold the gun's and the knife's
// player ids.
const std::vector<vfx::entity_fields> depot_objects = {
    vfx::player_entity(traveller_class, 3, "local", market_spot),
    placed(support::crate_class, 4, "depot_shelf", none, origin),
    placed(support::crate_class, 5, "depot_lamp", none, origin),
};

vfx::content_file level_file_of(const std::string& level, const char* file, const vfx::bytes& data)
{
    return {"content\\maps\\" + level + "\\" + file, data, false};
}

bool write_carry_levels(const std::string& root)
{
    std::vector<vfx::content_file> files;
    const std::pair<const char*, const std::vector<vfx::entity_fields>*> levels[] = {
        {"000", &first_objects}, {"l02_market", &market_objects}, {"l03_depot", &depot_objects}};
    // Gives each level its description and its object records. A level added to this table must
    // also be named in the write_base call below.
    for (const auto& [name, objects] : levels) {
        files.push_back(level_file_of(name, "level", vfx::level_description(std::nullopt, {{3, {1}}})));
        files.push_back(level_file_of(name, "level.bin", vfx::level_file(vfx::level_bin_data(vfx::level_startup(), *objects))));
    }
    vfx::package_writer writer(root);
    return writer.write_base({{"content0", {"000", "l02_market", "l03_depot"}, files}});
}

// The initialiser runs before main, so the environment is registered before the tests start.
// GoogleTest owns the object and deletes it; the variable exists for the sake of that call.
const auto* const s_carry_engine =
    ::testing::AddGlobalTestEnvironment(new support::engine_environment(write_carry_levels));

// Loads the carried player as the game does after the player file's prefix.
class carrying_game final : public igame {
public:
    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}
    void load_player(vfs::istorage& data) override
    {
        vfs::ireader reader(data.begin(), data.size());
        // The storage made by saved_player starts with the chunk itself, so there is no prefix to
        // skip. The answer is 1 for a loaded player and 0 for none; -1 means that no level was
        // there or, as the initial value, that the set-up never got here.
        load_result = g_level ? g_level->player_load(reader, 1) : -1;
    }
    int load_result = -1;
};

class player_carry : public ::testing::Test {
protected:
    void SetUp() override
    {
        support::install_level_kinds();
        // The static makes the registration happen once per process, though SetUp runs before each
        // test. Should it fail, the false value stays and the assertion stops the later tests as
        // well.
        static const bool installed =
            obj_factory().register_constructor(new support::shared_record_manager<traveller>(traveller_class)) &&
            obj_factory().register_constructor(new support::shared_record_manager<medkit>(medkit_class));
        ASSERT_TRUE(installed);
        g_game = &game;
        registry = new entities_server;
        g_entities = registry;
    }
    void TearDown() override
    {
        // The level is disconnected while the globals still point to live objects. g_entities is
        // cleared before the registry is deleted, and g_game is reset because the game is a member
        // of the fixture and dies with it.
        registry->disconnect();
        g_entities = nullptr;
        delete registry;
        g_level = nullptr;
        g_game = nullptr;
    }

    // Gives null for an unknown name, which the tests use to show that an object is gone. The
    // pointer belongs to the current level and must be looked up again after a map_setup.
    static uobject* named(const char* name) { return g_entities->e_find(str_shared(name)).get(); }
    static traveller_kind* controlled_traveller()
    {
        uobject* object = g_level ? g_level->controlled_entity() : nullptr;
        // Null when there is no level, nothing is in control, or the controlled object is no
        // player. The static_cast relies on the traveller being the one player class that the
        // levels and chunks here use.
        return object ? static_cast<traveller_kind*>(object->dcast_cplayer()) : nullptr;
    }
    // The names of the objects below `object`, depth first.
    static std::string tree_of(const uobject& object)
    {
        // A space follows each object, also inside the brackets: a bag that holds a strap gives
        // "bag(strap ) ". The order is that of the children list, so the result also shows the
        // order in which objects were attached.
        std::string names;
        for (const object_ref& ref : object.children) {
            const uobject* child = ref.get();
            if (!child)
                continue;
            names.append(child->name().c_str());
            if (!child->children.empty())
                names.append("(").append(tree_of(*child)).append(")");
            names.append(" ");
        }
        return names;
    }
    // The player data of the running level's traveller.
    static gtl::intrusive_ptr<vfs::istorage> saved_player(int active)
    {
        // The storage exists even when the level refuses to save, so a refusal shows as size 0 and
        // not as a null pointer.
        gtl::intrusive_ptr<vfs::istorage> data(new vfs::istorage);
        g_level->player_save(*data, active);
        return data;
    }
    // The ids of the chunk's "entities" records, in order.
    static std::vector<u16> record_ids(const vfs::istorage& data)
    {
        const gtl::intrusive_ptr<vfs::ireader> whole(new vfs::ireader(data.begin(), data.size()));
        const gtl::intrusive_ptr<vfs::ireader> chunk = whole->chunk_open(vfx::player_data_chunk_id());
        std::vector<u16> ids;
        // Without the chunk there is nothing to list, and the caller sees an empty vector.
        if (!chunk)
            return ids;
        const u_archive_ptr in = create_u_archive_stream(chunk);
        u16 version = 0;
        // The version has to be read before the array, as both the head and the body of a record
        // are decoded with it.
        EXPECT_TRUE(entities_core::e_load_params(*in, version));
        auto records = in->r_array(0, "entities", "rec_%04d");
        for (auto* record = records->next(); *record; record = records->next()) {
            entities_core::spawn_record head;
            entities_core::e_load_initial_data(version, head, **record);
            ids.push_back(head.id);
            // Records lie back to back: a throwaway object reads this one.
            iconstructable* made = engine.factory_create(&head.class_id, &head.static_id);
            const entities_core::object_ptr reader(made ? made->dcast_uobject() : nullptr);
            // Without an object of the record's class the length of its body is unknown, so the
            // start of the next record cannot be found and the walk ends here.
            if (!reader)
                break;
            // Run for its effect on the read position: it consumes the body and leaves the archive
            // at the next head.
            reader->load_dynamic(**record, version);
            reader->unload_dynamic();
        }
        return ids;
    }

    carrying_game game;
    entities_server* registry = nullptr;
};

TEST_F(player_carry, the_player_reaches_the_next_level_with_what_it_carries_where_the_old_one_stood)
{
    log_capture log;
    registry->map_setup("000", nullptr);
    traveller_kind* player = controlled_traveller();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(tree_of(*player), "bag(strap ) gun(knife ) ");
    auto* kit = static_cast<medkit_kind*>(named("medkit")->dcast_inventory_item());
    ASSERT_NE(kit, nullptr);
    // Set to the opposite of the default, so that the false found on the next level cannot be
    // mistaken for a medkit that was saved as it was.
    kit->in_hands = true;
    // The medkit has no parent, so being in the pack is its one way into the player data. The box
    // is in neither the tree nor the pack and stays behind.
    ASSERT_TRUE(player->pack.items.push_back(object_ref(named("medkit"))));
    player->ammo = 17;
    // The flag is up just for the save, which makes the level call nl_player_resets first with 0
    // and then with 1.
    g_level->level_change = true;
    game.pending_player = saved_player(1);
    g_level->level_change = false;
    EXPECT_EQ(player->resets, (std::vector<int>{0, 1}));

    // This set-up replaces the objects of "000", so player and kit must not be used below; the
    // carried player is fetched afresh.
    registry->map_setup("l02_market", nullptr);
    ASSERT_EQ(game.load_result, 1);
    EXPECT_FALSE(log.has("#!"));
    traveller_kind* carried = controlled_traveller();
    ASSERT_NE(carried, nullptr);
    EXPECT_STREQ(carried->name().c_str(), "traveller");
    EXPECT_EQ(carried->id, 3);
    EXPECT_EQ(named("local"), nullptr);
    EXPECT_EQ(named("local_gun"), nullptr) << "the old player's objects went with it";
    // The order differs from the one on "000" because objects are attached in the order of the
    // saved list, where the gun's id 4 comes before the bag's 300.
    EXPECT_EQ(tree_of(*carried), "gun(knife ) bag(strap ) ");
    EXPECT_EQ(carried->xform.c.x, market_spot[0]);
    EXPECT_EQ(carried->xform.c.y, market_spot[1]);
    EXPECT_EQ(carried->xform.c.z, market_spot[2]);
    EXPECT_EQ(carried->ammo, 17u);
    EXPECT_EQ(carried->player_loads, 1);
    ASSERT_EQ(carried->pack.items.size(), 1u);
    uobject* carried_kit = carried->pack.items[0].get();
    EXPECT_STREQ(carried_kit->name().c_str(), "medkit");
    EXPECT_FALSE(static_cast<medkit_kind*>(carried_kit->dcast_inventory_item())->in_hands) << "put down first";
    EXPECT_EQ(named("box"), nullptr) << "what lay about stayed behind";
    uobject* stall = named("stall");
    ASSERT_NE(stall, nullptr);
    EXPECT_EQ(stall->id, 300);
    EXPECT_LT(named("bag")->id, entities_core::player_ids) << "the bag's id was taken: it moved to a player id";
    // The strap was saved with parent id 300, which is now the stall's. The reference has to be
    // translated to the bag's new id, or the strap would hang from the stall.
    EXPECT_EQ(named("strap")->parent.get(), named("bag"));
}

TEST_F(player_carry, nextlevel_attaches_the_watch_hands_knife_and_torch_to_the_player_before_the_save)
{
    registry->map_setup("000", nullptr);
    traveller_kind* player = controlled_traveller();
    ASSERT_NE(player, nullptr);
    // The watch and the hands lie about, the knife hangs from the gun, the
    // torch from the bag.
    player->links[cplayer::timer].object = object_ref(named("medkit"));
    player->links[cplayer::hands].object = object_ref(named("box"));
    player->links[cplayer::knife].object = object_ref(named("knife"));
    // The knife and the torch are already below the player, but through the gun and the bag. The
    // save is expected to hang them from the player directly, which is why the checks compare the
    // parent and not the whole tree.
    player->links[cplayer::torch].object = object_ref(named("strap"));
    log_capture log;
    g_level->level_change = true;
    game.pending_player = saved_player(1);
    g_level->level_change = false;
    EXPECT_EQ(player->resets, (std::vector<int>{0, 1}));
    // A count of exactly 1 also catches a second report of the same link.
    for (const char* line : {"!G nextlevel: players' timer are not attached to player",
                             "!G nextlevel: players' hands are not attached to player",
                             "!G nextlevel: players' knife is not attached to player",
                             "!G nextlevel: players' torch is not attached to player"})
        EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), std::string(line)), 1) << line;
    EXPECT_FALSE(log.has("player is attached to"));
    for (const char* name : {"medkit", "box", "knife", "strap"})
        EXPECT_EQ(named(name)->parent.get(), player) << name;

    registry->map_setup("l02_market", nullptr);
    ASSERT_EQ(game.load_result, 1);
    traveller_kind* carried = controlled_traveller();
    ASSERT_NE(carried, nullptr);
    // The box was left behind in the test above; here it travels because the save attached it to
    // the player as its hands.
    for (const char* name : {"medkit", "box", "knife", "strap"}) {
        ASSERT_NE(named(name), nullptr) << name << " came along";
        EXPECT_EQ(named(name)->parent.get(), carried) << name;
    }
}

// A clash of player ids took the carried object out of the list, and every
// active state after it went to the object after its own (a player map
// read another object's state as its texts' count).
TEST_F(player_carry, carried_objects_whose_player_ids_the_next_level_holds_come_along_under_free_ones)
{
    registry->map_setup("000", nullptr);
    traveller_kind* player = controlled_traveller();
    ASSERT_NE(player, nullptr);
    player->links[cplayer::knife].object = object_ref(named("knife"));
    // The link also stores the id, 5, which on "l03_depot" is the lamp's. A link that is not
    // translated would end at the lamp instead of the knife.
    player->links[cplayer::knife].id = named("knife")->id;
    ASSERT_TRUE(player->pack.items.push_back(object_ref(named("medkit"))));
    static_cast<medkit_kind*>(named("medkit")->dcast_inventory_item())->in_hands = true;
    player->ammo = 17;
    // level_change is not raised here, and yet the medkit is expected to arrive out of the hands.
    game.pending_player = saved_player(1);

    log_capture log;
    registry->map_setup("l03_depot", nullptr);
    ASSERT_EQ(game.load_result, 1);
    traveller_kind* carried = controlled_traveller();
    ASSERT_NE(carried, nullptr);
    EXPECT_STREQ(carried->name().c_str(), "traveller");
    EXPECT_TRUE(log.has("! entities: player id 4 is taken, the carried record takes"));
    EXPECT_TRUE(log.has("! entities: player id 5 is taken, the carried record takes"));
    EXPECT_FALSE(log.has("is skipped"));
    EXPECT_FALSE(log.has("is not read"));
    EXPECT_EQ(tree_of(*carried), "gun(knife ) bag(strap ) ") << "the knife follows its gun's new id";
    for (const char* name : {"gun", "knife"}) {
        ASSERT_NE(named(name), nullptr) << name;
        EXPECT_LT(named(name)->id, entities_core::player_ids) << name;
    }
    EXPECT_EQ(named("depot_shelf")->id, 4) << "the level's own objects keep their ids";
    EXPECT_EQ(named("depot_lamp")->id, 5);
    EXPECT_EQ(carried->linked(cplayer::knife), named("knife")) << "the link follows the knife's new id";
    EXPECT_EQ(carried->ammo, 17u);
    ASSERT_EQ(carried->pack.items.size(), 1u);
    uobject* kit = carried->pack.items[0].get();
    // The medkit is listed after the gun and the knife, so dropping either of them would shift the
    // states and give it one that is not its own.
    EXPECT_STREQ(kit->name().c_str(), "medkit") << "its active state in step";
    EXPECT_FALSE(static_cast<medkit_kind*>(kit->dcast_inventory_item())->in_hands);
}

TEST_F(player_carry, the_game_carries_its_player_from_save_player_to_the_next_set_up)
{
    cgame real_game;
    registry->map_setup("000", nullptr);
    traveller_kind* player = controlled_traveller();
    ASSERT_NE(player, nullptr);
    player->ammo = 23;
    // Unlike saved_player, this puts a prefix before the chunk, and the set-up has to read past it
    // to reach the player.
    real_game.save_player(str_shared("l02_market"));
    ASSERT_NE(real_game.pending_player.get(), nullptr);

    log_capture log;
    registry->map_setup("l02_market", nullptr);
    EXPECT_FALSE(log.has("#!")) << "the prefix names the level";
    traveller_kind* carried = controlled_traveller();
    ASSERT_NE(carried, nullptr);
    EXPECT_STREQ(carried->name().c_str(), "traveller");
    EXPECT_EQ(carried->ammo, 23u);
    EXPECT_EQ(carried->xform.c.x, market_spot[0]);
    EXPECT_EQ(tree_of(*carried), "gun(knife ) bag(strap ) ");
    EXPECT_EQ(real_game.pending_player.get(), nullptr) << "the set-up took it";
    // real_game ends with this scope, before TearDown. The level is disconnected while it still
    // lives, and g_game goes back to the fixture's game so that TearDown does not meet a dead
    // object.
    registry->disconnect();
    g_game = &game;
}

TEST_F(player_carry, the_list_puts_player_ids_first_then_ordinary_ids_then_the_inventory)
{
    registry->map_setup("000", nullptr);
    traveller_kind* player = controlled_traveller();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->pack.items.push_back(object_ref(named("medkit"))));
    const gtl::intrusive_ptr<vfs::istorage> data = saved_player(0);
    // Traveller 3, gun 4 and knife 5 lead although the knife lies deeper than the bag. Then come
    // bag 300 and strap 301, and last the medkit 310 from the pack. Box 320 is not carried.
    EXPECT_EQ(record_ids(*data), (std::vector<u16>{3, 4, 5, 300, 301, 310}));
    EXPECT_TRUE(player->resets.empty()) << "no level change";
}

TEST_F(player_carry, no_living_player_writes_nothing)
{
    registry->map_setup("000", nullptr);
    traveller_kind* player = controlled_traveller();
    ASSERT_NE(player, nullptr);
    const struct {
        const char* what;
        bool alive;
        bool controlled;
        const char* logged;
    } cases[] = {
        {"dead", false, true, "! failed to save player - he's dead"},
        {"no player", true, false, "! failed to save player - there's no player on level"},
    };
    for (const auto& c : cases) {
        log_capture log;
        // Both conditions are set anew in each round: the second case needs the player alive
        // again, so that the refusal comes from the missing player and not from the earlier death.
        player->alive = c.alive;
        // The box stands for a controlled object that is no player, which must be refused like an
        // empty slot.
        g_level->control_entity(c.controlled ? player : named("box"));
        EXPECT_EQ(saved_player(1)->size(), 0) << c.what;
        EXPECT_TRUE(log.has(c.logged)) << c.what;
    }
}

TEST_F(player_carry, a_chunk_saved_without_active_data_or_loaded_without_it_keeps_the_defaults)
{
    registry->map_setup("000", nullptr);
    controlled_traveller()->ammo = 9;
    // The two rounds mix the flags: saved without active data but loaded with it, then saved with
    // it but loaded without. In both, the ammunition must fall back to 0.
    for (const int saved_active : {0, 1}) {
        const gtl::intrusive_ptr<vfs::istorage> data = saved_player(saved_active);
        vfs::ireader reader(data->begin(), data->size());
        // The load replaces the player within the running level, so the traveller is fetched again
        // in each check instead of being kept in a pointer.
        ASSERT_EQ(g_level->player_load(reader, saved_active == 1 ? 0 : 1), 1);
        EXPECT_EQ(controlled_traveller()->ammo, 0u) << "saved with active data " << saved_active;
        EXPECT_EQ(reader.elapsed(), 0) << "the reader moved past the chunk";
        // The new player starts at 0; without this, the second round would save a default and its
        // check would prove nothing.
        controlled_traveller()->ammo = 9;
    }
}

// ---- chunks that do not replace the player ----

vfx::bytes carried_chunk(const vfx::player_data_fields& fields)
{
    return vfx::player_data_chunk(fields);
}

vfx::player_data_fields one_traveller()
{
    // Neither the name nor the id occurs in the market level, so finding "stranger" there means
    // that the chunk was loaded.
    return {.entities = {vfx::player_entity(traveller_class, 7, "stranger", first_spot)}, .states = std::nullopt};
}

TEST_F(player_carry, a_damaged_chunk_is_refused_before_the_player_is_touched)
{
    vfx::player_data_fields other_id = one_traveller();
    other_id.chunk_id = 0x1234;
    vfx::player_data_fields newer = one_traveller();
    newer.version = 31;
    vfx::player_data_fields empty = one_traveller();
    empty.entities.clear();
    vfx::bytes cut = carried_chunk(one_traveller());
    // The size field still promises the full length, so the data ends before the chunk does and
    // the chunk is not accepted at all.
    cut.resize(cut.size() - 5);
    vfx::bytes head_only = carried_chunk(one_traveller());
    // The size field says the archive ends right after the array's count.
    head_only.resize(8 + 1 + 2 + 4);
    // The length is 15 bytes, 8 of them the chunk's header, so the size becomes 7, written low
    // byte first. Unlike the cut chunk, this one is whole as a chunk and is refused later, for
    // having no objects.
    head_only[4] = u8(head_only.size() - 8), head_only[5] = head_only[6] = head_only[7] = 0;

    const struct {
        const char* what;
        vfx::bytes chunk;
        const char* logged;
    } cases[] = {
        {"another chunk", carried_chunk(other_id), "no player data chunk is there"},
        {"a newer version", carried_chunk(newer), "version is newer"},
        {"no objects", carried_chunk(empty), "it holds no objects"},
        {"cut short", cut, "no player data chunk is there"},
        {"a count without records", head_only, "it holds no objects"},
        {"nothing", {}, "no player data chunk is there"},
    };
    // One set-up serves all the cases, as a refused chunk must leave the level as it was for the
    // next one.
    registry->map_setup("l02_market", nullptr);
    for (const auto& c : cases) {
        log_capture log;
        uobject* before = g_level->controlled_entity();
        ASSERT_NE(before, nullptr);
        vfs::ireader reader(c.chunk.data(), s32(c.chunk.size()));
        EXPECT_EQ(g_level->player_load(reader, 1), 0) << c.what;
        EXPECT_TRUE(log.has("#! player_load: the carried player is not loaded")) << c.what;
        EXPECT_TRUE(log.has(c.logged)) << c.what;
        // Comparing the pointer shows that the same object stayed in control, not a new one loaded
        // in its place.
        EXPECT_EQ(g_level->controlled_entity(), before) << c.what;
        EXPECT_NE(named("local"), nullptr) << c.what;
        EXPECT_EQ(named("stranger"), nullptr) << c.what;
    }
}

TEST_F(player_carry, without_a_player_the_carried_one_keeps_its_place_and_without_one_after_the_answer_is_0)
{
    registry->map_setup("l02_market", nullptr);
    // Takes away the control but not the object: "local" stays in the registry and keeps its id 3,
    // which does not clash with the stranger's 7.
    g_level->control_entity(nullptr);
    const vfx::bytes stranger = carried_chunk(one_traveller());
    vfs::ireader first(stranger.data(), s32(stranger.size()));
    ASSERT_EQ(g_level->player_load(first, 0), 1);
    ASSERT_NE(controlled_traveller(), nullptr);
    EXPECT_STREQ(controlled_traveller()->name().c_str(), "stranger");
    // With no player to take the place from, the position in the record stands.
    EXPECT_EQ(controlled_traveller()->xform.c.x, first_spot[0]);
    EXPECT_NE(named("local"), nullptr) << "an object not in control is no player to replace";

    log_capture log;
    const vfx::bytes crate_only =
        carried_chunk({.entities = {placed(support::crate_class, 8, "lone_crate", none, origin)}});
    vfs::ireader second(crate_only.data(), s32(crate_only.size()));
    // This chunk is sound, so the refusals made for damaged ones do not apply: the old player is
    // removed and the crate is made before it turns out that nobody took control. The answer 0
    // therefore does not mean that the level is unchanged.
    EXPECT_EQ(g_level->player_load(second, 1), 0);
    EXPECT_TRUE(log.has("! player_load: the carried data made no player; the level has none"));
    EXPECT_NE(named("lone_crate"), nullptr);
    EXPECT_EQ(named("stranger"), nullptr) << "the player it replaced is gone";
}

} // namespace
