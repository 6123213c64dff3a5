// Cloth shells in the working world: built at their owner's transform and
// handed to the soft model every frame, requests recorded and cleared, rays
// against the sheet, the cache (match by model name and settings, pending
// moves carried out by the frame step, reuse with fresh vertices), the
// prefetch list, init_smodel and the scene's cleanup.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "physics/cloth/cloth_shell.h"
#include "physics/cloth/packed_files.h"
#include "physics/hit_list.h"
#include "physics/world/nx_world.h"
#include "physics/world/ray_query.h"
#include "models/physics_writers.h"
#include "objects/base/uobject.h"
#include "physics/cloth/isoft_entity.h"

namespace cloth_shell_test {

using vformat::v_soft_vertex;

// A soft-body render model that records what the shell hands it.
class soft_double final : public urender::model, public urender::soft_data {
public:
    explicit soft_double(const char* name) : m_name(name) {}
    const str_shared& name() const override { return m_name; }
    // The model has no skeleton. The shell reaches the soft data through s_control below, which is
    // this same object.
    uskeleton::skeleton* control() override { return nullptr; }
    urender::soft_data* s_control() override { return this; }

    // Becomes true after a chosen number of init_data calls, so a test can make the buffers arrive
    // late or not within the tries allowed.
    bool initialized() override { return init_calls >= init_calls_needed; }
    bool filled() override { return updates != 0; }
    void init_data(u32, u32, int) override { ++init_calls; }
    bool update_data(const v_soft_vertex* vertices, u32 vertex_count, const u16*, u32 index_count,
                     const _aabb3& box) override
    {
        ++updates;
        // The vertices are copied because the pointer belongs to the shell, which may change or
        // free them after the call.
        last_vertices.assign(vertices, vertices + vertex_count);
        last_index_count = index_count;
        last_box = box;
        return true;
    }
    void release_data() override {}
    // A fixed value that the ray test finds again as the material of its hit.
    u16 engine_material() const override { return 77; }
    u32 readback_vertices(v_soft_vertex*, u32) override { return 0; }
    _aabb3 cur_aabb() override { return last_box; }

    u32 init_calls_needed = 1;
    u32 init_calls = 0;
    u32 updates = 0;
    std::vector<v_soft_vertex> last_vertices;
    u32 last_index_count = 0;
    _aabb3 last_box = {};

private:
    str_shared m_name;
};

// A soft entity: its settings for the cache, its model, its transform.
class soft_owner final : public uobject, public isoft_entity {
public:
    // The override is const but has to hand out a mutable interface, hence the cast.
    isoft_entity* dcast_isoft_entity() const override { return const_cast<soft_owner*>(this); }
    // The cast holds because owner_at gives owners a soft_double and nothing else.
    soft_double* soft() const { return static_cast<soft_double*>(model.get()); }
};

constexpr const char* sheet_name = "demo\\cloth";
// The sheet: 2 x 2 squares, 2 m wide and high, centred on its box.
constexpr u32 sheet_vertices = 9;
// Two squares by two, two triangles each: 2 x 2 x 6. The vertices are 3 x 3.
constexpr u32 sheet_indices = 24;

class cloth_shells : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_files = new physics_test::packed_files(
            {{"content\\meshes\\demo\\cloth.sftmdl331", vfx::soft_model_bytes(vfx::soft_sheet(2, 2, 2, 2))}});
        ASSERT_TRUE(s_files->written()) << s_files->error();
    }
    static void TearDownTestSuite() { delete s_files; }

    void SetUp() override
    {
        // The world has to exist before its current scene can be loaded. Each test gets a new
        // world, so shells and the cache start empty.
        physics_world_create();
        world = physics_world();
        ASSERT_NE(world, nullptr);
        physics_world_load_cur_scene();
    }
    void TearDown() override
    {
        // The shells still held are destroyed without going to the cache, before the scene is
        // cleaned up. What a test left in the cache is for the cleanup to remove, and the count is
        // checked before the world itself goes.
        for (cphysics_shell*& shell : shells)
            cphysics_shell::destroy(shell, 0);
        physics_world_cleanup(true);
        EXPECT_EQ(cloth_cache_count(), 0u) << "the scene's cleanup empties the cache";
        physics_world_destroy();
    }

    // The word and the two factors are what the cache compares, together with the model's name.
    // Tests that do not use the cache leave them at 0.
    gtl::intrusive_ptr<soft_owner> owner_at(const _vec3<float>& at, u32 settings = 0, float a = 0, float b = 0,
                                            const char* model = sheet_name)
    {
        gtl::intrusive_ptr<soft_owner> owner(new soft_owner);
        owner->model = gtl::intrusive_ptr<urender::model>(new soft_double(model));
        // The fourth row of the matrix holds the position.
        owner->xform.c = {at.x, at.y, at.z, 1};
        owner->soft_settings = settings;
        owner->soft_factors[0] = a;
        owner->soft_factors[1] = b;
        return owner;
    }
    // Goes through the normal factory, so the result may be a new shell or one taken back from the
    // cache. The caller has to pass it to kept or to_cache, or destroy it itself.
    cloth_shell* cloth_for(soft_owner& owner)
    {
        shell_create_params params;
        params.owner = &owner;
        params.type = cphysics_shell::st_cloth;
        params.collision_group = 3;
        cphysics_shell* made = cphysics_shell::create_mt_safe(params, nullptr, 0);
        return made ? made->dcast_cloth_shell() : nullptr;
    }
    // Keeps the shell for the tear-down's destroy.
    cloth_shell* kept(cloth_shell* shell)
    {
        shells.push_back(shell);
        return shell;
    }
    // Gives the owner's shell to the cache, as a soft entity does when it goes.
    void to_cache(cloth_shell* shell)
    {
        // Forgets the shell here if it was kept, so that the tear-down does not destroy it a
        // second time.
        for (cphysics_shell*& held : shells)
            if (held == shell)
                held = nullptr;
        cphysics_shell* doomed = shell;
        // The 1 asks for the cache instead of destruction. The pointer passed in is set to null
        // but the shell lives on, which is why tests go on using their own pointer to it.
        cphysics_shell::destroy(doomed, 1);
        EXPECT_EQ(doomed, nullptr);
    }
    // One step carries out waiting cache moves, clears the recorded requests and feeds the soft
    // models, so tests look at the state both before and after it.
    void frame() { world->frame_step(0.016f); }

    static uspatial::ray_defs down_the_z_axis(float x, float y, float from_z, float range)
    {
        // The sheets in these tests stand at z = 0, so a ray that hits one travels from_z metres.
        uspatial::ray_defs ray;
        ray.origin = {x, y, from_z};
        ray.dir = {0, 0, -1};
        ray.range = range;
        return ray;
    }

    cnxph_world* world = nullptr;
    std::vector<cphysics_shell*> shells;
    static inline physics_test::packed_files* s_files = nullptr;
};

TEST(xform_vb, places_positions_with_the_perspective_divide_and_turns_normals_unnormalised)
{
    // Positions are row vectors, so each result is a sum of the rows. In the turned case (1, 2, 3)
    // gives 1 x (0, 0, -1) + 2 x (0, 1, 0) + 3 x (1, 0, 0) = (3, 2, -1), and the normal (0, 0, 1)
    // picks the third row. The scaled case leaves a normal of length 2.
    const struct {
        const char* what;
        _matrix m;
        _vec3<float> position, normal;
    } cases[] = {
        {"identity", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, {1, 2, 3}, {0, 0, 1}},
        {"moved", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}, {11, 22, 33}, {0, 0, 1}},
        {"scaled by 2", {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}, {2, 4, 6}, {0, 0, 2}},
        {"turned about y", {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}, {3, 2, -1}, {1, 0, 0}},
        {"w of 2", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 2}}, {0.5f, 1, 1.5f}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        // The vertex's own w is 9 to show that it takes no part: moving x by 10 gives 11, where
        // using w would give 91. In the last case the matrix yields a w of 2, which halves the
        // position but not the normal.
        v_soft_vertex v = {1, 2, 3, 9, {0, 0, 1}, 100, -100};
        xform_vb(&v, 1, c.m);
        EXPECT_FLOAT_EQ(v.x, c.position.x) << c.what;
        EXPECT_FLOAT_EQ(v.y, c.position.y) << c.what;
        EXPECT_FLOAT_EQ(v.z, c.position.z) << c.what;
        EXPECT_FLOAT_EQ(v.normal.x, c.normal.x) << c.what;
        EXPECT_FLOAT_EQ(v.normal.z, c.normal.z) << c.what;
        // w and the texture coordinates must come through untouched.
        EXPECT_EQ(v.w, 9) << c.what;
        EXPECT_EQ(v.u, 100) << c.what;
        EXPECT_EQ(v.v, -100) << c.what;
    }
}

TEST_F(cloth_shells, a_shell_places_its_models_vertices_at_the_owner_and_feeds_the_soft_model_every_frame)
{
    gtl::intrusive_ptr<soft_owner> owner = owner_at({5, 1, 0});
    cloth_shell* shell = kept(cloth_for(*owner));
    ASSERT_NE(shell, nullptr);
    // Compared as a whole, so no request or cache bit may be set on a new shell.
    EXPECT_EQ(shell->state(), cloth_shell::cs_feeds_model | cloth_shell::cs_built);
    EXPECT_FALSE(shell->fetch_changes());
    EXPECT_FALSE(shell->read_flag(cphysics_base::phf_mt_safe)) << "a cloth shell is no body of the world";
    EXPECT_EQ(shell->get_clg(), 3);
    EXPECT_EQ(shell->model(), owner->model.get());
    ASSERT_NE(shell->cloth(), nullptr);
    ASSERT_EQ(shell->vertices().size(), sheet_vertices);
    for (u32 i = 0; i < sheet_vertices; ++i) {
        // The owner's transform has no turn or scale, so the placed vertices differ from the
        // model's by its position alone.
        EXPECT_FLOAT_EQ(shell->vertices()[i].x, shell->cloth()->header.vertices[i].x + 5);
        EXPECT_FLOAT_EQ(shell->vertices()[i].y, shell->cloth()->header.vertices[i].y + 1);
    }
    EXPECT_EQ(cloth_shell_count(), 1u);

    frame();
    frame();
    // Two frames make two updates: building the shell does not feed the model by itself.
    EXPECT_EQ(owner->soft()->updates, 2u);
    EXPECT_EQ(owner->soft()->last_vertices.size(), sheet_vertices);
    EXPECT_FLOAT_EQ(owner->soft()->last_vertices[0].x, shell->vertices()[0].x);
    EXPECT_EQ(owner->soft()->last_index_count, sheet_indices);
    // The box handed over is the cloth's own, centred on its origin. It does not follow the owner,
    // so its right side is near 1 and not near 6.
    EXPECT_FLOAT_EQ(owner->soft()->last_box.max.x, shell->cloth()->box.max.x) << "the model's box";
}

TEST_F(cloth_shells, requests_and_hits_are_recorded_and_cleared_by_the_next_frame_without_moving_anything)
{
    gtl::intrusive_ptr<soft_owner> owner = owner_at({0, 1, 0});
    cloth_shell* shell = kept(cloth_for(*owner));
    ASSERT_NE(shell, nullptr);
    const float before = shell->vertices()[0].y;
    // A copy of one vertex from before the requests, to show at the end that none of them moved
    // the cloth.
    hit_info h;
    h.power = 12;
    h.bone = 3;
    shell->hit(h);
    shell->put_to_sleep();
    shell->wake_up();
    shell->force_global_pose(owner->xform);
    shell->auto_attach();
    shell->auto_detach();
    // cs_requests is a mask of several bits. Comparing with the whole mask shows that the calls
    // above have set all of them, where a test for non-zero would pass with one.
    EXPECT_EQ(shell->state() & cloth_shell::cs_requests, u32(cloth_shell::cs_requests));
    EXPECT_EQ(shell->last_hit().power, 12);
    EXPECT_EQ(shell->last_hit().bone, 3);
    frame();
    // The same mask is empty after one frame. The data of the hit is not part of it and stays
    // readable.
    EXPECT_EQ(shell->state() & cloth_shell::cs_requests, 0u);
    EXPECT_EQ(shell->last_hit().power, 12) << "the last hit stays";
    EXPECT_EQ(shell->vertices()[0].y, before);
}

TEST_F(cloth_shells, rays_hit_the_sheet_facing_them_and_miss_while_a_cache_move_is_pending)
{
    gtl::intrusive_ptr<soft_owner> owner = owner_at({0, 1, 0});
    // Not kept for the tear-down, because the shell goes to the cache further down and is removed
    // with it.
    cloth_shell* shell = cloth_for(*owner);
    ASSERT_NE(shell, nullptr);
    physics_test::hit_list found;
    const cphysics_shell::ray_receiver receiver = found.receiver();
    // Refers to the list that the receiver fills, so new hits show up here without asking again.
    const std::vector<uspatial::rq_result>& hits = found.hits;
    // The sheet is centred at (0, 1) and covers x from -1 to 1 and y from 0 to 2, so the ray at
    // (0.5, 1.5) meets it 3 m from its start.
    EXPECT_TRUE(shell->ray_query(nullptr, down_the_z_axis(0.5f, 1.5f, 3, 10), receiver));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_GT(hits[0].distance, 2.9f);
    EXPECT_LT(hits[0].distance, 3.1f);
    // The element is small enough to be one of the sheet's 9 vertices.
    EXPECT_LT(hits[0].element, sheet_vertices);
    EXPECT_EQ(hits[0].material, 77);
    EXPECT_GT(hits[0].normal.z, 0.9f) << "the normal faces the ray";
    EXPECT_TRUE(shell->ray_query(nullptr, down_the_z_axis(0.5f, 1.5f, 3, 10), {})) << "no receiver: a hit only";
    // The sheet is 3 m away and the range ends at 2.
    EXPECT_FALSE(shell->ray_query(nullptr, down_the_z_axis(0.5f, 1.5f, 3, 2), receiver)) << "past the range";
    EXPECT_FALSE(shell->ray_query(nullptr, down_the_z_axis(5, 1.5f, 3, 10), receiver)) << "beside the sheet";
    // A range of almost nothing finds nothing either.
    EXPECT_FALSE(shell->ray_query(nullptr, down_the_z_axis(0.5f, 1.5f, 3, 1e-8f), receiver));

    to_cache(shell);
    // The shell has been given back but no frame has passed. It must refuse rays from this moment
    // and not just after the move is done.
    EXPECT_FALSE(shell->ray_query(nullptr, down_the_z_axis(0.5f, 1.5f, 3, 10), receiver));
    frame();
    EXPECT_FALSE(shell->ray_query(nullptr, down_the_z_axis(0.5f, 1.5f, 3, 10), receiver)) << "cached: no model";
}

TEST_F(cloth_shells, a_shell_given_back_is_cached_at_the_next_frame_and_reused_with_fresh_vertices)
{
    // These settings are what the second owner below has to match.
    gtl::intrusive_ptr<soft_owner> first = owner_at({0, 1, 0}, 5, 0.3f, 0.7f);
    cloth_shell* shell = cloth_for(*first);
    ASSERT_NE(shell, nullptr);
    frame();
    // The number of updates before the shell is given back. It must not grow afterwards, or the
    // old model would still be fed.
    const u32 fed = first->soft()->updates;
    to_cache(shell);
    // Giving the shell back takes effect in two stages. The owner and the model are dropped and
    // the cache counts it at once; leaving the update list and freeing the vertices wait for the
    // frame step.
    EXPECT_TRUE(shell->read_flag(cphysics_base::phf_cloth_cache_pending));
    EXPECT_EQ(shell->owner_get(), nullptr);
    EXPECT_FALSE(shell->has_model());
    EXPECT_EQ(cloth_cache_count(), 1u);
    frame();
    EXPECT_EQ(shell->state() & cloth_shell::cs_cached, u32(cloth_shell::cs_cached));
    EXPECT_FALSE(shell->read_flag(cphysics_base::phf_cloth_cache_pending));
    EXPECT_TRUE(shell->vertices().empty());
    EXPECT_EQ(cloth_shell_count(), 0u) << "a cached shell is not updated";
    EXPECT_EQ(first->soft()->updates, fed);

    // Both factors are 0.005 off the cached ones, which still matches. The next test shows that
    // 0.02 does not, so the tolerance lies between the two.
    gtl::intrusive_ptr<soft_owner> second = owner_at({10, 2, 0}, 5, 0.305f, 0.695f);
    cloth_shell* reused = cloth_for(*second);
    EXPECT_EQ(reused, shell) << "same model, same word, factors 0.005 apart";
    // The shell leaves the cache and takes its new owner at once, while the vertices and its place
    // in the update list wait for the next frame.
    EXPECT_EQ(cloth_cache_count(), 0u);
    EXPECT_EQ(shell->state() & cloth_shell::cs_restore_pending, u32(cloth_shell::cs_restore_pending));
    EXPECT_EQ(shell->owner_get(), second.get());
    frame();
    // Kept from here on, since it is in use again and the tear-down has to destroy it.
    kept(shell);
    EXPECT_EQ(shell->state() & (cloth_shell::cs_cached | cloth_shell::cs_restore_pending), 0u);
    EXPECT_EQ(cloth_shell_count(), 1u);
    ASSERT_EQ(shell->vertices().size(), sheet_vertices);
    // Built again from the model's own vertices, so nothing of the first owner's position is left.
    EXPECT_FLOAT_EQ(shell->vertices()[0].x, shell->cloth()->header.vertices[0].x + 10) << "at the new owner";
    // The frame that restores the shell also feeds the new model.
    EXPECT_EQ(second->soft()->updates, 1u);
}

TEST_F(cloth_shells, the_cache_matches_by_model_name_and_settings)
{
    gtl::intrusive_ptr<soft_owner> first = owner_at({0, 1, 0}, 5, 0.3f, 0.7f);
    cloth_shell* shell = cloth_for(*first);
    ASSERT_NE(shell, nullptr);
    to_cache(shell);
    frame();
    // Each row differs from the cached shell in a single property, so a wrong match points at the
    // comparison that failed. In the last row the word is still 5 apart from the sharing bit.
    const struct {
        const char* what;
        u32 settings;
        float a, b;
        const char* model;
    } misses[] = {
        {"factor 0.02 apart", 5, 0.32f, 0.7f, sheet_name},
        {"second factor 0.02 apart", 5, 0.3f, 0.72f, sheet_name},
        {"another word", 6, 0.3f, 0.7f, sheet_name},
        {"another model", 5, 0.3f, 0.7f, "flag"},
        {"the sharing bit on one side only", 5 | isoft_entity::shares_any_shell, 0.3f, 0.7f, sheet_name},
    };
    for (const auto& c : misses) {
        gtl::intrusive_ptr<soft_owner> other = owner_at({0, 1, 0}, c.settings, c.a, c.b, c.model);
        // The cache is asked directly because the factory would answer a miss by building a new
        // shell.
        EXPECT_EQ(cloth_shell_from_cache(other.get()), nullptr) << c.what;
    }
    // Lookups that fail must leave the cached shell where it is.
    EXPECT_EQ(cloth_cache_count(), 1u);
}

TEST_F(cloth_shells, the_sharing_bit_on_both_sides_matches_and_a_second_owner_in_the_same_frame_gets_none)
{
    gtl::intrusive_ptr<soft_owner> first = owner_at({0, 1, 0}, 1 | isoft_entity::shares_any_shell, 0.1f, 0.1f);
    cloth_shell* shell = cloth_for(*first);
    ASSERT_NE(shell, nullptr);
    to_cache(shell);
    frame();
    // The words 1 and 2 and the factors 0.1 and 0.9 would not match by themselves, so the sharing
    // bit alone decides here.
    gtl::intrusive_ptr<soft_owner> a = owner_at({0, 1, 0}, 2 | isoft_entity::shares_any_shell, 0.9f, 0.9f);
    gtl::intrusive_ptr<soft_owner> b = owner_at({0, 1, 0}, 2 | isoft_entity::shares_any_shell, 0.9f, 0.9f);
    EXPECT_EQ(cloth_shell_from_cache(a.get()), shell);
    // The first lookup has already taken the shell, though its restoring waits for the frame.
    // Handing it out again would give one shell two owners.
    EXPECT_EQ(cloth_shell_from_cache(b.get()), nullptr) << "taken and pending";
    cloth_shell* fresh = kept(cloth_for(*b));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, shell) << "the second owner gets a new shell";
    frame();
    kept(shell);
    // Both are updated now: the restored shell for the first owner and the new one for the second.
    EXPECT_EQ(cloth_shell_count(), 2u);
}

TEST_F(cloth_shells, unregistering_an_unlisted_shell_leaves_the_list_alone)
{
    gtl::intrusive_ptr<soft_owner> owner = owner_at({0, 1, 0});
    cloth_shell* shell = kept(cloth_for(*owner));
    ASSERT_NE(shell, nullptr);
    // Built directly and not through the factory, so it was never put on the update list.
    cloth_shell stray(owner->model);
    unreg_cloth_shell(&stray);
    EXPECT_EQ(cloth_shell_count(), 1u);
    // The shell is listed since its creation. Adding it again must not make a second entry, or it
    // would be updated twice a frame.
    reg_cloth_shell(shell);
    EXPECT_EQ(cloth_shell_count(), 1u) << "listed once";
}

TEST_F(cloth_shells, a_shell_destroyed_outside_the_cache_leaves_the_frame_at_once)
{
    gtl::intrusive_ptr<soft_owner> owner = owner_at({0, 1, 0});
    // Held through the base type because destroy takes a reference to a base pointer and sets it
    // to null.
    cphysics_shell* shell = cloth_for(*owner);
    ASSERT_NE(shell, nullptr);
    cphysics_shell::destroy(shell, 0);
    EXPECT_EQ(shell, nullptr);
    EXPECT_EQ(cloth_shell_count(), 0u);
    // A frame after the shell is gone shows that nothing still tries to update it.
    frame();
}

// The link calls run under the shell's write lock, which does not nest:
// ending a cloth's link or destroying a linked cloth must not take it again,
// and the other shell forgets the destroyed one.
TEST_F(cloth_shells, a_linked_shell_ends_its_links_and_is_destroyed)
{
    gtl::intrusive_ptr<soft_owner> first_owner = owner_at({0, 1, 0}), second_owner = owner_at({2, 1, 0});
    cloth_shell* first = cloth_for(*first_owner);
    // Only the second shell is kept, because the test destroys the first one itself.
    cloth_shell* second = kept(cloth_for(*second_owner));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A link between two shells is stored on both sides, so destroying one has to remove the copy
    // held by the other.
    shell_link pair;
    pair.shell = first;
    pair.target = second;
    pair.kind = shell_link::kind_shell;
    // A link to the world has no target shell and is listed on the first shell alone. The name
    // hides the fixture's world in this test, but frame() still steps the real one.
    shell_link world;
    world.shell = first;
    world.kind = shell_link::kind_world;
    ASSERT_TRUE(first->links.push_back(pair) && second->links.push_back(pair) && first->links.push_back(world));

    // destroy needs a base pointer it can set to null. first keeps its old value and must not be
    // used after the call.
    cphysics_shell* doomed = first;
    cphysics_shell::destroy(doomed, 0);
    EXPECT_EQ(doomed, nullptr);
    // The first shell's end has removed the shared link from this side too, so the frame below
    // meets no pointer to it.
    EXPECT_EQ(second->links.size(), 0u);
    frame();
}

// Linking a cloth (as the world's link request does, through the shell's
// base) makes no joint and waits for the shell's lock, which a reader (the
// renderer's copy, a ray query) holds meanwhile.
TEST_F(cloth_shells, link_requests_wait_for_the_shells_lock_and_leave_it_unlinked)
{
    gtl::intrusive_ptr<soft_owner> owner = owner_at({0, 1, 0});
    cloth_shell* cloth = kept(cloth_for(*owner));
    ASSERT_NE(cloth, nullptr);
    cphysics_shell* shell = cloth;
    std::atomic<bool> started{false}, done{false};
    // Taken by this thread to play the reader. The requests need another thread: made here, they
    // would wait for a lock that this thread itself holds.
    cloth->read_lock();
    std::thread requests([&] {
        started = true;
        shell->link_to_obj(0, nullptr, 0, 1.0f);
        shell->unlink_from_obj(0, nullptr, 0);
        done = true;
    });
    // Waits until the thread is running, so that the pause below measures the requests and not the
    // thread's start.
    while (!started)
        std::this_thread::yield();
    // Time enough for the requests to finish if they did not wait for the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Must not be a check that leaves the test, since the lock would stay taken and the thread
    // unjoined.
    EXPECT_FALSE(done) << "the requests ran while a reader held the cloth";
    // The lock has to go before the join, or both threads would wait for each other.
    cloth->read_unlock();
    requests.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(cloth->links.size(), 0u);
    EXPECT_EQ(cloth->joints.size(), 0u);
}

TEST_F(cloth_shells, prefetched_owners_have_their_cloth_model_loaded_at_the_next_frame)
{
    // The sheet's model must not be registered yet, or the count could not rise by one below.
    const u32 before = cloth_model_count();
    gtl::intrusive_ptr<soft_owner> owner = owner_at({0, 1, 0});
    EXPECT_EQ(cphysics_shell::prefetch2cache(0, owner.get()), 0);
    // Asking again for the same owner adds nothing: three requests lead to one loaded model.
    EXPECT_EQ(cphysics_shell::prefetch2cache(0, owner.get()), 0);
    EXPECT_EQ(cphysics_shell::prefetch2cache(1, owner.get()), 0);
    // The call just notes the owner; the loading is left to the frame step.
    EXPECT_EQ(cloth_model_count(), before);
    frame();
    EXPECT_EQ(cloth_model_count(), before + 1);
    // A name without a file would still register an empty model if it were asked for, so an
    // unchanged count shows that the owner was skipped and not that loading failed.
    gtl::intrusive_ptr<soft_owner> gone = owner_at({0, 1, 0}, 0, 0, 0, "never_loaded");
    cphysics_shell::prefetch2cache(0, gone.get());
    // Drops the test's reference before the frame, so the prefetch list has to cope with an owner
    // that has gone.
    gone = nullptr;
    frame();
    EXPECT_EQ(cloth_model_count(), before + 1) << "an owner that went is skipped";
}

TEST(init_smodel, asks_until_the_buffers_are_there_and_gives_up_after_ten_tries)
{
    gtl::intrusive_ptr<soft_double> soft(new soft_double("s"));
    // The buffers are there after the third call, and asking must stop then: exactly 3 calls are
    // expected, not 10.
    soft->init_calls_needed = 3;
    EXPECT_TRUE(init_smodel(soft.get(), 6, 4));
    EXPECT_EQ(soft->init_calls, 3u);
    gtl::intrusive_ptr<soft_double> stubborn(new soft_double("t"));
    // Far more than the tries allowed, so the result is false after 10 calls instead of a loop
    // that runs on.
    stubborn->init_calls_needed = 100;
    EXPECT_FALSE(init_smodel(stubborn.get(), 6, 4));
    EXPECT_EQ(stubborn->init_calls, 10u);
    // No model to fill is answered with false as well.
    EXPECT_FALSE(init_smodel(nullptr, 6, 4));
}

} // namespace cloth_shell_test
