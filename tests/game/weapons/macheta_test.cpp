// The machete through its registration, without a level: its record in
// file order in both archive layouts and across the static-data version
// that turns the ammunition classes from names into identifiers, the blow
// cartridges' fixed speed and materials, the record saved back, a record cut
// inside the machete's keys, and the pair the registry makes.

#include <gtest/gtest.h>

#include <vector>

#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "core/strings/u_identifier.h"
#include "formats/content_writers.h"
#include "game/weapons/melee/macheta.h"
#include "game/weapons/weapons_kinds.h"
#include "game_data/macheta_writer.h"
#include "game/items/inventory.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/game/game_material.h"

namespace macheta_test {

using manager = object_manager_hud<macheta_kind, macheta_hud_item_kind, 0>;
using record = manager::object_hud::static_params;

// The two melee materials at indices of their own.
class melee_materials final : public game_material::library {
public:
    // Two different values, so a check on a blow's material can tell which of the two names was
    // looked up.
    static constexpr u16 macheta_index = 7, melee_index = 8;
    // The library is installed for the object's lifetime only: the destructor installs null, so a
    // test that creates none of these runs without materials. Copying is deleted because a copy's
    // destructor would uninstall the library while the first object still lives.
    melee_materials() { game_material::install(this); }
    ~melee_materials() override { game_material::install(nullptr); }
    melee_materials(const melee_materials&) = delete;
    melee_materials& operator=(const melee_materials&) = delete;

    // A name other than the two known ones gives no_material, so a wrong or misspelt lookup shows
    // up as a failed material check.
    u16 find(const str_shared& name) const override
    {
        if (name == str_shared("macheta"))
            return macheta_index;
        if (name == str_shared("melee"))
            return melee_index;
        return no_material;
    }
};

// Callers pass temporaries such as written(...), which end with the statement while the archive is
// read later, so the reader must hold bytes of its own.
u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

// The version reaches the writer through these fields alone: written() passes no separate version
// to macheta_static_record.
vfx::weapon_record_fields weapon_fields(u16 version)
{
    vfx::weapon_record_fields weapon;
    weapon.version = version;
    weapon.hud_fire_bone = weapon.hud_shell_bone = "";
    return weapon;
}

// Neighbouring fields get different values, and motions and tracks carry their index in the name,
// so a field read out of order shows as a wrong value and not as a match by chance.
vfx::macheta_fields machete_fields()
{
    vfx::macheta_fields fields;
    fields.snd_knife_ai_type = 4;
    fields.snd_melee_ai_type = 6;
    fields.snd_attack_knife = "weapons\\macheta_swing";
    fields.snd_attack_melee = "weapons\\macheta_punch";
    for (size_t i = 0; i < std::size(fields.motions); ++i)
        fields.motions[i] = "macheta_motion_" + std::to_string(i);
    for (size_t i = 0; i < std::size(fields.tracks); ++i)
        fields.tracks[i] = "macheta_track_" + std::to_string(i);
    // A blow carries its ammunition class both as an identifier and as a name, since the version
    // decides which of them a load ends up with. The third has an empty name on purpose, to
    // exercise that case in the older version.
    fields.blows[0] = {.ammo_class = 0xB1, .ammo_class_name = "ammo_knife", .cartridge = {.k_power = 3}};
    fields.blows[1] = {.ammo_class = 0xB2, .ammo_class_name = "ammo_melee", .cartridge = {.k_power = 1}};
    fields.blows[2] = {.ammo_class = 0xB3, .ammo_class_name = "", .cartridge = {.k_power = 5}};
    return fields;
}

vfx::bytes written(u16 version, u8 options)
{
    return vfx::macheta_static_record(weapon_fields(version), machete_fields(), options);
}

// Writes the same order that the tests read: the version first, because load takes it as an
// argument, then the machete's own part, then the view model's part. The cast selects the save of
// macheta::static_params, which knows nothing of the view model.
vfx::bytes saved(const record& r, u16 version, u8 options)
{
    return vfx::archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", version);
        static_cast<const macheta::static_params&>(r).save(out);
        r.hud.save(out, r.hud_model);
    });
}

TEST(macheta, its_record_reads_in_file_order_in_both_layouts_and_versions_and_saves_back)
{
    melee_materials materials;
    // 26 is the last version with class names and 30 has identifiers, so the pair covers both
    // sides of the change. Each is read in both layouts, which gives four runs.
    for (u16 version : {u16(26), u16(30)})
        for (u8 options : {u8(0), u8(1)}) {
            SCOPED_TRACE(testing::Message() << "version " << version << ", layout " << int(options));
            record r;
            u_archive_ptr in = reader_of(written(version, options));
            // The argument is evaluated before load begins, so the version is taken off the
            // archive first and load starts at the field after it.
            r.load(*in, in->r_u16(0, "version"));
            ASSERT_FALSE(in->failed());
            // Complements the check for failure: that one catches reading too much, this one
            // catches fields left over at the end.
            EXPECT_EQ(in->unread(), 0) << "every field read";
            EXPECT_EQ(r.event_hit_melee, str_shared("hit_melee"));
            EXPECT_EQ(r.event_fast_start, str_shared("fast_start"));
            EXPECT_EQ(r.snd_knife_ai_type, 4u);
            EXPECT_EQ(r.snd_melee_ai_type, 6u);
            ASSERT_EQ(r.sounds.size(), weapon_data::sound_count);
            EXPECT_EQ(r.motions[0].name, str_shared("macheta_motion_0")) << "anim_idle";
            EXPECT_EQ(r.motions[12].name, str_shared("macheta_motion_12")) << "anim_attack_hand";
            EXPECT_EQ(r.tracks[0], str_shared("macheta_track_0"));
            EXPECT_EQ(r.tracks[7], str_shared("macheta_track_7"));

            // An empty name is no class (all ones), as for every firearm's key,
            // not the checksum of no characters (0).
            const u32 named[3] = {u_identifier("ammo_knife").value(), u_identifier("ammo_melee").value(),
                                  u_identifier::invalid};
            // The expected class depends on the version. For the first blow, version 26 gives the
            // identifier computed from "ammo_knife", while version 30 gives 0xB1 as stored.
            const u32 ids[3] = {0xB1, 0xB2, 0xB3};
            const float powers[3] = {3, 1, 5};
            // Only the first blow takes the "macheta" material; the other two share "melee".
            const u16 blow_materials[3] = {melee_materials::macheta_index, melee_materials::melee_index,
                                           melee_materials::melee_index};
            for (u32 kind = 0; kind < macheta_data::blow_count; ++kind) {
                const ccartridge& c = r.cartridges[kind];
                EXPECT_EQ(c.ammo_class, version > 26 ? ids[kind] : named[kind]) << kind;
                EXPECT_EQ(c.k_power, powers[kind]) << kind << ": the cartridge's own section";
                // The speed is the same constant for the three blows, unlike the power, which
                // comes from each blow's own cartridge data (3, 1 and 5).
                EXPECT_EQ(c.k_speed, macheta_data::blow_speed) << kind;
                EXPECT_EQ(c.material, blow_materials[kind]) << kind;
            }

            // Saved as identifiers, it reads back to the same record.
            const vfx::bytes once = saved(r, 30, options);
            // The round trip compares one save with the next, not with the input bytes: a record
            // read at version 26 is saved at 30, so its bytes differ from what was read even when
            // nothing is lost.
            record again;
            u_archive_ptr back = reader_of(once);
            again.load(*back, back->r_u16(0, "version"));
            ASSERT_FALSE(back->failed());
            EXPECT_EQ(saved(again, 30, options), once);
            for (u32 kind = 0; kind < macheta_data::blow_count; ++kind)
                EXPECT_EQ(again.cartridges[kind].ammo_class, r.cartridges[kind].ammo_class);
        }
}

// No melee_materials object exists here, so the lookups find no library entries. The load must
// still finish and leave each cartridge with no_material.
TEST(macheta, without_the_melee_materials_its_blows_have_none)
{
    record r;
    u_archive_ptr in = reader_of(written(30, 0));
    r.load(*in, in->r_u16(0, "version"));
    for (const ccartridge& c : r.cartridges)
        EXPECT_EQ(c.material, game_material::library::no_material);
}

TEST(macheta, a_record_cut_inside_its_keys_fails_and_keeps_the_defaults_after_the_cut)
{
    const vfx::bytes whole = written(30, 0);
    // Measures where the machete's own keys begin: the version and the common weapon part, written
    // in the same layout (0) and version (30) as the whole record. A different layout or version
    // here would move the cuts to other fields.
    const vfx::bytes weapon_only = vfx::archive_bytes(0, [](u_archive& out) {
        out.w_u16(0, "version", "u16", 30);
        vfx::write_weapon_part(out, weapon_fields(30));
    });
    // Where the cut falls, and whether the tracks were read before it.
    const struct {
        // The first two cuts fall 6 and 120 bytes after the weapon part, before the tracks are
        // complete. The last drops only the final 20 bytes, which lie after the tracks.
        size_t cut;
        bool tracks_read;
    } cuts[] = {{weapon_only.size() + 6, false}, {weapon_only.size() + 120, false}, {whole.size() - 20, true}};
    for (const auto& row : cuts) {
        SCOPED_TRACE(row.cut);
        ASSERT_LT(row.cut, whole.size());
        const vfx::bytes part(whole.begin(), whole.begin() + std::ptrdiff_t(row.cut));
        support::log_capture log;
        record r;
        u_archive_ptr in = reader_of(part);
        r.load(*in, in->r_u16(0, "version"));
        EXPECT_TRUE(in->failed());
        // The last track stands for them all: it has text only if reading got past the whole list.
        EXPECT_EQ(r.tracks[7].size() != 0, row.tracks_read);
        EXPECT_EQ(r.sounds.size(), weapon_data::sound_count);
        // The third cartridge is the one furthest into the record, so its speed shows that the
        // fixed values are applied even after the archive has failed.
        EXPECT_EQ(r.cartridges[2].k_speed, macheta_data::blow_speed) << "every blow is fixed, read or not";
    }
}

TEST(macheta, the_registry_makes_the_machete_with_its_own_view_model)
{
    manager managers{CLSID_WEAPON_MACHETA};
    // The record is cached under the pair of class and number, and the object is then made by the
    // number alone, so the 3 here and in object_instance must agree.
    record* r = managers.cache().load_static_data({CLSID_WEAPON_MACHETA, 3}, reader_of(written(30, 1)));
    ASSERT_NE(r, nullptr);
    auto* object = static_cast<uobject*>(managers.object_instance(3));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->params, r);
    weapon* blade = object->dcast_weapon();
    ASSERT_NE(blade, nullptr);
    EXPECT_EQ(blade->dcast_weapon_magazined(), nullptr) << "a hand weapon, not a firearm";
    auto* machete = static_cast<macheta*>(blade);
    EXPECT_EQ(machete->dcast_macheta(), machete);
    EXPECT_EQ(machete->macheta_record().snd_knife_ai_type, 4u);

    // The view model is made and destroyed through its container while the object still exists;
    // the object goes last.
    chud_item* item = object->dcast_chud_item_container()->do_create_hud_item();
    ASSERT_NE(item, nullptr);
    object->dcast_chud_item_container()->do_destroy_hud_item();
    factory_destroy(object);
}

// ---- the state machine -----------------------------------------------------------------------

// Every state entered, in order.
class entered_states final : public weapon_state_listener {
public:
    // Only the new state is kept, so a test can compare the whole path through the machine,
    // including the final return to rest.
    void on_weapon_state(u8, u8 new_state) override { states.push_back(new_state); }
    void on_weapon_gone(weapon&) override {}
    std::vector<u8> states;
};

// A machete from the registry, held by nobody (so no blow is fired), at rest.
class machete_states : public ::testing::Test {
protected:
    static constexpr u32 fire = 29, aim = 30, reload = 31, pressed = 1, released = 2;

    // Loads a record, makes the machete from it and puts it at rest, with current and target state
    // both 0. The listener is added last, so none of this setup can appear in the log.
    void SetUp() override
    {
        vfx::macheta_fields fields = machete_fields();
        for (std::string& track : fields.tracks)
            track.clear();
        vfx::weapon_record_fields weapon = weapon_fields(30);
        // A value chosen to be recognised again: its_queries expects exactly this from
        // fire_dispersion.
        weapon.shot.dispersion_base = 0.25f;
        (void)managers.cache().load_static_data({CLSID_WEAPON_MACHETA, 1},
                                                reader_of(vfx::macheta_static_record(weapon, fields)));
        object = static_cast<uobject*>(managers.object_instance(1));
        ASSERT_NE(object, nullptr);
        blade = static_cast<macheta*>(object->dcast_weapon());
        blade->do_hack_state(0);
        blade->target_state(0);
        blade->add_state_listener(&log);
    }
    // Runs even when an ASSERT in SetUp stopped early, so the object may be null. The machete is
    // destroyed here, before the fixture's members, and so never outlives its manager or the
    // listener registered with it.
    void TearDown() override
    {
        if (object)
            factory_destroy(object);
    }

    // Delivers a press and then runs one step of the state machine, so the caller can check the
    // state at once. The action must return true even for a press that changes nothing, such as
    // reload.
    void press(u32 kind)
    {
        EXPECT_TRUE(blade->action(kind, pressed, 0));
        blade->update_fsm();
    }
    // No motion is played in these tests, so its end is reported by hand, for the state the blade
    // is in. This is what moves an attack on to its next state.
    void end_motion() { blade->on_animation_end(str_shared(), blade->current_state()); }
    void tag(const char* name)
    {
        uskeleton::time_tag t;
        t.name = str_shared(name);
        blade->on_event(t, 0, 0);
    }

    manager managers{CLSID_WEAPON_MACHETA};
    uobject* object = nullptr;
    macheta* blade = nullptr;
    entered_states log;
};

// The presses all arrive before the first motion ends, so they only pick the path; the ends then
// walk it. One press gives 67, 68 and rest, a second turns the follow-up into 69 then 70, a third
// replaces 70 with 71, and a fourth adds nothing.
TEST_F(machete_states, fire_presses_chain_the_blade_combo)
{
    const struct {
        int presses;
        std::vector<u8> states;
    } rows[] = {
        {1, {67, 68, 0}},
        {2, {67, 69, 70, 0}},
        {3, {67, 69, 71, 0}},
        {4, {67, 69, 71, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.presses);
        log.states.clear();
        for (int i = 0; i < row.presses; ++i)
            press(fire);
        // The limit of 8 entries only stops an endless loop; the longest expected path has 4.
        while (blade->current_state() != 0 && log.states.size() < 8)
            end_motion();
        EXPECT_EQ(log.states, row.states);
        EXPECT_EQ(blade->target_state(), 0);
    }
}

TEST_F(machete_states, an_attack_ending_toward_a_target_the_combo_does_not_know_is_logged_and_left_to_the_weapon)
{
    support::log_capture lines;
    press(fire);
    ASSERT_EQ(blade->current_state(), 67);
    // Sets by hand a target that presses do not produce: 72 is no continuation of 67, so the end
    // of the motion must leave the state alone.
    blade->target_state(macheta_data::fast_attack);
    end_motion();
    EXPECT_TRUE(lines.has("STATE = 67   TARGET_STATE = 72"));
    EXPECT_EQ(blade->current_state(), 67);
}

TEST_F(machete_states, reload_is_ignored_and_aim_asks_for_the_hand_attack_only_at_rest)
{
    press(reload);
    EXPECT_TRUE(log.states.empty());
    press(fire);
    press(aim);
    EXPECT_EQ(blade->current_state(), 67);
    EXPECT_EQ(blade->target_state(), 67) << "aim while attacking does nothing";
    // Two ends are needed to come to rest after a single fire press: 67 to 68, then 68 to 0.
    end_motion();
    end_motion();
    ASSERT_EQ(blade->current_state(), 0);

    log.states.clear();
    press(aim);
    EXPECT_EQ(blade->current_state(), 3) << "the hand attack";
    // The hit tag arrives in the middle of the attack and must not change the state, which is why
    // the log holds just 3 and 0.
    tag("hit_alt");
    end_motion();
    EXPECT_EQ(log.states, (std::vector<u8>{3, 0}));
    EXPECT_EQ(blade->target_state(), 0);
    EXPECT_TRUE(blade->action(fire, released, 0)) << "a release changes nothing";
    EXPECT_EQ(blade->target_state(), 0);
}

// Follows the blow counter: 0, then 1 at the start tag, 2 after the first miss with the state
// still 72. A miss at 2 leads to 74, and the end of that motion hides the blade (14) and resets
// the counter to 0.
TEST_F(machete_states, a_fast_attack_that_misses_tries_once_more_then_puts_the_blade_away)
{
    blade->do_state_switch(macheta_data::fast_attack, 1);
    EXPECT_TRUE(blade->is_item_busy());
    EXPECT_TRUE(blade->need_crosshair());
    tag("fast_start");
    EXPECT_EQ(blade->fast_blows(), 1);
    tag("hit_fast");
    // The bullet's notice and the direct call together cost a single retry: the counter goes from
    // 1 to 2, not further.
    blade->on_my_bullet_missed();
    blade->on_missed();
    EXPECT_EQ(blade->fast_blows(), 2) << "the retry";
    EXPECT_EQ(blade->current_state(), 72);
    blade->on_missed();
    EXPECT_EQ(blade->current_state(), 74) << "the second miss";
    EXPECT_TRUE(blade->need_crosshair());
    blade->on_missed();
    EXPECT_EQ(blade->fast_blows(), 2) << "outside 72 the retry does nothing";
    end_motion();
    EXPECT_EQ(blade->current_state(), 14);
    EXPECT_EQ(blade->fast_blows(), 0);
    EXPECT_FALSE(blade->need_crosshair());
}

TEST_F(machete_states, a_fast_hit_puts_the_blade_away_and_only_the_fast_attack_hears_of_its_blows)
{
    // At rest, neither a hit nor a miss may start anything. The same hit notice during the fast
    // attack moves the blade to 73.
    blade->on_my_bullet_hit(uobject::object_ref(), {});
    blade->on_my_bullet_missed();
    EXPECT_EQ(blade->current_state(), 0);
    blade->do_state_switch(macheta_data::fast_attack, 1);
    tag("fast_start");
    blade->on_my_bullet_hit(uobject::object_ref(), {});
    EXPECT_EQ(blade->current_state(), 73);
    EXPECT_FALSE(blade->is_item_busy());
    end_motion();
    EXPECT_EQ(blade->current_state(), 14);
    EXPECT_EQ(blade->fast_blows(), 0);
}

TEST_F(machete_states, its_queries)
{
    EXPECT_EQ(blade->slot_priority(), 1u);
    EXPECT_TRUE(blade->is_triggered(0x2000, 0));
    // 0x2001 is accepted like 0x2000, so the query is not a comparison with one exact value.
    EXPECT_TRUE(blade->is_triggered(0x2001, 0));
    EXPECT_FALSE(blade->is_triggered(0x1000, 0));
    EXPECT_FLOAT_EQ(blade->fire_dispersion(true), 0.25f) << "the base alone";
    EXPECT_FALSE(blade->is_item_busy());
    EXPECT_FALSE(blade->need_crosshair());
    blade->fast_activate();
    EXPECT_EQ(blade->current_state(), 0) << "no living holder: nothing";
    // Goes to the hidden state directly, with no motion end in between, unlike the other ways of
    // putting the blade away tested here.
    blade->inventory_hud_destroy();
    EXPECT_EQ(blade->current_state(), 14);
}

// A body that counts the melee notices of its blade.
class listening_body final : public base_npc {
public:
    void notify_melee_src() override { ++melee_starts; }
    int melee_starts = 0;
};

TEST_F(machete_states, the_first_blow_of_a_combo_tells_its_holding_body_that_a_melee_attack_starts)
{
    listening_body body;
    body.health = 100;
    object->parent = uobject::object_ref(&body);
    press(fire);
    EXPECT_EQ(blade->current_state(), macheta_data::first_attack);
    EXPECT_EQ(body.melee_starts, 1);
    press(fire);
    press(fire);
    // The log is not cleared between the two combos, so the limit covers both: three presses enter
    // 4 states and the later single press 3 more, which makes 7, below 12.
    while (blade->current_state() != 0 && log.states.size() < 12)
        end_motion();
    EXPECT_EQ(body.melee_starts, 1) << "once a combo, at its first blow";
    press(fire);
    EXPECT_EQ(body.melee_starts, 2) << "the next combo";
    while (blade->current_state() != 0 && log.states.size() < 12)
        end_motion();
    // The body is local to this test while the machete lives until TearDown, so the parent must be
    // cleared before the body goes. It also sets up the last check, a notice with nobody to
    // receive it.
    object->parent = uobject::object_ref();
    blade->notify_melee_src();
    EXPECT_EQ(body.melee_starts, 2) << "no holder, no notice";
}

// A player carrying an inventory that records the steps told to it.
class step_log final : public inventory {
public:
    // The slot of the item's report (the step's second parameter).
    void on_fsm_step(int, u32 slot, int, int, int, int, int, int, int, int, int, int) override { steps.push_back(slot); }
    std::vector<u32> steps;
};
// Hands out its own member, so the recorded steps can be read from the player directly and live as
// long as it does.
class stepping_player final : public cplayer {
public:
    ::inventory* player_inventory() const override { return const_cast<step_log*>(&items); }
    step_log items;
};

TEST_F(machete_states, its_holder_hears_step_255_when_it_is_put_away_and_step_11_when_its_view_model_goes)
{
    gtl::intrusive_ptr<stepping_player> holder{new stepping_player};
    object->parent = uobject::object_ref(holder.get());
    // Starts the hiding state; the end of its motion brings 14, and only then is the step
    // expected.
    blade->do_state_switch(13, 1);
    end_motion();
    EXPECT_EQ(blade->current_state(), 14);
    EXPECT_EQ(holder->items.steps, (std::vector<u32>{macheta_data::hidden_step}));
    blade->on_after_hud_item_destroy();
    // Comparing the whole list checks the order and also that neither step was told twice.
    EXPECT_EQ(holder->items.steps, (std::vector<u32>{macheta_data::hidden_step, macheta_data::view_gone_step}));
    object->parent = uobject::object_ref();
    blade->on_after_hud_item_destroy();
    EXPECT_EQ(holder->items.steps.size(), 2u) << "no holder, no step";
}

} // namespace macheta_test
