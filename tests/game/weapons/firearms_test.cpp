// The seven firearms through their registrations, without a level: each
// record before loading and after (both chains in file order, in both
// archive layouts and across the static-data key version, saved back byte
// for byte), the registration's view model shared by one holder at a time
// and its release (the hud model's skeleton cleared while the hud item
// still lives), objects made without parameters, and the firearm's
// queries by state, load and attachments.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "core/strings/u_identifier.h"
#include "game/items/inventory.h"
#include "game/weapons/firearms.h"
#include "game/weapons/magazined/weapon_magazined_params.h"
#include "objects/base/cplayer.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/particle_effects.h"
#include "uRender/lights/light_proxy.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/game/ui_item.h"
#include "game_data/weapon_data_writer.h"

namespace firearms_test {

u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

// Ties a firearm's world class, view class and class id to the manager and record types derived
// from them, so one fixture can run the same checks on seven registrations. The record type comes
// from the manager, which makes it the combined one with both the world chain and the hud part.
template <class World, class View, u32 ClassId>
struct firearm {
    using T = World;
    using H = View;
    using manager = object_manager_hud<T, H, 0>;
    using record = typename manager::object_hud::static_params;
    static constexpr u32 class_id = ClassId;
};

using hellbreath = firearm<weapon_hellbreath, weapon_hellbreath_hud_item, CLSID_WEAPON_HELLBREATH>;
using abzac = firearm<weapon_abzac, weapon_abzac_hud_item, CLSID_WEAPON_ABZAC>;
using revolver = firearm<weapon_revolver, weapon_revolver_hud_item, CLSID_WEAPON_REVOLVER>;
using duplet = firearm<weapon_duplet, weapon_duplet_hud_item, CLSID_WEAPON_DUPLET>;
using uboynicheg = firearm<weapon_uboynicheg, weapon_uboynicheg_hud_item, CLSID_WEAPON_UBOYNICHEG>;
using flamethrower = firearm<weapon_flamethrower, weapon_flamethrower_hud_item, CLSID_WEAPON_FLAMETHROWER>;
using medved = firearm<weapon_medved, weapon_medved_hud_item, CLSID_WEAPON_MEDVED>;

std::string class_name(u32 class_id)
{
    for (const std::string& name : vfx::firearm_classes())
        if (class_id_of(name.c_str()) == class_id)
            return name;
    return {};
}

// Holds the ammunition class both as an identifier and as a name, so the same fields can be
// written for versions on either side of the change of key format. The empty-reload camera track
// is left unset, which makes the loaded record fall back to "reload_kick".
vfx::firearm_fields loaded_fields()
{
    vfx::firearm_fields fields;
    fields.ammo_class = 0xA110;
    fields.ammo_class_name = "ammo_545";
    fields.cartridge = {.k_power = 2, .type = 1};
    fields.max_bullets_in_burrel = 1;
    fields.mag_size = 30;
    fields.shells_reload = "shell_in";
    fields.spawner_keys = {7, 9};
    fields.reload_camera_track = "reload_kick";
    fields.aim_idle_comp_camera_track = "aim_comp";
    fields.grenade_keys = {0xB0, 0xB1};
    fields.grenade_names = {"grenade_a", ""};
    fields.flame_sdata_key = 0xF1A;
    return fields;
}

vfx::weapon_record_fields weapon_fields(u16 version)
{
    vfx::weapon_record_fields weapon;
    weapon.version = version;
    weapon.hud_fire_bone = weapon.hud_shell_bone = "";
    return weapon;
}

// The firearm part (the launcher's record has a cartridge of its own too).
const weapon_magazined_static_params& firearm_part(const weapon_magazined_static_params& record)
{
    // The conversion to the base happens at the call, so a member named through the result is
    // looked up in the firearm part alone and is not ambiguous in a record with two cartridges.
    return record;
}

// A skeleton that records its clears and whether the record's hud item
// still lived at the first.
class clearing_skeleton final : public uskeleton::skeleton {
public:
    // Only the first clear looks at the hud item; a later one would overwrite the answer with the
    // state after the release.
    void clear() override
    {
        if (clears++ == 0)
            item_alive = watched.get() != nullptr;
    }
    int clears = 0;
    bool item_alive = false;
    gtl::weak_ptr<chud_item> watched;
};

// The skeleton is a member, so it lives exactly as long as the model. A test that wants to read
// the counters after a record is released has to hold a reference to the model of its own.
class skeletal_model final : public urender::model {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uskeleton::skeleton* control() override { return &bones; }
    clearing_skeleton bones;
};

// The manager is a member and so is fresh in each test, with an empty cache. The order of calls
// matters: loaded() puts a record into the cache under its static id, and made() then creates an
// object that finds its parameters there. An object from made() goes back through factory_destroy,
// while the record stays with the cache.
template <class F>
class firearms : public ::testing::Test {
protected:
    using record = typename F::record;
    using T_params = typename F::T::static_params;

    vfx::bytes written(u16 version, u8 options) const
    {
        return vfx::firearm_static_record(class_name(F::class_id), weapon_fields(version), loaded_fields(), options);
    }
    static vfx::bytes saved(const record& r, u16 version, u8 options)
    {
        return vfx::archive_bytes(options, [&](u_archive& out) {
            out.w_u16(0, "version", "u16", version);
            // The record's own chain is named through the cast and the hud part follows it, since
            // the file has the world chain first. The bytes compared later depend on this order.
            static_cast<const T_params&>(r).save(out);
            r.hud.save(out, r.hud_model);
        });
    }
    record* loaded(u32 static_id, u16 version = 30, u8 options = 0)
    {
        return managers.cache().load_static_data({F::class_id, static_id}, reader_of(written(version, options)));
    }
    uobject* made(u32 static_id)
    {
        return static_cast<uobject*>(managers.object_instance(static_id));
    }

    typename F::manager managers{F::class_id};
};

using the_seven = ::testing::Types<hellbreath, abzac, revolver, duplet, uboynicheg, flamethrower, medved>;
TYPED_TEST_SUITE(firearms, the_seven);

TYPED_TEST(firearms, a_record_before_loading_holds_none_and_releases_nothing)
{
    // Created and deleted by hand, so the destructor of a record that was never loaded runs inside
    // the test and has to cope with empty references.
    auto* fresh = new typename TypeParam::record;
    EXPECT_EQ(fresh->anim_mainspring_pos, 0xFFFF);
    EXPECT_EQ(fresh->hud.anim_bolt_shoot, 0xFFFF);
    EXPECT_EQ(fresh->hud.anim_bolt_reload, 0xFFFF);
    const ccartridge zero{};
    EXPECT_EQ(firearm_part(*fresh).cartridge.k_power, zero.k_power);
    EXPECT_EQ(firearm_part(*fresh).cartridge.material, 0);
    EXPECT_EQ(firearm_part(*fresh).cartridge.ammo_class, 0u);
    EXPECT_FALSE(firearm_part(*fresh).cartridge.tracer_mesh);
    EXPECT_EQ(fresh->anim_reload.count, 0u);
    EXPECT_EQ(fresh->anim_reload.name, str_shared::empty);
    EXPECT_EQ(fresh->shells_reload, str_shared::empty);
    EXPECT_TRUE(fresh->weapon_items_spawner.empty());
    EXPECT_FALSE(fresh->hud.bomb_texture);
    EXPECT_FALSE(fresh->hud.dynamite_texture);
    EXPECT_EQ(fresh->hud.reload_camera_track, str_shared::empty);
    EXPECT_FALSE(fresh->hud_item);
    EXPECT_EQ(fresh->hud_item_weak.get(), nullptr);
    delete fresh;
}

// A static-data key (the firearms' ammunition classes, the machete's
// blows) is a name up to version 26 and an identifier after; an empty name
// is no key (all ones), not the checksum of no characters (0).
TEST(static_data_key, is_a_name_up_to_version_26_an_identifier_after_and_none_for_an_empty_name)
{
    struct row {
        u16 version;
        const char* name;
        u32 id;
        u32 expected;
    };
    // Versions 26 and 27 sit on the two sides of the change of format. An empty name becomes the
    // invalid id, but a stored identifier of 0 is passed on as 0: the replacement applies to names
    // alone.
    const row rows[] = {{26, "ammo_545", 0, u_identifier("ammo_545").value()},
                        {26, "", 0, u_identifier::invalid},
                        {27, nullptr, 0xA110, 0xA110},
                        {30, nullptr, 0, 0}};
    for (const row& r : rows)
        for (u8 options : {u8(0), u8(1)}) {
            const vfx::bytes data = vfx::archive_bytes(options, [&](u_archive& out) {
                if (r.name)
                    out.w_str(0, "gold_ammo_class", "stringz", str_shared(r.name));
                else
                    out.w_u32(0, "gold_ammo_class", "u32", r.id);
            });
            u_archive_ptr in = reader_of(data);
            EXPECT_EQ(read_static_data_key(*in, "gold_ammo_class", r.version), r.expected)
                << r.version << " '" << (r.name ? r.name : "(id)") << "' " << int(options);
            EXPECT_FALSE(in->failed());
        }
}

TYPED_TEST(firearms, both_chains_read_in_file_order_and_save_back)
{
    for (u16 version : {u16(26), u16(30)})
        for (u8 options : {u8(0), u8(1)}) {
            const vfx::bytes data = this->written(version, options);
            typename TypeParam::record r;
            u_archive_ptr in = reader_of(data);
            r.load(*in, in->r_u16(0, "version"));
            ASSERT_FALSE(in->failed()) << version << " " << int(options);
            EXPECT_EQ(in->unread(), 0) << "every field read";
            EXPECT_EQ(r.mag_size, 30u);
            EXPECT_EQ(firearm_part(r).cartridge.k_power, 2.0f);
            // Version 26 stores "ammo_545" and the record keeps its identifier; version 30 stores
            // 0xA110 directly. Reading the wrong form could also shift the fields after it, which
            // is what failed() and unread() guard against.
            EXPECT_EQ(firearm_part(r).cartridge.ammo_class, version > 26 ? 0xA110u : u_identifier("ammo_545").value());
            EXPECT_EQ(r.shells_reload, str_shared("shell_in"));
            ASSERT_EQ(r.weapon_items_spawner.size(), 2u);
            EXPECT_EQ(r.weapon_items_spawner[1].att_sdata_key, 9u);
            EXPECT_EQ(r.hud.reload_camera_track, str_shared("reload_kick"));
            EXPECT_EQ(r.hud.reload_empty_camera_track, str_shared("reload_kick")) << "empty takes the reload track";
            EXPECT_EQ(r.hud.aim_idle_comp_camera_track, str_shared("aim_comp"));
            EXPECT_EQ(r.hud.rangefinder_font_color, 0xFFFF8000u) << "(255, 128, 0, 255) as 0xAARRGGBB";
            EXPECT_EQ(r.anim_mainspring_pos, 0xFFFF) << "no view model: no motion";
            if (version > 26 && options == 1) {
                vfx::firearm_fields expected = loaded_fields();
                // Loading replaced the empty track name with the reload track, and saving writes
                // what the record now holds, so the expected data has the name filled in.
                expected.reload_empty_camera_track = "reload_kick";
                EXPECT_EQ(this->saved(r, version, options),
                          vfx::firearm_static_record(class_name(TypeParam::class_id), weapon_fields(version), expected,
                                                     options));
            }
        }
}

TYPED_TEST(firearms, one_record_per_key_in_key_order_and_one_holder_of_its_view_model)
{
    // Loaded in the order 5, 2 so that finding 2 at index 0 proves the cache sorts by key and does
    // not keep the order of loading.
    auto* record_5 = this->loaded(5);
    auto* record_2 = this->loaded(2);
    ASSERT_EQ(this->managers.cache().cached(), 2u);
    EXPECT_EQ(this->managers.cache().cached_key(0).static_id, 2u);
    EXPECT_EQ(this->managers.cache().cached_key(1).static_id, 5u);
    uobject* first = this->made(5);
    // Two objects made from one static id share one record, and through it one view model, which
    // the hold below hands to one of them at a time.
    uobject* second = this->made(5);
    ASSERT_EQ(first->params, record_5);
    EXPECT_EQ(second->params, record_5);
    EXPECT_NE(record_2, record_5);
    EXPECT_EQ(first->update_type_initial(), 0x2000u);

    chud_item_container* one = first->dcast_chud_item_container();
    chud_item_container* two = second->dcast_chud_item_container();
    chud_item* item = one->do_create_hud_item();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(two->do_create_hud_item(), nullptr) << "held by the first";
    // An extra reference keeps the item alive after its holder lets go. The record's weak pointer
    // can then find it, and the second container gets the same item instead of a new one.
    gtl::intrusive_ptr<chud_item> kept(item);
    one->do_destroy_hud_item();
    EXPECT_EQ(two->do_create_hud_item(), item) << "still alive elsewhere: reused";
    two->do_destroy_hud_item();
    // do_destroy_hud_item has already dropped the record's strong reference, so this one is the
    // last and the weak pointer turns null.
    kept.reset();
    EXPECT_EQ(record_5->hud_item_weak.get(), nullptr) << "its last reference went";
    weapon_magazined* gun = first->dcast_weapon_magazined();
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->ammo_sdata_key(), 0xA110u) << "the record's default cartridge";
    // Compared by address: the query returns the record's own string and not a copy, so the
    // reference is good only while the record is.
    EXPECT_EQ(&gun->idle_comp_track(), &record_5->hud.aim_idle_comp_camera_track) << "made for the query";
    factory_destroy(first);
    factory_destroy(second);

    auto* bare = static_cast<uobject*>(this->managers.cache().create_object());
    EXPECT_EQ(bare->params, nullptr) << "constructed, no parameters";
    factory_destroy(bare);
}

TYPED_TEST(firearms, releasing_a_record_clears_its_skeleton_before_its_hud_item_goes)
{
    auto* r = this->loaded(1);
    gtl::intrusive_ptr<skeletal_model> model(new skeletal_model);
    r->hud_model = model;
    uobject* holder = this->made(1);
    chud_item* item = holder->dcast_chud_item_container()->do_create_hud_item();
    ASSERT_NE(item, nullptr);
    model->bones.watched = item;
    // The test destroys the object without calling do_destroy_hud_item, so the record's strong
    // reference still holds the hud item. clear_cache() is then what drops it, and the skeleton's
    // first clear can tell whether that came before or after.
    factory_destroy(holder);
    this->managers.clear_cache();
    EXPECT_EQ(model->bones.clears, 1);
    EXPECT_TRUE(model->bones.item_alive) << "the skeleton first, then the references";
    EXPECT_EQ(model->bones.watched.get(), nullptr) << "the record's strong reference went with it";
    EXPECT_EQ(this->managers.cache().cached(), 0u);
}

// ---- queries -------------------------------------------------------------------------------

class abzac_queries : public firearms<abzac> {
protected:
    void SetUp() override
    {
        params = loaded(1);
        object = made(1);
        gun = object->dcast_weapon_magazined();
    }
    // Runs before the fixture's members are destroyed, so the object goes while the manager and
    // its record still exist.
    void TearDown() override { factory_destroy(object); }

    // The target is written on each call, 0 when none is given, so a target from an earlier row
    // cannot carry over into the next.
    void in_state(u8 state, u8 target = 0)
    {
        gun->do_hack_state(state);
        gun->target_state(target);
    }

    record* params = nullptr;
    uobject* object = nullptr;
    weapon_magazined* gun = nullptr;
};

TEST_F(abzac_queries, an_empty_firearm_neither_kills_nor_fires_in_any_state)
{
    for (u8 state = 0; state < 67; ++state) {
        in_state(state);
        EXPECT_FALSE(gun->can_kill()) << int(state);
        EXPECT_FALSE(gun->ready_to_kill()) << int(state);
        EXPECT_FALSE(gun->is_firing()) << int(state);
        EXPECT_FALSE(gun->sp_can_fire()) << int(state);
    }
    // The chamber is filled first: of 3 cartridges 1 goes into the barrel, which holds one, and
    // the remaining 2 into the magazine.
    gun->ammo_loaded(3);
    EXPECT_EQ(gun->barrel, 1u);
    EXPECT_EQ(gun->magazine, 2u);
    in_state(5);
    EXPECT_TRUE(gun->is_firing());
    EXPECT_TRUE(gun->ready_to_kill());
    in_state(1);
    EXPECT_FALSE(gun->sp_can_fire()) << "friend idle";
    EXPECT_EQ(gun->units_loaded(), 3u);
}

TEST_F(abzac_queries, reloading_states_and_the_underbarrel_reload_by_its_target)
{
    // States 9, 45 and 66 reload with no target set; 34 and 54 are judged by the target. In 34 a
    // target of 5 is a reload and 3 is not, and 0x83, which is 3 with the top bit set, answers the
    // same as 3. A target of 9 in state 0 counts for nothing, since the state itself is not a
    // reload.
    struct row {
        u8 state, target;
        bool reloading;
    } rows[] = {{9, 0, true},   {45, 0, true},  {66, 0, true},  {34, 0, false}, {34, 3, false},
                {34, 0x83, false}, {34, 5, true}, {54, 9, true}, {54, 0, false}, {0, 9, false}};
    for (const row& r : rows) {
        in_state(r.state, r.target);
        EXPECT_EQ(gun->is_reloading(), r.reloading) << int(r.state) << " " << int(r.target);
    }
}

TEST_F(abzac_queries, a_full_magazine_takes_no_reload_and_loading_stops_at_its_size)
{
    EXPECT_FALSE(gun->can_reloading()) << "no ammunition carried";
    // The last argument set to 1 asks what a load would give without doing it. The size is 30 with
    // one cartridge chambered, so a load from empty leaves 30 - 1 = 29 in the magazine, and 29 is
    // the result.
    EXPECT_EQ(gun->reload_magazine(12, 1, 1), 29u) << "no holder, no view model: the forced load's magazine";
    EXPECT_EQ(gun->ammo_loaded(), 0u) << "a check changes nothing";
    gun->fake_reload();
    EXPECT_EQ(gun->ammo_loaded(), 0u) << "shown, not loaded";
    EXPECT_EQ(gun->reload_magazine(12, 0, 0), 0u) << "no box to load from";
    EXPECT_EQ(gun->reload_magazine(12, 1, 0), 29u);
    EXPECT_EQ(gun->ammo_loaded(), 30u);
    EXPECT_EQ(gun->available_ammo_count(false, 0), 29u);
    EXPECT_EQ(gun->reload_magazine(5, 1, 0), 29u) << "full: the magazine as it is";
    EXPECT_FALSE(gun->can_reloading());
}

// Magazine and chamber add without wrapping: a full weapon is never reloaded.
TEST_F(abzac_queries, the_count_with_the_chamber_saturates_and_a_full_weapon_takes_no_reload)
{
    // Set so that a lack of ammunition cannot be the reason for the refusal below; the full count
    // has to be.
    gun->vs_unlimited_ammo(true);
    gun->barrel = 1;
    // One more than this for the chambered cartridge would wrap a u32 to 0, and a full weapon
    // would then look empty and ask for a reload.
    gun->magazine = 0xFFFFFFFFu;
    EXPECT_EQ(gun->available_ammo_count(true, 0), 0xFFFFFFFFu);
    EXPECT_EQ(gun->available_ammo_count(false, 0), 0xFFFFFFFFu);
    EXPECT_FALSE(gun->can_reloading());
}

// The view model's start (each draw) cuts what the magazine and the chamber
// cannot hold, and keeps a cartridge chambered beside a full magazine.
TEST_F(abzac_queries, a_draw_keeps_the_chambered_cartridge_beside_a_full_magazine)
{
    gtl::intrusive_ptr<skeletal_model> model(new skeletal_model);
    params->hud_model = model;
    chud_item_container& views = *object->dcast_chud_item_container();
    const u32 size = gun->magazine_size(), chamber = gun->max_bullets_in_burrel();
    ASSERT_EQ(chamber, 1u);
    // With a size of 30 and a chamber of 1 the rows are 29, 30, 31 and 39 loaded. The first three
    // stay, 31 being a full magazine plus the chambered cartridge, and 39 is cut to 31. Cutting at
    // 30 would take the chambered cartridge away at each draw.
    struct row {
        u32 loaded, after;
    } rows[] = {{size - 1, size - 1}, {size, size}, {size + chamber, size + chamber}, {size + 9, size + chamber}};
    for (const row& r : rows) {
        gun->ammo_loaded(r.loaded);
        ASSERT_NE(views.create_hud_item(1), nullptr);
        EXPECT_EQ(gun->ammo_loaded(), r.after) << r.loaded;
        views.destroy_hud_item();
    }
}

TEST_F(abzac_queries, ignoring_ammunition_loads_one_bullet_into_an_empty_firearm)
{
    EXPECT_FALSE(gun->vs_ignore_ammo());
    EXPECT_EQ(gun->ammo_loaded(), 0u);
    gun->vs_ignore_ammo(true);
    EXPECT_TRUE(gun->vs_ignore_ammo());
    EXPECT_EQ(gun->ammo_loaded(), 1u);
    EXPECT_TRUE(gun->vs_ignore_ammo());
    EXPECT_EQ(gun->ammo_loaded(), 1u) << "only while empty";
}

TEST_F(abzac_queries, underbarrel_visibility_and_the_item_parameter_names)
{
    // 0x8000 brings out the tube and 0x10000 the gun. With both set, 0x18000, the tube wins and
    // the gun is not visible, so no row has both answers true.
    struct row {
        u64 flags;
        bool tube, gun;
    } rows[] = {{0, false, false}, {0x8000, true, false}, {0x10000, false, true}, {0x18000, true, false}};
    for (const row& r : rows) {
        gun->set_attaches(r.flags);
        EXPECT_EQ(gun->noobetube_visible(), r.tube) << r.flags;
        EXPECT_EQ(gun->noobegun_visible(), r.gun) << r.flags;
    }
    gun->reset_attaches();
    EXPECT_EQ(gun->attach_flags(), gun->weapon_record().attach_flags);
    inventory_item* item = object->dcast_inventory_item();
    EXPECT_STREQ(item->p1_u32(), "ammo_loaded");
    EXPECT_STREQ(item->p2_u32(), "ammo_balance");
    EXPECT_STREQ(item->p3_u32(), "ammunition");
    EXPECT_STREQ(item->p1_u32_editor(), "Weapon\\Ammo Loaded");
    EXPECT_STREQ(item->p3_u32_editor(), "Weapon\\Ammunition");
    EXPECT_EQ(item->dcast_weapon_magazined(), gun);
    for (u8 state : {0, 2, 26, 60}) {
        in_state(state);
        EXPECT_TRUE(gun->sp_can_switch_fire()) << int(state);
    }
    for (u8 state : {5, 9, 14}) {
        in_state(state);
        EXPECT_FALSE(gun->sp_can_switch_fire()) << int(state);
    }
}

TEST_F(abzac_queries, shells_drop_outside_the_underbarrel_states_and_attachment_ammunition)
{
    in_state(0);
    EXPECT_TRUE(gun->need_drop_shell()) << "the record names the shell locator";
    in_state(33);
    EXPECT_FALSE(gun->need_drop_shell());
    in_state(5);
    gun->attach_ammo = true;
    EXPECT_FALSE(gun->need_drop_shell());
}

TEST_F(abzac_queries, a_playing_muzzle_flame_is_drawn_after_the_model_and_a_stopped_one_is_not)
{
    support::particle_server render;
    render.logs.reserve(1);
    gun->flame_model = render.model_create_particles(str_shared("flame"));
    gun->flame_model->p_control()->play(m43f_identity, {0, 0, 0}, 1, 1);
    uscheduler_spu::renderstate state;
    object->update_renderable(state);
    ASSERT_GE(state.slots, 1u);
    // The flame takes the last slot, behind whatever the object adds for itself. Its transform is
    // passed by address, so the weapon's flame_xform has to stay in place while the render state
    // is in use.
    EXPECT_EQ(state.models[state.slots - 1], gun->flame_model);
    EXPECT_EQ(state.xforms[state.slots - 1], &gun->flame_xform);
    const u32 with_flame = state.slots;
    gun->stop_flame_particles();
    uscheduler_spu::renderstate stopped;
    object->update_renderable(stopped);
    EXPECT_EQ(stopped.slots, with_flame - 1);
    // Lets go of the model here: the particle server is a local of this test, while the weapon
    // lives on until TearDown.
    gun->flame_model = nullptr;
}

// A player holding one left-hand item in slot 19, which may or may not
// need the left hand's end motion.
class left_hand_holder final : public cplayer {
public:
    class held_item final : public inventory_item {
    public:
        bool can_take() const override { return true; }
        u32 units() const override { return 1; }
        bool need_LH_end() const override { return needs_end; }
        bool needs_end = false;
    };
    class one_item final : public inventory {
    public:
        // Answers for slot 19 only, and with null when no item is set, which is the case of a
        // left-hand slot whose item has gone.
        inventory_item* get_item(u32 slot, int) const override { return slot == 19 ? item : nullptr; }
        held_item* item = nullptr;
    };
    ::inventory* player_inventory() const override { return const_cast<one_item*>(&items); }
    held_item item;
    one_item items;
};

TEST_F(abzac_queries, the_muzzle_light_goes_when_the_underbarrel_gun_comes_out_or_goes_back)
{
    enum step { start_tubing, stop_tubing, left_hand };
    enum item { no_item, item_stays, item_ends };
    constexpr u64 gun_out = weapon_magazined::noobgun_flag, tube_out = weapon_magazined::noobtube_flag;
    // The light goes when the gun is the add-on in use: with both flags set the tube takes
    // precedence and the light stays. Stopping counts in states 31, 33 and 51 but not in 0 or 2.
    // For the left hand the state must be 31 or 34, and an item must be there that does not need
    // the end motion, or the light stays.
    struct row {
        step what;
        u8 state;
        u64 flags;
        item held;
        bool destroyed;
    } rows[] = {
        {start_tubing, 0, gun_out, no_item, true},   {start_tubing, 0, tube_out, no_item, false},
        {start_tubing, 0, 0, no_item, false},        {start_tubing, 0, gun_out | tube_out, no_item, false},
        {stop_tubing, 31, gun_out, no_item, true},   {stop_tubing, 51, gun_out, no_item, true},
        {stop_tubing, 33, gun_out, no_item, true},   {stop_tubing, 0, gun_out, no_item, false},
        {stop_tubing, 2, gun_out, no_item, false},   {stop_tubing, 31, tube_out, no_item, false},
        {left_hand, 31, gun_out, item_stays, true},  {left_hand, 34, gun_out, item_stays, true},
        {left_hand, 31, gun_out, item_ends, false},  {left_hand, 31, gun_out, no_item, false},
        {left_hand, 51, gun_out, item_stays, false}, {left_hand, 0, gun_out, item_stays, false},
        {left_hand, 31, tube_out, item_stays, false},
    };
    gtl::intrusive_ptr<left_hand_holder> holder(new left_hand_holder);
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "step " << int(r.what) << " in " << int(r.state) << " flags " << r.flags
                                        << " item " << int(r.held));
        gun->set_attaches(r.flags);
        in_state(r.state);
        holder->item.needs_end = r.held == item_ends;
        holder->items.item = r.held == no_item ? nullptr : &holder->item;
        gun->parent = uobject::object_ref(holder.get());
        // A left-hand slot whose item is not there makes the weapon busy:
        // only the left hand's rows hold one.
        gun->left_hand_slot = r.what == left_hand ? 19 : weapon::slot_none;
        // A new light with time left in each row, because the row before may have destroyed the
        // last one. A destroyed light shows twice, as a null pointer and as a negative time, and
        // the two have to agree.
        gun->light = new urender::light_proxy;
        gun->light_time_left = 0.5f;
        if (r.what == start_tubing)
            gun->start_tubing();
        else if (r.what == stop_tubing)
            gun->stop_tubing();
        else
            gun->switch_idle2_lh();
        EXPECT_EQ(gun->light == nullptr, r.destroyed);
        EXPECT_EQ(gun->light_time_left < 0, r.destroyed);
        if (r.what == left_hand) {
            EXPECT_EQ(gun->current_state(), 37) << "the left hand takes over in every case";
        }
        gun->parent.reset();
        gun->left_hand_slot = weapon::slot_none;
    }
}

// The add-on key takes a firearm with its under-barrel add-on into tube
// mode and back through the states' entries and motion ends: in (30), rest
// (31), out (32) and aimed (50, 51, 52); the rest's stop is taken once, not
// every step, and aiming the own barrel leaves tube mode first.
TEST_F(abzac_queries, the_add_on_key_goes_into_tube_mode_and_out_through_its_states)
{
    // The rows are one continuous run: each starts in the state the row before left, so a row
    // cannot be moved or taken out alone. Aiming in tube mode is asked for by target: from 31 a
    // target of 51 gives 50, whose motion end gives 51, and a target of 31 leads back through 52
    // to 31.
    struct row {
        enum { key, step, motion_end, aim_own } what;
        u8 target;  // the target set before a step (127: left as it is)
        u8 state;   // the state afterwards
        bool tube;  // in tube mode afterwards
    } rows[] = {
        {row::key, 127, 30, true},        {row::motion_end, 127, 31, true}, {row::step, 127, 31, true},
        {row::step, 51, 50, true},        {row::motion_end, 127, 51, true}, {row::step, 31, 52, true},
        {row::motion_end, 127, 31, true}, {row::key, 127, 32, false},       {row::step, 127, 32, false},
        {row::step, 127, 32, false},      {row::motion_end, 127, 0, false}, {row::key, 127, 30, true},
        {row::motion_end, 127, 31, true}, {row::aim_own, 127, 2, false},
    };
    gun->set_attaches(weapon_magazined::noobtube_flag);
    in_state(0);
    for (u32 i = 0; i < std::size(rows); ++i) {
        const row& r = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i);
        if (r.target != 127)
            gun->target_state(r.target);
        switch (r.what) {
        // A key press falls through into a step, so the state expected in a key row is the one
        // after the press and one update_fsm together.
        case row::key: EXPECT_TRUE(gun->action(weapon_magazined::addon_action, 1, 0)); [[fallthrough]];
        case row::step: gun->update_fsm(); break;
        case row::motion_end: gun->on_animation_end(str_shared::empty, -1); break;
        case row::aim_own: gun->do_state_switch(2, 1); break;
        }
        EXPECT_EQ(gun->current_state(), r.state);
        EXPECT_EQ(gun->in_tube_mode(), r.tube);
    }
    // Without an add-on fitted the key is the weapon's and no state moves.
    gun->set_attaches(0);
    in_state(0);
    (void)gun->action(weapon_magazined::addon_action, 1, 0);
    // Called directly as well, so the refusal is shown to lie in start_tubing itself and not only
    // in the handling of the key.
    gun->start_tubing();
    EXPECT_EQ(gun->current_state(), 0);
    EXPECT_FALSE(gun->in_tube_mode());
}

// A long idle waits for a holder standing still: any movement of the
// player's state word refuses it, and a turn starts the wait again.
TEST_F(abzac_queries, a_long_idle_waits_for_a_holder_that_neither_moves_nor_crouches)
{
    gtl::intrusive_ptr<cplayer> holder(new cplayer);
    gun->parent = uobject::object_ref(holder.get());
    in_state(0);
    (void)gun->can_long_idle();  // takes the holder's heading
    // The call before this one stored the heading, so its answer says nothing about standing
    // still; this is the first that compares the holder with itself.
    EXPECT_TRUE(gun->can_long_idle()) << "standing still";
    const struct {
        u32 state;
        const char* what;
    } moving[] = {{player_state::forward, "running"},
                  {player_state::forward | player_state::walk, "walking"},
                  {player_state::crouch, "crouching"},
                  {player_state::jump, "jumping"},
                  {player_state::sprint | player_state::forward, "sprinting"}};
    for (const auto& each : moving) {
        holder->state_real = each.state;
        EXPECT_FALSE(gun->can_long_idle()) << each.what;
    }
    holder->state_real = 0;
    EXPECT_TRUE(gun->can_long_idle());
    // The k axis now points along x. The first call sees a heading that differs from the stored
    // one, refuses and stores the new one; the second finds them equal and agrees.
    holder->xform.k = {1, 0, 0, 0};
    EXPECT_FALSE(gun->can_long_idle()) << "turned: the wait starts again";
    EXPECT_TRUE(gun->can_long_idle());
    in_state(9);
    EXPECT_FALSE(gun->can_long_idle()) << "not idle";
    gun->parent.reset();
}

// A shooter whose accuracy, speed and scales the test sets.
class steady_shooter final : public cplayer {
public:
    float weapon_accuracy(int) const override { return accuracy_answer; }
    _vec3<float> lin_vel() const override { return velocity; }
    float accuracy_answer = 0;
    _vec3<float> velocity = {0, 0, 0};
};

// Without a body the shots' own dispersion counts; a body adds its
// accuracy, a moving one its accuracy by its speed and the move factor,
// and its level's or script's scale multiplies the sum.
TEST_F(abzac_queries, a_shooters_accuracy_movement_and_scale_widen_the_dispersion)
{
    const cshooting_object::fire_base base = gun->find_fire_base_params();
    const auto clamped = [&](float x) { return std::max(std::min(x, base.max), base.min); };
    // Set to 0 so that what earlier shots add to the dispersion stays out of the sums.
    gun->dispersion = 0;
    EXPECT_FLOAT_EQ(gun->fire_dispersion(1.0f), clamped(base.base)) << "no holder";
    gtl::intrusive_ptr<steady_shooter> holder(new steady_shooter);
    gun->parent = uobject::object_ref(holder.get());
    // A twentieth of the range above the base, so that base plus w stays below the limit and the
    // accuracy's share is visible after clamping. If the range were empty, each sum would clamp to
    // the same value, hence the check.
    const float w = (base.max - base.base) / 20;
    ASSERT_GT(w, 0.0f) << "the record leaves room above its base";
    holder->accuracy_answer = w;
    EXPECT_FLOAT_EQ(gun->fire_dispersion(1.0f), clamped(base.base + w)) << "standing";
    holder->state_real = player_state::crouch;
    // The length is sqrt(0.09 + 0.16) = 0.5, which is the factor 0.5 in the expected sum.
    holder->velocity = {0.3f, 0, 0.4f};
    EXPECT_FLOAT_EQ(gun->fire_dispersion(1.0f), clamped(base.base + w + base.move * w * 0.5f)) << "crouching at 0.5 m/s";
    // The velocity stays at 0.5 m/s, yet the sum expected next has no movement part: the state
    // word decides whether the holder counts as moving, and the speed only how much it adds.
    holder->state_real = 0;
    holder->shoot_dispersion_coef = 2;
    EXPECT_FLOAT_EQ(gun->fire_dispersion(1.0f), clamped(2 * (base.base + w))) << "the level's scale";
    // The level's factor of 2 is still set. The result is 0.5 times the sum and not 2 * 0.5 = 1
    // times, so the override replaces the factor.
    holder->dispersion_override = 0.5f;
    EXPECT_FLOAT_EQ(gun->fire_dispersion(1.0f), clamped(0.5f * (base.base + w))) << "the script's scale wins";
    holder->accuracy_answer = 1e6f;
    EXPECT_FLOAT_EQ(gun->fire_dispersion(1.0f), base.max);
    gun->parent.reset();
}

// An NPC's level-data coefficients scale the power and impulse of its shots.
TEST_F(abzac_queries, a_shooters_coefficients_scale_its_bullets_power_and_impulse)
{
    weapon_params plain;
    gun->on_get_shot_params(plain);
    ASSERT_GT(plain.power, 0.0f);
    ASSERT_GT(plain.impulse, 0.0f);
    gtl::intrusive_ptr<steady_shooter> holder(new steady_shooter);
    holder->hit_power_coef = 2;
    holder->hit_impulse_coef = 0.25f;
    gun->parent = uobject::object_ref(holder.get());
    weapon_params scaled;
    gun->on_get_shot_params(scaled);
    EXPECT_FLOAT_EQ(scaled.power, plain.power * 2);
    EXPECT_FLOAT_EQ(scaled.impulse, plain.impulse * 0.25f);
    EXPECT_FLOAT_EQ(scaled.speed, plain.speed);
    gun->parent.reset();
}

// ---- the firearm record's own rules ------------------------------------------------------

std::unique_ptr<abzac::record> loaded_abzac(const vfx::firearm_fields& fields, u16 version = 30, u8 options = 0)
{
    const vfx::bytes data = vfx::firearm_static_record("WEAPON_ABZAC", weapon_fields(version), fields, options);
    auto r = std::make_unique<abzac::record>();
    u_archive_ptr in = reader_of(data);
    r->load(*in, in->r_u16(0, "version"));
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(in->unread(), 0) << "every field read, none beyond";
    return r;
}

TEST(firearm_record, without_a_barrel_there_is_no_empty_reload_key_and_it_plays_the_reload)
{
    for (u8 options : {u8(0), u8(1)}) {
        // With no barrel the archive has no key for the empty reload, so "ignored" is not written
        // and the reader must not look for it. loaded_abzac checks that through failed() and
        // unread(). The record then copies name and count from the plain reload.
        const auto none = loaded_abzac({.max_bullets_in_burrel = 0, .anim_reload = "reload",
                                                 .anim_reload_empty = "ignored"}, 30, options);
        EXPECT_EQ(none->anim_reload_empty.name, str_shared("reload")) << int(options);
        EXPECT_EQ(none->anim_reload_empty.count, none->anim_reload.count);
        const auto one = loaded_abzac({.max_bullets_in_burrel = 1, .anim_reload = "reload",
                                                .anim_reload_empty = "reload_empty"}, 30, options);
        EXPECT_EQ(one->anim_reload_empty.name, str_shared("reload_empty")) << int(options);
    }
    const auto hands = loaded_abzac({.left_hand_slots = {5, 19}});
    ASSERT_EQ(hands->left_hand_stuff.size(), 2u);
    EXPECT_EQ(hands->left_hand_stuff[1].id, 19u);
}

TEST(firearm_record, name_formats_take_one_string_then_one_integer)
{
    // The format is later given one string and one integer, so anything else would read arguments
    // that are not there or of another size. %% takes no argument and is accepted. %ld expects a
    // long, %*d takes a further integer for the width, %n writes through a pointer, and a lone %
    // at the end is no conversion. A width, as in %02d or %-8s, is accepted, but a precision, as
    // in %.3d, is not.
    struct row {
        const char* format;
        bool accepted;
    } rows[] = {{"%s%d", true},   {"%s_%02d", true}, {"%-8s%3i", true}, {"%%x%s%u", true}, {"%s%x", true},
                {"%n", false},    {"%s%s", false},   {"%d%s", false},   {"%s%d%d", false}, {"%s", false},
                {"%s%ld", false}, {"%s%.3d", false}, {"", false},       {"%s%d%", false},  {"%s%*d", false}};
    for (const row& r : rows)
        EXPECT_EQ(string_then_integer_format(r.format), r.accepted) << r.format;
}

// A view model whose skeleton has the bones "patron_0" to "patron_29".
class patron_model final : public urender::model {
public:
    patron_model()
    {
        bones.model = new uskeleton::model_value;
        bones.model->skeleton = new uskeleton::skeleton_value;
        for (u16 i = 0; i < 30; ++i)
            EXPECT_TRUE(bones.model->skeleton->bone_index.push_back(
                {str_shared(("patron_" + std::to_string(i)).c_str()), u16(100 + i)}));
        std::sort(bones.model->skeleton->bone_index.begin(), bones.model->skeleton->bone_index.end(),
                  uskeleton::pred_sort_nb());
    }
    const str_shared& name() const override { return str_shared::empty; }
    uskeleton::skeleton* control() override { return &bones; }
    clearing_skeleton bones;
};

TEST(firearm_record, cartridge_bones_are_found_by_the_format_and_a_hostile_one_finds_none)
{
    abzac::record r;
    r.hud_model = new patron_model;
    r.bone_patron_prefix = str_shared("patron_");
    r.s_bone_format = str_shared("%s%d");
    // Each name is the format applied to the prefix and the index: "patron_" and 29 give
    // "patron_29", which is bone 129. The model has 30 such bones, so from index 30 on nothing is
    // found and the entry is 0xFFFF.
    r.derive_patron_bones();
    EXPECT_EQ(r.patron_bones[0], 100);
    EXPECT_EQ(r.patron_bones[29], 129);
    for (u32 i = 30; i < 55; ++i)
        EXPECT_EQ(r.patron_bones[i], 0xFFFF) << i;
    support::log_capture log;
    // The same record is used again while it still holds bones 100 to 129. A refused format must
    // therefore clear the array and not just return early, or the old bones would remain.
    r.s_bone_format = str_shared("%s%n");
    r.derive_patron_bones();
    EXPECT_TRUE(log.has("!G weapon \"s_bone_format\""));
    for (u16 bone : r.patron_bones)
        EXPECT_EQ(bone, 0xFFFF);
}

// ---- the firearm's view model ------------------------------------------------------------

class view_model : public ::testing::Test {
protected:
    void SetUp() override
    {
        record = loaded_abzac({});
        item.params = &record->hud;
        console()->execute("g_rangefinder 1");
    }
    // Console values are shared by the whole program, so the switch is turned off again before
    // another test runs.
    void TearDown() override { console()->execute("g_rangefinder 0"); }

    // Declared before item, so the record outlives the view model that points into it.
    std::unique_ptr<abzac::record> record;
    weapon_abzac_hud_item item{nullptr};
};

TEST_F(view_model, rangefinder_caption_shows_the_value_in_decimal_only_when_wanted)
{
    item.init();
    EXPECT_STREQ(item.caption().key.c_str(), "0") << "made by init";
    EXPECT_EQ(item.caption().kind, cweapon_magazined_hud_item::raw_text);
    // The value arrives as a u32 but is printed as signed: u32(-12) is 4294967284 and shows as
    // -12, and 0x80000000, one past the largest positive value, as -2147483648. The last is also
    // the longest text a 32-bit value can give, 11 characters.
    struct row {
        u32 value;
        const char* text;
    } rows[] = {{0, "0"}, {u32(-12), "-12"}, {2147483647u, "2147483647"}, {0x80000000u, "-2147483648"}};
    for (const row& r : rows) {
        item.update_rangefinder(r.value);
        EXPECT_STREQ(item.caption().key.c_str(), r.text) << r.value;
    }
    record->hud.rangefinder_available = false;
    item.update_rangefinder(7);
    EXPECT_STREQ(item.caption().key.c_str(), "-2147483648") << "not available: the old text stays";
    record->hud.rangefinder_available = true;
    console()->execute("g_rangefinder 0");
    item.update_rangefinder(7);
    EXPECT_FALSE(item.need_rangefinder());
    EXPECT_STREQ(item.caption().key.c_str(), "-2147483648") << "switched off";
}

TEST_F(view_model, the_muzzle_follows_the_tube_or_gun_even_across_a_save)
{
    _matrix m;
    EXPECT_FALSE(item.calc_fire_matrix(m)) << "no view model, no fire locator";
    item.tube_visible = true;
    item.aiming_flag = true;
    const vfx::bytes saved = vfx::archive_bytes(0x10, [&](u_archive& out) { item.save_active(out); });
    weapon_abzac_hud_item loaded(nullptr);
    loaded.params = &record->hud;
    loaded.load_active(*reader_of(saved), 30);
    EXPECT_TRUE(loaded.tube_visible);
    EXPECT_TRUE(loaded.aiming_flag);
    EXPECT_FALSE(loaded.gun_visible);
    loaded.transform.c = {1, 2, 3, 1};
    EXPECT_FALSE(loaded.calc_fire_matrix(m)) << "the tube's muzzle is undefined";
    EXPECT_EQ(m.c.x, 0.0f) << "the identity, not the view model's transform";
    EXPECT_FALSE(loaded.update_launch_xform(m));
    EXPECT_TRUE(loaded.need_crosshair());
    EXPECT_FALSE(loaded.need_laser()) << "the tube is out";
    // With the tube away the laser and the crosshair exclude each other: while the laser is shown
    // the crosshair is not needed, and switching g_laser off brings it back.
    loaded.tube_visible = false;
    loaded.laser = true;
    EXPECT_TRUE(loaded.need_laser()) << "\"g_laser\" is on by default";
    EXPECT_FALSE(loaded.need_crosshair());
    console()->execute("g_laser 0");
    EXPECT_FALSE(loaded.need_laser());
    EXPECT_TRUE(loaded.need_crosshair());
    console()->execute("g_laser 1");
    uconsole::command* laser = console()->command_find("g_laser");
    ASSERT_NE(laser, nullptr);
    u_vector<uconsole::enum_value> values;
    EXPECT_EQ(laser->enum_values(values), 2u) << "Off and On";
}

// The tracks the view model plays, in start order.
std::vector<std::string> tracks_of(const chud_item& item)
{
    std::vector<std::string> names;
    for (u32 i = 0; i < item.track_count; ++i)
        names.emplace_back(item.tracks[i].c_str());
    return names;
}

TEST_F(view_model, camera_tracks_start_in_their_groups_and_stop_by_group_or_name)
{
    using names = std::vector<std::string>;
    const str_shared aim("aim"), comp("comp"), out("aim_out"), noobe("noobe"), tube_in("tube_in"),
        tube_out("tube_out"), shot("tube_shot"), gasmask("gasmask");
    item.tube_visible = item.gun_visible = true;
    item.on_aim_start(aim, comp, 0.2f);
    EXPECT_EQ(tracks_of(item), names{"aim"}) << "the companion is started and stopped at once";
    EXPECT_FALSE(item.tube_visible || item.gun_visible) << "aiming puts tube and gun away";
    // Adds a track in another group to the one from aiming, so that on_aim_end has two groups to
    // stop before it starts the track out.
    item.play_track_tube_shot(shot);
    item.on_aim_end(aim, out, 0.3f);
    EXPECT_EQ(tracks_of(item), names{"aim_out"}) << "groups 3 and 16 stop, the track out starts";

    item.on_noobe_aim_start(noobe);
    item.on_gasmask_clear(gasmask);
    EXPECT_EQ(tracks_of(item), (names{"aim_out", "noobe", "gasmask"}));
    item.on_noobe_aim_end(noobe);
    EXPECT_EQ(tracks_of(item), (names{"aim_out", "gasmask"})) << "group 256 stops";
    item.stop_comp_track(out);
    item.stop_comp_track(gasmask);

    item.tube_visible = true;
    item.on_tube_start(tube_in);
    // Unlike the end of aiming, the end of the tube leaves the track in playing beside the track
    // out, and puts the tube away.
    item.on_tube_end(tube_in, tube_out);
    EXPECT_EQ(tracks_of(item), (names{"tube_in", "tube_out"}));
    EXPECT_FALSE(item.tube_visible);
}

TEST_F(view_model, a_reload_track_is_marked_until_the_reload_ends_or_the_holder_is_put_away)
{
    record->hud.reload_camera_track = str_shared("reload");
    record->hud.reload_empty_camera_track = str_shared("reload_empty");
    record->hud.short_reload_camera_track = str_shared("reload_short");
    struct start {
        const char* name;
        void (cweapon_magazined_hud_item::*play)(const str_shared&);
        const char* track;
    } starts[] = {
        {"reload", &cweapon_magazined_hud_item::on_reload, "reload"},
        {"empty reload", &cweapon_magazined_hud_item::on_reload_empty, "reload_empty"},
        {"short reload", &cweapon_magazined_hud_item::on_short_reload, "reload_short"},
    };
    for (const start& s : starts) {
        SCOPED_TRACE(s.name);
        (item.*s.play)(str_shared(s.track));
        EXPECT_TRUE(item.reload_track);
        EXPECT_EQ(tracks_of(item), std::vector<std::string>{s.track});
        item.on_reload_end();
        EXPECT_FALSE(item.reload_track) << "the reload finished";
        (item.*s.play)(str_shared(s.track));
        // The reload is started again first because on_reload_end has already taken the mark away.
        // Being put away has to do both: clear the mark and stop the tracks.
        item.on_deactivate();
        EXPECT_FALSE(item.reload_track) << "broken off";
        EXPECT_TRUE(tracks_of(item).empty()) << "the reload tracks stop";
    }
}

// A font that keeps what the caption asked of it.
class caption_font final : public urender::font {
public:
    void set_color(u32 value) override { color = value; }
    void reset_size() override {}
    float get_size(bool) const override { return size; }
    void set_sizep(float value, bool) override { size = value; }
    void set_h_alignment(urender::h_alignment value) override { h = value; }
    void set_v_alignment(urender::v_alignment value) override { v = value; }
    void out_set(float, float) override {}
    bool out_prev(const char*, ...) override { return true; }
    // Formats the text as a real font would, so that the test compares what would be seen and not
    // the format string. vsnprintf cuts at 63 characters and a terminator, far more than a caption
    // of at most 11 needs.
    void out(float at_x, float at_y, const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        char line[64];
        std::vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        texts.emplace_back(line);
        x = at_x, y = at_y;
    }
    void render(rendermode, int) override { ++renders; }

    u32 color = 0;
    float size = 0, x = 0, y = 0;
    int h = -1, v = -1;
    u32 renders = 0;
    std::vector<std::string> texts;
};

TEST_F(view_model, the_rangefinder_caption_is_drawn_in_its_font_at_its_screen_place)
{
    record->hud.rangefinder_available = true;
    record->hud.rangefinder_position = {256, 576};
    record->hud.rangefinder_font_size = 0.5f;
    record->hud.rangefinder_h_alignment = 2;
    record->hud.rangefinder_v_alignment = 1;
    item.init();
    EXPECT_FALSE(item.font) << "no renderer, no font";
    // Drawing without a font must do nothing and not fail. The caption is made and updated all the
    // same, so a font given later draws the current 250.
    item.render_wms(engine_camera{});
    item.update_rangefinder(250);

    gtl::intrusive_ptr<caption_font> font(new caption_font);
    item.font = font;
    item.render_wms(engine_camera{});
    ASSERT_EQ(font->texts, std::vector<std::string>{"250"});
    EXPECT_EQ(font->color, 0xFFFF8000u) << "the record's colour";
    EXPECT_EQ(font->size, 0.5f);
    EXPECT_EQ(font->h, 2);
    EXPECT_EQ(font->v, 1);
    // A quarter across and three quarters down the 1024 x 768 design space.
    EXPECT_EQ(font->x, ui_item::screen_width() / 4) << "design space to the screen";
    EXPECT_EQ(font->y, ui_item::screen_height() * 3 / 4);
    EXPECT_EQ(font->renders, 1u);

    item.aiming(true);
    item.render_wms(engine_camera{});
    // Aiming is ended before the switch goes off, so the second draw is refused by the console
    // value alone.
    item.aiming(false);
    console()->execute("g_rangefinder 0");
    item.render_wms(engine_camera{});
    EXPECT_EQ(font->texts.size(), 1u) << "neither aimed nor switched off draws";
    EXPECT_STREQ(item.caption().key.c_str(), "250") << "the caption is kept";
}

TEST(launcher_weapon, its_view_model_follows_the_current_record)
{
    medved::manager managers(CLSID_WEAPON_MEDVED);
    const vfx::bytes data =
        vfx::firearm_static_record("WEAPON_MEDVED", weapon_fields(30), loaded_fields());
    // Both records come from the same bytes, so only their addresses tell them apart. Only the
    // second is given a model, which makes it visible which record the object is using.
    auto* first = managers.cache().load_static_data({CLSID_WEAPON_MEDVED, 1}, reader_of(data));
    auto* second = managers.cache().load_static_data({CLSID_WEAPON_MEDVED, 2}, reader_of(data));
    ASSERT_EQ(first->noobe_ammo_sdata_arr.size(), 2u);
    // The launcher's base is named because the record has two cartridges, this one and the
    // firearm's.
    EXPECT_EQ(first->launcher_base::static_params::cartridge.ammo_class, 0xB0u) << "the first grenade kind";
    gtl::intrusive_ptr<urender::model> model(new skeletal_model);
    second->hud_model = model;
    auto* object = static_cast<uobject*>(managers.object_instance(1));
    weapon_launcher* launcher = object->dcast_weapon_launcher();
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(launcher->oboyma_size(), 1u);
    EXPECT_EQ(launcher->get_weapon_magazined(), object->dcast_weapon_magazined());
    EXPECT_FALSE(object->hud_model());
    // Changing the record of a living object moves its parameters, its model and the place where a
    // new hud item is stored, all at once. The switch is made before an item is created, so none
    // is left behind in the first record.
    launcher->current_params(*second);
    EXPECT_EQ(object->params, second);
    EXPECT_EQ(object->hud_model(), model) << "the current record's";
    EXPECT_EQ(launcher->launcher_base::current_params(), second);
    chud_item* item = object->dcast_chud_item_container()->do_create_hud_item();
    EXPECT_EQ(second->hud_item.get(), item);
    EXPECT_FALSE(first->hud_item);
    // Gives the item back before the object goes, since destroying the object alone leaves it held
    // by the record.
    object->dcast_chud_item_container()->do_destroy_hud_item();
    factory_destroy(object);
}

} // namespace firearms_test
