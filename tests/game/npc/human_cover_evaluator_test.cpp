// The human cover evaluator's weight: the firing points by the maximum
// schema (averaged or the best), an enemy standing on a point, a position
// without points, the sectors and protections toward the enemy; and the
// accessibility rules that need no graph; the squad's terms (a mate's
// cover nearby, its danger places).

#include <gtest/gtest.h>

#include "ai/ai_brain_unit.h"
#include "ai/brain/base_group_brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/memory/object_manager.h"
#include "ai/squads/agent_location.h"
#include "game/npc/human/human_cover_evaluator.h"
#include "game/npc/human/net_human.h"
#include "objects/base/human.h"
#include "objects/spawning/uobject_t.h"

namespace human_cover_evaluator_cases {

// Weights that leave only the points' exposure (W7 = 1) and blocked line
// (W9 = 2) outside the effective band; the move band is wide and free.
struct weights {
    float w[25] = {};
    weights()
    {
        w[7] = 1;
        w[9] = 2;
        w[12] = -1;  // no facing penalty: every cosine passes the border
        w[18] = 2;   // no walk-through test
        w[21] = 100; // the effective band 0 .. 100
        w[23] = 1000;
    }
};

// A cover at the origin, the enemy 10 m ahead (+z, sector 0), the body
// 1 m behind facing it.
cover_score_input candidate()
{
    cover_score_input in;
    in.enemy = {0, 0, 10};
    in.cover = {0, 0, 0};
    in.body = {0, 0, -1};
    in.enemy_has_node = true;
    in.free_directions = 0x3F;
    return in;
}

// A point toward sector 0 with `toward` protection (0 to 15), blocked or free.
combat_position::point point(u32 toward, s32 node)
{
    combat_position::point p;
    p.pos = {0, 0, 0};
    p.node = node;
    p.protection = u16(toward << 4);
    return p;
}

TEST(human_cover_evaluator, points_average_or_take_the_best_by_the_schema)
{
    weights w;
    w.w[21] = 5;  // outside the band: W7 and W9 count
    w.w[5] = 0;
    cover_score_input in = candidate();
    // -1: unprotected and free; -3: unprotected and blocked (no node).
    in.position.mask = 0x3;
    in.position.points[0] = point(0, 1);
    in.position.points[1] = point(0, -1);
    EXPECT_FLOAT_EQ(human_cover_evaluator::score(w.w, in), -2) << "W24 0 averages";
    w.w[24] = 1;
    EXPECT_FLOAT_EQ(human_cover_evaluator::score(w.w, in), -1) << "W24 1 takes the best";
}

TEST(human_cover_evaluator, an_enemy_on_a_firing_point_makes_it_score_0)
{
    weights w;
    cover_score_input in = candidate();
    in.enemy = {0.2f, 0, 0.1f};
    in.position.mask = 0x1;
    in.position.points[0] = point(0, -1);
    EXPECT_FLOAT_EQ(human_cover_evaluator::score(w.w, in), 0);
}

TEST(human_cover_evaluator, a_position_without_points_scores_the_worst)
{
    weights w;
    cover_score_input in = candidate();
    in.position.mask = 0;
    EXPECT_EQ(human_cover_evaluator::score(w.w, in), -3.4028235e38f);
}

TEST(human_cover_evaluator, sectors_and_protections_follow_the_enemy_direction)
{
    const struct {
        float x, z;
        u32 sector;
    } directions[] = {{0.1f, 1, 0}, {-0.1f, 1, 7}, {1, 0.1f, 1}, {1, -0.1f, 2},
                      {0.1f, -1, 3}, {-0.1f, -1, 4}, {-1, -0.1f, 5}, {-1, 0.1f, 6}};
    for (const auto& d : directions)
        EXPECT_EQ(human_cover_evaluator::sector_of({d.x, 0, d.z}), d.sector) << d.x << ", " << d.z;
    // Sector 7 toward, 9 beside it in 0 (the next), 3 in 6 (the previous).
    const u16 code = u16(7 << 12 | 3 << 8 | 12 << 4 | 9);
    EXPECT_EQ(human_cover_evaluator::protection_toward(code, 7), 12u);
    EXPECT_EQ(human_cover_evaluator::protection_toward(code, 0), 9u);
    EXPECT_EQ(human_cover_evaluator::protection_toward(code, 6), 3u);
    EXPECT_EQ(human_cover_evaluator::protection_toward(code, 3), 0u);
}

TEST(human_cover_evaluator, covers_in_the_bodys_region_are_accessible_without_the_graph)
{
    human_cover_evaluator::group_bits none, forbidden, allowed;
    forbidden.set(4);
    allowed.set(2);
    ucover::cover item;
    item.conn_reg = 7;
    item.group0 = 2;
    EXPECT_EQ(human_cover_evaluator::accessible_without_graph(item, nullptr, true, 7, 100, none, none), 1);
    EXPECT_EQ(human_cover_evaluator::accessible_without_graph(item, nullptr, true, 8, 100, none, none), -1)
        << "another region asks the graph";
    EXPECT_EQ(human_cover_evaluator::accessible_without_graph(item, nullptr, false, 7, 100, none, none), 0);
    EXPECT_EQ(human_cover_evaluator::accessible_without_graph(item, nullptr, true, 7, 100, allowed, none), 1);
    item.group0 = 4;
    EXPECT_EQ(human_cover_evaluator::accessible_without_graph(item, nullptr, true, 7, 100, none, forbidden), 0);
    EXPECT_EQ(human_cover_evaluator::accessible_without_graph(item, nullptr, true, 7, 100, allowed, none), 0);
    item.group0 = ucover::cover::no_group;
    item.next_lock = 200;
    EXPECT_EQ(human_cover_evaluator::accessible_without_graph(item, nullptr, true, 7, 100, none, none), 0)
        << "closed for its lock-out";
}

TEST(human_cover_evaluator, the_accessibility_cache_asks_the_graph_once_a_region)
{
    gtl::intrusive_ptr<uobject_t<net_human, 0, 25>> body{new uobject_t<net_human, 0, 25>};
    body->health = 100;
    human_cover_evaluator evaluator;
    u32 asked = 0;
    evaluator.reachable = [&](s32, s32 to) { return ++asked, to == 3; };
    evaluator.body = gtl::weak_ptr<uobject>(body.get());
    evaluator.self_region = 1;
    evaluator.initialize();
    ucover::cover item;
    const struct {
        s32 region;
        bool accessible;
        u32 asked;
    } steps[] = {{1, true, 0}, {3, true, 1}, {3, true, 1}, {250, false, 2}, {250, false, 2}, {1, true, 2}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.region);
        item.conn_reg = step.region;
        EXPECT_EQ(evaluator.accessible(item), step.accessible);
        EXPECT_EQ(asked, step.asked);
    }
    evaluator.finalize(nullptr);
    EXPECT_TRUE(evaluator.cache.empty());
}

// A squad member's brain as the cover check asks it: it could block any
// cover, and would not change to another's.
class member_unit final : public squad_unit {
public:
    const ground::holder* squad_ground_holder() const override { return nullptr; }
    void squad_obstacle_add(u8) override {}
    void squad_obstacle_remove(u8) override {}
    void squad_cover_group_add(u8) override {}
    void squad_cover_group_remove(u8) override {}
    uai::brain_unit* squad_brain() override { return &brain; }

    class answers : public ai_brain_unit {
    public:
        bool can_block_cover(const ucover::cover&) override { return true; }
        bool can_change_cover_to(const ucover::cover&) override { return false; }
    } brain;
};

TEST(human_cover_evaluator, the_squad_takes_off_a_mates_cover_nearby_and_its_danger_places)
{
    gtl::intrusive_ptr<brain_unit_group> squad = base_group_brain_unit::make(str_shared("evaluator_squad"));
    gtl::intrusive_ptr<uobject> asker{new uobject}, mate{new uobject};
    mate->xform.c = {4, 0, 0.5f, 1};
    member_unit asking, holding;
    ASSERT_TRUE(squad->members().add(asker.get(), &asking) && squad->members().add(mate.get(), &holding));
    gtl::intrusive_ptr<ucover::cover> taken{new ucover::cover}, beside{new ucover::cover}, away{new ucover::cover};
    taken->position = {4, 0, 0, 1};
    beside->position = {4, 0, 1, 1};
    away->position = {20, 0, 0, 1};
    squad->members().members[1].cover = taken;
    squad->locations().add(gtl::intrusive_ptr<danger_location>(
        new danger_point_location(memory_now(), 60000, 4, 2, 0xFFFFFFFF, 0, {20, 0, 0})));

    cover_score_input near_mate = candidate(), near_danger = candidate(), alone = candidate();
    human_cover_evaluator::squad_threats(squad.get(), asker.get(), *beside, 5, near_mate);
    human_cover_evaluator::squad_threats(squad.get(), asker.get(), *away, 5, near_danger);
    human_cover_evaluator::squad_threats(nullptr, asker.get(), *beside, 5, alone);
    EXPECT_TRUE(near_mate.member_cover_near);
    EXPECT_FLOAT_EQ(near_mate.agent_penalty, 0);
    EXPECT_FALSE(near_danger.member_cover_near) << "the mate's cover is 16 m away";
    EXPECT_FLOAT_EQ(near_danger.agent_penalty, 2) << "at the danger's centre: its whole weight";
    EXPECT_FALSE(alone.member_cover_near) << "no squad, no squad terms";

    weights w;
    w.w[2] = 3;
    combat_position::point free_point = point(15, 1);
    for (cover_score_input* in : {&near_mate, &near_danger, &alone}) {
        in->position.mask = 1;
        in->position.points[0] = free_point;
    }
    const float plain = human_cover_evaluator::score(w.w, alone);
    EXPECT_FLOAT_EQ(human_cover_evaluator::score(w.w, near_mate), plain - 3) << "W2 for a mate's cover";
    EXPECT_FLOAT_EQ(human_cover_evaluator::score(w.w, near_danger), plain - 2) << "the penalty itself";
    squad->members().remove_member(asker.get());
    squad->members().remove_member(mate.get());
}

} // namespace human_cover_evaluator_cases
