// The registered player class: its manager hands every new player the
// cached record (the balance of the current difficulty applied), its
// network state goes out and comes back into the interpolator with both
// light levels, and its shot and reload counters share one word.

#include <gtest/gtest.h>

#include <cmath>

#include "content_writers.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "game/player/player_new.h"
#include "network/net_core.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "player_class_writer.h"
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
    sender->light[0].luminosity = 5;
    sender->suit_luminocity = 1;
    sender->health = 0.5f;
    gtl::intrusive_ptr<vfs::istorage> out(new vfs::istorage);
    sender->net_export(out, {0, 0, 0});
    EXPECT_EQ(out->size(), 10) << "the position in three halves, the yaw and pitch codes, then two level bytes";
    receiver->net_import(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(out->begin(), out->size())), {0, 0, 0}, 30);
    ASSERT_NE(receiver->interpolator(), nullptr);
    cplayer::network_params reference, answer;
    int extrapolated = 0;
    ASSERT_EQ(receiver->interpolator()->interpolate(&reference, &answer, sizeof answer, extrapolated, 1970), 1);
    EXPECT_EQ(answer.body.position.position.y, 2.0f);
    EXPECT_NEAR(answer.body.yaw, -1.5707964f, 0.0125f) << "the body's heading, to one code step";
    EXPECT_NEAR(answer.body.pitch, 0.5f, 0.0063f) << "the head's pitch";
    EXPECT_NEAR(answer.luminosity, 5.0f, 10.0f / 255);
    EXPECT_NEAR(answer.health, 0.498f, 0.001f) << "health 0.5 travels as 127";

    // A cut state is dropped.
    gtl::intrusive_ptr<uobject_t<player_new, 0, 25>> other(new uobject_t<player_new, 0, 25>);
    other->net_import(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(out->begin(), out->size() - 1)), {0, 0, 0}, 0);
    EXPECT_EQ(other->interpolator(), nullptr);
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

} // namespace player_new_cases
