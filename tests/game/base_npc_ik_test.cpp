// The NPC body's IK: a hand rule's goal is a locator of the object the
// body rides (the handcar's "loc_ik_attach_left" ...), in the world;
// requests the body does not know, a missing object or locator give no
// goal. The body's transform step moves it toward the floor its feet
// reported, within the clamp, once the level runs and while its limbs may
// follow the ground.

#include <gtest/gtest.h>

#include <cmath>

#include "animation/animation_fixtures.h"
#include "animation/skeleton/skeleton.h"
#include "game/hud/dialog_mode.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/level/igame_level.h"
#include "models/model_writer.h"
#include "models/skeleton_writer.h"
#include "support/test_clock.h"

namespace {

// A handcar of one bone with the four attachment locators, its left one
// turned a quarter about y.
std::vector<vfx::content_file> handcar_files()
{
    vfx::skeleton_file skeleton;
    skeleton.crc = 0x1CA7u;
    skeleton.bones = vfx::bone_chain(1);
    const float s = std::sqrt(0.5f);
    skeleton.locators = {{"loc_ik_attach_left", "b0", {0, s, 0, s}, {0.5f, 1, 0}, 0, 0},
                         {"loc_ik_attach_right", "b0", {0, 0, 0, 1}, {-0.5f, 1, 0}, 0, 0},
                         {"loc_ik_attach_left_2", "b0", {0, 0, 0, 1}, {0.5f, 1, 1}, 0, 0},
                         {"loc_ik_attach_right_2", "b0", {0, 0, 0, 1}, {-0.5f, 1, 1}, 0, 0}};
    vfx::model_file model;
    model.skeleton_name = "ik_handcar.skeleton";
    model.hit_preset.clear();
    return {{"content\\meshes\\ik_handcar.skeleton.bin", vfx::skeleton_bytes(skeleton)},
            {"content\\meshes\\ik_handcar.model", vfx::model_bytes(model)}};
}

class base_npc_ik : public animation_test::packed_content {
protected:
    base_npc_ik()
    {
        pack(handcar_files());
        skeletons().clean(true);
        handcar->model = new animation_test::control_model("ik_handcar");
        handcar->xform.c = {10, 0, 5, 1};
        npc->parent = handcar.get();
        // The handcar's bones of a first update.
        clock.advance(10);
        if (uskeleton::skeleton* bones = handcar->skeleton())
            bones->serial_update("test: the handcar's bones");
    }
    ~base_npc_ik() override
    {
        npc->parent = nullptr;
        handcar->model = nullptr;
        skeletons().clean(true);
    }

    level_test::manual_clock clock;
    gtl::intrusive_ptr<uobject> handcar{new uobject};
    gtl::intrusive_ptr<base_npc> npc{new base_npc};
};

TEST_F(base_npc_ik, a_handcar_request_takes_its_locator_in_the_world)
{
    ASSERT_NE(handcar->skeleton(), nullptr);
    const struct {
        const char* request;
        float x, y, z;
    } cases[] = {{"drezina_left", 10.5f, 1, 5},
                 {"drezina_right", 9.5f, 1, 5},
                 {"drezina_left2", 10.5f, 1, 6},
                 {"drezina_right2", 9.5f, 1, 6}};
    for (const auto& each : cases) {
        _quat q = {1, 2, 3, 4};
        _vector p = {0, 0, 0, 0};
        ASSERT_TRUE(npc->get_ik_attachment(q, p, str_shared(each.request))) << each.request;
        EXPECT_NEAR(p.x, each.x, 1e-5f) << each.request;
        EXPECT_NEAR(p.y, each.y, 1e-5f) << each.request;
        EXPECT_NEAR(p.z, each.z, 1e-5f) << each.request;
        const bool turned = std::string(each.request) == "drezina_left";
        EXPECT_NEAR(std::fabs(q.y), turned ? std::sqrt(0.5f) : 0.0f, 1e-4f) << each.request;
        EXPECT_NEAR(std::fabs(q.w), turned ? std::sqrt(0.5f) : 1.0f, 1e-4f) << each.request;
    }
}

TEST_F(base_npc_ik, unknown_requests_and_missing_holders_give_no_goal)
{
    _quat q = {0, 0, 0, 1};
    _vector p = {0, 0, 0, 0};
    EXPECT_FALSE(npc->get_ik_attachment(q, p, str_shared("hand_left"))) << "a request the body does not know";
    EXPECT_FALSE(npc->get_ik_attachment(q, p, str_shared("weapon_left"))) << "the body holds no weapon";
    handcar->model = nullptr;
    EXPECT_FALSE(npc->get_ik_attachment(q, p, str_shared("drezina_left"))) << "a holder without a skeleton";
    npc->parent = nullptr;
    EXPECT_FALSE(npc->get_ik_attachment(q, p, str_shared("drezina_left"))) << "no parent";
}

// A level that only counts its frames.
class counting_level final : public igame_level {
public:
    class no_dialog final : public dialog_mode {
    public:
        void activate(const str_shared&, bool, const locale&, const locale&, bool, bool) override {}
        void deactivate() override {}
    };
    const str_shared& name() const override { return level_name; }
    dialog_mode& dialog() override { return no_dialog_part; }
    str_shared level_name{"l_ik"};
    no_dialog no_dialog_part;
};

class base_npc_height : public base_npc_ik {
protected:
    base_npc_height()
    {
        previous = g_level;
        g_level = &level;
        level.frames = 5;
        npc->model = new animation_test::control_model("ik_handcar");
        npc->health = 100;
        npc->npc_flags |= base_npc_flag::update_ik;
        npc->type_flags.fetch_or(query_flag::drawn);
        npc->reset_ik_info();
        // The feet stand on ground 0.2 m up; the limbs reach it.
        clock.advance(150);
        clock.advance(150);
        npc->ik_ground_contact_info(0.2f, 0.2f);
        npc->ik_ground_result_info(0, 1);
    }
    ~base_npc_height() override
    {
        npc->model = nullptr;
        g_level = previous;
    }
    // The height after one transform step of `dt` ms.
    float stepped(u32 dt)
    {
        _matrix xform = npc->xform;
        npc->update_xform(dt, xform);
        return xform.c.y;
    }

    counting_level level;
    igame_level* previous = nullptr;
};

TEST_F(base_npc_height, the_body_climbs_toward_its_floor_within_the_clamp_once_the_level_runs)
{
    EXPECT_FLOAT_EQ(stepped(16), ik::g_settings.clamp_height) << "up, by the clamp";
    EXPECT_FLOAT_EQ(stepped(0), 0.0f) << "no time, no AI step";
    level.frames = 4;
    EXPECT_FLOAT_EQ(stepped(16), 0.0f) << "the level has not started running";
    level.frames = 5;
    npc->type_flags.fetch_and(u16(~query_flag::drawn));
    EXPECT_FALSE(npc->should_update_ik());
    EXPECT_FLOAT_EQ(stepped(16), 0.0f) << "a body not drawn at the last commit";
    npc->type_flags.fetch_or(query_flag::drawn);
    npc->npc_flags &= u16(~base_npc_flag::update_ik);
    EXPECT_FLOAT_EQ(stepped(16), 0.0f) << "limbs that do not follow the ground";
}

// Feet on a slope report its normal; only a body whose kind corrects hill
// orientation turns its up axis toward it.
TEST_F(base_npc_height, only_a_body_that_corrects_hill_orientation_tilts_to_the_slope)
{
    const float s = std::sqrt(0.5f);
    for (const bool hill : {false, true}) {
        npc->hill_orientation = hill;
        EXPECT_EQ(npc->correct_hill_orientation(), hill);
        npc->ik_ground_orient_info({s, s, 0, 0});
        _matrix xform = npc->xform;
        npc->update_xform(16, xform);
        if (hill)
            EXPECT_GT(xform.j.x, 0.01f) << "up leans toward the slope's normal";
        else
            EXPECT_EQ(xform.j.x, 0.0f) << "up stays up";
    }
}

} // namespace
