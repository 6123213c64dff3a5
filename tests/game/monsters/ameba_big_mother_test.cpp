// The ameba's brain and task (the held damage's decay and the speed limit
// it gives, the enemy its suicide picks, a dead ameba's refused suicide,
// its own chase) and the big mother's (her answers to chase and face
// requests, the squad her path search lets through, the squads she joins).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/memory/perception_view.h"
#include "core/archive/archive_fixtures.h"
#include "physics/world/hit_info.h"
#include "ai/brain/base_group_brain_unit.h"
#include "ai/squads/brain_unit_group.h"
#include "game/monsters/ameba.h"
#include "game/monsters/ameba_brain_unit.h"
#include "game/monsters/big_mother/big_mother_brain_unit.h"
#include "game/monsters/big_mother/big_mother_scripted_task.h"
#include "game/monsters/plain_monsters.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "animation/motion/time_tag.h"
#include "game/throwables/bullets/bullet_server.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/level/igame_level.h"

namespace ameba_big_mother_cases {

using ameba_body = uobject_t<ameba, 0, 25>;
using mother_body = uobject_t<big_mother, 0, 25>;
using dark_body = uobject_t<dark, 0, 25>;
using object_ref = gtl::weak_ptr<uobject>;

TEST(ameba_brain, held_damage_decays_to_zero_and_bounds_the_speed_between_zero_and_the_top_gait)
{
    // The falloff is per second while the elapsed time is in milliseconds: 10 held for 500 ms at 4
    // a second leaves 10 - 0.5 * 4 = 8. Holding 3 for 5000 ms would give -17, which is cut to 0.
    const struct {
        const char* name;
        float held;
        u32 elapsed;
        float falloff, expected;
    } decays[] = {
        {"a second at 4 a second", 10, 1000, 4, 6},
        {"half a second", 10, 500, 4, 8},
        {"longer than it holds", 3, 5000, 4, 0},
        {"nothing held", 0, 1000, 4, 0},
    };
    for (const auto& c : decays) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(ameba_brain_unit::decayed(c.held, c.elapsed, c.falloff), c.expected);
    }
    // The bound is the top speed less held * coef, kept between 0 and the top, and the result is
    // the smaller of that and the asked speed. With 20 held at 0.1 the bound is 5 - 2 = 3; with
    // 1000 held it would be -95 and becomes 0; with a coefficient of -1 it would be 25 and stays
    // 5.
    const struct {
        const char* name;
        float speed, held, coef, top, expected;
    } limits[] = {
        {"nothing held: the top gait bounds it", 9, 0, 0.1f, 5, 5},
        {"nothing held, slower than the top", 3, 0, 0.1f, 5, 3},
        {"held damage slows it", 9, 20, 0.1f, 5, 3},
        {"more damage than the top speed stops it, never backwards", 9, 1000, 0.1f, 5, 0},
        {"a negative coefficient never speeds it past the top", 9, 20, -1, 5, 5},
    };
    for (const auto& c : limits) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(ameba_brain_unit::speed_limit(c.speed, c.held, c.coef, c.top), c.expected);
    }
}

// The enemy slot is tried before the player slot, and distance does not rank them: with the foe at
// 1 m and the player at 0.5 m the foe is chosen. The player counts only when the view marks him as
// an enemy, and a distance equal to the radius is within it.
TEST(ameba_brain, the_suicide_picks_the_first_enemy_within_its_radius)
{
    // The case table keeps a raw pointer to each body, so these references must live as long as
    // the table.
    gtl::intrusive_ptr<dark_body> foe{new dark_body}, player{new dark_body};
    const struct {
        const char* name;
        float foe_z, player_z;
        bool player_is_enemy;
        const uobject* expected;
    } cases[] = {
        {"nobody within", 5, 6, true, nullptr},
        {"both within: the enemy first", 1, 0.5f, true, foe.get()},
        {"only the player within", 5, 1, true, player.get()},
        {"the player within but no enemy of it", 5, 1, false, nullptr},
        {"on the radius", 2, 9, true, foe.get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view for each case, so that no slot or flag carries over from the previous one.
        perception_view view;
        view.objects[0].identity = foe.get();
        view.objects[0].object = object_ref(foe.get());
        view.objects[0].position = {0, 0, c.foe_z};
        view.objects[1].identity = player.get();
        view.objects[1].object = object_ref(player.get());
        view.objects[1].position = {0, 0, c.player_z};
        view.count = 2;
        // The enemy and the player are given as indices into view.objects, not as pointers.
        view.enemy = 0;
        view.player = 1;
        view.player_is_enemy = c.player_is_enemy ? 1 : 0;
        const sighted_object* chosen = ameba_brain_unit::enemy_within(view, 2.0f);
        // Finding nobody is a null result, so the identity is read only after that check.
        EXPECT_EQ(chosen ? chosen->identity : nullptr, c.expected);
    }
}

class ameba_task : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry, the parameters and the health are all in place before _construct, after
        // which the tests fetch the brain through base_brains().
        g_entities = &registry;
        body->params = &record;
        body->health = 100;
        body->_construct();
        clock.advance(100);
    }
    // The registry is a member that dies with the fixture, so the global must not keep pointing at
    // it.
    void TearDown() override { g_entities = nullptr; }
    level_test::manual_clock clock;
    entities_core registry;
    // The body holds only a pointer to this record. Being declared before the body, the record is
    // destroyed after it.
    ameba::static_params record;
    gtl::intrusive_ptr<ameba_body> body{new ameba_body};
    gtl::intrusive_ptr<dark_body> victim{new dark_body};
};

TEST_F(ameba_task, its_brain_chases_its_own_way_and_stands_once_it_killed_itself)
{
    // The cast down relies on the body being an ameba, whose brain is an ameba_brain_unit; the
    // call itself returns the monster type.
    ameba_brain_unit* brain = static_cast<ameba_brain_unit*>(body->base_brains()->is_monster_brains());
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(brain->object(), body.get());
    // A request for the common chase is translated into the ameba's own script.
    EXPECT_EQ(brain->task().trans_script(ai::scr_chase_enemy), ai::scr_ameba_chase_enemy);
    EXPECT_EQ(brain->attack_min_distance(), 3.0f);
    EXPECT_EQ(brain->attack_max_distance(), 4.0f);

    // The refused attempt comes first, because suicided would already be true after an accepted
    // one and the refusal could not be seen.
    body->health = 0;
    body->commit_suicide(object_ref(victim.get()));
    EXPECT_FALSE(body->suicided) << "a dead ameba does not kill itself";

    body->health = 100;
    body->commit_suicide(object_ref(victim.get()));
    EXPECT_TRUE(body->suicided);
    EXPECT_EQ(brain->task().select_script(), ai::scr_idle_stand);
}

TEST_F(ameba_task, its_death_hides_its_death_bones_and_a_save_keeps_them_hidden)
{
    const auto saved = [](ameba& who) {
        return archive_test::write_archive(0, [&](u_archive& out) { who.save_active(out); });
    };
    EXPECT_TRUE(body->death_bone_shown(0) && body->death_bone_shown(1));
    // These bytes must be taken before the body dies below; they are the contrast to the save made
    // after death.
    const archive_test::bytes alive = saved(*body);
    ameba_brain_unit* brain = body->base_brains()->is_monster_brains()->is_ameba_brains();
    ASSERT_NE(brain, nullptr);
    // The voice is set as if it were sounding, so that the silence after die() is a real change
    // and not the starting state.
    brain->voice.playing = 2;
    brain->voice.breath_playing = true;
    hit_info blow;
    blow.initiator = object_ref(victim.get());
    body->health = 0;
    ASSERT_TRUE(body->die(blow));
    EXPECT_FALSE(body->death_bone_shown(0) || body->death_bone_shown(1));
    EXPECT_EQ(brain->voice.playing, 0u) << "the dying ameba's voice falls silent";
    EXPECT_FALSE(brain->voice.breath_playing);

    // The second save is made here, when the table is built, and so after the death.
    const struct {
        const char* what;
        const archive_test::bytes data;
        bool shown;
    } cases[] = {{"saved alive", alive, true}, {"saved dead", saved(*body), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each save is loaded into a new body, which starts with its bones shown. Hidden bones can
        // then come only from the loaded data.
        gtl::intrusive_ptr<ameba_body> copy{new ameba_body};
        copy->params = &record;
        copy->_construct();
        archive_test::reading in(c.data);
        copy->load_active(*in, 30);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(copy->death_bone_shown(0), c.shown);
        EXPECT_EQ(copy->death_bone_shown(1), c.shown);
    }
}

// The blast's beginning is the ameba's own: it hides its root bone (none
// on a body without a skeleton) where the explosive part would hide the
// whole body and make it not collidable.
TEST_F(ameba_task, the_blast_begins_with_its_own_hiding_not_the_explosive_parts)
{
    // Both flags are set first, so that a hiding by the explosive part would show up as a cleared
    // bit.
    body->object_flags |= object_flag::collidable | object_flag::visible;
    // Called through the explosive part, as a blast would, to check that the call ends up in the
    // ameba's own handling.
    body->explosive().on_before_explosion();
    EXPECT_NE(body->object_flags & object_flag::collidable, 0u);
    EXPECT_NE(body->object_flags & object_flag::visible, 0u);
    EXPECT_EQ(body->root_bone(), 0xFFFF);
}

// An ameba unloaded with its blast ordered leaves no timer behind: its
// unload once skipped the explosive part's, and the fuse fired on a body
// gone from the level.
TEST_F(ameba_task, unloading_it_drops_the_fuse_of_its_ordered_blast)
{
    // The queue belongs to the global engine and may already hold other timers, so the checks
    // compare with the count before the order and not with fixed numbers.
    timer_queue& timers = engine.timing().queue();
    const u32 before = timers.size();
    body->vs_explode(nullptr, {});
    ASSERT_EQ(timers.size(), before + 1) << "the explode order arms the fuse";
    body->unload_dynamic();
    EXPECT_EQ(timers.size(), before);
}

TEST_F(ameba_task, it_sounds_its_movement_while_it_has_a_goal_and_lives)
{
    ameba_brain_unit* brain = static_cast<ameba_brain_unit*>(body->base_brains()->is_monster_brains());
    ASSERT_NE(brain, nullptr);
    const struct {
        const char* what;
        u32 goal;
        float health;
        u32 sounds;
    } cases[] = {
        {"no goal", ai::goal_none, 100, 0},
        {"a goal", ai::goal_enemy, 100, 1},
        {"a goal, dead", ai::goal_enemy, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The goal type is written straight into the path manager, so no path has to be built for
        // the case.
        brain->animation.path_manager.goaltype_value = c.goal;
        body->health = c.health;
        // The count of played sounds keeps growing over the cases, so each one measures its own
        // difference.
        const u32 before = brain->voice.played;
        brain->sound_movement();
        EXPECT_EQ(brain->voice.played - before, c.sounds);
        if (c.sounds) {
            EXPECT_EQ(brain->voice.last_sound, str_shared("movement"));
        }
    }
}

TEST_F(ameba_task, its_suicide_and_its_death_play_the_particles_its_level_data_names_where_it_stands)
{
    support::particle_level level;
    g_level = &level;
    body->xform.c = {3, 0, 4, 1};
    const struct {
        const char* name;
        const char* suicide_effect;
        const char* death_effect;
        float health;
        bool suicide;
        std::vector<std::string> played;
    } cases[] = {
        {"a suicide", "burst", "", 100, true, {"burst"}},
        {"a death", "burst", "smear", 100, false, {"smear"}},
        {"no names", "", "", 100, true, {}},
        {"a dead ameba's suicide", "burst", "smear", 0, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new ameba for each case, since a death or a suicide stays with the body and would
        // spoil the next case.
        gtl::intrusive_ptr<ameba_body> one{new ameba_body};
        one->params = &record;
        one->_construct();
        one->health = c.health;
        one->xform.c = {3, 0, 4, 1};
        one->suicide_particles = c.suicide_effect;
        one->death_particles = c.death_effect;
        // The level is shared by all cases and would otherwise still list the previous case's
        // effects.
        level.effects.clear();
        if (c.suicide) {
            one->commit_suicide(object_ref(victim.get()));
        } else {
            // The health is put to 0 before die() is called, as in the other death test; the blow
            // needs no initiator.
            one->health = 0;
            hit_info blow;
            (void)one->die(blow);
        }
        std::vector<std::string> names;
        for (const auto& effect : level.effects) {
            names.push_back(effect.effect);
            // The fourth column of the matrix holds the position, so rows 0 and 2 give x = 3 and z
            // = 4.
            EXPECT_EQ(effect.where.m[0][3], 3.0f) << "at the body";
            EXPECT_EQ(effect.where.m[2][3], 4.0f);
        }
        // Comparing the whole list also proves that nothing else played: a suicide gives "burst"
        // without "smear", and an empty name plays nothing.
        EXPECT_EQ(names, c.played);
    }
    // The level is a local object, so the global is cleared before it goes out of scope.
    g_level = nullptr;
}

TEST_F(ameba_task, running_into_an_enemy_it_kills_itself_and_into_a_friend_not)
{
    // Equal friend types make the two friends. The friend is tried first, because suicided stays
    // true once the enemy has been hit.
    body->friend_type = 1;
    victim->friend_type = 1;
    body->on_movement_hit(object_ref(victim.get()));
    EXPECT_FALSE(body->suicided) << "a friend";
    victim->friend_type = 2;
    body->on_movement_hit(object_ref(victim.get()));
    EXPECT_TRUE(body->suicided);
}

TEST_F(ameba_task, its_fire_tag_fires_a_burst_of_the_cartridge_and_a_missing_cartridge_fires_nothing_once_told)
{
    support::frame_level level;
    bullet_server server;
    level.bullets = &server;
    g_level = &level;
    // The body fires on an event tag whose name equals this one, so the tag below carries the same
    // word.
    record.fire_tag = "spit";
    uskeleton::time_tag tag;
    tag.name = "spit";
    const struct {
        const char* name;
        bool has_cartridge;
        float health;
        u32 bullets;
        int lines;
    } cases[] = {
        {"a cartridge of three", true, 100, 3, 0},
        {"dead", true, 0, 0, 0},
        {"no cartridge", false, 100, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The body reads its parameters through a pointer to this record, so the change takes
        // effect at once. The cartridge is filled in for all the cases, which leaves the flag
        // alone to decide whether there is one.
        record.has_cartridge = c.has_cartridge;
        record.cartridge.ammo_class = 0x1234;
        record.cartridge.buck_shot = 3;
        body->health = c.health;
        support::log_capture log;
        const u32 before = server.bullets_added();
        // The event is sent twice to tell shots from messages: a cartridge with 3 pellets adds 3
        // bullets each time, 6 in all, while a missing cartridge is logged once for the two
        // events. A dead ameba neither fires nor logs.
        body->on_event(tag, 0, 0);
        body->on_event(tag, 0, 0);
        EXPECT_EQ(server.bullets_added() - before, c.bullets * 2);
        EXPECT_EQ(log.count("names no cartridge"), c.lines);
    }
    g_level = nullptr;
}

TEST(big_mother_task, she_chases_or_closes_to_melee_where_the_monster_would_hold_off_the_map)
{
    using situation = big_mother_scripted_task::situation;
    constexpr ai::scripts off_map = ai::scr_hold_aloof_not_on_map, chase = ai::scr_monster_chase_enemy,
                          melee = ai::scr_monster_get_melee_conds;
    // The common starting point: the monster would hold aloof and the enemy lives. Each situation
    // below changes one thing from here, or two where the distance matters, so a differing answer
    // can be put down to that change.
    auto held_off = [](situation s) {
        s.monster_choice = off_map;
        s.live_enemy = true;
        return s;
    };
    situation no_enemy = held_off({});
    no_enemy.live_enemy = false;
    situation player_off = held_off({});
    player_off.player_off_map = true;
    situation close = held_off({});
    close.too_close = true;
    situation far_near = held_off({});
    far_near.too_far = true;
    // The distance is squared. The limit of 2.05 m is 4.2025 squared, so 2.04 m (4.1616) is within
    // it and 2.06 m (4.2436) is beyond.
    far_near.player_dist2 = 2.04f * 2.04f;
    situation far_far = far_near;
    far_far.player_dist2 = 2.06f * 2.06f;
    // Her answer replaces only the monster's choice to hold off the map; a choice such as the
    // melee attack passes through unchanged.
    situation other_choice = held_off({});
    other_choice.monster_choice = ai::scr_melee_attack;
    const struct {
        const char* name;
        ai::scripts requested;
        situation now;
        ai::scripts expected;
    } cases[] = {
        {"face while too close closes to melee", ai::scr_combat_face, close, melee},
        {"face-wait while too close closes to melee", ai::scr_combat_face_wait, close, melee},
        {"chase while too close chases", ai::scr_chase_enemy, close, chase},
        {"not too far chases", ai::scr_combat_face, held_off({}), chase},
        {"too far, the player within 2.05 m", ai::scr_chase_enemy, far_near, melee},
        {"too far, the player beyond 2.05 m", ai::scr_chase_enemy, far_far, chase},
        {"the player off his map holds aloof", ai::scr_chase_enemy, player_off, off_map},
        {"no live enemy keeps the monster's", ai::scr_chase_enemy, no_enemy, off_map},
        {"another request keeps the monster's", ai::scr_back_away_from_enemy, close, off_map},
        {"another monster choice stays", ai::scr_chase_enemy, other_choice, ai::scr_melee_attack},
    };
    // While she is too close the request decides: facing becomes melee, chasing stays a chase.
    // When she is too far the player's distance decides, and otherwise she chases. The answer
    // depends only on the two arguments, so no body or brain is needed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(big_mother_scripted_task::answer(c.requested, c.now), c.expected);
    }
}

TEST(big_mother_brain, her_path_search_lets_one_squad_through_and_she_joins_only_an_empty_squad)
{
    entities_core registry;
    g_entities = &registry;
    level_test::manual_clock clock;
    monster::static_params record;
    gtl::intrusive_ptr<mother_body> mother{new mother_body};
    gtl::intrusive_ptr<dark_body> member{new dark_body}, stranger{new dark_body};
    // The three bodies have different types, so each is cast to monster to share one loop.
    for (monster* body : {static_cast<monster*>(mother.get()), static_cast<monster*>(member.get()),
                          static_cast<monster*>(stranger.get())}) {
        body->params = &record;
        body->health = 100;
        body->_construct();
    }
    auto* brain = static_cast<big_mother_brain_unit*>(mother->base_brains()->is_monster_brains());
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(brain->optimal_melee_dist(object_ref(member.get())), 2.0f);
    gtl::intrusive_ptr<brain_unit_group> squad = base_group_brain_unit::make("brood");
    gtl::intrusive_ptr<brain_unit_group> others = base_group_brain_unit::make("others");
    // Setting the brain's group does not add the body to the squad's member list. That is why
    // "others" still counts as empty further down, although the stranger's brain already names it.
    member->base_brains()->group = squad;
    stranger->base_brains()->group = others;

    EXPECT_TRUE(brain->check_pathfind_agent(*member)) << "nobody let through yet";
    // The search remembers the squad's name and not the body, so each agent whose brain has that
    // group is let through. The check then returns false for such an agent and stays true for the
    // rest.
    brain->pathfind_collision(object_ref(member.get()));
    EXPECT_EQ(brain->pf_collision_disable, str_shared("brood"));
    EXPECT_FALSE(brain->check_pathfind_agent(*member));
    EXPECT_TRUE(brain->check_pathfind_agent(*stranger));
    // An empty reference clears the remembered name, and the member counts in the search again.
    brain->pathfind_collision(object_ref());
    EXPECT_TRUE(brain->check_pathfind_agent(*member)) << "cleared";

    EXPECT_TRUE(brain->can_be_in_group(*others)) << "no members yet";
    // One member is enough to make her refuse the squad.
    ASSERT_TRUE(others->members().add(stranger.get()));
    EXPECT_FALSE(brain->can_be_in_group(*others));
    // The links between brains and squads are undone by hand while the registry is still set, so
    // that no squad keeps a body and no body keeps a squad when the locals are destroyed.
    member->base_brains()->group = nullptr;
    stranger->base_brains()->group = nullptr;
    others->members().remove_member(stranger.get());
    g_entities = nullptr;
}

} // namespace ameba_big_mother_cases
