// The ziruver female's next cover: the search over the cover links of a
// wall with two faces, a ceiling and ground covers (its choice with the
// default weights, with distance limits, a face change that loses, a
// cover held by another chosen and failing its lock, the 101-expansion
// limit, the full vertex pool), her anchors, the ordinary search for a
// ground cover, the bucket of out-of-range costs, and the search over the
// cover file fuzz seeds.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "ai/scripts/ai_params.h"
#include "game/monsters/ziruver_female/cover_dijkstra.h"
#include "game/monsters/ziruver_female/ziruver_cover_evaluator.h"
#include "game/monsters/ziruver_female/ziruver_female.h"
#include "game/monsters/ziruver_female/ziruver_female_brain_unit.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/level/igame_level.h"

namespace ziruver_female_cover_cases {

using zf = ziruver_female;
using brain_t = ziruver_female_brain_unit;
using female_body = uobject_t<ziruver_female, 0, 25>;

// The wall of the fixture: five covers a face.
constexpr u32 per_face = 5;
// Ids follow the order of the level's covers: 0 to 4 are face A, 5 to 9 face B, 10 the ceiling, 11
// the ground cover linked up to the wall and 12 the ground cover without a way up.
constexpr u16 ceiling = 2 * per_face, ground = ceiling + 1, far_ground = ceiling + 2;

// The cover table is a global that outlives each test, so the fixture empties it before and after.
// The tests then set the female's place with sit_at and ask for a cover either through search,
// which returns the choice alone, or through find_lock, which runs the script part and also locks
// the result.
class female_covers : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_entities = &registry;
        g_level = &level;
        clock.advance(1000);
        table().unload_dynamic();
        body->params = &record;
        body->health = 100;
        body->_construct();
        brain = body->brain();
        ASSERT_NE(brain, nullptr);
        ASSERT_TRUE(load(cover_files::wall_faces_level(per_face)));
        sit_at(0, zf::enf_walls_x);
        ASSERT_EQ(brain->last_found_cover, ucover::cover::no_id) << "no cover found yet";
    }
    void TearDown() override
    {
        // The brain is null if the set-up stopped early. Her anchors refer to covers, so they are
        // dropped before the table unloads them.
        if (brain)
            brain->clear_anchor();
        table().unload_dynamic();
        table().cover_types.clear();
        g_level = nullptr;
        g_entities = nullptr;
    }
    static ucover::manager& table() { return *ucover_manager; }
    static bool load(const cover_files::level_spec& spec)
    {
        const std::vector<u8> file = cover_files::level_file(spec);
        if (!table().load_level_file(file.data(), u32(file.size())) || !table().cover_types.resize(3))
            return false;
        // A cover names its type by index, and the entry at that index says whether it is a wall,
        // ground or ceiling cover. The three entries must exist and be filled before a search can
        // tell the kinds apart.
        const cover_files::wall_face_types t = cover_files::wall_faces_types;
        table().cover_types[t.wall].type = brain_t::wall_cover;
        table().cover_types[t.ground].type = brain_t::ground_cover;
        table().cover_types[t.ceiling].type = brain_t::ceiling_cover;
        return true;
    }
    static gtl::weak_ptr<ucover::cover> cover(u16 id) { return table().find(id); }
    // Places her without locking the cover or running a move: position, current cover and surface
    // state are written directly, and they have to agree for the search to start properly.
    void sit_at(u16 id, zf::enf_state state)
    {
        body->xform.c = cover(id).get()->position;
        brain->cur_cover = cover(id);
        brain->_state = state;
    }
    // The search's choice with weights a, b, c and the window [low, high)
    // (0, 0: none); -1 for none.
    int search(float a, float b, float c, float low = 0, float high = 0)
    {
        // The evaluator is one shared object that keeps its settings between calls, so every
        // search sets the centre, the window and the weights again.
        ziruver_cover_evaluator& eval = ziruver_cover_evaluator::shared();
        eval.init(body.get(), nullptr, body->xform.c, low, high, 0);
        eval.set_params(a, b, c);
        const ucover::cover* best = brain->search_cover(eval).get();
        return best ? int(best->cover_id) : -1;
    }
    // Uses whatever the shared evaluator was last set to, so a search or an init with set_params
    // must come first. A refused cover fails the test.
    float rate_of(u16 id)
    {
        ziruver_cover_evaluator& eval = ziruver_cover_evaluator::shared();
        float rate = 0;
        int stop = 0;
        EXPECT_TRUE(eval.rate_it(cover(id).get(), {1, 0, 0, 0}, 1.0f, rate, stop)) << id;
        return rate;
    }
    // part_find_lock_cover with its first and fourth arguments.
    const char* find_lock(const ai_script_part::value& first, const ai_script_part::value& weights)
    {
        ai_script_part part;
        part.code = ai::part_find_lock_cover;
        part._data_0 = first;
        part._data_3 = weights;
        (void)brain->part_start(brain->task(), part);
        return brain->task().fail_reason();
    }
    // The cover she is to hold is kept apart from cur_cover, the one she sits on. It can be none,
    // given as -1, while cur_cover is still set.
    int held() const
    {
        const ucover::cover* c = brain->base_brain_unit::cover().get();
        return c ? int(c->cover_id) : -1;
    }

    level_test::manual_clock clock;
    entities_core registry;
    support::frame_level level;
    support::log_capture log;
    zf::static_params record;
    gtl::intrusive_ptr<female_body> body{new female_body};
    gtl::intrusive_ptr<female_body> other{new female_body};
    brain_t* brain = nullptr;
};

TEST_F(female_covers, the_search_keeps_the_best_cover_its_path_pays_for)
{
    // From face A's first cover, heading along face A: the other face is
    // reached only across one of its ends (10,000 more).
    EXPECT_EQ(search(-1, -1, 0), per_face - 1) << "the farthest on her own face";
    // Cover 9 rates above cover 4, yet the search chose 4. The choice weighs the path's cost
    // against the rating, and the 10,000 for changing face outweighs the difference.
    EXPECT_GT(rate_of(2 * per_face - 1), rate_of(per_face - 1))
        << "the far cover of the other face rates higher but loses by its face change";
    EXPECT_EQ(search(-1, -1, 0, 0, 5), 2) << "within 5 m: the farthest inside the window";
    EXPECT_EQ(search(-1, -1, 1), per_face - 1) << "a draw of at most 1 changes nothing here";
    // With all weights zero no later cover beats the first, so a replacement needs a strictly
    // better result. Cover 1 is the first because her own cover is not accepted.
    EXPECT_EQ(search(0, 0, 0), 1) << "equal ratings: the first accepted stays";
    // She clings to the far end of face A: its neighbour along the face
    // comes first, though she would have to turn back.
    sit_at(per_face - 1, zf::enf_walls_nx);
    EXPECT_EQ(search(-1, -1, 0), 0) << "back along her face to its far end";
}

TEST_F(female_covers, a_cover_near_her_gains_100_and_the_last_found_lose)
{
    // She sits on the ceiling cover so that cover 2 is not her own, which would be refused, while
    // her body is moved to within half a metre of it.
    sit_at(ceiling, zf::enf_ceil);
    body->xform.c = cover(2).get()->position;
    body->xform.c.z += 0.5f;
    ziruver_cover_evaluator& eval = ziruver_cover_evaluator::shared();
    // The centre is taken from the body here, so this must follow the move above.
    eval.init(body.get(), nullptr, body->xform.c, 0, 0, 0);
    eval.set_params(-1, -1, 0);
    const float near = rate_of(2);
    // The square of 0.5 m is 0.25, the facing takes off 0.5 and being near adds 100, which makes
    // 99.75.
    EXPECT_NEAR(near, 0.25f - 0.5f + 100.0f, 1e-3f) << "e2 0.25, facing her (-0.5), within 1 m";
    // As the last found cover it falls by 200 to -100.25. Below, another id takes that place, so
    // only the penalty of 100 for the one before applies, giving -0.25.
    brain->last_found_cover = 2;
    EXPECT_NEAR(rate_of(2), near - 200.0f, 1e-3f);
    brain->last_found_cover = 7;
    brain->prev_found_cover = 2;
    EXPECT_NEAR(rate_of(2), near - 100.0f, 1e-3f);
    float rate = 0;
    int stop = 0;
    EXPECT_FALSE(eval.rate_it(cover(ceiling).get(), {1, 0, 0, 0}, 1, rate, stop)) << "her own cover";
    EXPECT_FALSE(eval.rate_it(cover(far_ground).get(), {1, 0, 0, 0}, 1, rate, stop)) << "no way up from it";
    EXPECT_TRUE(eval.rate_it(cover(ground).get(), {1, 0, 0, 0}, 1, rate, stop)) << "linked up to the wall";
}

TEST_F(female_covers, the_part_takes_her_anchor_her_best_or_fails_by_the_lock)
{
    const ai_script_part::value none;
    // Packed zero weights are not the same as no value: they make all ratings equal, so the result
    // depends only on the order in which covers are accepted.
    const ai_script_part::value equal = ai_script_part::value::uint32(ai::combine_params(0.0f, 0.0f, 0.0f));
    const ai_script_part::value ground_type =
        ai_script_part::value::uint32(ai::combine_params(0.0f, 30.0f, unsigned(brain_t::ground_cover)));
    // In locked_by_other and held, -1 stands for no cover. A case with a failure text expects
    // nothing to be held.
    const struct {
        const char* what;
        std::vector<u16> anchors;
        int locked_by_other;
        const ai_script_part::value* first;
        const ai_script_part::value* weights;
        int held;
        const char* failure;
    } cases[] = {
        {"a single anchor is taken without a search", {3}, -1, &none, &none, 3, nullptr},
        {"a single anchor another holds fails its lock", {3}, 3, &none, &none, -1,
         "cover node is already locked by someone else"},
        {"of several anchors the best rated", {1, 4, 2}, -1, &none, &none, 4, nullptr},
        {"no anchors: the search, equal ratings keep the first", {}, -1, &none, &equal, 1, nullptr},
        {"the search's choice, held by another, costs 1,000 more and fails its lock", {}, 1, &none, &equal, -1,
         "cover node is already locked by someone else"},
        {"a ground cover asked for: the ordinary search", {}, -1, &ground_type, &none, ground, nullptr},
    };
    for (const auto& c : cases) {
        (void)brain->clear_cover(0);
        brain->anchors.clear();
        for (u16 id : c.anchors)
            (void)brain->anchors.push_back(cover(id));
        // Locks taken in one case would refuse covers in the next, so both the owner and the time
        // of the next lock are cleared for each cover.
        for (u16 id = 0; id < table().covers.size(); ++id) {
            table().covers[id].owner.reset();
            table().covers[id].next_lock = 0;
        }
        if (c.locked_by_other >= 0) {
            ASSERT_TRUE(table().covers[c.locked_by_other].try_lock(gtl::weak_ptr<uobject>(other.get()))) << c.what;
        }
        // The last two covers found are rated lower, so leftovers from the case before would
        // change the choice.
        brain->last_found_cover = brain->prev_found_cover = ucover::cover::no_id;
        const char* failure = find_lock(*c.first, *c.weights);
        EXPECT_EQ(held(), c.held) << c.what;
        // Only a success is expected to record the cover as last found, and its id must be the one
        // held. The one before stays empty, as nothing had been found earlier.
        if (c.failure)
            EXPECT_STREQ(failure ? failure : "", c.failure) << c.what;
        else
            EXPECT_EQ(u32(brain->last_found_cover), u32(c.held)) << c.what;
        EXPECT_EQ(brain->prev_found_cover, ucover::cover::no_id) << c.what;
    }
    brain->anchors.clear();
    (void)brain->clear_cover(0);
    sit_at(0, zf::enf_walls_x);
    // The link search starts from her current cover, so without one the part has no starting point
    // for it.
    brain->cur_cover.reset();
    (void)find_lock(none, none);
    EXPECT_EQ(held(), -1) << "without a cover of her own only the ordinary search, which finds none here";
}

// The range 0 to 1000 is split into 4096 buckets, each about 0.2441 wide: 0.244 falls in bucket 0,
// 0.25 in bucket 1 and 500 in bucket 2048. Costs from 1000 up go in the last bucket, negative ones
// and NaN in the first. The limits must be applied before the conversion, since turning NaN or
// infinity into an integer is undefined.
TEST(cover_dijkstra_buckets, a_cost_outside_the_range_is_filed_at_its_ends)
{
    const struct {
        float cost;
        u32 bucket;
    } cases[] = {{-5.0f, 0},   {0.0f, 0},       {0.244f, 0},           {0.25f, 1},         {500.0f, 2048},
                 {999.8f, 4095}, {999.9999f, 4095}, {1000.0f, 4095}, {1.0e9f, 4095}, {INFINITY, 4095},
                 {NAN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CDijkstra::bucket_of(c.cost), c.bucket) << c.cost;
}

TEST_F(female_covers, the_search_stops_at_101_expansions_and_drops_covers_past_a_full_pool)
{
    // In the row each expansion adds one new cover, so 101 expansions and the start make 102
    // vertices. In the star the first expansion fills the pool with the start and covers 1 to 511,
    // and covers 512 to 600 get no vertex. Cover 511 is the newest of equal cost, so it comes out
    // first and is the first accepted.
    const struct {
        const char* what;
        u32 covers;
        bool star;
        u32 expansions, used;
        u16 best;
    } cases[] = {
        {"a long row: 101 covers expanded", 300, false, 101, 102, 1},
        // Among equal costs the newest vertex comes out first.
        {"a star of 600 covers round the start: 512 vertices, the rest dropped", 601, true, 101, 512, 511},
    };
    for (const auto& c : cases) {
        table().unload_dynamic();
        cover_files::level_spec spec;
        for (u32 i = 0; i < c.covers; ++i) {
            cover_files::cover_spec s;
            s.position[0] = float(i);
            s.position[1] = 2;
            s.position[2] = 0.1f;
            s.cover_type = cover_files::wall_faces_types.wall;
            spec.covers.push_back(s);
        }
        // In the star every link leaves cover 0; in the row each cover is linked to the one before
        // it.
        for (u32 i = 1; i < c.covers; ++i)
            spec.links.push_back({u16(c.star ? 0 : i - 1), u16(i), "c2c_15", 1, 0x80});
        ASSERT_TRUE(load(spec)) << c.what;
        sit_at(0, zf::enf_walls_x);
        ziruver_cover_evaluator& eval = ziruver_cover_evaluator::shared();
        eval.init(body.get(), nullptr, body->xform.c, 0, 0, 0);
        eval.set_params(0, 0, 0);
        // The goal is built by hand rather than through search_cover because the test needs the
        // search object's own counts of expansions and vertices.
        find_cover_dijkstra goal;
        goal.evaluator = &eval;
        goal.covers = &table();
        goal.object = body.get();
        goal.target = body->xform.c;
        goal.state = zf::enf_walls_x;
        CDijkstra search(table());
        // The return value is 0 although a cover was found; the result is read from goal.best.
        EXPECT_EQ(search.find(goal), 0) << c.what;
        EXPECT_EQ(search.expansions(), c.expansions) << c.what;
        EXPECT_EQ(search.vertices_used(), c.used) << c.what;
        ASSERT_NE(goal.best.get(), nullptr) << c.what;
        EXPECT_EQ(goal.best.get()->cover_id, c.best) << c.what << ": equal ratings keep the first accepted";
    }
}

TEST_F(female_covers, the_search_runs_on_every_cover_file_seed)
{
    const std::vector<std::vector<u8>> seeds = cover_files::fuzz_seeds();
    u32 searched = 0;
    for (const std::vector<u8>& seed : seeds) {
        // The first byte of a seed selects what it is for. Only those starting with 1 are used,
        // and the cover file begins at the byte after it.
        if (seed.empty() || seed[0] != 1)
            continue;
        table().unload_dynamic();
        (void)table().load_level_file(seed.data() + 1, u32(seed.size() - 1));
        (void)table().cover_types.resize(3);
        // Loading may fail on a seed, so the result is ignored and whatever covers the table then
        // holds are tried as starting points. No choice is checked, only that each search comes to
        // an end.
        for (u32 i = 0; i < table().covers.size(); ++i) {
            body->xform.c = table().covers[i].position;
            brain->cur_cover = gtl::weak_ptr<ucover::cover>(&table().covers[i]);
            (void)search(-1, -1, 1);
            ++searched;
        }
    }
    // Keeps the test from passing without having searched at all.
    EXPECT_GT(searched, 0u);
}

} // namespace ziruver_female_cover_cases
