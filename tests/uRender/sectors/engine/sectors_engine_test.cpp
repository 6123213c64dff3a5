// Sectors and portals in the real engine on the headless device, in a
// process of its own: the demo level replaced by two rooms joined by a
// door (tools: write_two_room_demo_level). The first frame links the door,
// the camera's room is found, a crate in the far room is drawn only while
// the door's frustum holds it, and not while a crate near the camera hides
// it in the depth image; the level's portal list names the door.

#include <gtest/gtest.h>

#include <vector>

#include "formats/content_writers.h"
#include "level/level_writer.h"
#include "models/model_writer.h"
#include "formats/package_writer.h"
#include "models/physics_writers.h"
#include "graphics/shader_cache_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "support/log_capture.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/textures/ogl_tex.h"
#include "uRender/backend/textures/rtexture.h"
#include "uRender/front/crender.h"
#include "uRender/front/frame_math.h"
#include "uRender/front/render_settings.h"
#include "uRender/models/model_base.h"
#include "uRender/sectors/visibility_context.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Crates of their own models, so that each model's visibility frames tell
// whether that crate was drawn: one behind the door, one in the far room
// beside it, one near the camera that hides the first when the eye is low.
struct crate {
    u16 id;
    const char* name;
    const char* model;
    float at[3];
};
constexpr crate crates[] = {
    {501, "far_crate", "demo\\far_crate", {5, 0, 0}},
    {502, "side_crate", "demo\\side_crate", {5, 0, 3.5f}},
    {503, "near_crate", "demo\\near_crate", {-3, 0, 0}},
};

bool write_rooms(const std::string& root)
{
    const std::string tree = root + "tree";
    std::vector<vfx::entity_fields> entities;
    for (const crate& c : crates)
        entities.push_back(vfx::static_prop_entity(c.id, c.name, c.model, c.at, {.flags = 0x05}));
    bool written = support::write_demo_tree(tree) && vfx::write_two_room_demo_level(tree, entities);
    for (const crate& c : crates) {
        std::string file = std::string(c.model) + ".model";
        file[4] = '/';
        written = written && vfx::write_file(std::filesystem::path(tree) / "content" / "meshes" / file,
                                             vfx::render_model_bytes(vfx::demo_crate_render_model()));
    }
    vfx::package_writer writer(root);
    return written && writer.write_folder(tree) && vfx::write_demo_shaders(root);
}

using rooms_engine = support::demo_engine<&write_rooms>;

class sectors_engine : public rooms_engine {
protected:
    static void SetUpTestSuite()
    {
        s_log = new support::log_capture;
        rooms_engine::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        rooms_engine::TearDownTestSuite();
        delete s_log;
        s_log = nullptr;
    }

    static urender::model_base* model_of(const char* name)
    {
        uobject* object = g_entities->e_find(str_shared(name)).get();
        const renderable::renderstate* state = object ? object->render_state() : nullptr;
        return state && state->models[0] ? state->models[0]->dcast_model_base() : nullptr;
    }
    // Drawn in one of the last two frames.
    static bool drawn(const char* name)
    {
        const urender::model_base* model = model_of(name);
        const u32 seen = model ? u32(model->vis_frame_seen) : ~0u;
        return seen != ~0u && seen + 2 >= engine.frame();
    }
    // The camera at `eye` looking along +x.
    static void look_along_x(const _vector& eye)
    {
        engine_camera& camera = engine.camera();
        const _matrix world = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, eye};
        camera.position = eye;
        camera.view_matrix = urender::inverse(world);
        camera.aspect = 16.0f / 9.0f;
        camera.projection = urender::perspective(90.0f, camera.aspect, r_near_plane, camera.far_distance);
        camera.view_projection = urender::mul(camera.view_matrix, camera.projection);
    }

    static inline support::log_capture* s_log = nullptr;
};

TEST_F(sectors_engine, the_first_frame_links_the_door_and_the_camera_finds_its_room)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    look_along_x({-6, 1.8f, 0, 1});
    ASSERT_TRUE(support::frames_until([] { return rimpl.sectors().current_sector() == 0; }, 20));
    EXPECT_EQ(s_log->count("first-frame"), 1);
    EXPECT_EQ(rimpl.sectors_count(), 2);
    u_vector<urender::portal_def> portals;
    ASSERT_EQ(rimpl.get_level_portals(portals), 1u);
    EXPECT_EQ(portals[0].front_sector, 1);
    EXPECT_EQ(portals[0].back_sector, 0);
    EXPECT_STREQ(portals[0].name.c_str(), "door");
    look_along_x({5, 1.8f, -2, 1});
    EXPECT_TRUE(support::frames_until([] { return rimpl.sectors().current_sector() == 1; }, 20));
}

TEST_F(sectors_engine, the_far_room_is_drawn_through_the_door_only)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    look_along_x({-6, 1.8f, 0, 1});
    ASSERT_TRUE(support::frames_until([] { return drawn("far_crate") && drawn("near_crate"); }, 40))
        << "the crate behind the door shows through it";
    support::frames(4);
    EXPECT_FALSE(drawn("side_crate")) << "in the view, but not in the door's frustum";
    look_along_x({2, 1.8f, 0, 1});
    EXPECT_TRUE(support::frames_until([] { return drawn("side_crate"); }, 40)) << "seen from its own room";
}

TEST_F(sectors_engine, the_far_crate_is_not_drawn_once_the_depth_image_puts_the_near_crate_in_front)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    look_along_x({-6, 1.8f, 0, 1});
    ASSERT_TRUE(support::frames_until([] { return drawn("far_crate"); }, 40)) << "seen over the near crate";
    look_along_x({-6, 0.2f, 0, 1});
    EXPECT_TRUE(support::frames_until([] { return !drawn("far_crate"); }, 40))
        << "the near crate fills the depth image in front of it";
    support::frames(2);
    EXPECT_TRUE(drawn("near_crate"));
    look_along_x({-6, 1.8f, 0, 1});
    EXPECT_TRUE(support::frames_until([] { return drawn("far_crate"); }, 40)) << "and again once the eye rises";
}

// The debug view writes the depth copy into "$ssao" from the middle of the
// screen on.
TEST_F(sectors_engine, the_depth_debug_view_shows_the_copy_in_the_ssao_target)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    look_along_x({-6, 1.8f, 0, 1});
    urender::rtx_server_pc& targets = *rimpl.targets();
    ASSERT_TRUE(support::frames_until([&targets] { return targets.zbuffer16x_filled; }, 40));
    visibility_fetch_sw_rdbg();
    urender::ogl_tex* ssao = targets.get(urender::rtx_server_pc::ssao)->render_target();
    ASSERT_NE(ssao, nullptr);
    std::vector<u32> pixels(size_t(ssao->width()) * ssao->height());
    gl::glBindTexture(GL_TEXTURE_2D, ssao->name());
    gl::glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    const u32 x0 = engine.render_width / 2, y0 = engine.render_height / 2;
    u32 blue = 0, mismatched = 0;
    for (u32 row = 0; row < targets.zbuffer16x_height; ++row)
        for (u32 column = 0; column < targets.zbuffer16x_width; ++column) {
            const u32 expected =
                depth_debug_pixel(targets.zbuffer16x_cpu[row * targets.zbuffer16x_pitch + column]);
            const u32 shown = pixels[size_t(y0 + row) * ssao->width() + x0 + column] & 0xFFFFFF;
            mismatched += shown != expected;
            blue += shown == 0xFF;
        }
    EXPECT_EQ(mismatched, 0u);
    EXPECT_LT(blue, targets.zbuffer16x_width * targets.zbuffer16x_height) << "the rooms' walls are drawn";
}

} // namespace
