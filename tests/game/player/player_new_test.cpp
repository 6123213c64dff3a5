// The registered player class: its manager hands every new player the
// cached record (the balance of the current difficulty applied), its
// network state goes out and comes back into the interpolator with both
// light levels, and its shot and reload counters share one word.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "game/items/inventory.h"
#include "game/player/cplayer_movement.h"
#include "game/player/player_new.h"
#include "game/player/player_brain_unit.h"
#include "game/cameras/ccamera_base.h"
#include "physics/world/hit_info.h"
#include "game/player/sight/cplayer_pickup.h"
#include "vEdiroz/engine/engine_camera.h"
#include "game/player/sight/cplayer_crosshair.h"
#include "game/weapons/weapon.h"
#include "game/level/network_doubles.h"
#include "support/level_doubles.h"
#include "vEdiroz/level/igame_level.h"
#include "network/net_core.h"
#include "objects/base/animation_doubles.h"
#include "objects/base/object_doubles.h"
#include "objects/motion/play_motion.h"
#include "objects/vs/object_actions.h"
#include "uRender/front/server.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "level/level_state_writers.h"
#include "game_data/player_class_writer.h"
#include "game_data/player_data_writer.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace player_new_cases {

using manager = object_manager<player_new, 0, 25>;

u_archive_ptr reading(const vfx::bytes& bytes)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

TEST(player_new, the_manager_gives_every_player_its_cached_record_and_the_current_balance)
{
    manager players(CLSID_PLAYER);
    vfx::player_class_fields fields = vfx::demo_player_class();
    fields.motions = {"g2p", "p2g", "g2g", "dress", "remove", "stab"};
    fields.balance_sets.resize(6);
    fields.balance_sets[2].factors[5] = 1.5f;  // the wound power of difficulty 2
    fields.balance_sets[2].factors[2] = 3.0f;   // its loot and friendly fire, past a byte's 255 steps
    fields.balance_sets[2].factors[16] = 4.0f;
    fields.balance_sets[2].ranger_mode = true;
    const u8 before = net_core::net_difficulty();
    net_core::net_difficulty(2);
    player_new_static_params* record =
        players.load_static_data({CLSID_PLAYER, 0}, reading(vfx::player_class_record(fields, 0)));
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->motions[player_new_static_params::knife_fast_stab].c_str(), "stab");

    for (int i = 0; i < 2; ++i) {
        iconstructable* made = players.set_static_data(players.create_object(), players.static_data({CLSID_PLAYER, 0}));
        ASSERT_NE(made, nullptr);
        uobject* object = made->dcast_uobject();
        gtl::intrusive_ptr<uobject> hold(object);
        cplayer* player = object->dcast_cplayer();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->player_params(), record) << "one record for every player of the key";
        EXPECT_EQ(player->wound_power, 192) << "1.5 in 1/128 steps";
        EXPECT_EQ(player->loot, 384);
        EXPECT_EQ(player->friendly_fire_damage, 512);
        EXPECT_TRUE(player->ranger_difficulty());
        EXPECT_EQ(object->net_type(), 3u);
        EXPECT_NE(player->brain(), nullptr) << "_construct ran";
    }
    EXPECT_EQ(players.cached(), 1u);
    net_core::net_difficulty(before);
}

TEST(player_new, the_network_state_carries_both_levels_into_the_interpolator)
{
    level_test::manual_clock clock;
    clock.advance(2000);
    gtl::intrusive_ptr<uobject_t<player_new, 0, 25>> sender(new uobject_t<player_new, 0, 25>);
    gtl::intrusive_ptr<uobject_t<player_new, 0, 25>> receiver(new uobject_t<player_new, 0, 25>);
    sender->xform.c = {1, 2, 3, 1};
    // Turned a quarter to the left: forward along -x.
    sender->xform.i = {0, 0, 1, 0};
    sender->xform.k = {-1, 0, 0, 0};
    sender->head_angles(0.5f, 0, 0);
    sender->light_published(0).luminosity = 5;
    sender->suit_luminocity = 1;
    sender->health = 0.5f;
    sender->net_word = 0x0035;  // crouched, running, moving
    gtl::intrusive_ptr<vfs::istorage> out(new vfs::istorage);
    sender->net_export(out, {0, 0, 0});
    EXPECT_EQ(out->size(), 13) << "the position in three halves, the yaw and pitch codes, two level bytes, "
                                  "the state word and the inventory byte";
    receiver->net_import(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(out->begin(), out->size())), {0, 0, 0}, 30);
    ASSERT_NE(receiver->interpolator(), nullptr);
    cplayer::network_params reference, answer;
    int extrapolated = 0;
    ASSERT_EQ(receiver->interpolator()->interpolate(reference, answer, extrapolated, 1970), 1);
    EXPECT_EQ(answer.body.position.position.y, 2.0f);
    EXPECT_NEAR(answer.body.yaw, -1.5707964f, 0.0125f) << "the body's heading, to one code step";
    EXPECT_NEAR(answer.body.pitch, 0.5f, 0.0063f) << "the head's pitch";
    EXPECT_NEAR(answer.luminosity, 5.0f, 10.0f / 255);
    EXPECT_NEAR(answer.health, 0.498f, 0.001f) << "health 0.5 travels as 127";

    EXPECT_EQ(receiver->received_state, 0x0035);
    EXPECT_EQ(receiver->received_inventory, 22) << "no inventory: no slot";

    // A cut state is dropped; the received state stays as it was.
    support::log_capture log;
    for (s32 cut : {1, 3, 4, 5, 12}) {
        SCOPED_TRACE(cut);
        gtl::intrusive_ptr<uobject_t<player_new, 0, 25>> other(new uobject_t<player_new, 0, 25>);
        other->received_state = 0x1234;
        other->net_import(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(out->begin(), out->size() - cut)),
                          {0, 0, 0}, 0);
        EXPECT_EQ(other->interpolator(), nullptr);
        EXPECT_EQ(other->received_state, 0x1234);
    }
    EXPECT_TRUE(log.has("! player_new: the network record lacks its state word"));
    EXPECT_TRUE(log.has("! player: the network record is cut short (8 of 10 bytes)")) << "cut in the level bytes";
    EXPECT_TRUE(log.has("! player: the network record is cut short (1 of 10 bytes)"));
}

TEST(player_new, luminosity_and_health_travel_as_one_byte_each)
{
    const struct {
        float value, range;
        u8 byte;
        float back;
        const char* what;
    } cases[] = {
        {0.5f, 1, 127, 0.498f, "half health"},
        {1, 1, 255, 1, "full health (1.001 before the clamp)"},
        {0, 1, 0, 0, "no health (-0.001 before the clamp)"},
        {-3, 1, 0, 0, "below the range"},
        {12, 10, 255, 10, "luminosity above 10"},
        {5, 10, 127, 4.98f, "half luminosity"},
        {std::nanf(""), 1, 0, 0, "not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cplayer::net_byte(c.value, c.range), c.byte);
        EXPECT_NEAR(cplayer::net_value(c.byte, c.range), c.back, 0.001f * c.range);
    }
}

TEST(player_new, the_sent_head_turns_from_the_weapon_to_the_crosshair_point)
{
    struct row {
        const char* name;
        float pitch, yaw;
    };
    const row rows[] = {
        {"ahead", 0, 0},
        {"to the side", 0, 1.5707964f},
        {"down and behind", 0.7f, -2.5f},
        {"up", -1.2f, 0.4f},
    };
    const _vec3<float> gun = {1, 1.5f, -2};
    for (const row& r : rows) {
        const _vec3<float> d = crosshair_direction(r.pitch, r.yaw);
        float pitch = 9, yaw = 9;
        ASSERT_TRUE(cplayer::net_aim_angles(gun, {gun.x + 10 * d.x, gun.y + 10 * d.y, gun.z + 10 * d.z}, pitch, yaw))
            << r.name;
        EXPECT_NEAR(pitch, r.pitch, 1e-4f) << r.name;
        EXPECT_NEAR(yaw, r.yaw, 1e-4f) << r.name;
    }
    float pitch = 9, yaw = 9;
    ASSERT_TRUE(cplayer::net_aim_angles(gun, {gun.x, gun.y + 10, gun.z}, pitch, yaw));
    EXPECT_NEAR(pitch, -1.5707964f, 1e-3f) << "straight up";
    EXPECT_FALSE(std::isnan(yaw));
    pitch = yaw = 9;
    EXPECT_FALSE(cplayer::net_aim_angles(gun, {gun.x, gun.y, gun.z + 1.9f}, pitch, yaw)) << "within 2 m";
    EXPECT_EQ(pitch, 9);
}

TEST(player_new, the_state_word_carries_the_movement)
{
    namespace ps = player_state;
    namespace bs = player_body_state;
    const struct {
        u32 state, environment;
        float yaw_difference;
        u16 want;
        const char* what;
    } cases[] = {
        {0, 0, 0, bs::idle, "standing"},
        {ps::forward | ps::walk, 0, 0, u16(bs::move | 1 << bs::speed_shift), "walking"},
        {ps::forward, 0, 0, u16(bs::move | 2 << bs::speed_shift), "running"},
        {ps::forward | ps::sprint, 0, 0, u16(bs::move | 3 << bs::speed_shift), "sprinting forward"},
        {ps::back | ps::sprint, 0, 0, u16(bs::move | 2 << bs::speed_shift), "sprinting back is running"},
        {ps::crouch, 0, 0, u16(bs::idle | bs::crouched), "crouched"},
        {ps::jump, 3, 0, bs::jump, "jumping"},
        {ps::jump, 0, 0, bs::idle, "the jump bit on the ground"},
        {ps::fall | ps::hard_landing, 2, 0, bs::hard_landing, "a hard landing comes before the fall"},
        {ps::left | ps::sprint_held, 0, 1.6f, u16(bs::evade | 2 << bs::speed_shift), "a sideways dash turned away"},
        {ps::left | ps::sprint_held, 0, 1.5f, u16(bs::move | 2 << bs::speed_shift), "not turned far enough"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player_new player;
        player.state_real = c.state;
        EXPECT_EQ(player.movement_word(c.state, c.environment, c.yaw_difference), c.want);
    }
    player_new dashing;
    dashing.state_real = ps::left | ps::sprint_held;
    dashing.movement_word(dashing.state_real, 0, 2.0f);
    EXPECT_EQ(dashing.evade_cur_command, ps::left | ps::sprint_held) << "the dash's evade command";
    const char* const names[] = {"idle", "idle", "move", "move", "move", "landing", "landing", "evade"};
    for (u16 action = 0; action < 8; ++action)
        EXPECT_STREQ(player_new::body_action_name(action), names[action]) << action;
}

TEST(player_new, a_remote_copy_shows_the_received_movement)
{
    namespace ps = player_state;
    namespace bs = player_body_state;
    level_test::manual_clock clock;
    const struct {
        u16 word;
        u32 want;
        const char* what;
    } cases[] = {
        {u16(bs::move | 2 << bs::speed_shift | bs::crouched), ps::forward | ps::crouch, "running crouched"},
        {u16(bs::move | 1 << bs::speed_shift), ps::forward | ps::walk, "walking"},
        {u16(bs::move | 3 << bs::speed_shift), ps::forward | ps::sprint, "sprinting"},
        {bs::idle, 0, "standing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gtl::intrusive_ptr<uobject_t<player_new, 0, 25>> remote(new uobject_t<player_new, 0, 25>);
        remote->health = 1;
        remote->state_real = ps::ladder | ps::back;
        gtl::intrusive_ptr<vfs::istorage> out(new vfs::istorage);
        remote->net_export(out, {0, 0, 0});
        remote->net_import(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(out->begin(), out->size())), {0, 0, 0}, 0);
        remote->received_state = c.word;
        _matrix at = remote->xform;
        // The motion is told over a window of eight transforms.
        for (int i = 0; i < 7; ++i) {
            remote->network_animation(at);
            EXPECT_EQ(remote->state_real, ps::ladder | ps::back) << "the first seven transforms only start it";
            clock.advance(100);
            at.c.z += 0.5f;
        }
        remote->network_animation(at);
        EXPECT_EQ(remote->state_real, c.want);
        EXPECT_EQ(remote->net_word & ~bs::action_mask, c.word & ~bs::action_mask);
    }
}

// The body's angles are one record for the player and its NPC body: what
// the body's operations set (the network step of a remote copy, placement)
// is what the player's animation word and its weapon read.
TEST(player_new, the_bodys_angle_operations_turn_the_players_body)
{
    gtl::intrusive_ptr<uobject_t<player_new, 0, 25>> body(new uobject_t<player_new, 0, 25>);
    body->set_body_angles(0.25f, 1.0f, -0.5f);
    EXPECT_NEAR(body->body_angles.x, 0.25f, 1e-5f);
    EXPECT_NEAR(body->body_angles.y, 1.0f, 1e-5f);
    EXPECT_NEAR(body->body_angles.z, -0.5f, 1e-5f);
}

TEST(player_new, its_saved_state_follows_the_players)
{
    level_test::manual_clock clock;
    const vfx::bytes saved = vfx::archive_bytes(0x10, [](u_archive& out) {
        vfx::write_object_state(out, {.id = 5});
        vfx::write_player_active(out, vfx::player_active_fields());
        vfx::write_player_new_active(out, {.state = 0xE735, .global_motion = "vault", .camera_pos = {1, 2, 3}});
        out.w_u32(0, "after", "u32", 0x5EA1ED);
    });
    gtl::intrusive_ptr<uobject_t<player_new, 0, 25>> player(new uobject_t<player_new, 0, 25>);
    // Constructed, the player has its brain, whose record the save holds.
    player->_construct();
    u_archive_ptr in = reading(saved);
    player->load_active(*in, 30);
    EXPECT_EQ(in->r_u32(0, "after"), 0x5EA1EDu) << "every field was read";
    EXPECT_EQ(player->net_word, 0xE735);
    EXPECT_STREQ(player->global_motion.c_str(), "vault");
    EXPECT_EQ(player->camera_pos.z, 3.0f);

    // Saved again, then read into another player: the same.
    gtl::intrusive_ptr<vfs::istorage> out(new vfs::istorage);
    u_archive_ptr writing = create_u_archive_stream(out, 0x10);
    ASSERT_NE(writing, nullptr);
    player->save_active(*writing);
    writing.reset();
    gtl::intrusive_ptr<uobject_t<player_new, 0, 25>> again(new uobject_t<player_new, 0, 25>);
    again->_construct();
    const vfx::bytes resaved(out->begin(), out->begin() + out->size());
    u_archive_ptr back = reading(resaved);
    again->load_active(*back, 30);
    EXPECT_EQ(again->net_word, 0xE735);
    EXPECT_STREQ(again->global_motion.c_str(), "vault");

    // A cut state: what is missing reads as nothing (the cut ends within
    // "camera_pos", before the inventory owner's part and the last field).
    gtl::intrusive_ptr<uobject_t<player_new, 0, 25>> cut(new uobject_t<player_new, 0, 25>);
    const size_t owner_part =
        vfx::archive_bytes(0x10, [](u_archive& out) { vfx::write_inventory_owner_active(out, {}); }).size() -
        vfx::archive_bytes(0x10, [](u_archive&) {}).size();
    const vfx::bytes cut_bytes(saved.begin(), saved.end() - 40 - std::ptrdiff_t(owner_part));
    u_archive_ptr short_in = reading(cut_bytes);
    cut->load_active(*short_in, 30);
    EXPECT_EQ(cut->camera_pos.x, 0.0f);
}

TEST(player_new, the_shot_and_reload_counters_share_one_word)
{
    player_new player;
    player.net_shot_count(9);
    EXPECT_EQ(player.net_shot_count(), 1) << "modulo 8";
    player.net_shot_count(6);
    EXPECT_EQ(player.net_shots_delta(1), 3);
    player.net_reload_count(7);
    EXPECT_EQ(player.net_reload_count(), 3);
    EXPECT_EQ(player.net_word, u16((6u << 13) | (3u << 8)));
    player.net_word |= 0x00FF;
    player.net_shot_count(0);
    EXPECT_EQ(player.net_word & 0x00FF, 0xFF) << "the other bits stay";
}

// The body's actions for what the human does, only while it lives: the
// throw of a bundle of loot, a shot, a reload.
TEST(player_new, a_living_body_plays_its_actions_for_a_bundles_throw_a_shot_and_a_reload)
{
    player_new player;
    object_test::test_scripted body_graph;
    player.on_scripted(&body_graph, nullptr, nullptr, nullptr);
    player.health = 1;
    player.on_drop_heap();
    player.on_fire_trace();
    player.on_reload();
    player.health = 0;
    player.on_drop_heap();
    player.on_scripted(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(body_graph.requests.size(), 3u) << "a dead body plays nothing";
    EXPECT_EQ(body_graph.requests[0].name, str_shared("player_drop_heap"));
    EXPECT_EQ(body_graph.requests[1].name, str_shared("player_shoot"));
    EXPECT_EQ(body_graph.requests[2].name, str_shared("player_reload"));
}

// The body's graph takes the speed while it moves; a stop (or a sharp turn)
// holds "move_speed" at 0 until the walk-to-idle signal.
TEST(player_new, a_stop_holds_the_bodys_speed_at_0_until_its_walk_ends)
{
    level_test::manual_clock clock;
    object_test::model_server render;
    urender::server* previous = g_render;
    g_render = &render;
    {
        gtl::intrusive_ptr<player_new> body(new player_new);
        body->health = 1;
        auto bones = std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"});
        bones->scripted = true;
        for (const char* name : {"move_speed", "move_yaw", "ang_speed", "crouch", "player_aim"})
            ASSERT_TRUE(bones->model->skeleton->params.push_back({str_shared(name)}));
        body->model = new object_test::test_model("body", std::move(bones));
        body->on_create_model();
        ASSERT_EQ(body->graph_values().size(), 5u);
        const str_shared speed("move_speed"), yaw("move_yaw");
        namespace bs = player_body_state;
        body->apply_state(bs::move, 22, 2, 0.5f, 0, 0, 0);
        EXPECT_EQ(body->body_value(speed, -1), 2.0f);
        EXPECT_EQ(body->body_value(yaw, -1), 0.5f);
        body->apply_state(bs::idle, 22, 0.05f, 0.5f, 0, 0, 0);
        EXPECT_EQ(body->body_value(speed, -1), 0.0f) << "a stop";
        EXPECT_TRUE(body->stop_flag);
        body->on_signal(str_shared("walk2idle_l"));
        EXPECT_FALSE(body->stop_flag);
        body->apply_state(bs::move, 22, 3, 0.5f, 0, 0, 0);
        EXPECT_EQ(body->body_value(speed, -1), 3.0f);
        body->apply_state(bs::move, 22, 3, 0.5f + 2.0f, 0, 0, 0);
        EXPECT_EQ(body->body_value(speed, -1), 0.0f) << "a turn past a quarter";
        EXPECT_EQ(body->body_value(yaw, -1), 0.5f) << "the yaw stays";
        body->on_delete_model();
    }
    g_render = previous;
}

// ---- a remote copy's weapon ----

// A weapon that writes down its trigger presses and releases, reloads and
// flags.
class peer_weapon final : public weapon {
public:
    bool action(u32 kind, u32 flags, u32) override
    {
        if (kind == 29)
            trigger.push_back(flags == 1 ? 'P' : 'R');
        return true;
    }
    void net_reloads() override { ++reloads; }
    void net_pump(bool on) override { pump = on; }
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
    std::string trigger;
    int reloads = 0;
    bool pump = false;
};

// A level whose player is another object (or none): its players are
// copies of other peers' players.
class senders_level final : public support::level_double {
public:
    uobject* player() const override { return own; }
    uobject* own = nullptr;
};

class held_weapon final : public inventory {
public:
    weapon* active_weapon(int) const override { return held; }
    weapon* held = nullptr;
};

// Not final: uobject_t makes the object kind of it.
class remote_player : public player_new {
public:
    ::inventory* player_inventory() const override { return const_cast<held_weapon*>(&items); }
    held_weapon items;
};

// A weapon whose press fires one shot at once, as its trace counts it on
// its holder.
class shooting_weapon final : public weapon {
public:
    bool action(u32 kind, u32 flags, u32) override
    {
        if (kind == 29 && flags == 1 && holder) {
            holder->net_shots(u8(holder->net_shots() + 1));
            ++shots;
        }
        return true;
    }
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
    human* holder = nullptr;
    int shots = 0;
};

// The level's player runs crouched with half its health after three
// shots; its record reaches another peer's copy, whose own frames show it
// crouched and running, fire its three shots (the copy's counter from 5 to
// 0) and read its health as the byte 127.
TEST(player_new, a_remote_copy_shows_what_its_peer_sent_through_its_own_frames)
{
    namespace ps = player_state;
    level_test::manual_clock clock;
    clock.advance(2000);
    gtl::intrusive_ptr<uobject_t<player_new, 0, 25>> sender(new uobject_t<player_new, 0, 25>);
    gtl::intrusive_ptr<uobject_t<remote_player, 0, 25>> copy(new uobject_t<remote_player, 0, 25>);
    senders_level level;
    level.own = sender.get();
    level.control_entity(sender.get());
    g_level = &level;
    sender->health = 0.5f;
    sender->net_shots(8);  // three shots past 5: 0 modulo 8
    sender->state_real = ps::crouch | ps::forward;  // as its frame applied it
    sender->player_animation(sender->state_real, 2, 0, 0);
    shooting_weapon gun;
    gun.holder = copy.get();
    copy->items.held = &gun;
    copy->health = 1;
    copy->net_shots(5);

    level_test::record_network network;
    unet = &network;
    ASSERT_TRUE(network.join(*sender));
    ASSERT_TRUE(network.join(*copy));
    network.players[1].camera_position = {4, 5, 6, 1};
    _matrix at = copy->xform;
    // The copy's motion and weapon are told once eight of its frames span
    // some time; its three shots, one a press, take three more and the
    // release one.
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(network.relay(*sender, *copy), 13u);
        EXPECT_EQ(network.last_record[9], 127) << "health 0.5 as one byte";
        clock.advance(60);
        copy->update_xform(60, at);
    }
    g_level = nullptr;
    unet = nullptr;
    EXPECT_EQ(copy->state_real & (ps::crouch | ps::moving | ps::walk | ps::sprint), ps::crouch | ps::forward)
        << "crouched and running";
    EXPECT_EQ(gun.shots, 3);
    EXPECT_EQ(copy->net_shots() & 7, 0);
    EXPECT_FALSE(copy->remote_trigger) << "released once caught up";
    EXPECT_NEAR(copy->health, 0.498f, 0.001f);
    EXPECT_EQ(copy->camera_pos.x, 4.0f) << "the camera position of the copy's network record";
    EXPECT_EQ(copy->camera_pos.y, 5.0f);
    EXPECT_EQ(copy->camera_pos.z, 6.0f);
}

// One frame of the peer's word on the copy; while the copy's trigger is
// held its weapon fires one shot a frame (as its shots' traces count).
void frame(remote_player& copy, u16 word, u8 slot = 22)
{
    copy.apply_state(word, slot, 0, 0, 0, 0, 0);
    if (copy.remote_trigger)
        copy.net_shots(u8(copy.net_shots() + 1));
}

// The peer's three shots (its counter from 5 to 0) are three shots here:
// one press per shot fired, a release once caught up, nothing more while
// the counters agree; a jump of more than four shots is taken as it is;
// without a weapon that can take them the shots wait.
TEST(player_new, a_remote_copy_fires_the_shots_its_peer_fired)
{
    namespace bs = player_body_state;
    const struct {
        u8 own, peer;
        bool armed;
        u32 weapon_slot;
        u8 word_slot;
        const char* trigger;
        u8 after;
        const char* what;
    } cases[] = {
        {5, 0, true, 1, 22, "PRPRPR", 0, "three shots past the counter's wrap"},
        {5, 5, true, 1, 22, "", 5, "counters agree"},
        {0, 5, true, 1, 22, "", 5, "five shots behind: taken as they are"},
        {5, 0, false, 1, 22, "", 5, "no weapon: the shots wait"},
        {5, 0, true, player_new::machete_slot, 22, "", 5, "the machete's slot"},
        {5, 0, true, 1, 2, "", 5, "the word names another slot"},
        {5, 0, true, 2, 2, "PRPRPR", 0, "the word names the weapon's slot"},
    };
    senders_level level;
    g_level = &level;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        remote_player copy;
        copy.health = 1;
        peer_weapon gun;
        gun.slot = c.weapon_slot;
        copy.items.held = c.armed ? &gun : nullptr;
        copy.net_shots(c.own);
        const u16 word = u16(bs::idle | u32(c.peer) << 13);
        for (int i = 0; i < 8; ++i)
            frame(copy, word, c.word_slot);
        EXPECT_EQ(gun.trigger, c.trigger) << "P a press, R a release";
        EXPECT_EQ(copy.net_shots() & 7, c.after);
        EXPECT_EQ(copy.net_shot_count(), c.after) << "the stored word carries the copy's own counter";
        EXPECT_FALSE(copy.remote_trigger);
    }
    g_level = nullptr;
}

// Two reloads between two packets (1 to 3) are one reload; the aim, pump
// and add flags follow the word; the level's own player repeats nothing.
TEST(player_new, a_remote_copy_reloads_and_aims_with_its_peer)
{
    namespace bs = player_body_state;
    senders_level level;
    g_level = &level;
    remote_player copy;
    copy.health = 1;
    peer_weapon gun;
    copy.items.held = &gun;
    frame(copy, u16(bs::idle | 1u << 8));
    const int first = gun.reloads;
    frame(copy, u16(bs::idle | 3u << 8 | bs::aiming | bs::pump));
    frame(copy, u16(bs::idle | 3u << 8 | bs::aiming | bs::pump));
    EXPECT_EQ(gun.reloads - first, 1);
    EXPECT_NE(gun.flags_active & inventory_item_object::aiming_flag, 0u);
    EXPECT_TRUE(gun.pump);
    frame(copy, u16(bs::idle | 3u << 8));
    EXPECT_EQ(gun.flags_active & inventory_item_object::aiming_flag, 0u);
    EXPECT_FALSE(gun.pump);

    level.control_entity(&copy);
    frame(copy, u16(bs::idle | 2u << 13 | 2u << 8));
    EXPECT_EQ(gun.trigger, "") << "the control entity fires by its own keys";
    EXPECT_EQ(gun.reloads - first, 1);
    level.control_entity(nullptr);
    level.own = &copy;
    frame(copy, u16(bs::idle | 2u << 13 | 1u << 8 | bs::aiming));
    EXPECT_EQ(gun.trigger, "") << "nor does the level's player while the control is elsewhere";
    EXPECT_EQ(gun.flags_active & inventory_item_object::aiming_flag, 0u);
    g_level = nullptr;
}

// ---- the body's weapon, the hud speed, global motions and the eye ----

// A weapon of one animation type.
class typed_weapon final : public weapon {
public:
    u32 weapon_anim_type() const override { return anim_type; }
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
    u32 anim_type = 0;
};

// Re-selecting a weapon of the type the graph holds gives the type + 3, so
// the graph sees a change; slots that hold no weapon leave it.
TEST(player_new, the_bodys_weapon_parameter_changes_at_every_selection)
{
    object_test::model_server render;
    urender::server* previous = g_render;
    g_render = &render;
    {
        gtl::intrusive_ptr<player_new> body(new player_new);
        body->health = 1;
        auto bones = std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"});
        bones->scripted = true;
        ASSERT_TRUE(bones->model->skeleton->params.push_back({str_shared("player_weapon")}));
        body->model = new object_test::test_model("body", std::move(bones));
        body->on_create_model();
        const str_shared weapon_param("player_weapon");
        typed_weapon pistol, rifle;
        pistol.anim_type = 1;
        rifle.anim_type = 2;
        const struct {
            u32 slot;
            typed_weapon* item;
            float want;
            const char* what;
        } cases[] = {
            {1, &pistol, 1, "a pistol"},
            {2, &pistol, 4, "another of its type: + 3"},
            {16, &rifle, 2, "a rifle"},
            {3, &pistol, 2, "the grenade slot holds no weapon"},
            {1, &rifle, 5, "the same type again"},
            {1, nullptr, 5, "nothing selected"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            body->update_player_weapon(c.slot, c.item);
            EXPECT_EQ(body->body_value(weapon_param, -1), c.want);
        }
        body->on_delete_model();
    }
    g_render = previous;
}

// The hud's "move_speed" climbs from the run speed toward the sprint over
// the item's transition time; a time of 0 reaches the target at once
// rather than dividing by it.
TEST(player_new, the_hud_speed_reaches_its_target_at_once_for_a_transition_time_of_0)
{
    namespace ps = player_state;
    level_test::manual_clock clock;
    clock.advance(50);
    senders_level level;
    g_level = &level;
    player_new::static_params record;
    record.walk_accel = 2;
    record.run_coef = 2;
    record.sprint_koef = 2;
    weapon::static_params item_record;
    const str_shared move_speed("move_speed");
    remote_player copy;
    copy.current_params(record);
    copy.health = 1;
    const float r = player_movement::movement_speed(copy, true, false, false, false, false);
    const float s = player_movement::movement_speed(copy, true, false, false, false, true);
    ASSERT_GT(s, r);
    const struct {
        bool sprinting;
        u32 run2sprint, sprint2run;
        float speed;
        float want;
        const char* what;
    } cases[] = {
        {true, 0, 1000, s, s, "run to sprint in no time"},
        {false, 1000, 0, r + 0.5f, r + 0.5f, "sprint to run in no time"},
        {true, 1000, 1000, s, r + 0.5f + (s - r) * 0.05f, "a second's climb, a frame of it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        peer_weapon gun;
        gun.params = &item_record;
        item_record.run2sprint_time = c.run2sprint;
        item_record.sprint2run_time = c.sprint2run;
        gun.hud_anim_param(move_speed, r + 0.5f);
        copy.items.held = &gun;
        copy.state_real = c.sprinting ? ps::sprint | ps::forward : ps::forward;
        copy.apply_state(player_body_state::move, 22, c.speed, 0, 0, 0, 0);
        EXPECT_NEAR(static_cast<const weapon&>(gun).hud_anim_param(move_speed, -1.0f), c.want, 1e-4f);
        EXPECT_TRUE(std::isfinite(static_cast<const weapon&>(gun).hud_anim_param(move_speed, -1.0f)));
        copy.items.held = nullptr;
        gun.params = nullptr;
    }
    g_level = nullptr;
}

int global_ends = 0;
void count_global_end(void*)
{
    ++global_ends;
}

// A global motion keeps its caller's callback for its end: the end clears
// the name and the word's action and calls it once; a script's detach
// lets it go unless the action's bit 3 keeps it.
TEST(player_new, a_global_motion_calls_back_once_at_its_end)
{
    namespace bs = player_body_state;
    gtl::intrusive_ptr<player_new> body(new player_new);
    body->health = 1;
    play_motion_data data;
    data.animation = str_shared("vault");
    play_motion_params params;
    params.callback = serializable_callback(&global_ends, serializable_callback::mark_temporary, &count_global_end);
    global_ends = 0;
    body->net_word = bs::move | bs::crouched;
    body->play_motion(data, params);
    EXPECT_EQ(body->global_motion, str_shared("vault"));
    EXPECT_EQ(global_ends, 0) << "the end is the graph's to report";
    body->global_play_callback();
    EXPECT_EQ(global_ends, 1);
    EXPECT_EQ(body->global_motion.size(), 0u);
    EXPECT_EQ(body->net_word, bs::crouched) << "the action bits cleared";
    body->global_play_callback();
    EXPECT_EQ(global_ends, 1) << "taken out: called once";

    vs::iaction_play_motion action;
    action.animation = str_shared("vault");
    body->play_motion(data, params);
    action.flags = 1u << 3;
    body->vs_play_motion_detach(&action);
    EXPECT_EQ(body->global_motion, str_shared("vault")) << "bit 3 keeps it";
    action.flags = 0;
    body->vs_play_motion_detach(&action);
    EXPECT_EQ(body->global_motion.size(), 0u);
    EXPECT_TRUE(body->global_callback.empty());
    body->global_play_callback();
    EXPECT_EQ(global_ends, 1) << "a detached motion calls nothing";
}

// Another peer's player in a network game looks from the camera position
// it sent, along its head; the level's own player as its body does.
TEST(player_new, a_remote_players_eye_is_what_its_peer_sent)
{
    level_test::record_network network;
    unet = &network;
    senders_level level;
    g_level = &level;
    gtl::intrusive_ptr<player_new> copy(new player_new);
    ASSERT_TRUE(network.join(*copy));
    copy->camera_pos = {1, 2, 3};
    copy->head_angles(0.5f, 1.0f, 0);
    const _vector body_eye = copy->cplayer::eye_position();
    engine.network_mode = 1;
    const _vector eye = copy->eye_position();
    const _vector look = copy->eye_direction();
    EXPECT_EQ(eye.x, 1.0f);
    EXPECT_EQ(eye.z, 3.0f);
    EXPECT_NEAR(look.x, std::sin(1.0f) * std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(look.y, -std::sin(0.5f), 1e-6f);
    EXPECT_TRUE(copy->should_update_ik());
    level.control_entity(copy.get());
    EXPECT_EQ(copy->eye_position().x, body_eye.x) << "the control entity's is its body's";
    // A camera whose class data puts the control entity's eye there.
    ccamera_base camera{gtl::weak_ptr<uobject>(copy.get())};
    ccamera_base::static_params camera_record;
    camera.params = &camera_record;
    camera._position = {7, 8, 9};
    camera._direction = {0, 1, 0};
    copy->active_camera = &camera;
    EXPECT_EQ(copy->eye_position().x, body_eye.x) << "a camera that does not ask for it";
    camera_record.eye_at_camera = true;
    EXPECT_EQ(copy->eye_position().x, 7.0f);
    EXPECT_EQ(copy->eye_position().z, 9.0f);
    EXPECT_EQ(copy->eye_direction().y, 1.0f);
    copy->active_camera = nullptr;
    EXPECT_FALSE(copy->should_update_ik());
    engine.network_mode = 0;
    EXPECT_FALSE(copy->should_update_ik());
    g_level = nullptr;
    unet = nullptr;
}

// Seen from outside (not the control entity's camera, not a peer's), a
// player without a model has its eye at its first eye's height over its
// feet, where the soldiers aim: not at its feet, its centre without a model.
TEST(player_new, a_player_seen_from_outside_has_its_eye_at_its_first_eyes_height)
{
    manager players(CLSID_PLAYER);
    vfx::player_class_fields fields = vfx::demo_player_class();
    ASSERT_NE(players.load_static_data({CLSID_PLAYER, 0}, reading(vfx::player_class_record(fields, 0))), nullptr);
    iconstructable* made = players.set_static_data(players.create_object(), players.static_data({CLSID_PLAYER, 0}));
    ASSERT_NE(made, nullptr);
    gtl::intrusive_ptr<uobject> hold(made->dcast_uobject());
    player_new* body = static_cast<player_new*>(hold->dcast_cplayer());
    body->xform.c = {2, 1, 3, 1};
    body->bounding_box.min = {-0.3f, 0, -0.3f, 1};
    body->bounding_box.max = {0.3f, 1.8f, 0.3f, 1};
    EXPECT_EQ(body->center().y, 1.0f) << "its feet: it has no model";
    const _vector eye = body->eye_position();
    EXPECT_FLOAT_EQ(eye.y, 1 + 1.8f * fields.bones.camera_height_factor);
    EXPECT_FLOAT_EQ(eye.x, 2.0f);
    EXPECT_FLOAT_EQ(eye.z, 3.0f);
}

// The player's death puts its brain's weapon wish at rest.
TEST(player_new, a_death_puts_the_brains_weapon_wish_at_rest)
{
    gtl::intrusive_ptr<uobject_t<player_new, 0, 25>> body(new uobject_t<player_new, 0, 25>);
    body->brain(std::make_unique<player_brain_unit>());
    ai_brain_unit& unit = *body->brain();
    unit.weapon_state(1, 2, 3, 4, 5, true);
    body->health = 0.01f;
    hit_info blow;
    blow.power = 1;
    ASSERT_TRUE(body->die(blow));
    for (u32 value : unit.weapon.values)
        EXPECT_EQ(value, 0u);
    EXPECT_FALSE(unit.weapon.flag);
}

// A world object with a reaction type, as a team mate's call-out sees it.
class callout_target_kind : public player_new {
public:
    u8 reaction_type() const override { return reaction; }
    u8 reaction = 255;
};
using callout_target = uobject_t<callout_target_kind, 0, 25>;

// The use key's call-out marks what the camera looks at nearest its
// direction: an enemy always, another object by its reaction type (255
// never, 0 only an enemy).
TEST(player_new, a_call_out_marks_what_the_camera_looks_at)
{
    level_test::record_network network;
    unet = &network;
    engine_camera& camera = engine.camera();
    const _vector kept_position = camera.position, kept_direction = camera.direction;
    camera.position = {0, 0, 0, 1};
    camera.direction = {0, 0, 1, 0};
    gtl::intrusive_ptr<player_new> caller(new player_new);
    gtl::intrusive_ptr<callout_target> target(new callout_target);
    caller->health = target->health = 1;
    caller->friend_type = 1;
    // Seen ahead first, so that the sight keeps it while the cases move it.
    target->xform.c = {0.1f, 0, 5, 1};
    feel::vision& seen = caller->pickup().vision;
    ASSERT_TRUE(seen.add_candidate(*target));
    seen.serial = true;
    seen.process_frustum(caller.get(), {0, 0, 0}, {0, 0, 1}, 0.001f, -1.0f, 4, 1);
    const struct {
        u32 friend_type;
        u8 reaction;
        float x, z;
        bool alive;
        bool sent;
        const char* what;
    } cases[] = {
        {2, 0, 0.1f, 5, true, true, "an enemy ahead"},
        {1, 0, 0.1f, 5, true, false, "a friend of reaction 0"},
        {1, 1, 0.1f, 5, true, true, "a friend's medkit"},
        {2, 255, 0.1f, 5, true, false, "reaction 255 sends nothing"},
        {2, 0, 3.0f, 5, true, false, "too far off the direction"},
        {2, 0, 0.1f, -5, true, false, "behind the camera"},
        {2, 0, 0.1f, 5, false, false, "dead"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        network.uses.clear();
        target->friend_type = c.friend_type;
        target->reaction = c.reaction;
        target->health = c.alive ? 1.0f : 0.0f;
        target->xform.c = {c.x, 0, c.z, 1};
        caller->send_use_info();
        EXPECT_EQ(network.uses.size(), c.sent ? 1u : 0u);
        if (c.sent && !network.uses.empty()) {
            EXPECT_EQ(network.uses[0].used, target.get());
            EXPECT_EQ(network.uses[0].mode, net_core::use_info);
        }
    }
    camera.position = kept_position;
    camera.direction = kept_direction;
    unet = nullptr;
}

} // namespace player_new_cases
