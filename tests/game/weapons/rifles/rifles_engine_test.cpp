// The bolt-cycling rifle, the aimed-reload gun and the padonag's bolt in
// the real engine, made by the class registry from the demo configuration
// (the demo's "WEAPON_VENTIL" and "WEAPON_PADONAG" records, static-data id
// 0) and from records this suite adds (static-data id 1 of "WEAPON_VENTIL",
// "WEAPON_PREVED", "WEAPON_VYHLOP", "WEAPON_ASHOT" and "WEAPON_PADONAG").
// A player carries a box of their cartridges; the weapons step through
// their state machine and view-model motions frame by frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "animation/motion/time_tag.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/u_archive.h"
#include "formats/package_writer.h"
#include "formats/static_data_writer.h"
#include "game/items/inventory.h"
#include "game/weapons/rifles/rifles.h"
#include "game/weapons/rifles/weapon_ashot.h"
#include "game/weapons/rifles/weapon_ventil.h"
#include "game/weapons/weapon_ammo.h"
#include "game_data/weapon_data_writer.h"
#include "level/level_writer.h"
#include "models/skeleton_writer.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "support/demo_engine.h"
#include "support/demo_weapon.h"
#include "support/engine_frames.h"
#include "support/level_doubles.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/level/igame_level.h"

namespace rifles_engine_test {

constexpr const char* aim_reload_track = "levels_tracks\\000_start";
// The demo view model again with a bone partition "pin" over every bone:
// the view model of this suite's ashot and padonag, whose firing pin and
// bolt play their motions ("idle", "aim_in", "aim_out") on it.
constexpr const char* pin_view_model = "rifle_pin_hud";

bool write_pin_view_model(const std::string& tree)
{
    for (auto [path, data] : vfx::weapon_model_files(pin_view_model, vfx::weapon_hud_parts(), vfx::demo_weapon_motion_folder)) {
        std::replace(path.begin(), path.end(), '\\', '/');
        if (path.find(".skeleton.bin") != std::string::npos) {
            std::vector<std::string> all = {"fire", "shell"};
            for (const std::string& part : vfx::weapon_hud_parts())
                all.push_back(part);
            vfx::skeleton_file skeleton = vfx::weapon_skeleton(all);
            skeleton.motions = vfx::demo_weapon_motion_folder;
            skeleton.partitions = {{.name = "pin", .infl = std::vector<u8>(skeleton.bones.size(), 1)}};
            data = vfx::skeleton_bytes(skeleton);
        }
        std::ofstream file(tree + "/" + path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        if (!file.good())
            return false;
    }
    return true;
}

bool write_content(const std::string& root)
{
    const std::string tree = root + "tree";
    if (!support::write_demo_tree(tree))
        return false;
    vfx::chunk_file records;
    vfx::weapon_record_fields weapon = vfx::demo_weapon_record();
    weapon.version = 30;
    vfx::firearm_fields firearm = {.cartridge = vfx::demo_ammo_record().cartridge,
                                   .anim_reload = "reload",
                                   .anim_reload_empty = "reload_empty",
                                   .mag_size = 10,
                                   .shells_reload = vfx::demo_reload_shells_tag,
                                   .finish_reload = vfx::demo_reload_finish_tag};
    firearm.bolt = vfx::demo_bolt_tag;
    firearm.rifle = vfx::demo_ventil_rifle();
    for (const char* ventil : {"WEAPON_VENTIL", "WEAPON_PREVED", "WEAPON_VYHLOP"}) {
        weapon.caption = ventil;
        const u32 id = class_id_of(ventil);
        records.chunk(vfx::static_data_chunk_id(id, id, 1), vfx::firearm_static_record(ventil, weapon, firearm));
    }
    firearm.bolt.clear();
    firearm.rifle = {.bone_part_lock = "pin",
                     .anim_zatvor_in = "aim_in",
                     .anim_zatvor_out = "aim_out",
                     .reload_empty_track = aim_reload_track,
                     .bone_part_boyek = "pin",
                     .anim_aim_reload = "reload_empty",
                     .ashot_attack_empty = "idle",
                     .reload_aim_track = aim_reload_track};
    weapon.hud_model = pin_view_model;
    if (!write_pin_view_model(tree))
        return false;
    for (const char* gun : {"WEAPON_ASHOT", "WEAPON_PADONAG"}) {
        weapon.caption = gun;
        const u32 id = class_id_of(gun);
        records.chunk(vfx::static_data_chunk_id(id, id, 1), vfx::firearm_static_record(gun, weapon, firearm));
    }
    return support::pack_demo_tree_with_records(root, records);
}

// Made outside the entity registry: factory_destroy ends it.
uobject* made(u32 class_id, u32 static_id)
{
    return static_cast<uobject*>(factory_create(&class_id, &static_id));
}

// A player who carries one box of each kind asked for.
class carrying_player final : public cplayer {
public:
    class carried_items final : public inventory {
    public:
        inventory_item* get_item_sdata_key(int key, int) const override
        {
            return box && box->params->info.static_id == u32(key) ? box : nullptr;
        }
        take_info how_much(const inventory_item* item, int, int, u32, const inventory_item*) const override
        {
            return {item == box ? 100u : 0u, 2};
        }
        weapon_ammo* box = nullptr;
    };
    ::inventory* player_inventory() const override { return const_cast<carried_items*>(&items); }
    carried_items items;
};

// A firearm of the class and record held by the level's (and the eyes')
// player, with 50 cartridges carried, resting with `loaded` loaded and its
// view model made; put back when the case ends.
struct held_firearm {
    held_firearm(u32 class_id, u32 static_id, u32 loaded)
    {
        object = made(class_id, static_id);
        box_object = made(CLSID_AMMO, 0);
        gun = object ? object->dcast_weapon_magazined() : nullptr;
        if (!gun || !box_object)
            return;
        box_object->dcast_weapon_ammo()->box_curr(50);
        player = new carrying_player;
        player->items.box = box_object->dcast_weapon_ammo();
        gun->parent = uobject::object_ref(player.get());
        level_player = g_level->player_object;
        controlled = g_level->controlled;
        g_level->player_object = player.get();
        g_level->controlled = player.get();
        gun->do_hack_state(0);
        gun->input_state(0, false);
        gun->update_target_state();
        gun->ammo_loaded(loaded);
        view = gun->create_hud_item(0);
    }
    ~held_firearm()
    {
        if (gun) {
            gun->destroy_hud_item();
            gun->parent = {};
        }
        if (player) {
            g_level->player_object = level_player;
            g_level->controlled = controlled;
            // The HUD drew this player meanwhile: the level's own first.
            support::frames(2);
        }
        for (uobject* each : {object, box_object})
            if (each)
                factory_destroy(each);
    }
    bool ready() const { return gun && view; }
    // One engine frame and the weapon's state step.
    void step()
    {
        support::frame();
        gun->update_state(16);
    }
    bool steps_until(const std::function<bool()>& done, int limit = 600)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            step();
        }
        return done();
    }

    uobject* object = nullptr;
    uobject* box_object = nullptr;
    weapon_magazined* gun = nullptr;
    chud_item* view = nullptr;
    gtl::intrusive_ptr<carrying_player> player;
    uobject* level_player = nullptr;
    uobject* controlled = nullptr;
};

class rifles_engine : public support::demo_engine<&write_content> {
protected:
    void SetUp() override { ASSERT_NE(support::demo_level_weapon(), nullptr) << "the demo level runs"; }
};

weapon_ventil* as_ventil(weapon_magazined* gun)
{
    weapon_5_45* rifle = gun ? gun->dcast_weapon_5_45() : nullptr;
    return static_cast<weapon_ventil*>(rifle);
}

// A hip shot with cartridges left works the bolt: the rifle reports a long
// fire and takes no reload until the bolt cycle's "bolt" tag, which comes
// before the cycle's motion ends; then the reload is taken.
TEST_F(rifles_engine, a_ventil_shot_blocks_reloads_until_its_bolt_tag)
{
    held_firearm held(CLSID_WEAPON_VENTIL, 0, 5);
    ASSERT_TRUE(held.ready()) << "the demo's bolt-cycling rifle with its view model";
    weapon_ventil* ventil = as_ventil(held.gun);
    ASSERT_TRUE(ventil->ventil_record().need_lock);
    ASSERT_NE(ventil->ventil_record().anim_lock_shoot.count, 0u) << "the demo view model's \"lock_shoot\"";
    // Game time by 5 ms a frame, and the shared view model's tracks brought
    // up to now (they advance by the time since their last update): no
    // frame can carry the cycle's motion past both its bolt tag and its end
    // before the case looks.
    const support::fixed_frame_time fixed(5);
    ventil->update_hud(0, held.player.get());

    (void)ventil->action_fire(1);
    EXPECT_EQ(ventil->input_state() & 0x7F, 6) << "one shot from the hip";
    ASSERT_TRUE(held.steps_until([&] { return ventil->ammo_loaded() == 4; })) << "state " << int(ventil->current_state());
    (void)ventil->action_fire(0);
    EXPECT_EQ(ventil->input_state() & 0x7F, 0);
    EXPECT_TRUE(ventil->long_fire()) << "the bolt works";
    EXPECT_FALSE(ventil->can_reloading());
    ventil->target_reload(false);
    held.step();
    EXPECT_NE(ventil->current_state(), 9) << "no reload while the bolt works";

    u8 state_at_bolt = 0xFF;
    ASSERT_TRUE(held.steps_until([&] {
        if (!ventil->long_fire() && state_at_bolt == 0xFF)
            state_at_bolt = ventil->current_state();
        return state_at_bolt != 0xFF;
    }));
    EXPECT_EQ(state_at_bolt, 6) << "the bolt tag ended the cycle before its motion did";
    EXPECT_TRUE(ventil->can_reloading());
    ASSERT_TRUE(held.steps_until([&] { return ventil->current_state() == 9; }))
        << "the reload asked is taken now: state " << int(ventil->current_state()) << ", target "
        << int(ventil->target_state()) << ", input " << int(ventil->input_state()) << ", long fire "
        << ventil->long_fire();
    ASSERT_TRUE(held.steps_until([&] { return ventil->current_state() == 0; }, 2000));
    EXPECT_EQ(ventil->ammo_loaded(), ventil->magazine_size() + ventil->barrel);
}

// The last cartridge works no bolt; drawn with an empty chamber and a
// loaded magazine the rifle works it once in state 67, then rests; an
// attachment-free rifle without "need_lock" returns to rest at once.
TEST_F(rifles_engine, a_ventil_works_its_bolt_after_drawing_and_not_after_its_last_cartridge)
{
    held_firearm held(CLSID_WEAPON_VENTIL, 0, 1);
    ASSERT_TRUE(held.ready());
    weapon_ventil* ventil = as_ventil(held.gun);
    ventil->barrel = 1;
    ventil->magazine = 0;
    (void)ventil->action_fire(1);
    ASSERT_TRUE(held.steps_until([&] { return ventil->ammo_loaded() == 0; }));
    (void)ventil->action_fire(0);
    EXPECT_FALSE(ventil->long_fire()) << "the last cartridge: no cycle";

    ventil->deactivate();
    ASSERT_TRUE(held.steps_until([&] { return ventil->current_state() == 14; }));
    ventil->barrel = 0;
    ventil->magazine = 5;
    ASSERT_TRUE(ventil->activate());
    EXPECT_TRUE(ventil->activation_lock) << "an empty chamber, a loaded magazine";
    bool cycled = false;
    ASSERT_TRUE(held.steps_until([&] {
        cycled = cycled || ventil->current_state() == weapon_ventil::bolt_state;
        return cycled && ventil->current_state() == 0;
    })) << "state " << int(ventil->current_state());
    EXPECT_FALSE(ventil->activation_lock);
    EXPECT_FALSE(ventil->can_switch_state() && ventil->current_state() == weapon_ventil::bolt_state);
}

// The three registrations are one class: trigger bit 17, no golden
// switch even with golden cartridges' key set, "ad_flashhider" (bit 19)
// through the level data, and casings only for "WEAPON_VYHLOP".
TEST_F(rifles_engine, the_three_ventils_answer_bit_17_never_go_golden_and_keep_their_flashhider)
{
    for (const u32 class_id : {CLSID_WEAPON_VENTIL, CLSID_WEAPON_PREVED, CLSID_WEAPON_VYHLOP}) {
        SCOPED_TRACE(class_id);
        held_firearm held(class_id, 1, 5);
        ASSERT_TRUE(held.ready());
        weapon_ventil* ventil = as_ventil(held.gun);
        for (u32 bit = 0; bit < rifle_data::token_count; ++bit)
            EXPECT_EQ(ventil->is_triggered(int(1u << bit), 0), bit == rifle_data::t_ventil) << bit;
        EXPECT_FALSE(ventil->golden_ammo_available());
        EXPECT_FALSE(ventil->can_special_golden());
        ventil->special_reload_golden();
        EXPECT_EQ(ventil->golden_ammo, weapon_5_45::ga_normal) << "the switch never starts";

        for (const bool fitted : {true, false}) {
            ventil->attachments = fitted ? weapon_ventil::flashhider_flag : 0;
            const vfx::bytes data = vfx::archive_bytes(0x10, [&](u_archive& out) { ventil->save_dynamic(out); });
            ventil->attachments = fitted ? 0 : weapon_ventil::flashhider_flag;
            ventil->long_fire_on = true;
            u_archive_ptr in = create_u_archive_stream(support::owning_reader(data.data(), data.size()));
            ventil->load_dynamic(*in, 30);
            EXPECT_FALSE(in->failed());
            EXPECT_EQ((ventil->attach_flags() & weapon_ventil::flashhider_flag) != 0, fitted);
            EXPECT_FALSE(ventil->long_fire()) << "loading clears the cycle";
        }
    }
}

// A reload asked while aimed stays aimed (state 11, the aimed reload's
// motions, its camera track remembered until the next aim); from the hip
// it is the magazine weapon's; an empty gun reloads like a loaded one.
TEST_F(rifles_engine, the_ashot_reloads_without_leaving_its_aim)
{
    held_firearm held(CLSID_WEAPON_ASHOT, 1, 3);
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    auto* view = static_cast<weapon_ashot_hud_item*>(held.view);
    EXPECT_TRUE(gun->is_triggered(int(1u << rifle_data::t_ashot_silencer), 0)) << "the records' default silencer";
    EXPECT_FALSE(gun->is_triggered(int(1u << rifle_data::t_ashot), 0));
    EXPECT_EQ(gun->weapon_anim_type(), 1u);

    gun->do_hack_state(3);
    gun->input_state(3, false);
    gun->update_target_state();
    gun->target_reload(false);
    EXPECT_EQ(gun->target_state(), weapon_ashot::aimed_reload_state);
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), weapon_ashot::aimed_reload_state) << "reloading in the aim";
    EXPECT_EQ(view->aim_reload_track, str_shared(aim_reload_track)) << "the view model's \"reload_aim_track\"";
    ASSERT_TRUE(held.steps_until([&] { return gun->current_state() != weapon_ashot::aimed_reload_state; }, 2000));
    EXPECT_EQ(gun->current_state(), 3) << "back in the aim";
    EXPECT_EQ(gun->ammo_loaded(), gun->magazine_size() + gun->barrel);
    view->on_aim();
    EXPECT_EQ(view->aim_reload_track, str_shared()) << "aiming again forgets the track";

    // The firing pin on "bone_part_boyek" after a dry click and a shot.
    const weapon_ashot::static_params& record = static_cast<weapon_ashot*>(gun)->ashot_record();
    ASSERT_NE(record.bone_part_boyek, weapon_ashot::static_params::none) << "the view model's partition \"pin\"";
    ASSERT_NE(record.ashot_attack_empty, weapon_ashot::static_params::none);
    animated_control* player = view->hud_model->control()->is_animated();
    ASSERT_NE(player, nullptr);
    const auto pin_plays = [&] {
        const uskeleton::blend* pin = player->find_motion(1, record.bone_part_boyek);
        return pin && pin->motion == record.ashot_attack_empty;
    };
    const auto pin_time = [&] {
        const uskeleton::blend* pin = player->find_motion(1, record.bone_part_boyek);
        return pin ? pin->time : -1.0f;
    };
    gun->empty_event();
    EXPECT_TRUE(pin_plays()) << "a dry click";
    ASSERT_TRUE(held.steps_until([&] { return pin_time() > 0.05f; })) << "the pin's motion runs";
    const float before = pin_time();
    gun->play_shot();
    EXPECT_TRUE(pin_plays()) << "a shot";
    EXPECT_LT(pin_time(), before) << "the shot started the pin's motion again";

    gun->do_hack_state(0);
    gun->input_state(0, false);
    gun->update_target_state();
    gun->ammo_loaded(0);
    gun->target_reload(false);
    ASSERT_TRUE(held.steps_until([&] { return gun->current_state() == 49 || gun->current_state() == 9; }));
    ASSERT_TRUE(held.steps_until([&] { return gun->current_state() == 0; }, 2000));
    EXPECT_GT(gun->ammo_loaded(), 0u);
}

// The padonag's view model: "lock_return" with an empty magazine leaves
// the bolt back and the next reload asks for the empty reload, whose
// track is the view model's "reload_empty_track" when the state has none.
TEST_F(rifles_engine, the_padonag_locks_its_bolt_on_the_last_cartridge_and_reloads_empty)
{
    held_firearm held(CLSID_WEAPON_PADONAG, 1, 0);
    ASSERT_TRUE(held.ready());
    auto* padonag = static_cast<weapon_padonag*>(held.gun->dcast_weapon_5_45());
    auto* view = static_cast<weapon_padonag_hud_item*>(held.view);
    EXPECT_EQ(view->padonag_params().reload_empty_track, str_shared(aim_reload_track));
    padonag->lock_out();
    EXPECT_TRUE(padonag->lock_empty) << "no cartridge: the bolt stays back";
    padonag->target_reload(false);
    EXPECT_EQ(padonag->input_state() & 0x7F, 49);
    EXPECT_EQ(padonag->state2_track(49), str_shared(aim_reload_track)) << "the state names no track of its own";
    padonag->do_state_switch(49, 1);
    EXPECT_FALSE(padonag->lock_empty) << "the empty reload started";

    // Loaded: each shot drives the bolt in, "lock_return" moves it out.
    const weapon_padonag_hud_item::static_params& bolt = view->padonag_params();
    ASSERT_NE(bolt.bone_part_lock, weapon_padonag_hud_item::static_params::none);
    animated_control* player = view->hud_model->control()->is_animated();
    ASSERT_NE(player, nullptr);
    const auto bolt_motion = [&] {
        const uskeleton::blend* lock = player->find_motion(1, bolt.bone_part_lock);
        return lock ? lock->motion : uskeleton::no_id;
    };
    padonag->ammo_loaded(5);
    view->on_shoot(5, -1.0f);
    EXPECT_EQ(bolt_motion(), bolt.anim_zatvor_in);
    padonag->lock_out();
    EXPECT_FALSE(padonag->lock_empty);
    EXPECT_EQ(bolt_motion(), bolt.anim_zatvor_out);
}

} // namespace rifles_engine_test
