// The light server: the game-to-renderer queues, the commit with the
// level-of-detail jobs it queues, and the shadow-map page allocator.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/math/frustum.h"
#include "spatial/spatial_db.h"
#include "uRender/effects/ssa.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/front/server.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/lights/light_server.h"
#include "uRender/lights/lights_fixture.h"
#include "vEdiroz/engine/cengine.h"

namespace {

namespace lf = urender::light_flags;

// Records the shaders the lights ask for.
struct shader_recorder : urender::server {
    // Each request makes a new shader, so tests can tell shaders apart by pointer. `effect` and
    // `textures` go into a std::string and must not be null; the other arguments are not recorded.
    urender::shader_ptr create_shader(const char* effect, const char* textures, const char* defines, u32 index,
                                      const char* tag) override
    {
        (void)defines;
        (void)index;
        (void)tag;
        // One space joins the two, so an expected entry reads "effect textures".
        made.push_back(std::string(effect) + " " + textures);
        return urender::shader_ptr(new urender::shader);
    }
    // Entries stand in the order of the requests, and the size counts compilations: a test that
    // expects no new shader checks that the size stayed the same.
    std::vector<std::string> made;
};

// The services are a base and the light server a member, so the services are in place before the
// server is built and are still there when it is destroyed. GoogleTest builds a new fixture for
// each test, so queues and recorded shaders start empty.
struct light_server_test : ::testing::Test, installed_services<shader_recorder> {
    urender::light_server lights;
};

TEST_F(light_server_test, a_default_light_committed_exists_but_is_not_registered)
{
    gtl::intrusive_ptr<urender::light_proxy> proxy = lights.create();
    ASSERT_TRUE(proxy);
    proxy->dirty();
    lights.commit();
    ASSERT_TRUE(proxy->render_light);
    EXPECT_FALSE(proxy->render_light->registered());
    EXPECT_EQ(proxy->render_light->data.type(), urender::light_spot_normal);
    // The shader is made although the light is off: compiling does not depend on being registered.
    ASSERT_EQ(render.made.size(), 1u);
    EXPECT_EQ(render.made[0], "accum_local/spot_normal=1 t_lmap=fx\\fx_gradient");
}

// notify_change comes before the edits on purpose: it queues the proxy, not a copy of its data,
// and the commit reads the data as it stands then. The colour set after the second notify_change
// still arrives.
TEST_F(light_server_test, an_enabled_light_is_registered_at_the_next_commit_and_compiled_once)
{
    gtl::intrusive_ptr<urender::light_proxy> proxy = lights.create();
    proxy->data.position = {1, 2, 3};
    proxy->notify_change(true);
    // The queue's own mark, dirty_queued, lives in the same word, so bits are set with |= and
    // never by assigning the whole word.
    proxy->data.flags |= lf::enabled;
    proxy->notify_change();
    EXPECT_FALSE(proxy->render_light) << "nothing before the commit";
    lights.commit();
    ASSERT_TRUE(proxy->render_light);
    EXPECT_TRUE(proxy->render_light->registered());
    // The commit clears the mark. If it stayed set, the proxy would pass for queued and the colour
    // change below would never reach the render light.
    EXPECT_EQ(proxy->data.flags & lf::dirty_queued, 0u);
    EXPECT_TRUE(proxy->render_light->shader_get());
    proxy->notify_change();
    proxy->data.color = {0, 1, 0, 1};
    lights.commit();
    EXPECT_EQ(render.made.size(), 1u) << "a colour needs no new shader";
    EXPECT_EQ(proxy->render_light->data.color.y, 1);
}

// The commit compares only what the marks name: marks of several changes
// before a commit add up, and turning a light on marks everything, for
// what changed unannounced while it was off.
TEST_F(light_server_test, the_commit_takes_every_marked_change_and_everything_when_a_light_is_turned_on)
{
    gtl::intrusive_ptr<urender::light_proxy> proxy = lights.create();
    proxy->data.flags |= lf::enabled;
    proxy->data.position = {1, 2, 3};
    proxy->notify_change(true);
    lights.commit();
    ASSERT_TRUE(proxy->render_light);
    ASSERT_TRUE(proxy->render_light->registered());
    // The centre is compared by difference, so the test does not depend on how it is derived from
    // the position: x goes 1 to 5 (4), later 1 to 9 (8).
    const float first_x = proxy->render_light->center.x;

    proxy->notify_change(false, urender::light_changes::place);
    proxy->data.position = {5, 2, 3};
    // The second mark must not replace the first. If it did, the commit would take the colour and
    // leave the centre where it was, a difference of 0 instead of 4.
    proxy->notify_change(false, urender::light_changes::other);
    proxy->data.color = {0, 1, 0, 1};
    lights.commit();
    EXPECT_FLOAT_EQ(proxy->render_light->center.x - first_x, 4) << "the first change's mark counts too";
    EXPECT_EQ(proxy->render_light->data.color.y, 1);

    proxy->notify_change(true);
    proxy->data.flags &= ~lf::enabled;
    lights.commit();
    EXPECT_FALSE(proxy->render_light->registered());
    // Moved before anything is announced; the notify_change that follows goes with switching the
    // light on.
    proxy->data.position = {9, 2, 3};
    proxy->notify_change(true);
    proxy->data.flags |= lf::enabled;
    lights.commit();
    EXPECT_TRUE(proxy->render_light->registered());
    EXPECT_FLOAT_EQ(proxy->render_light->center.x - first_x, 8) << "moved while off";
}

// The second light casts shadows through face 0 alone, so its other faces need a shader without
// shadows, kept as shader_alternative. The first keeps its default face bits and gets none.
TEST_F(light_server_test, an_omni_shadowed_light_with_a_partial_face_mask_gets_the_omni_normal_shader_too)
{
    gtl::intrusive_ptr<urender::light_proxy> full = lights.create();
    full->data.flags = (full->data.flags & ~lf::type_mask) | urender::light_omni_shadowed;
    full->dirty();
    gtl::intrusive_ptr<urender::light_proxy> one_face = lights.create();
    // Both fields are cleared before the new bits go in; otherwise the default type and face bits
    // would mix with them.
    one_face->data.flags =
        (one_face->data.flags & ~(lf::type_mask | lf::faces_mask)) | urender::light_omni_shadowed | (1u << lf::faces_shift);
    one_face->dirty();
    lights.commit();
    EXPECT_FALSE(full->render_light->shader_alternative());
    EXPECT_TRUE(one_face->render_light->shader_alternative());
    // One shader for the first light and two for the second, whose alternative is asked for last
    // and so stands at index 2.
    ASSERT_EQ(render.made.size(), 3u);
    EXPECT_EQ(render.made[2], "accum_local/omni_normal=1 t_lmap=fx\\fx_gradient");
}

// The commit lets go of the queue's references as it commits: a proxy the
// game still holds is back to the game's one reference, and one only the
// queue kept dies in the commit (after the queue's lock, which its end
// takes), its light handed on to the release queue.
TEST_F(light_server_test, the_commit_lets_go_of_every_queue_reference_and_a_proxy_only_the_queue_kept_dies)
{
    gtl::intrusive_ptr<urender::light_proxy> kept = lights.create();
    kept->dirty();
    gtl::intrusive_ptr<urender::light_proxy> dropped = lights.create();
    dropped->dirty();
    EXPECT_EQ(kept->ref_count(), 2) << "the queue holds one";
    // A weak pointer does not add to the count, so it can watch the proxy without keeping it
    // alive.
    gtl::weak_ptr<urender::light_proxy> dropped_seen(dropped.get());
    dropped = nullptr;
    ASSERT_TRUE(dropped_seen.get()) << "kept alive by the queue";
    lights.commit();
    EXPECT_EQ(kept->ref_count(), 1);
    EXPECT_TRUE(kept->render_light);
    EXPECT_FALSE(dropped_seen.get());
    // A second round shows that a proxy can be queued again after a commit and that the new
    // reference is given back as well.
    kept->dirty();
    lights.commit();
    EXPECT_EQ(kept->ref_count(), 1);
    // A commit with no dirty proxy must work too.
    lights.commit();
}

// Freeing takes two commits: the first takes the light out of the registered state but keeps it
// alive, the second frees it. Code that holds a light pointer within the frame relies on that
// extra commit.
TEST_F(light_server_test, a_released_proxy_leaves_its_light_to_the_next_commit_and_the_one_after)
{
    gtl::intrusive_ptr<urender::light_proxy> proxy = lights.create();
    proxy->data.position = {0, 0, 0};
    proxy->data.flags |= lf::enabled;
    proxy->dirty();
    lights.commit();
    // Watched through a weak pointer: a strong one here would keep the light alive and the last
    // check could not hold.
    gtl::weak_ptr<urender::rlight> seen(proxy->render_light.get());
    ASSERT_TRUE(seen.get()->registered());
    proxy = nullptr;
    EXPECT_TRUE(seen.get()) << "kept for the main thread";
    lights.commit();
    ASSERT_TRUE(seen.get()) << "the database lets it go at its next update: this frame's gathers may list it";
    EXPECT_FALSE(seen.get()->registered());
    lights.commit();
    EXPECT_FALSE(seen.get());
}

// The dirty queue holds 65,535 proxies: one more changed in the same frame
// is refused, and its next change queues it instead of finding it marked
// as queued for good. The release queue has no such cap: every light
// released in one frame waits for the main thread.
TEST_F(light_server_test, a_proxy_the_full_queue_refused_is_taken_at_its_next_change_and_no_release_is_refused)
{
    // 65,536 is one more than the queue holds, so exactly the last proxy is refused. Nothing may
    // commit inside the loop, since that would empty the queue.
    std::vector<gtl::intrusive_ptr<urender::light_proxy>> proxies(65536);
    for (auto& proxy : proxies) {
        proxy = lights.create();
        proxy->notify_change(true);
    }
    urender::light_proxy& refused = *proxies.back();
    EXPECT_EQ(refused.data.flags & lf::dirty_queued, 0u) << "not left marked";
    lights.commit();
    EXPECT_TRUE(proxies.front()->render_light);
    EXPECT_FALSE(refused.render_light);
    // A value other than the default shows that the later commit read the current record.
    refused.data.range = 3;
    refused.notify_change(true);
    lights.commit();
    ASSERT_TRUE(refused.render_light);
    EXPECT_EQ(refused.render_light->data.range, 3.0f);

    // Taken before the clear, because `refused` refers to a proxy that dies there.
    gtl::weak_ptr<urender::rlight> last(refused.render_light.get());
    proxies.clear();
    EXPECT_TRUE(last.get()) << "the 65,536th release waits in the queue too";
    lights.commit();
    lights.commit();
    EXPECT_FALSE(last.get());
}

// A plain TEST without the fixture, so no light server exists. The assertion guards that: with a
// server the light would go to the release queue and outlive its proxy.
TEST(light_proxy, without_a_light_server_a_released_proxy_drops_its_light)
{
    ASSERT_EQ(urender::light_server::instance(), nullptr);
    gtl::intrusive_ptr<urender::light_proxy> proxy(new urender::light_proxy);
    // With no queue to join, dirty() must not leave a reference behind, or the proxy would survive
    // the reset below and keep its light.
    proxy->dirty();
    proxy->render_light = gtl::intrusive_ptr<urender::rlight>(new urender::rlight);
    gtl::weak_ptr<urender::rlight> seen(proxy->render_light.get());
    proxy = nullptr;
    EXPECT_FALSE(seen.get());
}

// An enabled light at `at`, committed.
gtl::intrusive_ptr<urender::light_proxy> lit(urender::light_server& lights, u32 type, _vec3<float> at)
{
    // dirty() queues the proxy, and render_light appears at the caller's next lights.commit().
    // Callers use the gap to change the record first, as the dark and the switched-off lights
    // below do.
    gtl::intrusive_ptr<urender::light_proxy> proxy = lights.create();
    // The type is a field inside flags: it is cleared before the new value goes in, and the other
    // default flags stay.
    proxy->data.flags = (proxy->data.flags & ~lf::type_mask) | type | lf::enabled;
    proxy->data.position = at;
    proxy->dirty();
    return proxy;
}

// Three of the five offers must leave no entry: the black light, the light that is off, and the
// second offer of `spot`. All three would land in the unshadowed list, so its size of 1 covers
// them together.
TEST_F(light_server_test, offered_lights_are_listed_once_a_frame_by_kind_and_dark_or_off_ones_not)
{
    gtl::intrusive_ptr<urender::light_proxy> spot = lit(lights, urender::light_spot_normal, {0, 0, 5});
    gtl::intrusive_ptr<urender::light_proxy> shadowed = lit(lights, urender::light_spot_shadowed, {0, 0, 6});
    gtl::intrusive_ptr<urender::light_proxy> dark = lit(lights, urender::light_omni_normal, {0, 0, 7});
    dark->data.color = {0, 0, 0, 0};
    gtl::intrusive_ptr<urender::light_proxy> off = lit(lights, urender::light_omni_normal, {0, 0, 8});
    off->data.flags &= ~lf::enabled;
    lights.commit();
    for (auto* proxy : {spot.get(), shadowed.get(), dark.get(), off.get(), spot.get()})
        lights.add_light(proxy->render_light.get());
    ASSERT_EQ(lights.unshadowed().size(), 1u) << "the second offer of the frame is ignored";
    EXPECT_EQ(lights.unshadowed()[0], spot->render_light.get());
    ASSERT_EQ(lights.shadowed().size(), 1u);
    EXPECT_EQ(lights.shadowed()[0], shadowed->render_light.get());
    lights.commit();
    EXPECT_TRUE(lights.unshadowed().empty()) << "a commit starts the next frame's lists";
}

// The parent itself is not listed; its faces stand in for it. With face 0 alone in the mask, one
// face goes to the shadowed list and the other five to the unshadowed one.
TEST_F(light_server_test, an_omni_shadowed_light_is_listed_as_six_faces_shadowed_by_its_mask)
{
    gtl::intrusive_ptr<urender::light_proxy> omni = lit(lights, urender::light_omni_shadowed, {0, 0, 5});
    omni->data.flags = (omni->data.flags & ~lf::faces_mask) | (1u << lf::faces_shift);
    // Direction and axis are perpendicular unit vectors, so the directions of the faces can be
    // checked exactly: the axis gives X and the direction Z.
    omni->data.direction = {0, 0, 1};
    omni->data.axis = {1, 0, 0};
    lights.commit();
    urender::rlight* parent = omni->render_light.get();
    lights.add_light(parent);
    ASSERT_EQ(lights.shadowed().size(), 1u);
    ASSERT_EQ(lights.unshadowed().size(), 5u);
    // Faces borrow the parent's shaders: a shadowed face takes the main one, an unshadowed face
    // the alternative.
    urender::rlight* face0 = lights.shadowed()[0];
    EXPECT_EQ(face0, parent->faces[0].get());
    EXPECT_EQ(face0->shader_get(), parent->shader_get());
    EXPECT_EQ(lights.unshadowed()[0]->shader_get(), parent->shader_alternative());
    EXPECT_FALSE(face0->registered()) << "faces stay out of the spatial database";
    // Half of pi, 90 degrees: six square windows of that angle, one for each side of a cube, cover
    // every direction.
    EXPECT_FLOAT_EQ(face0->data.cone, 1.5707964f);
    // Face 0 looks along the face frame's X, the parent's axis.
    EXPECT_NEAR(face0->data.direction.x, 1, 1e-6f);
    // Face 4 along Z, the parent's direction.
    EXPECT_NEAR(parent->faces[4]->data.direction.z, 1, 1e-6f);
    EXPECT_EQ(render.made.size(), 2u) << "the faces compile no shader of their own";
    // The faces exist by now, and committing again must not compile anything for them either.
    lights.commit();
    EXPECT_EQ(render.made.size(), 2u);
}

// The limit also holds for the list: a shadowed light that gets no gather in a frame is not
// listed, so the list and the gather count end equal. Lights are served in the order they are
// offered, so number 0 gets a gather and number 91 does not.
TEST_F(light_server_test, shadowed_lights_gather_their_casters_up_to_ninety_a_frame)
{
    std::vector<gtl::intrusive_ptr<urender::light_proxy>> spots;
    for (int i = 0; i < 92; ++i)
        spots.push_back(lit(lights, urender::light_spot_shadowed, {0.01f * float(i), 0, 5}));
    lights.commit();
    for (auto& spot : spots)
        lights.add_light(spot->render_light.get());
    EXPECT_EQ(lights.shadowed().size(), urender::light_server::max_gathers);
    EXPECT_EQ(lights.gather_count(), urender::light_server::max_gathers);
    EXPECT_TRUE(spots[0]->render_light->gather);
    EXPECT_FALSE(spots[91]->render_light->gather);
    EXPECT_EQ(spots[0]->render_light->smap_size % 2, 0) << "the gather computed its map";
    // The gather count is per frame and starts again at each commit, like the lists.
    lights.commit();
    EXPECT_EQ(lights.gather_count(), 0u);
}

// The commit's level-of-detail jobs, with the camera at the origin looking
// down +z (near 0.1, far 100) and unshadowed lights reaching 20 m beyond
// their range. This binary's pool has no workers: a queued job waits until
// the test helps the pool.
struct lod_job_test : light_server_test {
    lod_job_test()
    {
        // With this matrix w is z and x is not scaled, so the view is 90 degrees wide: a point is
        // inside while |x| is at most z. Depth is q * (z - 0.1) / z, which gives 0 at 0.1 and 1 at
        // 100.
        const float q = 100 / (100 - 0.1f);
        view.do_construct_from_matrix44({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, q, 1}, {0, 0, -0.1f * q, 0}}, 0x3F);
        view._finalize();
        lights.set_camera_frustum(&view);
        // The limit and its inverse are separate globals and must change together, or distances
        // would be scaled by one value and compared with another.
        rt_light_dist_uns = 20;
        rt_light_dist_uns_inv = 1 / 20.0f;
        urender::scene_view().camera_position = {0, 0, 0, 1};
    }
    ~lod_job_test() override
    {
        // Queued jobs are finished first, while the test's distance limits still apply and the
        // server they belong to exists; the base fixture with the server is destroyed after this
        // body.
        lights.lod_wait();
        rt_light_dist_uns = saved_limit;
        rt_light_dist_uns_inv = saved_inverse;
    }

    // An enabled omni light of range 8 at `at`, committed.
    gtl::intrusive_ptr<urender::light_proxy> committed(_vec3<float> at)
    {
        // Each call is a commit of its own, so it also starts new lists and waits for the jobs
        // queued before. The job of this light is still waiting on return.
        gtl::intrusive_ptr<urender::light_proxy> proxy = lit(lights, urender::light_omni_normal, at);
        lights.commit();
        return proxy;
    }

    // The record of an omni light of range 8 at `at`.
    static urender::light_data omni_at(_vec3<float> at, bool enabled = true)
    {
        // The range is not set here: the 8 m that the expected values are worked from is the
        // record's default.
        urender::light_data d;
        d.flags = (d.flags & ~lf::type_mask) | urender::light_omni_normal | (enabled ? lf::enabled : 0);
        d.position = at;
        return d;
    }

    frustum view;
    // Member initialisers run before the constructor body, so these two hold the values from
    // before the fixture changed them.
    const float saved_limit = rt_light_dist_uns;
    const float saved_inverse = rt_light_dist_uns_inv;
};

TEST_F(lod_job_test, a_light_moved_in_view_gets_its_level_of_detail_from_its_job_before_the_gather_asks)
{
    // With a worker the job could finish before the next checks, and seeing it pending would be a
    // matter of luck.
    ASSERT_EQ(engine.pool().workers(), 0u);
    // 15 m away, 7 m outside its range: sqrt(1 - 7/20), due again after
    // 1 + 3 to 6 frames.
    gtl::intrusive_ptr<urender::light_proxy> proxy = committed({0, 0, 15});
    urender::rlight* light = proxy->render_light.get();
    ASSERT_TRUE(light->lod_job_pending());
    // 1 is the value a new light starts with; the job replaces it with about 0.806.
    EXPECT_EQ(light->lod.load(), 1) << "not computed on the committing thread";
    lights.lod_wait();
    EXPECT_FALSE(light->lod_job_pending());
    EXPECT_NEAR(light->lod.load(), std::sqrt(0.65f), 1e-6f);
    const u32 frame = engine.frame();
    EXPECT_GE(light->lod_frame.load(), frame + 4);
    EXPECT_LE(light->lod_frame.load(), frame + 7);

    // A gather of the frame takes the job's value: with a light distance
    // of 1 m it would compute 0 and drop the light.
    rt_light_dist_uns = 1;
    rt_light_dist_uns_inv = 1;
    lights.add_light(light);
    ASSERT_EQ(lights.unshadowed().size(), 1u);
    EXPECT_NEAR(light->lod.load(), std::sqrt(0.65f), 1e-6f);
}

// Each row after the first changes one condition of the first, so a failing row names the
// condition that is no longer checked. For "beside the view" the centre is (60 - 15) / sqrt(2),
// about 31.8 m, outside the side plane, far more than the range of 8 m.
TEST_F(lod_job_test, only_an_enabled_light_moved_in_view_with_its_stamp_reached_queues_a_job)
{
    struct {
        const char* what;
        _vec3<float> at;
        bool enabled;
        bool frustum_set;
        bool due;
        bool queued;
    } const cases[] = {
        {"in view", {0, 0, 15}, true, true, true, true},
        {"behind the camera", {0, 0, -15}, true, true, true, false},
        {"beside the view", {60, 0, 15}, true, true, true, false},
        {"switched off", {0, 0, 15}, false, true, true, false},
        {"before the renderer's first frame", {0, 0, 15}, true, false, true, false},
        {"its stamp not reached", {0, 0, 15}, true, true, false, false},
    };
    for (const auto& c : cases) {
        lights.set_camera_frustum(c.frustum_set ? &view : nullptr);
        gtl::intrusive_ptr<urender::rlight> light(new urender::rlight);
        // The next frame is the earliest stamp not yet reached; a new light's stamp counts as
        // reached.
        if (!c.due)
            light->lod_frame = engine.frame() + 1;
        urender::light_data d = omni_at(c.at, c.enabled);
        // Committed directly, without a proxy, so the rows differ in nothing but the light's
        // state.
        light->commit_state(d);
        EXPECT_EQ(light->lod_job_pending(), c.queued) << c.what;
        lights.lod_wait();
        // A job leaves about 0.806, and without one the starting value of 1 stays, so the value
        // confirms what the pending flag said.
        EXPECT_EQ(light->lod.load() != 1, c.queued) << c.what;
    }

    lights.set_camera_frustum(&view);
    gtl::intrusive_ptr<urender::light_proxy> proxy = committed({0, 0, 15});
    lights.lod_wait();
    urender::rlight* light = proxy->render_light.get();
    // The stamp is put back to a reached one; otherwise it alone would hold the job back and the
    // colour case would prove nothing.
    light->lod_frame = 0;
    proxy->notify_change();
    proxy->data.color = {0, 1, 0, 1};
    lights.commit();
    EXPECT_FALSE(light->lod_job_pending()) << "a new colour is no move";
}

// The job holds a reference to its light: a light released while its job
// waits is freed only after the job, on the main thread (a job writing
// into a freed light shows under AddressSanitizer).
TEST_F(lod_job_test, a_light_released_while_its_job_waits_is_freed_after_the_job_at_a_commit)
{
    gtl::intrusive_ptr<urender::rlight> light(new urender::rlight);
    // Placed behind the camera first, so that the shader queue has let go
    // of it when it moves into view.
    urender::light_data d = omni_at({0, 0, -15});
    light->commit_state(d);
    lights.commit();
    d.position = {0, 0, 15};
    light->commit_state(d);
    ASSERT_TRUE(light->lod_job_pending());
    // An exact count: the commit above made the shader queue drop its reference, so a third one
    // here would be a leak.
    ASSERT_EQ(light->ref_count(), 2) << "ours and the job's";
    gtl::weak_ptr<urender::rlight> seen(light.get());
    light = nullptr;
    ASSERT_TRUE(seen.get()) << "kept for its job";
    // Each help() runs waiting work on this thread; the loop ends when there is none left.
    while (engine.pool().help()) {
    }
    ASSERT_TRUE(seen.get()) << "handed to the release queue by its job";
    EXPECT_NEAR(seen.get()->lod.load(), std::sqrt(0.65f), 1e-6f);
    // The same two steps as for any released light: one commit to take it out, one more to free
    // it.
    lights.commit();
    lights.commit();
    EXPECT_FALSE(seen.get());

    // The same through a proxy: its light is released while the job waits, and no help() is
    // called, so the commit itself has to finish the job.
    gtl::intrusive_ptr<urender::light_proxy> proxy = committed({0, 0, 15});
    ASSERT_TRUE(proxy->render_light->lod_job_pending());
    gtl::weak_ptr<urender::rlight> proxied(proxy->render_light.get());
    proxy = nullptr;
    lights.commit();
    ASSERT_TRUE(proxied.get());
    EXPECT_FALSE(proxied.get()->lod_job_pending()) << "the commit waits for the jobs of the one before";
    lights.commit();
    EXPECT_FALSE(proxied.get());
}

// Three squares of 682 take 2046 of the 2048 texels of a side, so nine fit on a page. allocate()
// appends what it places to the first list and leaves the rest in the second for a later call,
// with another page or with volumetric lights let in.
TEST_F(light_server_test, ten_of_the_largest_maps_fill_page_0_and_start_page_1)
{
    std::vector<gtl::intrusive_ptr<urender::rlight>> owned;
    u_vector<urender::rlight*> in;
    for (int i = 0; i < 10; ++i) {
        owned.emplace_back(new urender::rlight);
        owned.back()->smap_size = 682;
        ASSERT_TRUE(in.push_back(owned.back().get()));
    }
    // The last argument of allocate() decides whether volumetric lights may be placed: with false
    // this one stays behind, although the other nine fit.
    owned[3]->data.flags |= lf::volumetric;
    u_vector<urender::rlight*> placed;
    lights.allocate(placed, in, 0, false);
    EXPECT_EQ(placed.size(), 9u);
    ASSERT_EQ(in.size(), 1u) << "the volumetric light waits";
    EXPECT_EQ(in[0], owned[3].get());
    // Page 0 is full from the call before, yet the light is placed: every call begins with an
    // empty page.
    lights.allocate(placed, in, 0, true);
    EXPECT_TRUE(in.empty());

    in.clear();
    // Emptied because allocate() appends: the ninth light of this run is then at index 8, with its
    // corner at 2 * 682 = 1364 in both directions.
    placed.clear();
    for (auto& light : owned)
        ASSERT_TRUE(in.push_back(light.get()));
    lights.allocate(placed, in, 0, true);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(placed[8]->smap_x, 1364);
    EXPECT_EQ(placed[8]->smap_y, 1364);
    lights.allocate(placed, in, 1, true);
    EXPECT_EQ(owned[9]->smap_page, 1);
    EXPECT_EQ(owned[9]->smap_x, 0);
    EXPECT_EQ(owned[9]->smap_y, 0);
}

// The answer is no single range: 0, 15, 19 and the largest u32 need lights, while 2, 9 and 18
// between them do not.
TEST(light_server_modes, lights_are_needed_in_the_modes_that_draw_them)
{
    EXPECT_TRUE(urender::light_server::need_lights(0));
    EXPECT_TRUE(urender::light_server::need_lights(19));
    EXPECT_TRUE(urender::light_server::need_lights(0xFFFFFFFFu));
    EXPECT_FALSE(urender::light_server::need_lights(2));
    EXPECT_FALSE(urender::light_server::need_lights(9));
    EXPECT_TRUE(urender::light_server::need_lights(15));
    EXPECT_FALSE(urender::light_server::need_lights(18));
}

struct placement {
    s32 x, y;
};

// Sizes are offered to one page in order, and a refusal does not end the run: later sizes are
// still tried. Refused sizes have no entry in the result, so after a refusal its indices no longer
// match those of `sizes`.
std::vector<placement> place(const std::vector<u32>& sizes, std::vector<u32>* refused = nullptr)
{
    urender::smap_allocator<128> page;
    std::vector<placement> out;
    for (u32 size : sizes) {
        urender::smap_allocator<128>::smap_rect r{};
        if (page.push(r, size))
            out.push_back({r.x0, r.y0});
        else if (refused)
            refused->push_back(size);
    }
    return out;
}

// The order of the corners is checked as well as their number, so a change in the search order
// fails here even if nine squares still fit.
TEST(smap_allocator, nine_of_the_largest_fill_a_page_and_the_tenth_is_refused)
{
    std::vector<u32> refused;
    const std::vector<placement> got = place(std::vector<u32>(10, 682), &refused);
    const placement expected[] = {{0, 0},      {682, 0},     {0, 682},     {1364, 0},   {682, 682},
                                  {0, 1364},   {1364, 682},  {682, 1364},  {1364, 1364}};
    ASSERT_EQ(got.size(), 9u);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].x, expected[i].x) << i;
        EXPECT_EQ(got[i].y, expected[i].y) << i;
    }
    EXPECT_EQ(refused.size(), 1u);
}

TEST(smap_allocator, mixed_sizes_take_the_first_corner_that_fits)
{
    const std::vector<placement> got = place({682, 400, 400, 300, 300, 300});
    // The last square shows the search skipping a corner: at (400, 682) it would reach x 700 and
    // overlap the square at (682, 400), which ends at y 700, by 18 texels each way. It goes to (0,
    // 1082) instead.
    const placement expected[] = {{0, 0}, {682, 0}, {0, 682}, {1082, 0}, {682, 400}, {0, 1082}};
    ASSERT_EQ(got.size(), 6u);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].x, expected[i].x) << i;
        EXPECT_EQ(got[i].y, expected[i].y) << i;
    }
}

TEST(smap_allocator, a_page_takes_at_most_127_squares)
{
    // Space is not the limit: 64 * 64 = 4096 squares of 32 would fit in 2048 by 2048. The count
    // stops one short of the template argument of 128.
    EXPECT_EQ(place(std::vector<u32>(200, 32)).size(), 127u);
}

} // namespace

namespace frame {

TEST(light_server_sun, the_sun_is_needed_with_r_sun_a_bright_colour_and_a_mode_that_draws_lights)
{
    // r_flags is global, so it is saved and put back. The checks are EXPECT, which do not leave
    // the function, so the last line is reached even after a failure.
    const u32 saved = r_flags;
    r_flags |= 0x1;
    const _vector bright = {1, 1, 1, 1};
    EXPECT_TRUE(urender::light_server::need_sun(0, bright));
    EXPECT_FALSE(urender::light_server::need_sun(2, bright)) << "a mode without lights";
    // The fourth component is 1 here and does not count as brightness.
    EXPECT_FALSE(urender::light_server::need_sun(0, {0, 0, 0, 1})) << "a dark sun";
    // 0.22 * 4e-5 is 8.8e-6, just under the threshold.
    EXPECT_FALSE(urender::light_server::need_sun(0, {0, 0, 4e-5f, 0})) << "0.22 b is below 1e-5";
    r_flags &= ~0x1u;
    EXPECT_FALSE(urender::light_server::need_sun(0, bright)) << "r_sun off";
    r_flags = saved;
}

TEST(light_server_sun, the_sun_record_follows_the_environment_and_goes_dark_below_the_horizon)
{
    urender::light_server lights;
    urender::environment_state environment;
    environment.valid = true;
    const float up = std::sqrt(0.5f);
    environment.sun_dir[0] = 0;
    environment.sun_dir[1] = up;
    environment.sun_dir[2] = up;
    environment.sun_color[0] = environment.sun_color[1] = environment.sun_color[2] = environment.sun_color[3] = 0.5f;
    // The scene keeps the pointer, not a copy: the edits to `environment` below are seen by the
    // next update() without setting it again.
    urender::set_scene_environment(&environment);
    lights.update();
    // The reference stays good through the later calls, because update() rewrites the same light.
    const urender::light_data& sun = lights.sun()->data;
    EXPECT_FLOAT_EQ(sun.direction.y, -up) << "the light shines away from the sun";
    EXPECT_FLOAT_EQ(sun.position.y, 500 * up) << "500 m up toward the sun from the camera";
    EXPECT_FLOAT_EQ(sun.range, 600);
    EXPECT_FLOAT_EQ(sun.color.x, 0.5f * r_lumscale_sun);
    EXPECT_EQ(urender::sun_light(), lights.sun()) << "the scene constants read it";

    environment.override_active = true;
    environment.override_sun[0] = 2;
    environment.override_sun_dir[0] = up;
    environment.override_sun_dir[1] = up;
    environment.override_sun_dir[2] = 0;
    lights.update();
    EXPECT_FLOAT_EQ(sun.color.x, 2 * r_lumscale_sun) << "the override's colour while it is active";
    EXPECT_FLOAT_EQ(sun.direction.x, -up) << "and the override's direction";
    EXPECT_FLOAT_EQ(sun.direction.z, 0);
    // Y is the height, so a negative one puts the override's sun below the horizon while its
    // colour is still 2.
    environment.override_sun_dir[1] = -up;
    lights.update();
    EXPECT_EQ(sun.color.x, 0.0f) << "an override sun below the horizon is dark too";

    environment.override_active = false;
    environment.sun_dir[1] = -up;
    lights.update();
    EXPECT_EQ(sun.color.x + sun.color.y + sun.color.z + sun.color.w, 0.0f);
    EXPECT_FALSE(urender::light_server::need_sun(0, lights.sun()->final_color()));
    // `environment` is a local, so the scene must let go of it before the test ends.
    urender::set_scene_environment(nullptr);
}

TEST(light_server_render, lights_sort_largest_first)
{
    struct sorting_case {
        std::vector<u16> sizes;
        std::vector<u16> sorted;
    };
    // Covers the empty list, a single light, equal sizes and a longer list in exactly the wrong
    // order. Only sizes are compared, so the order among lights of equal size is left open.
    const sorting_case cases[] = {
        {{}, {}},
        {{32}, {32}},
        {{32, 682}, {682, 32}},
        {{300, 682, 400, 300, 400, 682}, {682, 682, 400, 400, 300, 300}},
        {{32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384},
         {384, 352, 320, 288, 256, 224, 192, 160, 128, 96, 64, 32}},
    };
    for (const sorting_case& c : cases) {
        // `made` owns the lights; the list under test holds plain pointers to them.
        std::vector<gtl::intrusive_ptr<urender::rlight>> made;
        u_vector<urender::rlight*> list;
        for (u16 size : c.sizes) {
            made.emplace_back(new urender::rlight);
            made.back()->smap_size = size;
            ASSERT_TRUE(list.push_back(made.back().get()));
        }
        urender::light_server::sort_by_size(list);
        std::vector<u16> sorted;
        for (urender::rlight* light : list)
            sorted.push_back(light->smap_size);
        EXPECT_EQ(sorted, c.sorted);
    }
}

// The border takes one texel on each side: 682 - 2 = 680 wide, starting at 682 + 1 = 683. The
// extra 1/4096 is half a texel of the 2048 map, which moves the start to a texel's centre.
TEST(light_server_render, a_shadow_map_square_is_read_inside_a_one_texel_border)
{
    urender::rlight light;
    light.smap_size = 682;
    light.smap_x = 682;
    light.smap_y = 0;
    const urender::light_atlas_rect r = urender::light_atlas_rect_of(light);
    EXPECT_FLOAT_EQ(r.d, 680.0f / 2048);
    EXPECT_FLOAT_EQ(r.left, 683.0f / 2048 + 1.0f / 4096);
    EXPECT_FLOAT_EQ(r.top, 1.0f / 2048 + 1.0f / 4096);
}

} // namespace frame
