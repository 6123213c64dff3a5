// The magazine weapon's cartridges on its world model (no view model):
// which cartridge bones show for a loaded count, and where the mainspring
// pose is frozen, on plain objects.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/base/object_doubles.h"
#include "objects/spawning/uobject_t.h"

namespace cartridge_pose_test {

using object_test::test_model;
using object_test::test_skeleton;

// Creates no hud item, so the effects checked here can only appear on the world model.
class plain_magazined : public weapon_magazined {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
};

using firearm_object = uobject_t<plain_magazined, 1, 25>;

class cartridges : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cartridge bones 0 to 54 are the model's bones 100 and up.
        for (u32 i = 0; i < weapon_magazined_static_params::patron_bone_count; ++i)
            record.patron_bones[i] = u16(100 + i);
        record.anim_mainspring_pos = 7;
        record.bone_part_clip = 2;
        gun = new firearm_object;
        gun->params = &record;
        auto owned = std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root"});
        // Taken before the move below empties owned; the model then owns the skeleton, so this
        // plain pointer is good only while gun keeps that model.
        skeleton = owned.get();
        gun->model = new test_model("gun", std::move(owned));
    }
    // The cartridge bones shown, by index.
    std::vector<u32> shown() const
    {
        std::vector<u32> out;
        for (const auto& [bone, visible] : skeleton->shown)
            if (visible)
                out.push_back(bone - 100u);
        return out;
    }

    // Declared before gun, so it is destroyed after it: gun->params points at this member.
    weapon_magazined_static_params record;
    gtl::intrusive_ptr<firearm_object> gun;
    test_skeleton* skeleton = nullptr;
};

TEST_F(cartridges, the_last_loaded_of_the_capacity_show_and_no_count_passes_the_bones)
{
    struct row {
        const char* what;
        u32 capacity, loaded;
        std::vector<u32> shown;
        // How many bones had their visibility set, whether shown or hidden. Hidden ones count too,
        // which is why one loaded cartridge still touches 55.
        size_t touched;
    };
    std::vector<u32> all(55);
    for (u32 i = 0; i < 55; ++i)
        all[i] = i;
    // The bones shown run from capacity - loaded up to capacity - 1: one of three shows bone 2.
    // With 40 loaded in a capacity of 3 the unsigned difference would wrap to a huge index, so the
    // loaded count is cut to the capacity first. A capacity of 60 is cut to the 55 bones there
    // are.
    const row rows[] = {
        {"one of three", 3, 1, {2}, 55},
        {"a full magazine", 3, 3, {0, 1, 2}, 55},
        {"more loaded than the capacity does not wrap", 3, 40, {0, 1, 2}, 55},
        {"none loaded", 3, 0, {}, 55},
        {"a capacity past the bones shows bones 0 to 54 only", 60, 60, all, 55},
        {"no capacity touches nothing", 0, 5, {}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        skeleton->shown.clear();
        record.mag_size = r.capacity;
        gun->update_oboyma_visibility(r.loaded);
        EXPECT_EQ(shown(), r.shown);
        EXPECT_EQ(skeleton->shown.size(), r.touched);
    }
}

TEST_F(cartridges, the_mainspring_pose_is_frozen_where_the_spent_cartridges_leave_it)
{
    skeleton->animated = true;
    skeleton->player.motion_length = 2.9f;
    struct row {
        const char* what;
        u32 capacity, loaded;
        bool frozen;
        float time;
    };
    // The time is the motion length times the spent share of capacity - 1. One spent of thirty is
    // 2.9 * 1 / 29 = 0.1, and 29 spent give the full 2.9. An empty magazine would reach 30 / 29
    // and is held at the end. A capacity of one makes the divisor 0, so there is no pose to
    // compute and the motion just plays.
    const row rows[] = {
        {"a full magazine sits at the start", 30, 30, true, 0.0f},
        {"the last cartridge at the end", 30, 1, true, 2.9f},
        {"an empty one stays at the end, not past it", 30, 0, true, 2.9f},
        {"one spent of thirty", 30, 29, true, 0.1f},
        {"more loaded than the capacity sits at the start", 30, 99, true, 0.0f},
        {"a capacity of one plays without freezing", 1, 0, false, 0.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        skeleton->player.starts.clear();
        skeleton->player.fades.clear();
        skeleton->player.channels.clear();
        record.mag_size = r.capacity;
        gun->update_oboyma_anim(r.loaded);
        ASSERT_EQ(skeleton->player.starts.size(), 1u);
        EXPECT_EQ(skeleton->player.starts[0].layer, 5u);
        EXPECT_EQ(skeleton->player.starts[0].part, 2u);
        EXPECT_EQ(skeleton->player.starts[0].motion, 7u);
        ASSERT_EQ(skeleton->player.fades.size(), 1u) << "the clip part's motions go first";
        EXPECT_EQ(skeleton->player.fades[0].part, 2u);
        const uskeleton::blend& pose = skeleton->player.channels.back();
        // Frozen means a blend speed of 0 with the time set by hand.
        EXPECT_EQ(pose.speed == 0, r.frozen);
        EXPECT_NEAR(pose.time, r.time, 1e-5f);
    }
    skeleton->player.starts.clear();
    record.anim_mainspring_pos = 0xFFFF;
    gun->update_oboyma_anim(3);
    EXPECT_TRUE(skeleton->player.starts.empty()) << "no mainspring motion, nothing played";
}

} // namespace cartridge_pose_test
