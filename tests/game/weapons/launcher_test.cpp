// Grenade launchers through their registrations, without a level: the
// under-barrel launcher on an abzac and the medved, each with a player who
// carries grenades by key. Loading (tube mode, full, dry runs, the counts
// that would wrap or overfill), firing (the arming, the stamps on the
// grenade, the throw event as sent), switching kinds (the loaded grenades
// back to the old kind), the medved's own keys and tags, level data and
// saved state with a kind past the list, every step without a host, and
// the four attachment classes' answers and record defaults.

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/items/inventory.h"
#include "game/throwables/grenades/dynamite.h"
#include "game/weapons/attachments/weapon_item_launcher.h"
#include "game/weapons/attachments/weapon_item_laser.h"
#include "game/weapons/firearms.h"
#include "game/weapons/magazined/weapon_shotgun.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "vEdiroz/level/igame_level.h"
#include "support/log_capture.h"
#include "game_data/weapon_data_writer.h"

namespace launcher_test {

using object_ref = gtl::weak_ptr<uobject>;
using grenade = uobject_t<dynamite, 1, 25>;
using abzac_manager = object_manager_hud<weapon_abzac, weapon_abzac_hud_item, 0>;
using medved_manager = object_manager_hud<weapon_medved, weapon_medved_hud_item, 0>;
using tube_manager = object_manager_hud<weapon_item_launcher, weapon_item_launcher_hud_item, 0>;
using gun_manager = object_manager_hud<weapon_item_shotgun, weapon_item_shotgun_hud_item, 0>;
using plain_manager = object_manager_hud<weapon_item, weapon_item_hud_item, 0>;
using laser_manager = object_manager_hud<weapon_item_laser, weapon_item_laser_hud_item, 0>;

// The grenade kinds of the records.
constexpr u32 kind_a = 0xD1, kind_b = 0xD2, kind_c = 0xD3;

// The archive reads from the reader's buffer for as long as it lives. Callers either finish
// loading within the one full expression, which keeps a temporary alive, or hold the bytes in a
// local that outlives the archive.
u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

// The player's carried items by key, and its transient-action flag.
class grenade_bag final : public inventory {
public:
    // Linear search in which the first entry with the key wins. The second argument plays no part,
    // and a kind that is not in the list gives null, which units_count turns into zero. The key
    // arrives signed while the list holds u32, hence the cast before comparing.
    inventory_item* get_item_sdata_key(int key, int) const override
    {
        for (const auto& [k, item] : items)
            if (k == u32(key))
                return item;
        return nullptr;
    }
    bool transient_action() const override { return busy; }
    // Answers the same room for whichever item is asked about, so one number bounds what an unload
    // may put back. The unloading test sets it to 2 and then to 0.
    take_info how_much(const inventory_item*, int, int, u32, const inventory_item*) const override { return {room, 2}; }
    using inventory::units_count;
    // An absent kind and a carried kind with no units both count as zero here. Tests that need the
    // difference must look at the item itself.
    u32 units_count(int key, int) const override
    {
        const inventory_item* item = get_item_sdata_key(key, 0);
        return item ? item->units() : 0;
    }
    // Plain pointers without ownership: the fixture's grenades vector holds the references.
    // Erasing an entry therefore makes the player stop carrying a kind while the object stays
    // valid for carried().
    std::vector<std::pair<u32, inventory_item*>> items;
    bool busy = false;
    // How many more units any item may take.
    u32 room = 0;
};

// Ties the launchers to the bag: a firearm whose parent is this player reaches its grenades
// through player_inventory(). That method is const but hands out a mutable inventory, so the
// const_cast lets reloads change the units.
class grenadier final : public cplayer {
public:
    ::inventory* player_inventory() const override { return const_cast<grenade_bag*>(&bag); }
    grenade_bag bag;
};

// The throw events as sent.
class recording_core final : public net_core {
public:
    struct sent_throw {
        uobject* thrower;
        uobject* thrown;
        _vec3<float> origin, angles;
        u32 time;
        int flags;
        float speed;
    };
    // Records the call in place of sending it. The five int flags are packed into one number, f0
    // in bit 0 up to f4 in bit 4, each reduced to zero or one first, so a call with only f4 set is
    // stored as 0x10.
    u32 send_throw(const object_ref& thrower, const object_ref& thrown, const _vec3<float>& origin,
                   const _vec3<float>& angles, u32 time, int f0, int f1, int f2, int f3, int f4, float speed) override
    {
        throws.push_back({thrower.get(), thrown.get(), origin, angles, time,
                          (f0 != 0) | (f1 != 0) << 1 | (f2 != 0) << 2 | (f3 != 0) << 3 | (f4 != 0) << 4, speed});
        return 1;
    }
    std::vector<sent_throw> throws;
};

// The numbers here come back in the expectations: speed 25 and time 2500 in the sent throw, and
// 200 ms as the distance of the launch timer from the moment of the shot. Change one and the shot
// and block tests must follow.
vfx::launcher_fields launcher_block(std::vector<u32> keys)
{
    vfx::launcher_fields block;
    block.throw_speed = 25;
    block.explosion_delay = 2500;
    block.grenade_keys = std::move(keys);
    block.collision_exp_delay = 200;
    return block;
}

// A magazine of 3, one less than the medved's 4, lets the loading table tell which launcher's
// limit was applied. The version must agree with the block's layout, since key lists and name
// lists are read by version.
vfx::attachment_record_fields tube_fields()
{
    vfx::attachment_record_fields fields;
    fields.version = 30;
    fields.caption = "noobtube";
    fields.kinds = {12};
    fields.magazine_size = 3;
    return fields;
}

// The grenade list stays empty for the abzac, whose grenades come from the attached tube's record.
// "grenade_in" is the motion tag that a later test sends to on_event, so the two strings must stay
// equal.
vfx::bytes firearm_bytes(const char* class_name, u32 mag_size, std::vector<u32> grenades = {})
{
    vfx::weapon_record_fields weapon;
    weapon.version = 30;
    weapon.hud_fire_bone = weapon.hud_shell_bone = "";
    vfx::firearm_fields firearm;
    firearm.mag_size = mag_size;
    firearm.shells_reload = "grenade_in";
    firearm.grenade_keys = std::move(grenades);
    return vfx::firearm_static_record(class_name, weapon, firearm);
}

class launchers : public ::testing::Test {
protected:
    // The order matters: the recording core goes in first, records are loaded before the instances
    // that use them, the player exists before it becomes a parent, and the host exists before the
    // tube names it as attacher.
    void SetUp() override
    {
        // The global is swapped for the recorder and the old pointer kept, so TearDown can put it
        // back before the core member is destroyed.
        previous = std::exchange(unet, &core);
        abzacs.cache().load_static_data({CLSID_WEAPON_ABZAC, 1}, reader_of(firearm_bytes("WEAPON_ABZAC", 30)));
        medveds.cache().load_static_data({CLSID_WEAPON_MEDVED, 1},
                                         reader_of(firearm_bytes("WEAPON_MEDVED", 4, {kind_a, kind_b, kind_c})));
        tubes.cache().load_static_data(
            {CLSID_WEAPON_ITEM_NOOBETUBE, 1},
            reader_of(vfx::launcher_item_static_record(tube_fields(), launcher_block({kind_a, kind_b, kind_c}))));
        player = new grenadier;
        player->health = 1;
        // Deliberately different from the launcher block's 2500, so a sent time of 2500 shows that
        // the block's delay was used and not the grenade's own.
        grenade_record.explosive.delay = 4000;
        for (u32 key : {kind_a, kind_b, kind_c}) {
            gtl::intrusive_ptr<grenade> g(new grenade);
            g->uobject::params = &grenade_record;
            g->on_load_static_data();
            g->health = 1;
            // Each kind starts in the bag with no units. A test gives units to the kinds it wants
            // available, and the others count as carried but empty.
            g->units(0);
            player->bag.items.push_back({key, g->dcast_inventory_item()});
            grenades.push_back(g);
        }
        host_object = static_cast<uobject*>(abzacs.object_instance(1));
        host = host_object->dcast_weapon_magazined();
        host->parent = object_ref(player.get());
        host->do_hack_state(0);
        tube_object = static_cast<uobject*>(tubes.object_instance(1));
        tube = static_cast<weapon_item_launcher*>(tube_object->dcast_weapon_item_launcher());
        // The attachment is wired by hand in place of the game's attach sequence. The attacher
        // reference is what get_weapon_magazined() resolves to the host; the active state and the
        // working flag bring the tube into service before the host takes it into its attachments.
        tube->attacher = object_ref(host_object);
        tube->operable_item::do_state_switch(weapon_item::state_active, 1);
        tube->working(true);
        host->add_attaches(tube);
        medved_object = static_cast<uobject*>(medveds.object_instance(1));
        medved = medved_object->dcast_weapon_launcher();
        medved->parent = object_ref(player.get());
        medved->do_hack_state(0);
    }
    // View models are destroyed before the objects that own them, and the objects before the
    // managers that made them, as those are members and outlive this call.
    void TearDown() override
    {
        for (uobject* object : {host_object, tube_object, medved_object}) {
            object->dcast_chud_item_container()->destroy_hud_item();
            factory_destroy(object);
        }
        unet = previous;
    }
    dynamite& carried(u32 index) { return *grenades[index]; }
    // The host in its under-barrel rest (tube mode) or in idle.
    void tube_mode(bool on) { host->do_hack_state(on ? 31 : 0); }

    recording_core core;
    net_core* previous = nullptr;
    abzac_manager abzacs{CLSID_WEAPON_ABZAC};
    medved_manager medveds{CLSID_WEAPON_MEDVED};
    tube_manager tubes{CLSID_WEAPON_ITEM_NOOBETUBE};
    // All three grenades point their params at this one record. It is declared before the grenades
    // vector, so it is destroyed after that vector lets them go.
    dynamite::static_params grenade_record;
    gtl::intrusive_ptr<grenadier> player;
    std::vector<gtl::intrusive_ptr<grenade>> grenades;
    uobject* host_object = nullptr;
    weapon_magazined* host = nullptr;
    uobject* tube_object = nullptr;
    weapon_item_launcher* tube = nullptr;
    uobject* medved_object = nullptr;
    weapon_launcher* medved = nullptr;
};

TEST_F(launchers, the_under_barrel_launcher_loads_from_the_carried_grenades_within_its_magazine)
{
    ASSERT_NE(tube, nullptr) << "the class id makes the under-barrel launcher";
    ASSERT_EQ(tube->get_weapon_magazined(), host);
    struct row {
        const char* what;
        bool medved;
        bool busy;
        u32 asked;
        // When set, the call reports the count that a real reload would reach but moves no
        // grenade: 2 asked with 0 loaded answers 2, while loaded stays 0 and carried stays 5.
        int check_only;
        u32 loaded_before;
        u32 carried_before;
        // The count held after the reload, not the number added: 1 loaded plus 1 taken answers 2.
        // A busy inventory answers 0 even though one grenade is still loaded, so the answer cannot
        // stand in for grenades_loaded().
        u32 answer;
        u32 loaded_after;
        u32 carried_after;
    };
    // The tube works in tube mode (a magazine of 3), the medved out of it
    // (a magazine of 4); both with the player's view model.
    const row rows[] = {
        {"tube mode loads one whatever is asked", false, false, 0x7FFFFFFF, 0, 1, 5, 2, 2, 4},
        {"a full magazine takes nothing", false, false, 1, 0, 3, 5, 3, 3, 5},
        {"an overfull count is left as it is", false, false, 2, 0, 7, 5, 7, 7, 5},
        {"an inventory busy with a transient action", false, true, 1, 0, 1, 5, 0, 1, 5},
        {"a dry run answers and changes nothing", true, false, 2, 1, 0, 5, 2, 0, 5},
        {"all ones with none loaded loads one", true, false, 0xFFFFFFFF, 0, 0, 5, 1, 1, 4},
        {"all ones with two loaded loads none (it would go below zero)", true, false, 0xFFFFFFFF, 0, 2, 5, 2, 2, 5},
        {"the largest count stops at the magazine", true, false, 0x7FFFFFFF, 0, 1, 5, 4, 4, 2},
        {"at most what is carried", true, false, 2, 0, 0, 1, 1, 1, 0},
        {"nothing asked", true, false, 0, 0, 1, 5, 1, 1, 5},
    };
    tube_mode(true);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Set anew for each row; otherwise the busy row would make the ones after it refuse to
        // load.
        player->bag.busy = r.busy;
        // The cast gives both branches a common type, so one reference drives either launcher
        // through the shared base.
        launcher_base& launcher = r.medved ? static_cast<launcher_base&>(*medved) : *tube;
        launcher.grenades_loaded(r.loaded_before);
        carried(0).units(r.carried_before);
        EXPECT_EQ(launcher.reload_magazine(r.asked, 0, r.check_only), r.answer);
        EXPECT_EQ(launcher.grenades_loaded(), r.loaded_after);
        // Grenades are conserved in a real reload. For the largest count, 1 loaded and 5 carried
        // become 4 and 2: three fit below the medved's limit of 4, however many were asked for.
        EXPECT_EQ(carried(0).units(), r.carried_after);
    }
}

// Two counts are compared here. available_ammo_count goes by subject, and subject 2 gives the
// tube's grenades whatever its state; add_items_loaded goes by inventory slot and wants the tube
// shown, working and asked about in the slot of its current kind.
TEST_F(launchers, the_loaded_counts_by_subject_and_the_add_ons_with_the_items_of_their_slot)
{
    // The host: 10 in the magazine and chamber, 2 grenades in its tube, the
    // grenades of the current kind in slot 3.
    host->ammo_loaded(10);
    tube->ammo_loaded(2);
    carried(0).units(4);
    carried(0).slot = 3;
    struct subject_row {
        bool with_barrel;
        u32 subject;
        u32 count;
    };
    // The rows for the host's own rounds compare against other calls, not fixed numbers: they hold
    // the subjects to agreeing with each other. Subject 3 matches nothing and gives zero.
    const subject_row subjects[] = {
        {true, 0, host->ammo_loaded()},
        {true, 1, host->ammo_loaded()},
        {false, 1, host->available_ammo_count(false, 0)},
        {true, 2, 2},
        {false, 2, 2},
        {true, 3, 0},
    };
    for (const subject_row& r : subjects)
        EXPECT_EQ(host->available_ammo_count(r.with_barrel, r.subject), r.count)
            << "subject " << r.subject << (r.with_barrel ? " with the chamber" : "");

    struct slot_row {
        const char* what;
        u64 flags;
        bool working;
        u32 slot;
        u32 count;
    };
    const slot_row slots[] = {
        {"the working tube in its grenades' slot", weapon_magazined::noobtube_flag, true, 3, 2},
        {"another slot", weapon_magazined::noobtube_flag, true, 9, 0},
        {"slot 255 is none", weapon_magazined::noobtube_flag, true, 255, 0},
        {"the tube not working", weapon_magazined::noobtube_flag, false, 3, 0},
        {"neither launcher nor gun shows", 0, true, 3, 0},
    };
    for (const slot_row& r : slots) {
        SCOPED_TRACE(r.what);
        // The whole flag word is replaced, so each row starts without flags left from the previous
        // one, or from the fixture's attaching.
        host->attachments = r.flags;
        tube->working(r.working);
        EXPECT_EQ(host->add_items_loaded(r.slot), r.count);
        EXPECT_EQ(host->available_ammo_count(true, 2), 2u) << "the add-on's count needs no work";
    }

    // The dynamite launcher's charges count in the slot of the carried
    // item of its current kind.
    medved->launcher_base::ammo_type = 0;
    medved->ammo_loaded(3);
    EXPECT_EQ(medved->add_items_loaded(3), 3u);
    EXPECT_EQ(medved->add_items_loaded(9), 0u) << "the kind's item lies in slot 3";
    // Moving the carried item changes the answer without any reload, so the slot is looked up at
    // the time of the call and not kept from loading.
    carried(0).slot = 13;
    EXPECT_EQ(medved->add_items_loaded(13), 3u);
}

TEST_F(launchers, a_host_without_a_view_model_is_filled_without_taking_grenades)
{
    // Another object holds the record's view model and the owner is gone.
    host->parent = {};
    tube_mode(true);
    tube->ammo_loaded(0);
    carried(0).units(5);
    // One grenade was asked for and the tube still fills to 3. With no owner there is no inventory
    // to limit the load or to be charged for it.
    EXPECT_EQ(tube->reload_magazine(1, 0, 0), 3u) << "the magazine of the add-on in tube mode";
    EXPECT_EQ(tube->ammo_loaded(), 3u);
    EXPECT_EQ(carried(0).units(), 5u);
}

TEST_F(launchers, a_shot_stamps_the_grenade_and_sends_its_throw_once_armed)
{
    tube_mode(true);
    tube->ammo_loaded(1);
    carried(0).units(4);
    // Taken before the shot so that the timer can be bracketed. The launch reads the clock
    // somewhere between this moment and the later check, so launch_time must lie between the two
    // readings, each plus 200 ms.
    const u32 before = dynamite::now_ms();
    tube->fire_trace({1, 2, 3, 1}, {0, 0, 1, 0}, {0, 0.5f, 0, 0}, 0);
    EXPECT_EQ(tube->ammo_loaded(), 0u) << "one grenade spent";
    EXPECT_FALSE(tube->fired_dynamite) << "the launch consumed the arming";
    ASSERT_EQ(core.throws.size(), 1u) << "the player's view model launches at once";
    const recording_core::sent_throw& sent = core.throws[0];
    EXPECT_EQ(sent.thrower, player.get());
    EXPECT_EQ(sent.thrown, static_cast<uobject*>(&carried(0)));
    EXPECT_EQ(sent.time, 2500u) << "no time of its own: the block's explosion delay";
    EXPECT_EQ(sent.flags, 0x10) << "only the fifth flag: not a blank";
    EXPECT_FLOAT_EQ(sent.speed, 25);
    // The grenade carries the class in two bases, so both copies are checked by qualified name.
    // The tube stamps the launcher's class here, not that of the abzac it hangs on.
    EXPECT_EQ(carried(0).missile_weapon::weapon_clsid, CLSID_WEAPON_NOOB_LAUNCHER);
    EXPECT_EQ(carried(0).cexplosive::weapon_clsid, CLSID_WEAPON_NOOB_LAUNCHER);
    EXPECT_GE(carried(0).launch_time, before + 200);
    EXPECT_LE(carried(0).launch_time, dynamite::now_ms() + 200);
    EXPECT_EQ(carried(0).units(), 4u) << "the launch itself takes no unit";

    // The second shot starts from zero loaded. The count must be tested before it is lowered: 0 -
    // 1 in u32 is 0xFFFFFFFF, which would look like a full launcher.
    tube->fire_trace({1, 2, 3, 1}, {0, 0, 1, 0}, {0, 0.5f, 0, 0}, 0);
    EXPECT_EQ(tube->ammo_loaded(), 0u) << "an empty launcher would wrap to all ones";
    EXPECT_FALSE(tube->fired_dynamite) << "and is not armed";
    EXPECT_EQ(core.throws.size(), 1u);

    tube->ammo_loaded(1);
    carried(0).units(0);
    // The first entry is kind_a, the tube's current kind, so the launch finds no item to throw.
    // The arming must still be cleared, or a later call could launch without a shot of its own.
    player->bag.items.erase(player->bag.items.begin());
    tube->fire_trace({1, 2, 3, 1}, {0, 0, 1, 0}, {0, 0.5f, 0, 0}, 0);
    EXPECT_FALSE(tube->fired_dynamite) << "no grenade of the kind: the arming goes all the same";
    EXPECT_EQ(core.throws.size(), 1u);
    EXPECT_FALSE(tube->fire_dynamite({}, {}, {}, launcher_base::no_time, 1)) << "a launch without arming";
}

TEST_F(launchers, without_a_view_model_the_grenade_flies_from_the_given_point_stamped_by_the_firearm)
{
    // A second medved of the record holds its view model first.
    uobject* other = static_cast<uobject*>(medveds.object_instance(1));
    ASSERT_NE(other->dcast_chud_item_container()->create_hud_item(0), nullptr);
    medved->ammo_loaded(2);
    carried(0).units(3);
    // With no view model to supply a muzzle, the point and angles given here reach the throw event
    // unchanged, which the two checks below sample by one component each.
    medved->fire_trace({4, 5, 6, 1}, {0, 0, 1, 0}, {0.1f, 0.2f, 0.3f, 0}, 0);
    EXPECT_EQ(medved->ammo_loaded(), 1u);
    ASSERT_EQ(core.throws.size(), 1u);
    EXPECT_FLOAT_EQ(core.throws[0].origin.x, 4);
    EXPECT_FLOAT_EQ(core.throws[0].angles.z, 0.3f);
    EXPECT_EQ(carried(0).missile_weapon::weapon_clsid, CLSID_WEAPON_MEDVED) << "the firing firearm's own class";
    other->dcast_chud_item_container()->destroy_hud_item();
    factory_destroy(other);
}

TEST(launcher_timer, the_launch_timer_saturates_at_the_largest_u32)
{
    const u32 top = std::numeric_limits<u32>::max();
    // Plain u32 addition would wrap: top - 256 + 512 comes to 255, a deadline long past. The sum
    // is held at the largest value instead, while 1000 + 150 passes through as 1150.
    EXPECT_EQ(launcher_base::launch_deadline(top - 256, 512), top);
    EXPECT_EQ(launcher_base::launch_deadline(1000, 150), 1150u);
    EXPECT_EQ(launcher_base::launch_deadline(top, 0), top);
}

TEST_F(launchers, switching_kinds_returns_the_loaded_grenades_to_the_old_kind)
{
    struct row {
        const char* what;
        u8 current;
        u32 units[3];
        u8 next;
    };
    // The search goes on from the current kind, skips kinds without units and wraps at the end of
    // the list. From 0 with units 1, 0, 4 it passes kind 1 and stops at 2; from 2 with units 1, 0,
    // 0 it wraps to 0. If nothing else has units it returns the current kind.
    const row rows[] = {
        {"three kinds, current 2, only kind 0 carried: kind 0", 2, {1, 0, 0}, 0},
        {"the next one carried after the current", 0, {1, 0, 4}, 2},
        {"others carried but empty: the kind stays", 1, {0, 0, 0}, 1},
        {"only the current one carried: the kind stays", 1, {0, 6, 0}, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        for (u32 i = 0; i < 3; ++i)
            carried(i).units(r.units[i]);
        // Written directly and not through special_reload, so that choosing a starting kind moves
        // no grenades and leaves the row's units as set.
        tube->launcher_base::ammo_type = r.current;
        EXPECT_EQ(tube->next_ammo_type(), r.next);
    }

    for (u32 i = 0; i < 3; ++i)
        carried(i).units(i == 1 ? 5 : 0);
    tube->launcher_base::ammo_type = 0;
    tube->ammo_loaded(2);
    // Kind 1 is the one with units, so the switch goes from 0 to 1. The loaded two must go back to
    // kind 0 before the index changes; afterwards the key would name kind_b and they would land in
    // the wrong item.
    tube->special_reload();
    EXPECT_EQ(tube->launcher_base::ammo_type, 1);
    EXPECT_EQ(tube->ammo_loaded(), 0u) << "empty until reloaded";
    EXPECT_EQ(carried(0).units(), 2u) << "the two loaded back to the old kind";
    EXPECT_EQ(tube->ammo_sdata_key(), kind_b);

    // The medved empties into the old kind and asks for the reload cycle.
    carried(0).units(1);
    // Kind 2 has no units, so the search from 1 wraps to 0. The 3 loaded join the 5 already
    // carried of kind 1, which gives the 8 checked below.
    medved->launcher_base::ammo_type = 1;
    medved->ammo_loaded(3);
    medved->do_hack_state(0);
    EXPECT_TRUE(medved->action(weapon_magazined::special_action, 2, 0)) << "a release is taken";
    EXPECT_EQ(medved->launcher_base::ammo_type, 1) << "and does nothing";
    EXPECT_TRUE(medved->action(weapon_magazined::special_action, 1, 0));
    EXPECT_EQ(medved->launcher_base::ammo_type, 0);
    EXPECT_EQ(medved->ammo_loaded(), 0u);
    EXPECT_EQ(carried(1).units(), 8u) << "its three grenades back to the old kind";
    EXPECT_EQ(medved->target_state(), weapon_launcher::reload_state);
    EXPECT_FALSE(medved->action(weapon_launcher::aim_action, 1, 0)) << "aiming is refused";
}

TEST_F(launchers, one_kind_never_switches_and_the_medved_loads_one_grenade_at_its_tag)
{
    // The list belongs to the record, which every tube made from it shares, and it is const to the
    // instance. It is therefore copied before being cut to one entry, and put back once the
    // single-kind checks are done.
    auto& kinds = const_cast<launcher_base::static_params*>(tube->current_params())->noobe_ammo_sdata_arr;
    const auto kept = kinds;
    ASSERT_TRUE(kinds.resize(1));
    carried(0).units(0);
    // Kind b has nine units but is no longer in the list. Carrying grenades is not enough for a
    // switch; the record must offer the kind too.
    carried(1).units(9);
    tube->launcher_base::ammo_type = 0;
    tube->special_reload();
    EXPECT_EQ(tube->launcher_base::ammo_type, 0);
    EXPECT_EQ(tube->next_ammo_type(), 0);
    kinds = kept;

    medved->launcher_base::ammo_type = 0;
    medved->ammo_loaded(0);
    carried(0).units(2);
    uskeleton::time_tag tag;
    tag.name = str_shared("grenade_in");
    medved->on_event(tag, 0, 0);
    EXPECT_EQ(medved->ammo_loaded(), 1u) << "\"shells_reload\" loads one grenade";
    EXPECT_EQ(carried(0).units(), 1u);
    EXPECT_EQ(medved->ammo_available(), true);
    // One here, although the record's mag_size is 4 and reload_magazine fills up to 4. The two
    // numbers should not be taken for each other.
    EXPECT_EQ(medved->oboyma_size(), 1u);
}

TEST_F(launchers, an_attachment_whose_host_is_gone_does_nothing)
{
    // Clearing the reference is enough to cut the tube off, since host, owner and inventory are
    // reached through it. Each call below must cope with the null and leave both counts as they
    // were.
    tube->attacher = {};
    tube->ammo_loaded(2);
    carried(0).units(5);
    EXPECT_EQ(tube->get_weapon_magazined(), nullptr);
    tube->fire_trace({}, {}, {}, 0);
    EXPECT_EQ(tube->ammo_loaded(), 2u);
    EXPECT_FALSE(tube->fired_dynamite);
    // Zero, not the 2 still loaded: without a host the reload gives up before it looks at the
    // magazine.
    EXPECT_EQ(tube->reload_magazine(1, 0, 0), 0u);
    tube->unload_magazine(0);
    tube->special_reload();
    EXPECT_EQ(tube->ammo_loaded(), 2u);
    EXPECT_EQ(carried(0).units(), 5u);
    EXPECT_FALSE(tube->ammo_available());
    EXPECT_EQ(tube->allowed_slot(), launcher_base::no_slot);
    EXPECT_EQ(tube->current_dynamite(0), 0u);
    EXPECT_TRUE(core.throws.empty());
}

TEST_F(launchers, taken_off_the_launcher_hands_its_grenades_back)
{
    tube->ammo_loaded(2);
    // One below the largest signed int, so just one of the two loaded grenades fits. 0x7FFFFFFE +
    // 1 gives 0x7FFFFFFF, and the second must stay in the tube, as adding it would turn the count
    // negative when read as an int.
    carried(0).units(0x7FFFFFFE);
    tube->attacher_drop();
    EXPECT_EQ(carried(0).units(), 0x7FFFFFFFu);
    EXPECT_EQ(tube->ammo_loaded(), 1u) << "what the item's count cannot hold stays loaded";
    carried(0).units(0);
    tube->unload_magazine(1);
    EXPECT_EQ(tube->ammo_loaded(), 1u) << "a kept unload changes nothing";
    tube->unload_magazine(0);
    EXPECT_EQ(tube->ammo_loaded(), 0u);
    EXPECT_EQ(carried(0).units(), 1u);
    EXPECT_EQ(tube->allowed_slot(), carried(0).slot);
    EXPECT_EQ(tube->current_dynamite(1), 0u) << "nothing loaded";
    tube_mode(true);
    // The tube is empty, so this is not a loaded count: the argument 0 answers 3, equal to the
    // record's magazine_size, where 1 answered 0 above.
    EXPECT_EQ(tube->current_dynamite(0), 3u);
}

TEST_F(launchers, level_data_and_saved_state_round_trip_and_a_kind_past_the_list_is_the_first)
{
    // The launcher's own fields (the carriers put them after their bases'
    // level data and saved state).
    for (u8 options : {u8(0), u8(1)}) {
        SCOPED_TRACE(int(options));
        launcher_base& mix = *tube;
        // All three fields get values other than their defaults, so a field that is not written or
        // not read shows up as a mismatch.
        mix.noobe_ammo_loaded = 2;
        mix.fired_dynamite = true;
        mix.ammo_type = 2;
        const vfx::bytes level = vfx::archive_bytes(options, [&](u_archive& out) { mix.save_dynamic(out); });
        const vfx::bytes saved = vfx::archive_bytes(options, [&](u_archive& out) { mix.save_active(out); });
        // Cleared after both archives are written and before either is read, so the values checked
        // below can come only from the loads. ammo_type is left at 2 on purpose, to see
        // load_dynamic reset it.
        mix.noobe_ammo_loaded = 0;
        mix.fired_dynamite = false;
        mix.load_dynamic(*reader_of(level), 30);
        EXPECT_EQ(mix.noobe_ammo_loaded, 2u);
        EXPECT_EQ(mix.ammo_type, 0) << "level data start at the first kind";
        // The saved state is applied after the level data, as the latter sets the kind back to 0.
        // In the other order the restored kind 2 would be lost.
        mix.load_active(*reader_of(saved), 30);
        EXPECT_TRUE(mix.fired_dynamite);
        EXPECT_EQ(mix.ammo_type, 2);
    }

    support::log_capture log;
    // Written field by field because the launcher would not normally hold such a kind. Names,
    // types and order must match what load_active reads. With 3 kinds the valid indices are 0 to
    // 2, so 3 is the smallest value that must be refused.
    const vfx::bytes past = vfx::archive_bytes(0, [](u_archive& out) {
        out.w_bool(0, "_fired_dynamite", "bool", false);
        out.w_u8(0, "_ammo_type", "u8", 3);
    });
    static_cast<launcher_base&>(*tube).load_active(*reader_of(past), 30);
    EXPECT_EQ(tube->launcher_base::ammo_type, 0);
    EXPECT_TRUE(log.has("! launcher: \"_ammo_type\" 3 is past its 3 grenade kinds"));
}

TEST(launcher_block, an_empty_kind_list_gives_the_invalid_key_and_names_become_identifiers)
{
    struct row {
        const char* what;
        u16 version;
        std::vector<u32> keys;
        std::vector<std::string> names;
        u32 first;
        u32 count;
    };
    // The record's format changes between versions 26 and 27: names before, numeric keys from then
    // on. The first entry also becomes the cartridge's ammo_class, with 0xFFFFFFFF when the list
    // is empty, so that case must not index the array.
    const row rows[] = {
        {"keys from version 27", 27, {5, 6}, {}, 5, 2},
        {"names up to 26, an empty one invalid", 26, {}, {"grenade_a", ""}, u_identifier("grenade_a").value(), 2},
        {"an empty list", 30, {}, {}, 0xFFFFFFFF, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        vfx::launcher_fields fields = launcher_block(r.keys);
        fields.grenade_names = r.names;
        const vfx::bytes data =
            vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_launcher_block(out, fields, r.version); });
        launcher_base::static_params block;
        // The same version as for writing; with another one the loader would take keys for names
        // or names for keys and misread the fields that follow.
        block.load(*reader_of(data), r.version);
        ASSERT_EQ(block.noobe_ammo_sdata_arr.size(), r.count);
        EXPECT_EQ(block.cartridge.ammo_class, r.first);
        EXPECT_EQ(block.collision_exp_delay, 200u);
        EXPECT_FLOAT_EQ(block.throw_speed, 25);
        // Checks the second entry: 6 for the version 27 row, and the invalid key for the empty
        // name in the version 26 row. The row with no entries is skipped.
        if (r.count == 2) {
            EXPECT_EQ(block.noobe_ammo_sdata_arr[1].value(), r.names.empty() ? 6u : 0xFFFFFFFFu);
        }
    }
}

// ---- the four registrations -----------------------------------------------------------------

TEST(attachment_classes, each_answers_its_bases_and_its_own_and_a_new_record_holds_the_defaults)
{
    plain_manager plain{CLSID_WEAPON_ITEM};
    tube_manager tubes{CLSID_WEAPON_ITEM_NOOBETUBE};
    gun_manager guns{CLSID_WEAPON_ITEM_NOOBEGUN};
    laser_manager lasers{CLSID_WEAPON_ITEM_LASER};
    // Built without any loading, so each value is the constructor's. These are the values an
    // attachment works with when its data leave a field out.
    const tube_manager::object_hud::static_params fresh;
    EXPECT_EQ(fresh.slot, inventory_item_object::no_slot);
    EXPECT_EQ(fresh.kinds.priority, 255);
    EXPECT_TRUE(fresh.kinds.id.empty());
    EXPECT_TRUE(fresh.modifiers.empty());
    EXPECT_EQ(fresh.info.class_id, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.info.static_id, 0xFFFFFFFFu);
    EXPECT_TRUE(fresh.launcher.noobe_ammo_sdata_arr.empty());
    EXPECT_EQ(fresh.launcher.cartridge.buck_shot, 0);
    EXPECT_FALSE(fresh.hud_item);
    const gun_manager::object_hud::static_params fresh_gun;
    EXPECT_EQ(fresh_gun.shotgun.noobe_ammo_sdata, 0xFFFFFFFFu);

    // No static data were loaded into these four managers, so the answers below come from default
    // records.
    uobject* objects[] = {static_cast<uobject*>(plain.object_instance(1)),
                          static_cast<uobject*>(tubes.object_instance(1)),
                          static_cast<uobject*>(guns.object_instance(1)),
                          static_cast<uobject*>(lasers.object_instance(1))};
    weapon_item* item = objects[0]->dcast_weapon_item();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->passive());
    // A plain attachment has no ammunition and says so with fixed answers: all ones for the count
    // and the key, 255 for the slot, zero for a reload. Callers must test for all ones before
    // adding the count to anything.
    EXPECT_EQ(item->ammo_loaded(), 0xFFFFFFFFu);
    EXPECT_EQ(item->allowed_slot(), 255u);
    EXPECT_EQ(item->reload_magazine(1, 0, 0), 0u);
    EXPECT_EQ(item->ammo_sdata_key(), 0xFFFFFFFFu);
    for (uobject* object : {objects[1], objects[2]}) {
        weapon_item* underbarrel = object->dcast_weapon_item();
        ASSERT_NE(underbarrel, nullptr);
        EXPECT_FALSE(underbarrel->passive());
        EXPECT_FALSE(underbarrel->working());
        underbarrel->working(true);
        EXPECT_TRUE(underbarrel->working());
    }
    EXPECT_NE(objects[1]->dcast_weapon_item_launcher(), nullptr);
    // The under-barrel gun shares the working flag and the non-passive answer with the launcher,
    // but not its type. Code that wants grenades must go by this cast and not by passive().
    EXPECT_EQ(objects[2]->dcast_weapon_item_launcher(), nullptr);
    EXPECT_NE(objects[3]->dcast_weapon_item_laser(), nullptr);
    EXPECT_EQ(static_cast<weapon_item_launcher*>(objects[1]->dcast_weapon_item_launcher())->get_weapon_magazined(),
              nullptr)
        << "no attacher";
    EXPECT_NE(objects[1]->params, objects[2]->params) << "one static-data id, a record per class";
    for (uobject* object : objects)
        factory_destroy(object);
}

TEST(attachment_classes, the_launchers_view_model_takes_only_its_own_motions_while_it_waits_to_attach)
{
    // Both views are built without a model. Before an attach is requested they accept any motion
    // name asked here; afterwards both refuse, the launcher's for want of a skeleton with the
    // motion.
    weapon_item_launcher_hud_item launcher_view{gtl::intrusive_ptr<urender::model>()};
    weapon_item_hud_item plain_view{gtl::intrusive_ptr<urender::model>()};
    EXPECT_TRUE(launcher_view.valid_for_anim(str_shared("fire")));
    EXPECT_TRUE(plain_view.valid_for_anim(str_shared("fire")));
    launcher_view.request_attach(str_shared("loc_tube"));
    plain_view.request_attach(str_shared("loc_tube"));
    EXPECT_FALSE(launcher_view.valid_for_anim(str_shared("fire"))) << "no skeleton has the motion";
    EXPECT_FALSE(plain_view.valid_for_anim(str_shared("fire"))) << "the plain one takes none";
}

} // namespace launcher_test

namespace launcher_test {

TEST_F(launchers, the_medveds_reload_key_starts_its_reload_with_grenades_carried)
{
    // Nothing loaded but three carried: ammo_available() counts what the player has, so an empty
    // launcher can still start a reload.
    medved->ammo_loaded(0);
    carried(0).units(3);
    medved->launcher_base::ammo_type = 0;
    EXPECT_TRUE(medved->ammo_available());
    EXPECT_TRUE(medved->can_reloading());
    (void)medved->action(weapon_magazined::reload_action, 1, 0);
    (void)medved->action(weapon_magazined::reload_action, 2, 0);
    EXPECT_EQ(medved->current_state(), 49) << "the empty reload";
}

// A dynamite launcher whose charges leave at the fire motion's tag, with
// the fuse line fitted.
class dynamite_launcher : public launchers {
protected:
    // The base fixture runs first, since this record goes into its medveds manager and the gun's
    // parent is its player. Record id 2 keeps the base's medved, made from id 1, as it was.
    void SetUp() override
    {
        launchers::SetUp();
        vfx::weapon_record_fields weapon;
        weapon.version = 30;
        weapon.hud_fire_bone = weapon.hud_shell_bone = "";
        vfx::firearm_fields firearm;
        firearm.mag_size = 3;
        firearm.shells_reload = "grenade_in";
        firearm.finish_reload = "finish";
        firearm.grenade_keys = {kind_a, kind_b, kind_c};
        // Names the tag that releases the charge. With it, fire_trace leaves the count alone, and
        // the spending and the throw happen in on_event.
        firearm.medved.event_fire_dynamite = "event_fire_dynamite";
        medveds.cache().load_static_data({CLSID_WEAPON_MEDVED, 2},
                                         reader_of(vfx::firearm_static_record("WEAPON_MEDVED", weapon, firearm)));
        object = static_cast<uobject*>(medveds.object_instance(2));
        gun = static_cast<weapon_medved*>(object->dcast_weapon_launcher());
        gun->parent = object_ref(player.get());
        gun->do_hack_state(0);
        gun->launcher_base::ammo_type = 0;
    }
    // The reverse of SetUp: this gun goes while the player and the manager still stand, then the
    // base takes down its own objects.
    void TearDown() override
    {
        object->dcast_chud_item_container()->destroy_hud_item();
        factory_destroy(object);
        launchers::TearDown();
    }
    void tag(const char* name) { gun->on_event({0, str_shared(name), 0}, 0, 0); }

    uobject* object = nullptr;
    weapon_medved* gun = nullptr;
};

TEST_F(dynamite_launcher, the_aim_key_cycles_the_fuse_only_with_the_line_and_never_aims)
{
    EXPECT_FALSE(gun->action(30, 1, 0)) << "no line: not taken";
    EXPECT_EQ(gun->fuse_time, 6);
    gun->line = true;
    std::vector<s32> fuses;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(gun->action(30, 1, 0));
        fuses.push_back(gun->fuse_time);
    }
    // The step is 2 and turns round at the ends of the range 2 to 6. From 6 it goes down to 4 and
    // 2, turns, climbs to 4 and 6, turns again and gives 4.
    EXPECT_EQ(fuses, (std::vector<s32>{4, 2, 4, 6, 4}));
    EXPECT_FALSE(gun->is_aimed());
    EXPECT_TRUE(gun->bayonet_visible());
    EXPECT_TRUE(gun->is_triggered(1 << 15, 0));
    EXPECT_FALSE(gun->need_aim_toggle());
}

// The view model's "medved_line" follows the fuse while the line is fitted.
TEST_F(dynamite_launcher, the_line_parameter_follows_the_fuse_time)
{
    const chud_item_container& view = *gun;
    gun->line = true;
    (void)gun->action(30, 1, 0);
    ASSERT_EQ(gun->fuse_time, 4);
    gun->update_state(16);
    // The fallback of -1 lies outside the fuse range, so a parameter that was not set cannot pass
    // for a fuse time.
    EXPECT_EQ(view.hud_anim_param(str_shared("medved_line"), -1.0f), 4.0f);
    (void)gun->action(30, 1, 0);
    gun->update_state(16);
    EXPECT_EQ(view.hud_anim_param(str_shared("medved_line"), -1.0f), 2.0f);
}

TEST_F(dynamite_launcher, a_charge_leaves_at_its_tag_with_the_fuse_and_a_tag_with_none_loaded_fires_nothing)
{
    gun->line = true;
    (void)gun->action(30, 1, 0);
    ASSERT_EQ(gun->fuse_time, 4);
    carried(0).units(2);
    gun->ammo_loaded(2);
    gun->fire_trace({4, 5, 6, 1}, {0, 0, 1, 0}, {0.1f, 0.2f, 0.3f, 0}, 0);
    EXPECT_EQ(gun->ammo_loaded(), 2u) << "the trigger only starts the shot's particles";
    tag("finish");
    EXPECT_EQ(gun->ammo_loaded(), 2u) << "\"finish_reload\" is ignored";
    tag("event_fire_dynamite");
    EXPECT_EQ(gun->ammo_loaded(), 1u);
    ASSERT_EQ(core.throws.size(), 1u);
    // The fuse of 4 set by the key press, times 1000. With the line fitted it takes the place of
    // the block's explosion delay.
    EXPECT_EQ(core.throws[0].time, 4000u) << "the fuse time in ms";
    // The mask covers bits 31 to 33, one for each charge of the clip. They empty from the low end:
    // three charges show all of them, two show 32 and 33, one shows 33.
    EXPECT_EQ(gun->attach_flags() & (u64(7) << 31), u64(1) << 33) << "one charge left: bit 33 only";
    gun->ammo_loaded(0);
    tag("event_fire_dynamite");
    EXPECT_EQ(gun->ammo_loaded(), 0u) << "never below zero";
    EXPECT_EQ(core.throws.size(), 1u);
}

TEST_F(dynamite_launcher, the_clip_parts_by_type_and_count)
{
    // For type 0 the word grows downwards from bit 33, and a count above three shows the same as
    // three, so 9 sets no bits outside the clip. Types without parts for the count give zero.
    const struct {
        u32 type, n;
        u64 word;
    } rows[] = {{0, 0, 0},
                {0, 2, u64(3) << 32},
                {0, 3, u64(7) << 31},
                {0, 9, u64(7) << 31},
                {2, 1, u64(1) << 36},
                {1, 3, 0},
                {7, 3, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(medved_data::clip_parts(row.type, row.n), row.word) << row.type << " " << row.n;
    // Starts with each bit set, so the check also proves that the update replaces the whole word
    // and does not merely add the clip's bits.
    gun->attachments = ~u64(0);
    gun->launcher_base::ammo_type = 0;
    gun->update_oboyma_visibility(2);
    EXPECT_EQ(gun->attach_flags(), u64(3) << 32) << "every other flag cleared";
}

TEST_F(dynamite_launcher, the_reload_loop_without_motions_loads_a_charge_a_pass_and_closes_at_once)
{
    // The level's player's: an NPC's charges never run out.
    support::player_level level;
    level.the_player = player.get();
    // Points at a local, so it must be set back to null before the test returns; later code would
    // otherwise follow a pointer to a dead object.
    g_level = &level;
    gun->ammo_loaded(0);
    carried(0).units(2);
    gun->operable_item::do_state_switch(9, 1);
    // Ends the opening state by hand. It only requests the loading state; the transition and the
    // passes happen in update_fsm().
    gun->on_animation_end(str_shared::empty, 0);
    EXPECT_EQ(gun->target_state(), medved_data::load_state);
    // The test's record has no loading or closing motion: nothing would
    // ever end state 67 or 68.
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), 0) << "the passes and the close ran at once";
    // The first pass takes the clip to 1 and the box to 1, the second to 2 and 0. The loop stops
    // on the empty box, one short of the magazine of 3.
    EXPECT_EQ(gun->ammo_loaded(), 2u) << "one charge a pass while the box had one";
    EXPECT_EQ(carried(0).units(), 0u);
    EXPECT_FALSE(gun->is_reloading());
    EXPECT_EQ(gun->attach_flags() & (u64(7) << 31), u64(3) << 32) << "two charges shown";
    g_level = nullptr;
}

TEST_F(dynamite_launcher, unloading_fills_the_box_within_its_room_and_loses_the_rest)
{
    support::player_level level;
    level.the_player = player.get();
    g_level = &level;
    carried(0).units(1);
    // Three loaded against room for two: the box goes from 1 to 3, and the clip is emptied all the
    // same, so one charge is lost. With no room at all nothing moves, as the last lines check.
    player->bag.room = 2;
    gun->ammo_loaded(3);
    gun->unload_magazine(1, 0);
    EXPECT_EQ(carried(0).units(), 3u) << "two more, as the box had room for";
    EXPECT_EQ(gun->ammo_loaded(), 0u) << "the clip emptied";
    EXPECT_EQ(gun->attach_flags() & (u64(7) << 31), 0u);
    player->bag.room = 0;
    gun->ammo_loaded(2);
    gun->unload_magazine(1, 0);
    EXPECT_EQ(gun->ammo_loaded(), 2u) << "no room: nothing unloaded";
    g_level = nullptr;
}

TEST_F(dynamite_launcher, level_data_keep_the_line_and_reset_the_fuse)
{
    gun->line = true;
    // Values other than the defaults of 6 and 2, so that the reset on loading can be seen. The
    // fuse is a setting of the moment, while the fitted line is kept with the object.
    gun->fuse_time = 2;
    gun->fuse_step = -2;
    const vfx::bytes level = vfx::archive_bytes(0x10, [&](u_archive& out) { gun->save_dynamic(out); });
    // Cleared before loading, so that true can come only from the archive.
    gun->line = false;
    u_archive_ptr in = reader_of(level);
    gun->load_dynamic(*in, 30);
    ASSERT_FALSE(in->failed());
    // Nothing left over shows that the loader read as many bytes as the saver wrote. A field added
    // to one of them and not to the other would show here.
    EXPECT_EQ(in->unread(), 0) << "\"line\" last";
    EXPECT_TRUE(gun->line);
    EXPECT_EQ(gun->fuse_time, 6);
    EXPECT_EQ(gun->fuse_step, 2);
    EXPECT_EQ(gun->burst_min, 1u);
}

} // namespace launcher_test
