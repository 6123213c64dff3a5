// The throwing knife through its registration, without a level: its record
// in file order in both archive layouts and across the static-data version
// that turns "ammo_class" from a name into an identifier, the cartridge's
// material by the library, the record saved back, the view model's knife
// bone, the shared view model and the in-hand state machine.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "core/strings/u_identifier.h"
#include "formats/content_writers.h"
#include "game/throwables/knife/dagger.h"
#include "game/weapons/weapons_kinds.h"
#include "game_data/macheta_writer.h"
#include "game_data/throwable_writer.h"
#include "game_data/weapon_data_writer.h"
#include "game/items/inventory.h"
#include "game/throwables/bullets/bullet_server.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/game/game_material.h"

namespace dagger_test {

using manager = object_manager_hud<dagger_kind, dagger_hud_item_kind, 0>;
using record = manager::object_hud::static_params;

// The three melee materials at indices of their own, "knife" last.
class melee_materials final : public game_material::library {
public:
    // Each name the tests look up has a number of its own (3, 7, 8 and 9), so a wrong lookup shows
    // in the result instead of passing by chance.
    static constexpr u16 knife_index = 9;
    // Constructing the object puts it in the global slot and destroying it empties the slot, so it
    // has to be alive while a record loads. Copying is deleted because a copy's destructor would
    // empty the slot while the first object still stands in it.
    melee_materials() { game_material::install(this); }
    ~melee_materials() override { game_material::install(nullptr); }
    melee_materials(const melee_materials&) = delete;
    melee_materials& operator=(const melee_materials&) = delete;

    u16 find(const str_shared& name) const override
    {
        if (name == str_shared("macheta"))
            return 7;
        if (name == str_shared("melee"))
            return 8;
        if (name == str_shared("knife"))
            return knife_index;
        // The cartridge section's own material never reaches the knife.
        if (name == str_shared("metal"))
            return 3;
        return no_material;
    }
};

// Callers pass temporaries that are gone by the next statement and go on reading after that, so
// the stream has to own its bytes rather than point into the vector.
u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

// Sets just the fields the tests check by value or scale by. Other expected values, such as the
// slot limit 3 and the missile speed 20, come from the content writer's side. The power 2 and the
// distance 1.25 return as factors in the stab test.
vfx::dagger_record knife_record(u16 version)
{
    vfx::dagger_record r;
    r.weapon.version = version;
    r.weapon.hud_fire_bone = r.weapon.hud_shell_bone = "";
    r.own.snd_attack_0 = "weapons\\knife_stab";
    r.own.snd_fast = "weapons\\knife_throw";
    r.own.track_throw_in = "knife_in";
    r.own.track_throw_out = "knife_out";
    r.own.track_melee = "knife_stab";
    r.own.track_fast = "knife_fast";
    r.own.fly_parts = "knife\\trail";
    r.own.melee_distance = 1.25f;
    r.own.cartridge.k_power = 2;
    return r;
}

// Writes a record the way the tests read one: the version first, because it is taken off the
// archive before load is called, then the knife's own part, then the view model's. The cast
// selects the knife's half of the combined record. Options 1 gives the tagged layout and 0 the
// plain one.
vfx::bytes saved(const record& r, u16 version, u8 options)
{
    return vfx::archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", version);
        static_cast<const dagger::static_params&>(r).save(out);
        r.hud.save(out, r.hud_model);
    });
}

TEST(dagger, its_record_reads_in_file_order_in_both_layouts_and_versions_and_saves_back)
{
    // Has to be in place before the first load, since the load resolves the cartridge's material
    // through the installed library. All four runs, two versions by two layouts, share it.
    melee_materials materials;
    for (u16 version : {u16(26), u16(27)})
        for (bool tagged : {false, true}) {
            SCOPED_TRACE(testing::Message() << "version " << version << ", tagged " << tagged);
            record r;
            u_archive_ptr in = reader_of(vfx::dagger_static_data(knife_record(version), tagged));
            // The version is read as an argument, so it is already consumed when load starts on
            // the fields behind it.
            r.load(*in, in->r_u16(0, "version"));
            ASSERT_FALSE(in->failed());
            // A field that load forgot at the end of the record would not make the archive fail;
            // the bytes left over are what give it away.
            EXPECT_EQ(in->unread(), 0) << "every field read, the camera tracks with both their names";
            EXPECT_EQ(r.caption, str_shared("dagger")) << "the weapon part first";
            EXPECT_FLOAT_EQ(r.msl_speed, 20) << "then the missile part";
            EXPECT_TRUE(r.can_attach);
            EXPECT_EQ(r.anim_fast_attack.name, str_shared("fast_attack"));
            EXPECT_EQ(r.event_throwing_hit, str_shared("throwing_hit"));
            EXPECT_EQ(r.show_knife, str_shared("show_knife"));
            EXPECT_EQ(r.max_in_slot, 3u);
            // At 26 the record holds the name, and load must turn "ammo_knife" into its
            // identifier. At 27 it holds the number itself, which must arrive unchanged. The two
            // expectations differ, so taking the wrong branch for a version fails here.
            EXPECT_EQ(r.ammo_class, version > 26 ? 0x4B4E4946u : u_identifier("ammo_knife").value());
            EXPECT_EQ(r.cartridge.ammo_class, r.ammo_class);
            EXPECT_FLOAT_EQ(r.cartridge.k_power, 2) << "the cartridge's own section";
            // The section names "metal", which this library knows as 3. Getting 9 shows that the
            // knife looks its material up under "knife" instead.
            EXPECT_EQ(r.cartridge.material, melee_materials::knife_index) << "not the section's \"metal\"";
            EXPECT_FLOAT_EQ(r.melee_distance, 1.25f);
            EXPECT_EQ(r.track_throw_in, str_shared("knife_in"));
            EXPECT_EQ(r.track_fast, str_shared("knife_fast"));
            EXPECT_EQ(r.fly_parts, str_shared("knife\\trail"));
            EXPECT_EQ(r.hud.weapon_knife_bone, dagger_hud_item::no_bone) << "no view model to find it on";

            // Saved with the identifier, it reads back to the same record.
            const vfx::bytes once = saved(r, 27, tagged ? 1 : 0);
            record again;
            u_archive_ptr back = reader_of(once);
            again.load(*back, back->r_u16(0, "version"));
            ASSERT_FALSE(back->failed());
            // Comparing the bytes of two saves covers each saved field at once, without a list to
            // keep up to date. Both saves use 27, even for a record loaded at 26, because the
            // class is held as an identifier once loaded.
            EXPECT_EQ(saved(again, 27, tagged ? 1 : 0), once);
            EXPECT_EQ(again.ammo_class, r.ammo_class);
        }
}

TEST(dagger, an_empty_ammo_class_name_is_no_class_and_without_the_knife_material_the_cartridge_has_none)
{
    // Version 26 is needed here, as 27 no longer stores the name that the next line empties.
    vfx::dagger_record fields = knife_record(26);
    fields.own.ammo_class_name.clear();
    record r;
    u_archive_ptr in = reader_of(vfx::dagger_static_data(fields, false));
    r.load(*in, in->r_u16(0, "version"));
    ASSERT_FALSE(in->failed());
    // An empty name has to give the value for no class, not the identifier computed from an empty
    // string.
    EXPECT_EQ(r.ammo_class, 0xFFFFFFFFu);
    // No melee_materials object lives in this test, so there is no library to find "knife" in.
    EXPECT_EQ(r.cartridge.material, game_material::library::no_material);
}

TEST(dagger, a_record_cut_inside_its_keys_fails_without_a_crash)
{
    const vfx::bytes whole = vfx::dagger_static_data(knife_record(27), false);
    // The version sits at the front and survives each cut, so load starts normally and runs out of
    // data later: halfway, 30 bytes before the end, and 2 bytes before it, where just the tail of
    // the record is missing.
    for (size_t cut : {whole.size() / 2, whole.size() - 30, whole.size() - 2}) {
        SCOPED_TRACE(cut);
        support::log_capture log;
        const vfx::bytes part(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        record r;
        u_archive_ptr in = reader_of(part);
        r.load(*in, in->r_u16(0, "version"));
        EXPECT_TRUE(in->failed());
    }
}

// ---- the registration ----------------------------------------------------------------------------

TEST(dagger, the_registry_makes_knives_that_share_one_record_and_lend_one_view_model)
{
    manager managers{CLSID_WEAPON_DAGGER};
    // The cache files the record under the class and the id 880. The object_instance calls below
    // name the same id and so get this record.
    record* r = managers.cache().load_static_data({CLSID_WEAPON_DAGGER, 880},
                                                  reader_of(vfx::dagger_static_data(knife_record(27), true)));
    ASSERT_NE(r, nullptr);
    auto* first = static_cast<uobject*>(managers.object_instance(880));
    auto* second = static_cast<uobject*>(managers.object_instance(880));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->params, r);
    EXPECT_EQ(second->params, r) << "one record for one static-data id";
    EXPECT_EQ(first->update_type_initial(), 0x2000u);
    dagger* knife = first->dcast_dagger();
    ASSERT_NE(knife, nullptr);
    EXPECT_EQ(knife->dcast_missile_weapon(), static_cast<missile_weapon*>(knife));
    // The qualified call asks for the record as the missile base sees it. Comparing with the cast
    // pointer checks that the base view leads to the same object and not to a record of its own.
    EXPECT_EQ(&knife->missile_weapon::params(), static_cast<const missile_weapon_static_params*>(r));
    EXPECT_EQ(knife->slot_max_num(), 3u);

    // The view model is a loan. While the first knife holds it, the second one's request returns
    // null, and it succeeds after do_destroy_hud_item. Whoever borrows it therefore has to hand it
    // back, as both knives do here before they are destroyed.
    chud_item* lent = first->dcast_chud_item_container()->do_create_hud_item();
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(second->dcast_chud_item_container()->do_create_hud_item(), nullptr) << "lent to one knife at a time";
    first->dcast_chud_item_container()->do_destroy_hud_item();
    EXPECT_NE(second->dcast_chud_item_container()->do_create_hud_item(), nullptr) << "given back, free again";
    second->dcast_chud_item_container()->do_destroy_hud_item();
    // The objects are destroyed by hand while the manager, which keeps the record they point to,
    // is still in scope.
    factory_destroy(first);
    factory_destroy(second);
}

TEST(dagger, a_new_knife_or_machete_starts_with_the_update_type_8192)
{
    using machete_manager = object_manager_hud<macheta_kind, macheta_hud_item_kind, 0>;
    machete_manager machetes{CLSID_WEAPON_MACHETA};
    vfx::weapon_record_fields weapon;
    weapon.version = 30;
    const vfx::macheta_fields machete;
    // Both kinds use the id 2. That causes no clash, because each manager has a cache of its own.
    ASSERT_NE(machetes.cache().load_static_data({CLSID_WEAPON_MACHETA, 2},
                                                reader_of(vfx::macheta_static_record(weapon, machete))),
              nullptr);
    manager knives{CLSID_WEAPON_DAGGER};
    ASSERT_NE(knives.cache().load_static_data({CLSID_WEAPON_DAGGER, 2},
                                              reader_of(vfx::dagger_static_data(knife_record(27), false))),
              nullptr);
    // The casts give both list elements one type, which a braced list in a range-for needs, and
    // the loop then treats the two kinds alike through their common interface.
    for (object_manager_i* kind : {static_cast<object_manager_i*>(&machetes), static_cast<object_manager_i*>(&knives)}) {
        auto* object = static_cast<uobject*>(kind->object_instance(2));
        ASSERT_NE(object, nullptr);
        // 0x2000 is the 8192 in the test's name.
        EXPECT_EQ(object->update_type_initial(), 0x2000u);
        factory_destroy(object);
    }
}

TEST(dagger, the_knife_answers_as_a_thrown_missile)
{
    manager managers{CLSID_WEAPON_DAGGER};
    (void)managers.cache().load_static_data({CLSID_WEAPON_DAGGER, 1},
                                            reader_of(vfx::dagger_static_data(knife_record(27), false)));
    auto* object = static_cast<uobject*>(managers.object_instance(1));
    ASSERT_NE(object, nullptr);
    dagger* knife = object->dcast_dagger();
    EXPECT_EQ(knife->missile_hit_type(), 3u) << "a thrown knife wounds";
    EXPECT_EQ(knife->collision_group(), 8u);
    EXPECT_FALSE(knife->pin_npc_to_static());
    EXPECT_FALSE(knife->allow_non_penetrable(nullptr));
    EXPECT_FLOAT_EQ(knife->net_priority(), 1.0f) << "lying";
    // The priority follows the missile state: 1 at rest and 5 in flight. The throwing flag is then
    // set while the state is still flying, so the drop back to 1 shows that the flag outranks the
    // state.
    knife->missile_state(missile_weapon::ms_flying);
    EXPECT_FLOAT_EQ(knife->net_priority(), 5.0f) << "flying";
    EXPECT_TRUE(knife->slow_on_contact_filter({}));
    knife->throwing = true;
    EXPECT_FLOAT_EQ(knife->net_priority(), 1.0f) << "still in the hand";
    EXPECT_TRUE(knife->is_hidden()) << "fired from the hand";
    // Flag and state are put back, so the answers that follow belong to a knife at rest.
    knife->throwing = false;
    knife->missile_state(missile_weapon::ms_rest);
    EXPECT_EQ(knife->hit_initiator().get(), object) << "no thrower, no holder: the knife itself";
    EXPECT_TRUE(knife->is_triggered(0x4000, 0));
    EXPECT_FALSE(knife->is_triggered(0x2000, 0));
    EXPECT_EQ(knife->slot_priority(), 0u);

    // The quarter turn about the throw.
    _matrix out;
    int check = 0;
    knife->throw_dir = {0, 0, 1, 0};
    knife->calc_startup_mat(out, check, {1, 2, 3, 1});
    _matrix plain;
    // The qualified call bypasses the knife's override and gives the base matrix to compare with.
    // Against it the knife's i axis is the old j, its j is the old i negated and k stays: a turn
    // of 90 degrees about k, with the position passed in kept.
    knife->missile_weapon::calc_startup_mat(plain, check, {1, 2, 3, 1});
    EXPECT_FLOAT_EQ(out.i.x, plain.j.x);
    EXPECT_FLOAT_EQ(out.i.y, plain.j.y);
    EXPECT_FLOAT_EQ(out.j.x, -plain.i.x);
    EXPECT_FLOAT_EQ(out.k.z, plain.k.z);
    EXPECT_FLOAT_EQ(out.c.y, 2);
    // A stored matrix takes precedence over the position argument: x comes out as 7 although 1 is
    // passed.
    knife->stored_throw.c = {7, 8, 9, 1};
    knife->has_stored_throw = true;
    knife->calc_startup_mat(out, check, {1, 2, 3, 1});
    EXPECT_FLOAT_EQ(out.c.x, 7) << "the matrix net_throw stored";
    factory_destroy(object);
}

// ---- the state machine -----------------------------------------------------------------------

class entered_states final : public weapon_state_listener {
public:
    // Keeps the states in the order they are entered, so a test can compare a whole sequence and
    // notice an extra step as well as a missing one.
    void on_weapon_state(u8, u8 new_state) override { states.push_back(new_state); }
    void on_weapon_gone(weapon&) override {}
    std::vector<u8> states;
};

// A knife from the registry, held by nobody (so no stab is fired), at rest.
class knife_states : public ::testing::Test {
protected:
    // Key codes and flags as action takes them. They are numbered apart from the states: 29 is the
    // fire key here, while current_state() == 29 in the quick-throw test is a state.
    static constexpr u32 fire = 29, aim = 30, swallowed = 31, pressed = 1, released = 2;

    void SetUp() override
    {
        vfx::dagger_record fields = knife_record(27);
        fields.own.track_throw_in = fields.own.track_throw_out = fields.own.track_melee = fields.own.track_fast = "";
        (void)managers.cache().load_static_data({CLSID_WEAPON_DAGGER, 1},
                                                reader_of(vfx::dagger_static_data(fields, false)));
        object = static_cast<uobject*>(managers.object_instance(1));
        ASSERT_NE(object, nullptr);
        knife = object->dcast_dagger();
        // Current and target state are set together. update_fsm steps from one towards the other,
        // so a leftover target would set the knife moving at the first update.
        knife->do_hack_state(0);
        knife->target_state(0);
        // The listener is a member of the fixture and TearDown destroys the knife first, so the
        // knife has no chance to report to a dead listener.
        knife->add_state_listener(&log);
    }
    void TearDown() override
    {
        // gtest runs TearDown even after a fatal failure in SetUp, in which case there may be no
        // object yet.
        if (object)
            factory_destroy(object);
    }

    // The key and the step it leads to are separate: action mostly changes the target or the
    // queue, and update_fsm carries it out. Tests that examine just the target call action alone.
    // The result is true even for a key that changes nothing, which means it was handled.
    void act(u32 kind, u32 flags)
    {
        EXPECT_TRUE(knife->action(kind, flags, 0));
        knife->update_fsm();
    }
    // Stands in for the end of the current state's animation. No view model plays here, so each
    // motion lasts until a test ends it, which lets a test place presses exactly inside one.
    void end_motion() { knife->on_animation_end(str_shared(), knife->current_state()); }

    manager managers{CLSID_WEAPON_DAGGER};
    uobject* object = nullptr;
    dagger* knife = nullptr;
    entered_states log;
};

TEST_F(knife_states, aim_presses_during_the_first_stab_queue_up_to_three)
{
    // State 67 is the first stab, 69 the second and 71 the third, while 68 and 70 are the
    // recoveries after one and two stabs. With two extra presses the ends of motion lead 67 to 69,
    // 69 to 71 and 71 straight to 0. A third extra press is dropped, so the last two rows are
    // equal.
    const struct {
        int presses_during_first;
        std::vector<u8> states;
    } rows[] = {
        {0, {67, 68, 0}},
        {1, {67, 69, 70, 0}},
        {2, {67, 69, 71, 0}},
        {3, {67, 69, 71, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.presses_during_first);
        knife->do_hack_state(0);
        knife->target_state(0);
        // Cleared after the reset, so whatever the reset itself reports stays out of the
        // comparison.
        log.states.clear();
        act(aim, pressed);
        for (int i = 0; i < row.presses_during_first; ++i)
            act(aim, pressed);
        // Runs until rest is reached, so each chain of stabs has to lead back to 0 for the test to
        // end.
        while (!(knife->current_state() == 0))
            end_motion();
        EXPECT_EQ(log.states, row.states);
        // The state number is in the low seven bits of the target; the mask leaves the top bit out
        // of the comparison.
        EXPECT_EQ(knife->target_state() & 0x7F, 0);
    }
}

TEST_F(knife_states, a_press_during_the_second_stab_or_a_recovery_adds_nothing)
{
    // The second press falls inside the first stab and queues the second one. A press during 69
    // would have to lead to 71 if it counted, yet 70 follows, and the press during 70 does not
    // keep the knife from going to rest.
    act(aim, pressed);
    act(aim, pressed);
    end_motion();
    ASSERT_TRUE((knife->current_state() == 69));
    act(aim, pressed);
    end_motion();
    EXPECT_TRUE((knife->current_state() == 70)) << "the press during the second stab queued nothing";
    act(aim, pressed);
    end_motion();
    EXPECT_TRUE((knife->current_state() == 0));
}

TEST_F(knife_states, fire_aims_only_from_rest_and_its_release_counts_only_aimed)
{
    // Current and target start out equal, so a change of target after the press or the release can
    // only come from the key. In these four states neither has any effect.
    for (u8 state : {u8(12), u8(67), u8(68), u8(72)}) {
        knife->do_hack_state(state);
        knife->target_state(state);
        EXPECT_TRUE(knife->action(fire, pressed, 0));
        EXPECT_EQ(knife->target_state() & 0x7F, state) << "a press in state " << int(state);
        EXPECT_TRUE(knife->action(fire, released, 0));
        EXPECT_EQ(knife->target_state() & 0x7F, state) << "a release in state " << int(state);
    }
    // State 1, the idle the knife takes when a friend is ahead, allows aiming just as rest does:
    // both lead to the target 3.
    for (u8 state : {u8(0), u8(1)}) {
        knife->do_hack_state(state);
        knife->target_state(state);
        EXPECT_TRUE(knife->action(fire, pressed, 0));
        EXPECT_EQ(knife->target_state() & 0x7F, 3) << "a press in state " << int(state);
    }
    knife->do_hack_state(3);
    knife->target_state(3);
    EXPECT_TRUE(knife->action(fire, released, 0));
    EXPECT_EQ(knife->target_state() & 0x7F, 0) << "released aimed: the throw back to rest";
}

TEST_F(knife_states, aim_pressed_while_aimed_cancels_without_a_throw)
{
    knife->do_hack_state(3);
    knife->target_state(3);
    log.states.clear();
    act(aim, pressed);
    EXPECT_EQ(knife->current_state(), 72);
    end_motion();
    // The exact sequence matters: 72 and then 0, with no other state between them that could have
    // thrown the knife.
    EXPECT_EQ(log.states, (std::vector<u8>{72, 0}));
}

TEST_F(knife_states, put_away_the_knife_steps_nothing_and_the_reload_key_is_swallowed)
{
    // The target 67 is a pending stab that update_fsm would start from rest. In state 14 it has to
    // stay pending, with no state entered and the target untouched.
    knife->do_hack_state(14);
    knife->target_state(67);
    log.states.clear();
    knife->update_fsm();
    EXPECT_TRUE(log.states.empty());
    EXPECT_TRUE(knife->action(swallowed, pressed, 0));
    EXPECT_EQ(knife->target_state() & 0x7F, 67);
}

TEST_F(knife_states, the_quick_throw_ends_put_away)
{
    // The quick throw is state 29, and the end of its motion goes on to 14 by itself, without
    // passing through rest.
    knife->fast_activate();
    EXPECT_TRUE((knife->current_state() == 29));
    end_motion();
    EXPECT_TRUE((knife->current_state() == 14));
}

// ---- in a holder's hands ------------------------------------------------------------------------

using object_ref = gtl::weak_ptr<uobject>;

// The knives a holder carries: their count by slot and by static-data key,
// another knife of the slot when set, the quick-throw slot and its drops.
class knife_bag final : public inventory {
public:
    u32 units_count(int, int) const override { return carried; }
    // Any slot other than the knife's counts as empty, so a caller asking about the wrong slot
    // gets 0 instead of the set number.
    u32 units_count(u32 slot, int, int) const override { return slot == eslot::knife ? carried : 0; }
    // Returns null when asked about the spare itself, so that no knife is offered as its own
    // replacement.
    inventory_item* same(const inventory_item* item) const override { return item == other ? nullptr : other; }
    u32 fast_slot() const override { return quick; }
    void action_hud_drop(u32 slot) override { drops.push_back(slot); }
    u32 carried = 0;
    inventory_item* other = nullptr;
    u32 quick = eslot::knife;
    std::vector<u32> drops;
};

class holder final : public cplayer {
public:
    ::inventory* player_inventory() const override { return has_bag ? const_cast<knife_bag*>(&bag) : nullptr; }
    bool is_friend_idle() const override { return friend_ahead; }
    // Fixed values: shots and throws start 1.5 above the origin and go along z.
    void fire_params(_vector& pos, _vector& dir) const override
    {
        pos = {0, 1.5f, 0, 1};
        dir = {0, 0, 1, 0};
    }
    // player_inventory is const but returns a writable inventory, hence its const_cast. The
    // holders are created as non-const objects, so writing to the bag through it is well defined.
    knife_bag bag;
    bool has_bag = true;
    bool friend_ahead = false;
};

// The throw events, as sent.
class recording_core final : public net_core {
public:
    struct sent {
        uobject* thrower;
        uobject* thrown;
        int keep_units;
        float speed;
    };
    // Records the event without delivering it, so the knife is not actually thrown by it. What a
    // throw does to the knife is tested by calling net_throw directly.
    u32 send_throw(const object_ref& thrower, const object_ref& thrown, const _vec3<float>&, const _vec3<float>&, u32,
                   int, int, int, int, int f4, float speed) override
    {
        throws.push_back({thrower.get(), thrown.get(), f4, speed});
        return 1;
    }
    std::vector<sent> throws;
};

class held_knife : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The network core and the level are globals. The previous core is kept so that TearDown
        // can restore it for the tests that follow.
        previous = std::exchange(unet, &core);
        level.bullets = &server;
        g_level = &level;
        (void)managers.cache().load_static_data({CLSID_WEAPON_DAGGER, 880},
                                                reader_of(vfx::dagger_static_data(knife_record(27), false)));
        knife = make();
        player->health = 1;
    }
    void TearDown() override
    {
        server.clear_pending();
        g_level = nullptr;
        unet = previous;
        // The timer queue is emptied before the objects are destroyed, since a pin that is still
        // due is a queued call whose target is one of these knives.
        engine.timing().queue().clear();
        for (uobject* made : objects)
            factory_destroy(made);
    }
    // Each knife goes into the list that TearDown destroys, so tests must not destroy it
    // themselves. All share record 880, belong to the player and start at rest with 5 units, from
    // which the throw test counts down.
    dagger* make()
    {
        auto* object = static_cast<uobject*>(managers.object_instance(880));
        objects.push_back(object);
        dagger* made = object->dcast_dagger();
        made->parent = object_ref(player.get());
        made->do_hack_state(0);
        made->target_state(0);
        made->count = 5;
        return made;
    }
    // Feeds the knife an animation tag directly, in place of an animation reaching it. The names
    // have to match the events in the record, for instance "throwing_hit".
    void tag(const char* name)
    {
        uskeleton::time_tag t;
        t.name = str_shared(name);
        knife->on_event(t, 0, 0);
    }

    // As a member it is installed before SetUp loads the record, which is how the cartridge gets
    // the material 9.
    melee_materials materials;
    recording_core core;
    net_core* previous = nullptr;
    support::level_double level;
    bullet_server server;
    manager managers{CLSID_WEAPON_DAGGER};
    gtl::intrusive_ptr<holder> player{new holder};
    std::vector<uobject*> objects;
    dagger* knife = nullptr;
};

TEST_F(held_knife, a_stab_is_one_short_bullet_of_the_knife_material_and_hit_type_5)
{
    tag("melee_hit");
    ASSERT_EQ(server.pending_count(), 1u);
    cbullet stab;
    // The stab is waiting in the bullet server, not yet simulated, so its values can be read as
    // the knife set them. With the record's power of 2 the bullet carries 0.8 * 2 = 1.6.
    ASSERT_TRUE(server.pending_bullet(0, stab));
    const ccartridge& c = knife->record().cartridge;
    EXPECT_FLOAT_EQ(stab.power, 0.8f * c.k_power) << "melee_power";
    EXPECT_FLOAT_EQ(stab.fire_distance, 1.25f * c.k_fire_distance) << "melee_distance: it reaches no further";
    EXPECT_EQ(stab.hit_type, 5u) << "a stab, though the thrown knife hits with 3";
    EXPECT_EQ(stab.material, melee_materials::knife_index) << "the cartridge's material";
    EXPECT_TRUE(core.throws.empty());
}

TEST_F(held_knife, the_throw_tag_sends_one_throw_of_this_knife_or_of_the_other_one_of_the_slot)
{
    tag("throwing_hit");
    ASSERT_EQ(core.throws.size(), 1u);
    EXPECT_EQ(core.throws[0].thrower, player.get());
    EXPECT_EQ(core.throws[0].thrown, static_cast<uobject*>(knife));
    // The event carries -1, not the 20 that the record holds as its speed.
    EXPECT_FLOAT_EQ(core.throws[0].speed, -1.0f) << "the missile part's \"msl_speed\"";

    dagger* other = make();
    // As soon as the inventory offers another knife of the slot, that one is thrown and the knife
    // in the hand stays. The recorded events add up, so the second throw is at index 1.
    player->bag.other = other;
    tag("throwing_hit");
    ASSERT_EQ(core.throws.size(), 2u);
    EXPECT_EQ(core.throws[1].thrown, static_cast<uobject*>(other));
}

TEST_F(held_knife, without_the_holders_inventory_nothing_is_thrown_or_taken)
{
    player->has_bag = false;
    tag("throwing_hit");
    tag("throw_knife");
    EXPECT_TRUE(core.throws.empty());
    // The parent is cleared first, so a pick-up that went through would show as a parent set
    // again.
    knife->parent.reset();
    knife->use_begin(object_ref(player.get()));
    EXPECT_EQ(knife->parent.get(), nullptr);
}

TEST_F(held_knife, the_quick_throw_tag_drops_the_inventorys_fast_slot)
{
    player->bag.quick = 9;
    tag("throw_knife");
    EXPECT_EQ(player->bag.drops, (std::vector<u32>{9}));
}

TEST_F(held_knife, a_throw_takes_one_knife_off_unless_it_keeps_its_units)
{
    // The argument before the speed is the one that keeps the units: 1 leaves the count at 5, and
    // 0 on the second knife brings it down to 4. A fresh knife is used for that, as the first is
    // already thrown.
    knife->net_throw(object_ref(player.get()), {0, 0, 0}, {0, 0, 0}, 0, 0, 0, 0, 0, 1, -1.0f);
    EXPECT_EQ(knife->units(), 5u) << "keep_units";
    EXPECT_TRUE(knife->throwing) << "fired from the hand";
    dagger* second = make();
    second->net_throw(object_ref(player.get()), {0, 0, 0}, {0, 0, 0}, 0, 0, 0, 0, 0, 0, -1.0f);
    EXPECT_EQ(second->units(), 4u);
    EXPECT_TRUE(second->is_hidden());
}

TEST_F(held_knife, a_friend_ahead_refuses_the_press_and_lowers_the_knife)
{
    player->friend_ahead = true;
    // 29 and 30 are the fire and aim keys, and 1 is a press. The keys still count as handled when
    // a friend is ahead; it is the unchanged target that shows the refusal.
    EXPECT_TRUE(knife->action(29, 1, 0));
    EXPECT_EQ(knife->target_state() & 0x7F, 0) << "no aim";
    EXPECT_TRUE(knife->action(30, 1, 0));
    EXPECT_EQ(knife->target_state() & 0x7F, 0) << "no stab";
    knife->update_fsm();
    EXPECT_EQ(knife->target_state() & 0x7F, 1) << "driven to the friend idle";
    // Without a friend ahead the same press goes through state 72 first. Here action itself puts
    // the knife at rest, before any update.
    knife->do_hack_state(3);
    knife->target_state(3);
    EXPECT_TRUE(knife->action(30, 1, 0));
    EXPECT_TRUE((knife->current_state() == 0)) << "aimed, an aim press returns to rest at once";
}

TEST_F(held_knife, the_hands_show_the_knives_carried_up_to_one_past_the_slots_limit)
{
    const struct {
        u32 carried;
        u8 shown;
    } rows[] = {{5, 4}, {3, 3}, {0, 0}, {1, 1}};
    // The limit is 3, so at most 4 are shown: 5 carried give 4, while 3, 1 and 0 are shown as they
    // are.
    for (const auto& row : rows) {
        player->bag.carried = row.carried;
        knife->update_visibility();
        ASSERT_NE(knife->view(), nullptr);
        EXPECT_EQ(knife->view()->shown_count, row.shown) << row.carried << " carried";
    }
    // There is a single view model to lend, and update_visibility borrowed it, so it is handed
    // back before the knife is destroyed.
    knife->do_destroy_hud_item();
}

TEST_F(held_knife, more_knives_than_a_byte_counts_show_as_255)
{
    vfx::dagger_record fields = knife_record(27);
    // With the largest limit, one past it would wrap round to 0 in 32 bits and show no knives. The
    // count needs care too: 300 cut to a byte would be 44. Both cases must end at 255.
    fields.own.max_in_slot = 0xFFFFFFFF;
    (void)managers.cache().load_static_data({CLSID_WEAPON_DAGGER, 881},
                                            reader_of(vfx::dagger_static_data(fields, false)));
    // Made by hand because make() is tied to record 880; it still goes into the list so that
    // TearDown destroys it.
    auto* object = static_cast<uobject*>(managers.object_instance(881));
    objects.push_back(object);
    dagger* many = object->dcast_dagger();
    many->parent = object_ref(player.get());
    for (u32 carried : {300u, 0xFFFFFFFFu}) {
        player->bag.carried = carried;
        many->update_visibility();
        ASSERT_NE(many->view(), nullptr);
        EXPECT_EQ(many->view()->shown_count, 255) << carried << ": not wrapped";
    }
    many->do_destroy_hud_item();
}

TEST_F(held_knife, a_full_knife_slot_refuses_the_pick_up)
{
    knife->parent.reset();
    // Three carried is exactly the limit, which already counts as full.
    player->bag.carried = 3;
    knife->use_begin(object_ref(player.get()));
    EXPECT_EQ(knife->parent.get(), nullptr);
}

TEST_F(held_knife, a_pin_after_a_wall_strike_is_a_saved_call_target_on_the_knife)
{
    const serializable_callback cb = knife->on_pin_to_static_cb();
    // The target is the address of the uobject part. That may differ from the address of the
    // dagger itself, so the cast goes through uobject before it becomes void.
    EXPECT_EQ(cb.target(), static_cast<void*>(static_cast<uobject*>(knife)));
    const callback_registry& registry = serializable_calltarget_registry_instance();
    // The code is derived from this string, so another name for the call would give another code
    // and no longer match calls saved under this one.
    EXPECT_EQ(registry.code(cb.function()), u_identifier("dagger:do_on_pin_to_static").value());
    EXPECT_TRUE(registry.valid(cb.function(), serializable_callback::kind_object));
    // A saved callback aimed at another kind of object does nothing.
    gtl::intrusive_ptr<holder> other{new holder};
    // The function receives a plain uobject and has to check that it is a knife before using it.
    // Passing a player exercises that check, and the test passes if the call simply returns.
    cb.function()(static_cast<uobject*>(other.get()));
    EXPECT_FALSE(other->dcast_dagger());
}

// A knife saved after its wall strike and before its pin keeps the pin's
// record after its saved state, and loaded it has the pin due again: the
// call the timer queue brings back puts it into the wall. A state saved
// without one (as every state before) loads with none; a damaged record
// gets a "!" line and leaves none.
TEST_F(held_knife, a_wall_pin_still_due_is_saved_with_the_knife_and_put_into_the_wall_after_the_load)
{
    // Builds a saved state by hand: the weapon part, the missile part and, if one is given, the
    // pin's record at the very end. All loads in this test read it as version 30.
    const auto state = [](const vfx::wall_pin_record* pin) {
        return vfx::archive_bytes(0, [&](u_archive& out) {
            vfx::write_weapon_active_part(out, {.object = {.id = 880}});
            vfx::write_missile_state(out, {}, 30);
            if (pin)
                vfx::write_wall_pin(out, *pin);
        });
    };
    const auto saved = [](dagger& k) { return vfx::archive_bytes(0, [&](u_archive& out) { k.save_active(out); }); };

    // The temporary reader lives until the end of the full statement, which covers the whole load.
    // The save that follows gives the size of a state without a pin, the measure for the later
    // comparisons.
    knife->load_active(*reader_of(state(nullptr)), 30);
    EXPECT_FALSE(knife->wall_pin_pending());
    const vfx::bytes without = saved(*knife);

    const vfx::wall_pin_record pin;
    u_archive_ptr in = reader_of(state(&pin));
    knife->load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(in->unread(), 0) << "the whole record read";
    ASSERT_TRUE(knife->wall_pin_pending());
    const vfx::bytes with = saved(*knife);
    EXPECT_GT(with.size(), without.size()) << "the pin's record after the state";

    dagger* again = make();
    again->load_active(*reader_of(with), 30);
    ASSERT_TRUE(again->wall_pin_pending());
    // Equal bytes show that the second knife took over the whole pin, not merely the fact that one
    // is due.
    EXPECT_EQ(saved(*again), with);
    // Called directly in place of the timer. The knife ends up beyond the pin's origin by more
    // than its range along negative x, with z unchanged, and the pin no longer counts as due.
    again->do_on_pin_to_static();
    EXPECT_TRUE(again->pinned_to_static);
    EXPECT_FALSE(again->wall_pin_pending());
    EXPECT_LT(again->xform.c.x, pin.origin[0] - pin.range) << "into the wall, along the throw";
    EXPECT_NEAR(again->xform.c.z, pin.origin[2], 1e-4f);
    EXPECT_EQ(saved(*again).size(), without.size()) << "nothing due: nothing after the state";

    vfx::wall_pin_record broken;
    // One infinite component of the normal is enough for the whole record to be turned down, so
    // that no position is computed from it.
    broken.normal[0] = std::numeric_limits<float>::infinity();
    support::log_capture log;
    dagger* damaged = make();
    damaged->load_active(*reader_of(state(&broken)), 30);
    EXPECT_FALSE(damaged->wall_pin_pending());
    EXPECT_TRUE(log.has("a damaged wall pin"));
}

// The carried player's objects save their states back to back in one
// archive: a knife's state, with a pin due or none, reads its own bytes and
// leaves the next object's state where it was written.
TEST_F(held_knife, a_state_followed_by_the_next_objects_reads_its_own_bytes_alone)
{
    // Stands for the next object's state. If the knife read one byte too many or too few, this
    // value would come out different.
    constexpr u32 next_state = 0xA5A5A5A5;
    for (const bool due : {false, true}) {
        SCOPED_TRACE(due ? "a pin due" : "no pin due");
        dagger* saved = make();
        if (due) {
            vfx::wall_pin_record pin;
            // Loading a state with a pin is the way to get one due without simulating a flight and
            // a wall strike.
            saved->load_active(*reader_of(vfx::archive_bytes(0, [&](u_archive& out) {
                vfx::write_weapon_active_part(out, {.object = {.id = 880}});
                vfx::write_missile_state(out, {}, 30);
                vfx::write_wall_pin(out, pin);
            })), 30);
            ASSERT_TRUE(saved->wall_pin_pending());
        }
        const vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
            saved->save_active(out);
            out.w_u32(0, "next", "u32", next_state);
        });
        support::log_capture log;
        dagger* loaded = make();
        u_archive_ptr in = reader_of(data);
        loaded->load_active(*in, 30);
        // Without a pin, the bytes after the state belong to someone else, and the loader must
        // neither take them for a pin nor report them as a damaged one; the log is checked for
        // that below.
        EXPECT_EQ(loaded->wall_pin_pending(), due);
        EXPECT_EQ(in->r_u32(0, "next"), next_state) << "the next state where it was written";
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(in->unread(), 0);
        EXPECT_FALSE(log.has_error());
    }
}

} // namespace dagger_test
