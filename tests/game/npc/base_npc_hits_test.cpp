// The body's hit pipeline: the direction class a hit comes from, the kinds
// told of a change of health (and not of a hit that changed nothing), and
// the end of dying, once a death, from the death or from the first update
// after the dying is over.

#include <gtest/gtest.h>

#include "core/fs/compression.h"
#include "objects/base/base_npc.h"

namespace base_npc_hits_cases {

class npc_body final : public base_npc {
public:
    void on_hit(float old_health, float new_health, u16, u32 dir, const hit_info&) override
    {
        ++hits;
        last_old = old_health, last_new = new_health, last_dir = dir;
    }
    void die_end() override
    {
        ++ends;
        base_npc::die_end();
    }
    int hits = 0, ends = 0;
    float last_old = 0, last_new = 0;
    u32 last_dir = 0;
};

// A body at the origin facing +z (its right is +x).
struct body_hits : ::testing::Test {
    body_hits()
    {
        body.xform = {};
        body.xform.i = {1, 0, 0, 0};
        body.xform.j = {0, 1, 0, 0};
        body.xform.k = {0, 0, 1, 0};
        body.xform.c = {0, 0, 0, 1};
        body.health = 1;
    }
    static hit_info travelling(_vec3<float> direction, float power = 0.25f)
    {
        hit_info h;
        h.power = power;
        h.direction = compression::compress::normal(direction);
        return h;
    }
    npc_body body;
};

TEST_F(body_hits, a_hit_is_classed_by_where_it_came_from)
{
    using from = base_npc::hit_from;
    const struct {
        _vec3<float> travel;
        u32 want;
        const char* what;
    } cases[] = {
        {{0, 0, -1}, from::front, "from straight ahead"},
        {{0, 0, 1}, from::back, "from behind"},
        {{-1, 0, 0}, from::right, "from the right"},
        {{1, 0, 0}, from::left, "from the left"},
        {{-0.7071f, 0, -0.7071f}, from::front | from::right, "from ahead and to the right"},
        {{0.7071f, 0, -0.7071f}, from::front | from::left, "from ahead and to the left"},
        {{0.7071f, 0, 0.7071f}, from::back | from::left, "from behind on the left"},
        {{0, -1, 0}, 0, "from straight above: no direction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(body.hit_dir(travelling(c.travel)), c.want);
    }
}

TEST_F(body_hits, the_kinds_hear_a_change_of_health)
{
    hit_info h = travelling({0, 0, -1});
    ASSERT_TRUE(body.hit(h));
    EXPECT_EQ(body.hits, 1);
    EXPECT_FLOAT_EQ(body.last_old, 1.0f);
    EXPECT_FLOAT_EQ(body.last_new, 0.75f);
    EXPECT_EQ(body.last_dir, base_npc::hit_from::front);
    hit_info weak = travelling({0, 0, -1}, 0.01f);
    body.hit(weak);
    EXPECT_EQ(body.hits, 1) << "a hit below the floor changes nothing and is not told";
}

TEST_F(body_hits, dying_ends_once_a_death)
{
    hit_info h = travelling({0, 0, -1}, 1);
    ASSERT_TRUE(body.die(h));
    EXPECT_EQ(body.ends, 1) << "dead and not dying: at once";
    body.update_state(16);
    EXPECT_EQ(body.ends, 1);

    ASSERT_TRUE(body.resurrect());
    EXPECT_FALSE(body.resurrect());
    body.dying_mask = 2;  // a dying phase that outlasts the death
    body.die(h);
    EXPECT_EQ(body.ends, 1) << "still dying";
    body.update_state(16);
    EXPECT_EQ(body.ends, 1);
    body.dying_mask = 0;
    body.update_state(16);
    body.update_state(16);
    EXPECT_EQ(body.ends, 2) << "the first update after the dying is over";
}

} // namespace base_npc_hits_cases
