// A body's configured bones: the class data's names of the head, blast and
// capsule bones and its cameras' height factor, read before the camera
// sections, and the blast and
// capsule bones looked up in the body's model when it is made.

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <memory>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "game/npc/base_npc_cameras.h"
#include "objects/base/base_npc.h"
#include "objects/base/object_doubles.h"
#include "formats/static_data_writer.h"
#include "support/log_capture.h"

namespace npc_bones_test {

class npc_body final : public base_npc {};

u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// A body's class data: the object's and entity's fields, the body's
// movement record, the brain's record, the bones, the cameras, then the record's own fields.
vfx::bytes body_record(const vfx::body_bone_fields& bones, u8 options)
{
    return vfx::archive_bytes(options, [&](u_archive& out) {
        vfx::write_object_fields(out, {});
        vfx::write_entity_fields(out, {});
        npc_physics::static_params().save(out);
        ai_brain_unit_static_params().save(out);
        vfx::write_body_bones(out, bones);
        vfx::write_body_camera_sections(out, vfx::demo_body_cameras());
        vfx::write_npc_class_fields(out, {});
    });
}

vfx::bytes saved(const base_npc::static_params& record)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { record.save(out); });
}

TEST(npc_bones, the_class_data_names_the_bones_before_the_cameras)
{
    const vfx::body_bone_fields bones = {
        .head = "head", .explosion_hit = "spine", .capsule_hit = "pelvis", .camera_height_factor = 0.92f};
    base_npc::static_params without_bones;
    {
        const vfx::bytes bytes = body_record({}, 0);
        u_archive_ptr in = reader_of(bytes);
        ASSERT_TRUE(in);
        without_bones.load(*in, 1);
    }
    // The demo cameras are not the defaults.
    ASSERT_NE(saved(without_bones), saved(base_npc::static_params()));
    for (const u8 options : {u8(0), u8(1), u8(0x34)}) {
        SCOPED_TRACE(int(options));
        const vfx::bytes bytes = body_record(bones, options);
        u_archive_ptr in = reader_of(bytes);
        ASSERT_TRUE(in);
        base_npc::static_params record;
        record.load(*in, 1);
        EXPECT_EQ(record.bone_head, str_shared("head"));
        EXPECT_EQ(record.bone_explosion_hit, str_shared("spine"));
        EXPECT_EQ(record.bone_capsule_hit, str_shared("pelvis"));
        EXPECT_EQ(record.camera_height_factor, 0.92f);
        // The cameras are read from their own place after the bones: with
        // the names and the factor taken out, the record is the one written
        // without them.
        record.bone_head = record.bone_explosion_hit = record.bone_capsule_hit = str_shared();
        record.camera_height_factor = 0;
        EXPECT_EQ(saved(record), saved(without_bones));
    }
}

TEST(npc_bones, a_height_factor_that_is_not_finite_reads_as_0_with_a_line)
{
    for (const float factor : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(factor);
        const vfx::bytes bytes = body_record({.camera_height_factor = factor}, 0);
        u_archive_ptr in = reader_of(bytes);
        ASSERT_TRUE(in);
        base_npc::static_params record;
        record.camera_height_factor = 1;
        support::log_capture log;
        record.load(*in, 1);
        EXPECT_EQ(record.camera_height_factor, 0.0f);
        EXPECT_TRUE(log.has_error("camera_height_factor"));
        // The cameras after it are read all the same.
        EXPECT_TRUE(record.cameras->first_eye_cam.first_eye);
    }
}

struct bone_case {
    const char* what;
    bool model, skeleton;
    const char *explosion_hit, *capsule_hit;
    u16 explosion_bone, capsule_bone;
};

TEST(npc_bones, the_blast_and_capsule_bones_come_from_the_model)
{
    // The skeleton's bones by position: root 0, pelvis 1, spine 2, head 3;
    // its index is sorted by name, so ids are not index positions.
    const bone_case cases[] = {
        {"both named", true, true, "spine", "pelvis", 2, 1},
        {"the same bone", true, true, "head", "head", 3, 3},
        {"a name the skeleton lacks", true, true, "tail", "root", 0xFFFF, 0},
        {"no names", true, true, "", "", 0xFFFF, 0xFFFF},
        {"a model without a skeleton", true, false, "spine", "pelvis", 0xFFFF, 0xFFFF},
        {"no model", false, false, "spine", "pelvis", 0xFFFF, 0xFFFF},
    };
    for (const bone_case& c : cases) {
        SCOPED_TRACE(c.what);
        base_npc::static_params record;
        record.bone_explosion_hit = str_shared(c.explosion_hit);
        record.bone_capsule_hit = str_shared(c.capsule_hit);
        npc_body body;
        body.params = &record;
        if (c.model)
            body.model = new object_test::test_model(
                "body", c.skeleton ? std::make_unique<object_test::test_skeleton>(
                                         std::initializer_list<const char*>{"root", "pelvis", "spine", "head"})
                                   : nullptr);
        body.on_create_model();
        EXPECT_EQ(body.bone_explosion_hit(), c.explosion_bone);
        EXPECT_EQ(body.bone_capsule_hit(), c.capsule_bone);
        body.params = nullptr;
    }
}

TEST(npc_bones, a_body_made_without_its_model_has_no_bones)
{
    npc_body body;
    EXPECT_EQ(body.bone_explosion_hit(), 0xFFFF);
    EXPECT_EQ(body.bone_capsule_hit(), 0xFFFF);
}

// The class data's head, foot and hand bones, and the attach points of the
// shared table: "loc_eyes" stands in for a missing "loc_head".
TEST(npc_bones, the_head_limbs_and_attach_points_come_from_the_model)
{
    base_npc::static_params record;
    record.bone_head = str_shared("head");
    record.bone_foot_left = str_shared("foot_l");
    record.bone_hand_right = str_shared("hand_r");
    record.bone_foot_right = str_shared("tail");
    npc_body body;
    body.params = &record;
    body.model = new object_test::test_model(
        "body", std::make_unique<object_test::test_skeleton>(
                    std::initializer_list<const char*>{"root", "head", "foot_l", "hand_r"},
                    std::initializer_list<const char*>{"loc_forward", "loc_eyes", "loc_eye_right"}));
    body.on_create_model();
    EXPECT_EQ(body.bone_head, 1);
    EXPECT_EQ(body.bone_foot_left, 2);
    EXPECT_EQ(body.bone_hand_right, 3);
    EXPECT_EQ(body.bone_foot_right, 0xFFFF) << "a name the skeleton lacks";
    EXPECT_EQ(body.bone_hand_left, 0xFFFF) << "no name";
    EXPECT_EQ(body.forward_attp, 4);
    EXPECT_EQ(body.head_attp, 5) << "loc_eyes for the missing loc_head";
    EXPECT_EQ(body.eye_right_attp, 6);
    EXPECT_EQ(body.eye_left_attp, 0xFFFF);
    EXPECT_EQ(body.weapon_attp, 0xFFFF);
    body.params = nullptr;
}

// Script particles: a block's own are stopped, null stops all, and entries
// whose particles died go whatever is asked.
TEST(npc_bones, stopping_script_particles_by_block)
{
    npc_body body;
    const auto* first = reinterpret_cast<const vs::iaction_play_particles*>(0x10);
    const auto* second = reinterpret_cast<const vs::iaction_play_particles*>(0x20);
    gtl::intrusive_ptr<uobject> a(new uobject), b(new uobject), c(new uobject);
    EXPECT_TRUE(body.playing_particles.push_back({uobject::object_ref(a.get()), first}));
    EXPECT_TRUE(body.playing_particles.push_back({uobject::object_ref(b.get()), second}));
    EXPECT_TRUE(body.playing_particles.push_back({uobject::object_ref(c.get()), first}));
    {
        gtl::intrusive_ptr<uobject> gone(new uobject);
        EXPECT_TRUE(body.playing_particles.push_back({uobject::object_ref(gone.get()), second}));
    }
    EXPECT_EQ(body.stop_particles(first), 1u) << "the block's two and the died one go";
    ASSERT_EQ(body.playing_particles.size(), 1u);
    EXPECT_EQ(body.playing_particles[0].object.get(), b.get());
    EXPECT_EQ(body.stop_particles(nullptr), 0u);
}

} // namespace npc_bones_test
