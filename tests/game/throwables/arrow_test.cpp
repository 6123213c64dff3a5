// The crossbow's arrow without a level: its record in file order (the
// item's, missile's and screen parts before its own keys) saved back as
// read, the missile's answers it changes (group 8, pinning NPCs, lamps as
// surfaces it enters, hits named after the arrow once the shooter is
// gone), the stack count and takeability, the throw event's no-count flag
// and the 3000 ms limit of a fired arrow's flight.

#include <gtest/gtest.h>

#include <tuple>

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/throwables/arrow.h"
#include "game/items/inventory.h"
#include "game/world/lamp.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "physics/shells/physics_shell.h"
#include "objects/kinds/uobject_static.h"
#include "support/box_world.h"
#include "support/bullet_materials.h"
#include "support/level_doubles.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "game_data/throwable_writer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/game/igame.h"

namespace arrow_test {

u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

arrow::static_params loaded(const vfx::bytes& data, bool& failed)
{
    arrow::static_params record;
    u_archive_ptr in = reader_of(data);
    record.load(*in, in->r_u16(0, "version"));
    failed = in->failed();
    return record;
}

TEST(arrow_record, reads_its_parts_in_file_order_and_saves_back_as_read)
{
    vfx::arrow_record fields;
    fields.ui = {.id = 41, .font_pos = {0.25f, 0.75f}, .description = "d", .long_description = "ld",
                 .base_scale = 1.5f, .base_offset = {0.1f, -0.2f}};
    fields.arrow_bone = "tip";
    fields.direct_hit_distance = 3.5f;
    fields.k_speed = 0.75f;
    fields.type = 9;
    fields.magazine_sell = 12;
    fields.missile.msl_speed = 44;
    for (u8 options : {u8(0), u8(1)}) {
        bool failed = true;
        const arrow::static_params record = loaded(vfx::arrow_static_record(fields, options), failed);
        ASSERT_FALSE(failed) << int(options);
        EXPECT_EQ(record.slot, 17u);
        EXPECT_TRUE(record.missile.can_attach);
        EXPECT_EQ(record.missile.msl_speed, 44);
        EXPECT_EQ(record.ui.ui_type, 41u);
        EXPECT_EQ(record.ui.font_pos.x, 0.25f);
        EXPECT_EQ(record.ui.font_pos.y, 0.75f);
        EXPECT_STREQ(record.ui.description.c_str(), "d");
        EXPECT_STREQ(record.ui.long_description.c_str(), "ld");
        EXPECT_EQ(record.ui.base_scale, 1.5f);
        EXPECT_EQ(record.ui.base_offset.y, -0.2f);
        EXPECT_STREQ(record.arrow_bone.c_str(), "tip");
        EXPECT_EQ(record.direct_hit_distance, 3.5f);
        EXPECT_EQ(record.k_speed, 0.75f);
        EXPECT_EQ(record.type, 9u);
        EXPECT_EQ(record.magazine_sell, 12);
        const vfx::bytes saved = vfx::archive_bytes(options, [&](u_archive& out) {
            out.w_u16(0, "version", "u16", fields.version);
            record.save(out);
        });
        EXPECT_EQ(saved, vfx::arrow_static_record(fields, options)) << int(options);
    }
}

// A record cut inside its own keys fails the archive; what was read stays,
// the rest keeps the defaults.
TEST(arrow_record, a_record_cut_short_fails_and_keeps_the_defaults_after_the_cut)
{
    vfx::bytes data = vfx::arrow_static_record({.type = 9, .magazine_sell = 12});
    data.resize(data.size() - 1);
    bool failed = false;
    const arrow::static_params record = loaded(data, failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(record.type, 9u);
    EXPECT_EQ(record.magazine_sell, 0);
}

// ---- the object ------------------------------------------------------------------------

using arrow_manager = object_manager<arrow, 0, 25>;
using arrow_ptr = gtl::intrusive_ptr<arrow>;

// A carried stack of arrows.
class stack final : public inventory_item {
public:
    bool can_take() const override { return true; }
    u32 units() const override { return held; }
    void units(u32 count) override { held = count; }
    u32 held = 0;
};

// Carries `carried` in the arrow slot.
class quiver final : public inventory {
public:
    inventory_item* get_item(u32 slot, int) const override { return slot == 17 ? carried : nullptr; }
    inventory_item* carried = nullptr;
};

// Holds the arrow and stands still; carries `items` when it has them.
class shooter final : public cplayer {
public:
    ::inventory* player_inventory() const override { return has_items ? const_cast<quiver*>(&items) : nullptr; }
    quiver items;
    bool has_items = true;
    void fire_params(_vector& pos, _vector& dir, _vector& side) const override
    {
        pos = {0, 1, 0, 1};
        dir = {0, 0, 1, 0};
        side = {1, 0, 0, 0};
    }
};

class arrows : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.advance(10);
        records.load_static_data({CLSID_ARROW, 1}, reader_of(vfx::arrow_static_record({})));
        shot = arrow_ptr(static_cast<arrow*>(records.object_instance(1)));
        ASSERT_TRUE(shot);
        shot->count = 5;
    }
    void TearDown() override
    {
        shot->physics_shell = nullptr;
        engine.timing().queue().clear();
    }

    level_test::manual_clock clock;
    arrow_manager records{CLSID_ARROW};
    arrow_ptr shot;
    gtl::intrusive_ptr<shooter> holder{new shooter};
    cphysics_shell body;
};

TEST_F(arrows, change_what_the_missile_answers)
{
    missile_weapon& missile = *shot;
    EXPECT_EQ(missile.collision_group(), 8);
    EXPECT_TRUE(missile.pin_npc_to_static());
    gtl::intrusive_ptr<lamp> light{new lamp};
    gtl::intrusive_ptr<cplayer> other{new cplayer};
    EXPECT_TRUE(missile.allow_non_penetrable(light.get())) << "a lamp is hit whatever its material says";
    EXPECT_FALSE(missile.allow_non_penetrable(other.get()));
    EXPECT_FALSE(missile.allow_non_penetrable(nullptr));
    EXPECT_EQ(shot->dcast_missile_weapon(), &missile);
    EXPECT_EQ(static_cast<uobject&>(*shot).dcast_arrow(), shot.get());
    EXPECT_EQ(static_cast<inventory_item&>(*shot).dcast_arrow(), shot.get());
}

// The shooter while it exists, then the arrow itself.
TEST_F(arrows, hits_name_the_shooter_and_the_arrow_once_the_shooter_is_gone)
{
    missile_weapon& missile = *shot;
    {
        gtl::intrusive_ptr<shooter> gone{new shooter};
        shot->initiator = gtl::weak_ptr<uobject>(gone.get());
        EXPECT_EQ(missile.hit_initiator().get(), gone.get());
    }
    EXPECT_EQ(missile.hit_initiator().get(), static_cast<uobject*>(shot.get()));
}

// The entity's own take test (a use trigger or a child to take) comes
// after these: a flying arrow, or one offered to no player, is never taken.
TEST_F(arrows, a_stack_is_useful_only_with_arrows_and_never_taken_in_flight_or_without_a_player)
{
    struct {
        s32 count;
        bool flying;
        bool player;
        bool useful;
    } cases[] = {
        {5, false, true, true},
        {0, false, true, false},
        {5, true, true, true},
        {5, false, false, true},
    };
    for (const auto& c : cases) {
        shot->count = c.count;
        shot->missile_state(c.flying ? missile_weapon::ms_flying : missile_weapon::ms_rest);
        int reason = 7;
        const bool takeable = shot->can_be_taken(c.player ? holder.get() : nullptr, 0, reason, 0, 0);
        EXPECT_EQ(shot->useful(), c.useful) << c.count;
        if (c.flying || !c.player) {
            EXPECT_FALSE(takeable) << c.flying << " " << c.player;
        }
        EXPECT_EQ(reason, 0);
        EXPECT_EQ(shot->units(), u32(c.count));
        EXPECT_EQ(shot->slow_on_contact_filter({}), c.flying);
    }
}

// The event's last flag keeps the count; the arrow's holder is credited.
TEST_F(arrows, a_throw_event_counts_unless_its_last_flag_is_set)
{
    for (int no_count : {1, 0}) {
        shot->count = 5;
        shot->throwing = false;
        shot->parent = gtl::weak_ptr<uobject>(holder.get());
        shot->net_throw(gtl::weak_ptr<uobject>(holder.get()), {0, 0, 0}, {0, 0, 0}, 6000, 0, 0, 0, 0, no_count, -1.0f);
        EXPECT_EQ(shot->count, no_count ? 5 : 4);
        EXPECT_TRUE(shot->throwing);
        EXPECT_TRUE(shot->release_marked());
        EXPECT_EQ(shot->initiator.get(), holder.get());
        EXPECT_EQ(shot->net_priority(), 1.0f) << "a throw not yet carried out";
    }
}

// The detach carries the throw out: the arrow flies and stops being a
// missile 3000 ms later, wherever it is.
TEST_F(arrows, a_fired_arrow_flies_at_most_3000_ms)
{
    shot->physics_shell = &body;
    shot->parent = gtl::weak_ptr<uobject>(holder.get());
    shot->net_throw(gtl::weak_ptr<uobject>(holder.get()), {0, 0, 0}, {0, 0, 0}, 6000, 0, 0, 0, 0, 1, -1.0f);
    shot->on_before_independent(gtl::weak_ptr<uobject>(holder.get()), parent_context{});
    ASSERT_EQ(shot->missile_state(), missile_weapon::ms_flying);
    EXPECT_FALSE(shot->throwing);
    EXPECT_EQ(shot->net_priority(), 5.0f);
    EXPECT_EQ(shot->missile_weapon::update_type(), missile_weapon::fast_update);
    for (int frame = 0; frame < 15; ++frame)
        clock.advance(199);
    _matrix pose = {};
    shot->update_xform(16, pose);
    EXPECT_EQ(shot->missile_state(), missile_weapon::ms_flying) << "2985 ms";
    clock.advance(15);
    EXPECT_TRUE(static_cast<missile_weapon&>(*shot).update_xform(0.016f)) << "the flight ends in this step";
    EXPECT_EQ(shot->missile_state(), missile_weapon::ms_rest);
    EXPECT_TRUE(static_cast<missile_weapon&>(*shot).can_be_taken());
    EXPECT_FALSE(static_cast<missile_weapon&>(*shot).update_xform(0.016f)) << "ended once";
}

// A landed arrow joins the stack its taker carries and is left empty and
// consumed; with none carried it becomes the stack, of at most the number
// asked for. A taker without an inventory, or a take of none, goes on as
// an ordinary take.
// Its price is the game's for its interface type as ammunition; it joins
// no heap of loot.
TEST_F(arrows, its_price_is_the_ammunition_cost_of_its_interface_type_and_it_joins_no_heap)
{
    class pricing_game final : public support::plain_game {
    public:
        s32 get_item_cost(u32 key, u8, int coefficients, bool ammo) override
        {
            asked = {key, coefficients, ammo};
            return 12;
        }
        std::tuple<u32, int, bool> asked = {0, 0, false};
    } game;
    EXPECT_EQ(shot->get_price(), 0) << "no game, no price";
    igame* kept = g_game;
    publish_game(&game);
    EXPECT_EQ(shot->get_price(), 12);
    publish_game(kept);
    EXPECT_EQ(game.asked, std::make_tuple(shot->arrow_params().ui.ui_type, 1, true));
    EXPECT_FALSE(shot->can_heap(nullptr, holder.get()));
    EXPECT_FALSE(shot->is_boxable());
}

TEST_F(arrows, a_taken_arrow_joins_the_carried_stack_or_becomes_it)
{
    // What the taker's arrow slot holds when it is asked: nothing, a stack,
    // or (taken, the arrow is a child of its taker before it is asked) the
    // arrow itself, which must not pour itself away.
    enum class slot_holds { nothing, stack, itself };
    struct {
        const char* what;
        bool has_items;
        slot_holds carries;
        u32 wanted;
        bool quiet;
        bool goes_on;
        s32 left;
        u32 stack_after;
        bool consumed;
    } cases[] = {
        {"merged", true, slot_holds::stack, 0xFFFFFFFF, false, true, 0, 8, true},
        {"merged, two asked", true, slot_holds::stack, 2, true, true, 0, 5, true},
        {"becomes the stack", true, slot_holds::nothing, 0xFFFFFFFF, false, false, 5, 3, false},
        {"becomes a stack of two", true, slot_holds::nothing, 2, true, false, 2, 3, false},
        {"none asked, loud", true, slot_holds::stack, 0, false, true, 5, 3, false},
        {"none asked, quiet", true, slot_holds::stack, 0, true, true, 5, 3, false},
        {"no inventory", false, slot_holds::stack, 0xFFFFFFFF, false, true, 5, 3, false},
        {"already held: becomes the stack", true, slot_holds::itself, 0xFFFFFFFF, false, false, 5, 3, false},
    };
    support::player_level level;
    level.the_player = holder.get();
    g_level = &level;
    for (const auto& c : cases) {
        stack carried;
        carried.held = 3;
        holder->has_items = c.has_items;
        holder->items.carried = c.carries == slot_holds::stack    ? &carried
                                : c.carries == slot_holds::itself ? shot->dcast_inventory_item()
                                                                  : nullptr;
        shot->count = 5;
        shot->consumed_mark(false);
        const bool goes_on = shot->before_item_take(holder.get(), false, false, {c.wanted}, c.quiet);
        EXPECT_EQ(goes_on, c.goes_on) << c.what;
        EXPECT_EQ(shot->count, c.left) << c.what;
        EXPECT_EQ(carried.held, c.stack_after) << c.what;
        EXPECT_EQ(shot->consumed_marked(), c.consumed) << c.what;
    }
    g_level = nullptr;
}

// Pinned into a wall, the arrow belongs to the sector on the side it came
// from: its sphere's centre moved back along the throw by the radius and
// 0.1 m.
TEST_F(arrows, a_pinned_arrow_is_placed_by_a_point_behind_it)
{
    shot->xform.c = {0, 0, 10, 1};
    shot->throw_dir = {0, 0, 1, 0};
    shot->spatial_register();
    const _vector free = shot->spatial_sector_point();
    shot->pinned_to_static = true;
    const _vector pinned = shot->spatial_sector_point();
    const uspatial::entity::sphere placed = shot->entry().placed();
    EXPECT_NEAR(pinned.z, placed.center.z - placed.radius - 0.1f, 1e-5f);
    EXPECT_NEAR(pinned.x, placed.center.x, 1e-5f);
    EXPECT_NEAR(pinned.w, placed.radius, 1e-5f);
    EXPECT_GT(placed.center.z, 9.0f) << "placed where the arrow is";
    EXPECT_NE(free.z, pinned.z);
    // The transform written after the placement is not read: the point
    // stays the placed one until the next move.
    shot->xform.c = {0, 0, 20, 1};
    EXPECT_EQ(shot->spatial_sector_point().z, pinned.z);
    shot->spatial_unregister(0);
}

// ---- in the physics world ---------------------------------------------------------------

// Takes what the arrow asks of its body.
class arrow_body final : public cphysics_shell {
public:
    void set_collision_group(u16 value) override { group = value; }
    void force_global_pose(const _matrix&) override {}
    u16 group = 0;
};

class wall final : public uobject_static {};

// An arrow fired by its holder through a throw event flies along +z into a
// wooden wall 5 m ahead, sticks and is put into the wall 120 ms later by
// its own saveable callback.
TEST(arrow_in_the_world, a_fired_arrow_pins_itself_into_a_wall_it_enters)
{
    support::bullet_materials library;
    library.desc_of(support::bullet_materials::wood).penetrable = true;
    support::box_world world;
    level_test::manual_clock clock;
    clock.advance(10);
    arrow_manager records{CLSID_ARROW};
    vfx::arrow_record fields;
    fields.missile.material = "metal";
    fields.missile.penetrate_depth = 0.1f;
    records.load_static_data({CLSID_ARROW, 1}, reader_of(vfx::arrow_static_record(fields)));
    arrow_ptr shot(static_cast<arrow*>(records.object_instance(1)));
    ASSERT_TRUE(shot);
    arrow_body body;
    shot->physics_shell = &body;
    gtl::intrusive_ptr<shooter> holder{new shooter};
    world.place(new wall, {0, 1, 5.5f}, {2, 2, 0.5f}, support::bullet_materials::wood);

    shot->parent = gtl::weak_ptr<uobject>(holder.get());
    shot->net_throw(gtl::weak_ptr<uobject>(holder.get()), {0, 0, 0}, {0, 0, 0}, 6000, 0, 0, 0, 0, 1, -1.0f);
    shot->on_before_independent(gtl::weak_ptr<uobject>(holder.get()), parent_context{});
    ASSERT_EQ(shot->missile_state(), missile_weapon::ms_flying);
    EXPECT_EQ(body.group, arrow::arrow_group);
    _matrix pose = {};
    for (float z : {2.0f, 4.0f, 6.0f}) {
        shot->xform.c = {0, 1, z, 1};
        shot->update_xform(16, pose);
    }
    EXPECT_EQ(shot->missile_state(), missile_weapon::ms_rest) << "the wall ends the flight";
    EXPECT_EQ(shot->pin_pending(), missile_weapon::pending_pin::wall);
    EXPECT_EQ(body.group, missile_weapon::held_group);
    clock.advance(130);
    engine.timing().queue().execute(engine.timing().engine_time());
    EXPECT_TRUE(shot->pinned_to_static);
    EXPECT_NEAR(shot->xform.c.z, 5, 0.15f) << "in the wall's face";
    EXPECT_EQ(shot->missile_weapon::update_type(), 0u);
    shot->physics_shell = nullptr;
    engine.timing().queue().clear();
}

} // namespace arrow_test
