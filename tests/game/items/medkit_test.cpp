// The medkit without the engine, held by a player: its record, the view
// model's ampoule bones shown by the mask, the ampoule count of the level data (cut to five) and the injected ampoule of a save,
// the random ampoule, the refused use of an empty case, the heal tag's
// boost and the spent ampoule, another player's medkit, and the pick-up
// rule (the loot factor, the carried medkit's free positions, an NPC).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "animation/motion/time_tag.h"
#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/math/urandom.h"
#include "formats/content_writers.h"
#include "game/items/inventory.h"
#include "game/items/medkit.h"
#include "game/npc/human/net_human.h"
#include "game_data/device_writer.h"
#include "objects/base/cplayer.h"
#include "objects/base/object_doubles.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/level/igame_level.h"

namespace medkit_cases {

u_archive_ptr archive_of(const vfx::bytes& data)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

using medkit_kind = object_manager_hud<medkit, medkit_hud_item, 0>;
using medkit_object = medkit_kind::records::object_type;
constexpr u32 medkit_class = 0x1C4A2E21u;
// Level data as the level files hold it.
constexpr u32 level_flags = archive_def::inline_sections;
constexpr u16 level_version = 30;

// Holds plain pointers and owns nothing; a test that fills a slot must keep the item alive itself.
// A slot number of 23 or more answers null like an empty slot.
class kit_inventory final : public inventory {
public:
    inventory_item* get_item(u32 slot, int) const override { return slot < 23 ? slots[slot] : nullptr; }
    inventory_item* slots[23] = {};
};

// The inventory is a pointer set from outside, null until the fixture sets it, so the same player
// can be given any contents.
class holder : public cplayer {
public:
    holder() { health = 0.5f; }
    ::inventory* player_inventory() const override { return items; }
    ::inventory* items = nullptr;
};
using holder_object = uobject_t<holder, 0, 25>;

// An NPC: a human that carries no inventory.
class npc : public net_human {};

// The controlled entity and the player are one object here, so code that compares a holder with
// either of them finds the hero.
class holder_level final : public igame_level {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uobject* controlled_entity() const override { return hero; }
    uobject* player() const override { return hero; }
    dialog_mode& dialog() override { return m_dialog; }
    uobject* hero = nullptr;

private:
    support::quiet_dialog m_dialog;
};

// A world medkit with a loot factor of the test's.
class world_medkit final : public medkit {
public:
    // The factor is written even when the answer is false. The answer depends only on whether
    // there is a player at all.
    bool get_loot(const cplayer* player, float& factor) const override
    {
        factor = loot;
        return player != nullptr;
    }
    float loot = 1;
};

class medkit_fixture : public ::testing::Test {
protected:
    medkit_fixture() : kits(medkit_class) {}

    void SetUp() override
    {
        level.hero = hero.get();
        hero->items = &items;
        // The level is a global, so the one found is kept and put back in TearDown; otherwise
        // later tests would hold a pointer to a destroyed fixture member.
        previous_level = g_level;
        g_level = &level;
    }
    void TearDown() override
    {
        // The kits are detached from their parents while the test's level is still the global one,
        // and only then is the old level restored.
        for (auto& object : objects)
            (void)object->set_parent(gtl::weak_ptr<uobject>(), parent_context{});
        g_level = previous_level;
    }

    medkit_object* make_kit(const vfx::medkit_record& r = {}, uobject* to = nullptr)
    {
        // The number keeps counting across tests, so each record gets a key of its own in the
        // cache and two kits with different records cannot share one.
        static u32 next_id = 1;
        // The record's bytes are a temporary that lives until the end of this statement, so the
        // load has to read all it needs within the call.
        static_params_base* params =
            kits.cache().load_static_data({medkit_class, next_id++}, archive_of(vfx::medkit_static_data(r, false)));
        auto* made = static_cast<medkit_object*>(kits.set_static_data(kits.cache().create_object(), params));
        (void)made->set_parent(gtl::weak_ptr<uobject>(to ? to : static_cast<uobject*>(hero.get())),
                               parent_context{});
        // The list holds a reference for the rest of the test, which keeps the returned plain
        // pointer valid.
        objects.push_back(made);
        return made;
    }
    // Sends the tag straight to the medkit instead of playing a motion. The name must match the
    // record's event_heal, which the record test finds to be "heal".
    static void heal(medkit& kit)
    {
        uskeleton::time_tag tag;
        tag.name = str_shared("heal");
        kit.on_event(tag, 0, 0);
    }

    // Members are destroyed from the last to the first: the references to the kits and the hero go
    // before the inventory, the level and the object manager they were made with or point to.
    medkit_kind kits;
    holder_level level;
    kit_inventory items;
    igame_level* previous_level = nullptr;
    gtl::intrusive_ptr<holder_object> hero = new holder_object;
    std::vector<gtl::intrusive_ptr<uobject>> objects;
};

// ---- the record and the ampoule count ----

TEST(medkit_record, reads_to_its_end_and_writes_the_same_fields)
{
    vfx::medkit_record r;
    r.regeneration_boost_time = 12;
    r.regeneration_boost_factor = 3;
    r.cost = 250;
    const vfx::bytes data = vfx::medkit_static_data(r, false);
    u_archive_ptr in = archive_of(data);
    // The version stands in front of the record and is read by hand, because both loads take it as
    // an argument.
    const u16 version = in->r_u16(0, "version");
    medkit::static_params params;
    params.load(*in, version);
    medkit_hud_item::static_params view;
    // The view's part follows the item's in the same stream and needs the model the item's part
    // has just loaded, so the two loads cannot change places.
    view.load(*in, params.hud_model, version);
    EXPECT_FALSE(in->failed());
    // Nothing left over, together with no failure, shows that the two loads consume exactly what
    // was written.
    EXPECT_EQ(in->unread(), 0);
    EXPECT_EQ(params.regeneration_boost_time, 12.0f);
    EXPECT_EQ(params.regeneration_boost_factor, 3.0f);
    EXPECT_EQ(params.cost, 250u);
    EXPECT_STREQ(params.event_heal.c_str(), "heal");
    EXPECT_STREQ(view.bone_ampule_prefix.c_str(), "ampule");
    for (u16 bone : view.ampule_bones)
        EXPECT_EQ(bone, medkit_hud_item::no_bone) << "a view model without skeleton has no ampoule bones";

    // Saving repeats the reading order, version, item, view; only then can the bytes be compared
    // as a whole.
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", version);
        params.save(out);
        view.save(out);
    });
    EXPECT_EQ(again, data);
}

TEST(medkit_view, shows_one_bone_per_full_ampoule_and_skips_the_positions_its_skeleton_lacks)
{
    // The case's skeleton lacks position 2's bone.
    auto bones = std::make_unique<object_test::test_skeleton>(
        std::initializer_list<const char*>{"root", "ampule0", "ampule1", "ampule3", "ampule4"});
    gtl::intrusive_ptr<object_test::test_model> model = new object_test::test_model("case", std::move(bones));
    const vfx::bytes data = vfx::medkit_static_data({}, false);
    u_archive_ptr in = archive_of(data);
    const u16 version = in->r_u16(0, "version");
    medkit::static_params params;
    params.load(*in, version);
    medkit_hud_item::static_params view;
    view.load(*in, model, version);
    // Bones are numbered in the order of the skeleton's list with the root as 0, so ampule3 is
    // bone 3 only because ampule2 is missing. The position and the bone number differ: positions 0
    // and 1 map to bones 1 and 2.
    const u16 expected[] = {1, 2, medkit_hud_item::no_bone, 3, 4};
    for (u32 i = 0; i < medkit_hud_item::ampoules; ++i)
        EXPECT_EQ(view.ampule_bones[i], expected[i]) << i;

    medkit_hud_item item(model);
    // The item keeps a pointer to the local record, which therefore has to stay in place while the
    // item is used.
    item.params = &view;
    item.update_ampules(0b10110);
    // The mask 0b10110 has positions 1, 2 and 4 full. Position 1 shows bone 2, position 4 shows
    // bone 4, and the empty positions 0 and 3 hide bones 1 and 3. Hidden bones are set as well,
    // not just left alone.
    const std::map<u16, bool> shown = {{1, false}, {2, true}, {3, false}, {4, true}};
    EXPECT_EQ(model->bones()->shown, shown) << "positions 1 and 4 full; position 2 has no bone to show";
    item.update_ampules(0);
    for (const auto& [bone, visible] : model->bones()->shown)
        EXPECT_FALSE(visible) << bone;
}

TEST_F(medkit_fixture, the_level_count_is_cut_to_five_and_rebuilds_the_lowest_positions)
{
    const struct {
        // A count becomes that many positions from the lowest up, so 3 gives 0b00111. Counts above
        // 5 are kept as 5 and logged once; 5 itself passes silently.
        u32 written, mask, kept;
        int lines;
    } cases[] = {{0, 0, 0, 0}, {3, 0b00111, 3, 0}, {5, 0b11111, 5, 0}, {7, 0b11111, 5, 1}, {255, 0b11111, 5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        medkit_object* kit = make_kit();
        // The device's own fields come first in the level data and the count after them, so they
        // are written here in that order.
        vfx::bytes level_data = vfx::archive_bytes(level_flags, [&](u_archive& out) {
            kit->device::save_dynamic(out);
            vfx::write_medkit_level_part(out, c.written);
        });
        support::log_capture log;
        u_archive_ptr in = archive_of(level_data);
        kit->load_dynamic(*in, level_version);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(kit->ampule_mask, c.mask);
        EXPECT_EQ(kit->units(), c.kept);
        EXPECT_EQ(log.count("!"), c.lines);
        const vfx::bytes back = vfx::archive_bytes(level_flags, [&](u_archive& out) { kit->save_dynamic(out); });
        u_archive_ptr reread = archive_of(back);
        // The qualified call reads the device's part alone and leaves the stream standing at the
        // count, which the next line reads raw.
        kit->device::load_dynamic(*reread, level_version);
        EXPECT_EQ(reread->r_u32(0, "ampulas_num"), c.kept) << "written back as the count";
    }
}

TEST_F(medkit_fixture, a_saved_level_keeps_the_count_not_the_positions)
{
    medkit_object* kit = make_kit();
    // Four positions are full, with a gap at 2. Only the number 4 goes into the level data, so the
    // load fills 0 to 3 and the gap is lost.
    kit->ampule_mask = 0b11011;
    const vfx::bytes saved = vfx::archive_bytes(level_flags, [&](u_archive& out) { kit->save_dynamic(out); });
    medkit_object* loaded = make_kit();
    u_archive_ptr in = archive_of(saved);
    loaded->load_dynamic(*in, level_version);
    EXPECT_EQ(loaded->ampule_mask, 0b01111u);
}

TEST_F(medkit_fixture, the_injected_ampoule_survives_a_save_and_one_past_the_case_is_dropped)
{
    // Positions run from 0 to 4. So 3 is kept, while 5 and 70 become 255 with one logged line
    // each. A written 255 passes through without a line, as it is the value for none.
    for (const auto& [written, kept, lines] : {std::tuple{3u, 3u, 0}, {255u, 255u, 0}, {5u, 255u, 1}, {70u, 255u, 1}}) {
        SCOPED_TRACE(written);
        medkit_object* kit = make_kit();
        kit->used_amp(written);
        const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { kit->save_active(out); });
        medkit_object* loaded = make_kit();
        support::log_capture log;
        u_archive_ptr in = archive_of(saved);
        loaded->load_active(*in, 1);
        EXPECT_EQ(loaded->used_amp(), kept);
        EXPECT_EQ(log.count("!"), lines);
    }
}

// ---- the use ----

TEST_F(medkit_fixture, the_ampoule_is_the_nth_full_position_of_the_generators_draw)
{
    medkit_object* kit = make_kit();
    for (u32 seed : {1u, 2u, 3u, 77u, 1000u}) {
        SCOPED_TRACE(seed);
        kit->ampule_mask = 0b10110;
        urandom::primary.seed = seed;
        const u32 r = urandom::simple::draw_of(urandom::simple::step(seed));
        const u32 expected[] = {1, 2, 4};
        kit->play_anim_dress();
        EXPECT_EQ(kit->used_amp(), expected[r % 3]);
    }
    // The index counts full positions from 0, so 4 is past the three that exist and gives no
    // ampoule.
    EXPECT_EQ(medkit::nth_full(0b10110, 4), medkit::no_ampoule);
}

TEST_F(medkit_fixture, an_empty_case_refuses_the_use_and_stays_off)
{
    medkit_object* kit = make_kit();
    kit->ampule_mask = 0;
    // The flag is set beforehand to show that the refusal itself takes it back; otherwise an item
    // that did nothing would still count as activated.
    kit->activated_flag_to(true);
    EXPECT_FALSE(kit->activate());
    EXPECT_EQ(kit->activated, 0);
    EXPECT_TRUE(kit->deactivated_state());
    EXPECT_TRUE(kit->may_be_destroyed());
    // One ampoule is enough to start the use, and from then on the dressing state keeps the object
    // from being destroyed.
    kit->ampule_mask = 0b00001;
    EXPECT_TRUE(kit->activate());
    EXPECT_EQ(kit->current_state(), device::state_dressing);
    EXPECT_FALSE(kit->may_be_destroyed());
}

TEST_F(medkit_fixture, the_heal_tag_boosts_the_player_and_the_use_spends_the_ampoule)
{
    vfx::medkit_record r;
    r.regeneration_boost_time = 8;
    r.regeneration_boost_factor = 2;
    medkit_object* kit = make_kit(r);
    // Three ampoules fill positions 0 to 2, which is why the chosen one must be below 3.
    kit->set_ampules(3);
    ASSERT_TRUE(kit->activate());
    // The choice is made when the use starts. It is kept here because net_med forgets it after
    // spending the ampoule.
    const u32 chosen = kit->used_amp();
    ASSERT_LT(chosen, 3u);
    // The tag only starts the boost, with the time and factor of this medkit's record. The count
    // changes in a separate step, net_med, which arrives on its own.
    heal(*kit);
    EXPECT_EQ(hero->regen_state, 1);
    EXPECT_EQ(hero->regen_boost_time, 8.0f);
    EXPECT_EQ(hero->regen_boost_factor, 2.0f);
    EXPECT_EQ(kit->units(), 3u) << "spent only when the network use arrives";
    kit->net_med();
    EXPECT_EQ(kit->units(), 2u);
    EXPECT_EQ(kit->ampule_mask & (1u << chosen), 0u);
    EXPECT_EQ(kit->used_amp(), medkit::no_ampoule);
    // The first call cleared the chosen ampoule, so a repeated one finds nothing to spend and the
    // count stays at 2.
    kit->net_med();
    EXPECT_EQ(kit->units(), 2u) << "with no ampoule injected the use only tells the HUD";
    kit->on_animation_end(str_shared("inject0"), -1);
    EXPECT_TRUE(kit->deactivated_state()) << "the case leaves the hands after every injection";
    EXPECT_EQ(kit->activated, 0);
}

TEST_F(medkit_fixture, another_holders_medkit_heals_nobody_and_loses_its_highest_ampoule)
{
    gtl::intrusive_ptr<uobject_t<npc, 0, 25>> other = new uobject_t<npc, 0, 25>;
    medkit_object* kit = make_kit({}, other.get());
    kit->set_ampules(3);
    // Position 0 is named on purpose: spending it would leave 0b00110. For a holder who is not the
    // player the highest full position goes instead, 0b00111 to 0b00011, and the named one stays
    // set.
    kit->used_amp(0);
    heal(*kit);
    EXPECT_EQ(hero->regen_state, 0);
    kit->net_med();
    EXPECT_EQ(kit->ampule_mask, 0b00011u);
    EXPECT_EQ(kit->used_amp(), 0u);
}

// ---- the pick-up ----

TEST_F(medkit_fixture, a_picked_up_medkit_pours_into_the_carried_ones_free_positions)
{
    medkit_object* carried = make_kit();
    // The slot decides which path the pick-up takes: with a medkit found here the ampoules are
    // poured over, without one the found medkit itself is taken.
    items.slots[eslot::medkit] = carried;
    // Poured ampoules take the lowest free positions: two into 0b00101 fill 1 and 3. In the second
    // row trunc(3 x 0.01 + 0.5) is 0 and is raised to 1. In the fourth, four meet one free
    // position and three are lost. In the last, the factor would have left 1, but the quiet take
    // moves the full amount of 2.
    const struct {
        u32 carried_mask, world, amount;
        float loot;
        bool quiet;
        u32 after;
    } cases[] = {
        {0b00101, 3, 0xFFFFFFFF, 0.5f, false, 0b01111},  // trunc(3 x 0.5 + 0.5) = 2
        {0b00000, 3, 0xFFFFFFFF, 0.01f, false, 0b00001}, // at least one
        {0b00000, 0, 0xFFFFFFFF, 1.0f, false, 0b00000},  // none from an empty case
        {0b11110, 4, 0xFFFFFFFF, 1.0f, false, 0b11111},  // what does not fit is lost
        {0b00000, 4, 2, 0.01f, true, 0b00011},           // a quiet take ignores the factor
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.carried_mask);
        carried->ampule_mask = c.carried_mask;
        // A new medkit is needed for every row, since the take empties it. The carried one is
        // reused and only has its mask set again.
        gtl::intrusive_ptr<world_medkit> found = new world_medkit;
        found->loot = c.loot;
        found->set_ampules(c.world);
        // True means the medkit was used up by the pouring and must not be put into the inventory
        // as an item of its own.
        EXPECT_TRUE(found->before_item_take(hero.get(), false, false, take_info{c.amount, eslot::medkit}, c.quiet));
        EXPECT_EQ(carried->ampule_mask, c.after);
        EXPECT_EQ(found->units(), 0u) << "consumed: the inventory lets the emptied case go";
    }
}

// The inventory's slots are empty here, so there is nothing to pour into. The scaled count is
// written back into the found medkit, filling its positions from the lowest again.
TEST_F(medkit_fixture, a_first_medkit_keeps_its_scaled_count_and_an_npc_changes_nothing)
{
    gtl::intrusive_ptr<world_medkit> found = new world_medkit;
    found->loot = 0.5f;
    found->set_ampules(5);
    EXPECT_FALSE(found->before_item_take(hero.get(), false, false, take_info{}, false)) << "taken as the item";
    EXPECT_EQ(found->ampule_mask, 0b00111u) << "trunc(5 x 0.5 + 0.5) = 3";

    gtl::intrusive_ptr<world_medkit> other = new world_medkit;
    other->set_ampules(4);
    npc body;
    // False is also the answer for a first medkit, so the result alone does not tell a caller
    // whether the item was taken.
    EXPECT_FALSE(other->before_item_take(&body, false, false, take_info{}, false))
        << "only the player carries an inventory: nothing is taken";
    EXPECT_EQ(other->ampule_mask, 0b01111u);
}

} // namespace medkit_cases
