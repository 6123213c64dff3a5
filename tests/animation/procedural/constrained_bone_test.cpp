// Constrained bones: the stored records in both archive layouts, the
// "bone_names" reconcile, binding with the bone's own remaining weight,
// the display name; the position/orientation and look-at passes over the
// procedural body, with their children and skipped records.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "animation/ik/ik_solver.h"
#include "animation/procedural/constrained_bone.h"
#include "core/archive/u_archive.h"
#include "proc_body_fixture.h"
#include "support/log_capture.h"

namespace {

using namespace procedural_test;
using procedural::constrained_bone;
using parent_str = constrained_bone::parent_bones::parent_bone_str;

// Follows constrained bones from stored record to moved bone. `record` builds an unbound one from
// names; the record tests write such values to archives and read them back, while the fixture's
// `bound` resolves the names against the body, after which the two passes can use them. Axis 0
// puts a record in the position and orientation pass, and 1 to 3 name the axis that a look-at
// record aims. The tests that run a pass call `pose` first, since a pass changes the instance it
// is given, and then compare transforms.
constrained_bone record(const char* bone, std::vector<parent_str> position, std::vector<parent_str> orientation,
                        u32 axis = 0)
{
    constrained_bone c;
    c.e_init(str_shared(bone));
    c.axis = axis;
    for (const parent_str& p : position)
        EXPECT_TRUE(c.position.bone_strs.push_back(p));
    for (const parent_str& p : orientation)
        EXPECT_TRUE(c.orientation.bone_strs.push_back(p));
    return c;
}

// A reading archive over `data`, which must outlive it.
u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

// The records of a block's stored list.
std::vector<constrained_bone> read_list(const vfx::bytes& data, bool& failed)
{
    std::vector<constrained_bone> out;
    u_archive_ptr in = reader_of(data);
    // The count is stored ahead of the sections, which are named `bone0`, `bone1` and so on; the
    // loop ends at the first failure or missing section, so a wrong count cannot run on.
    const u32 count = in->r_u32(0, "bones_cnt_pre");
    char name[32];
    for (u32 i = 0; i < count && !in->failed(); ++i) {
        std::snprintf(name, sizeof(name), "bone%u", i);
        u_archive::ptr section = in->do_r_section(0, name);
        if (!section)
            break;
        out.emplace_back();
        out.back().load(*section);
    }
    (void)in->r_u32(0, "bones_cnt");
    // Asked only after the closing `bones_cnt` is read, so a failure there counts too.
    failed = in->failed();
    return out;
}

// Writes a list as text such as `a:0.667 b:0.333`, so one string comparison covers names, order
// and weights. Three decimals hide the rounding of scaled weights.
std::string names_and_weights(const constrained_bone::parent_bones& list)
{
    std::string out;
    char text[64];
    for (const parent_str& e : list.bone_strs) {
        std::snprintf(text, sizeof(text), "%s%s:%.3f", out.empty() ? "" : " ", e.name.c_str(), e.weight);
        out += text;
    }
    return out;
}

// A stored parent list written field by field: the names and entries may
// disagree.
vfx::bytes stored_list(const char* names, const std::vector<parent_str>& entries)
{
    return vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_str(0, "bone_names", "choose_array, str_shared", str_shared(names));
        out.w_u32(0, "bone_strs_size", "u32", u32(entries.size()));
        char field[32];
        for (u32 i = 0; i < entries.size(); ++i) {
            std::snprintf(field, sizeof(field), "bone%u", i);
            out.w_str(0, field, "stringz", entries[i].name);
            std::snprintf(field, sizeof(field), "weight%u", i);
            out.w_fp32(0, field, "fp32", entries[i].weight);
        }
    });
}

TEST(constrained_bone_records, save_and_load_back_equal_in_both_layouts)
{
    // One record with both lists, one look-at record and one without parents, so each of these
    // shapes goes through both layouts.
    const std::vector<constrained_bone> records = {
        record("forearm_twist", {{0.25f, str_shared("forearm")}}, {{0.5f, str_shared("upper_arm")}, {0.5f, str_shared("root")}}),
        record("tail", {{1.0f, str_shared("root")}}, {}, 2),
        record("tail_tip", {}, {}),
    };
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        const vfx::bytes data = vfx::constrained_bones_bytes(records, options);
        bool failed = true;
        const std::vector<constrained_bone> back = read_list(data, failed);
        EXPECT_FALSE(failed) << int(options);
        ASSERT_EQ(back.size(), records.size()) << int(options);
        for (u32 i = 0; i < records.size(); ++i) {
            EXPECT_EQ(back[i].bone, records[i].bone);
            EXPECT_EQ(back[i].bone_id, 0xFFFF) << "unbound until sync";
            EXPECT_EQ(back[i].axis, records[i].axis);
            EXPECT_EQ(names_and_weights(back[i].position), names_and_weights(records[i].position));
            EXPECT_EQ(names_and_weights(back[i].orientation), names_and_weights(records[i].orientation));
        }
        // Saving what was loaded and comparing bytes catches a stored field that the checks above
        // do not look at.
        std::vector<procedural::constrained_bone> again(back.begin(), back.end());
        EXPECT_EQ(vfx::constrained_bones_bytes(again, options), data) << "saves the same bytes";
    }
}

TEST(constrained_bone_records, bone_names_decide_the_parents_and_heavy_lists_are_scaled)
{
    struct reconcile_case {
        const char* names;
        std::vector<parent_str> stored;
        const char* expected;
    };
    // First row: `a` has no stored weight and gets 0, and `c` is not among the names and goes.
    // Second row: 1.0 + 0.5 exceeds 1, so both are divided by 1.5, giving 0.667 and 0.333. The
    // third sums to 0.5 and is left alone, as a light list is not scaled up. The fourth shows that
    // the order is that of the names, not of the stored entries.
    const reconcile_case cases[] = {
        {"a,b", {{0.5f, str_shared("b")}, {0.7f, str_shared("c")}}, "a:0.000 b:0.500"},
        {"a,b", {{1.0f, str_shared("a")}, {0.5f, str_shared("b")}}, "a:0.667 b:0.333"},
        {"a,b", {{0.2f, str_shared("a")}, {0.3f, str_shared("b")}}, "a:0.200 b:0.300"},
        {"b,a", {{0.2f, str_shared("a")}, {0.3f, str_shared("b")}}, "b:0.300 a:0.200"},
        {"", {{0.2f, str_shared("a")}}, ""},
        // An empty name names no bone: a list ending in one would lose a
        // separator at every save and load.
        {"a,b,,", {{0.2f, str_shared("a")}, {0.3f, str_shared("b")}, {0.1f, str_shared("")}}, "a:0.200 b:0.300"},
        {"a,,b", {{0.2f, str_shared("a")}, {0.3f, str_shared("b")}}, "a:0.200 b:0.300"},
    };
    for (const reconcile_case& c : cases) {
        constrained_bone::parent_bones list;
        const vfx::bytes data = stored_list(c.names, c.stored);
        u_archive_ptr in = reader_of(data);
        list.load(*in);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(names_and_weights(list), c.expected) << c.names;
    }
}

TEST(constrained_bone_records, a_parent_count_beyond_the_data_is_refused)
{
    support::log_capture log;
    const vfx::bytes data = vfx::archive_bytes(0, [](u_archive& out) {
        out.w_str(0, "bone_names", "choose_array, str_shared", str_shared("a"));
        // Claims almost 2^32 parents while one follows. The count has to be refused before entries
        // are taken in: the list stays empty although the first entry is readable.
        out.w_u32(0, "bone_strs_size", "u32", 0xFFFFFFF0u);
        out.w_str(0, "bone0", "stringz", str_shared("a"));
        out.w_fp32(0, "weight0", "fp32", 1);
    });
    constrained_bone::parent_bones list;
    u_archive_ptr in = reader_of(data);
    list.load(*in);
    EXPECT_TRUE(in->failed());
    EXPECT_TRUE(log.has("parent entries do not fit"));
    EXPECT_TRUE(list.bone_strs.empty());
}

TEST(constrained_bone_records, display_names_show_the_mode)
{
    const parent_str p{0.5f, str_shared("root")};
    struct name_case {
        constrained_bone c;
        const char* expected;
    };
    // The mode depends on which lists have entries; the records are not bound, so names alone are
    // enough.
    const name_case cases[] = {
        {record("head", {}, {p}), "constr_head [orientation]"},
        {record("head", {p}, {}), "constr_head [position]"},
        {record("head", {p}, {p}), "constr_head [both]"},
        {record("head", {}, {}), "constr_head [none]"},
    };
    // `name` writes into the caller's buffer, which is given this size.
    char text[procedural::display_name_size];
    for (const name_case& c : cases) {
        c.c.name(text);
        EXPECT_STREQ(text, c.expected);
    }
}

class constrained_bones : public proc_body_instance {
protected:
    // The record bound to the body.
    constrained_bone bound(constrained_bone c)
    {
        // Works on its own copy, so the record passed in stays unbound; `sync` turns the names
        // into bone ids.
        c.sync(definition());
        return c;
    }
    static std::string resolved(const constrained_bone::parent_bones& list)
    {
        std::string out;
        char text[64];
        for (const auto& e : list.bone_ids) {
            std::snprintf(text, sizeof(text), "%s%u:%.1f", out.empty() ? "" : " ", unsigned(e.bone), e.weight);
            out += text;
        }
        return out;
    }
    // The body in its bind pose with the upper arm turned.
    void pose()
    {
        instance->calc_bones(&instance->bone_defs()[root]);
        // Bones below the arm have to follow its turn, so the loop sets the others again with
        // their bind rotation, in `bone_order`. `upper_arm` is skipped because setting it to its
        // bind rotation would undo the turn, and `root` because it is already in place.
        set_local(upper_arm, about_x(0.6f));
        const u8* order = instance->bone_order();
        for (u32 n = 0; n < instance->bone_count(); ++n)
            if (order[n] != root && order[n] != upper_arm)
                set_local(order[n], instance->bone_defs()[order[n]].q);
    }
    _vector position_of(u16 bone) { return uskeleton::translation_43T(instance->bones()[bone].model); }
    _quat rotation_of(u16 bone) { return ik_impl::rotation_of(uskeleton::matrix_of_43T(instance->bones()[bone].model)); }
    // The type is qualified because inside the fixture the plain name means the fixture class
    // itself.
    procedural::constrained_bones list_of(const constrained_bone& c)
    {
        procedural::constrained_bones list;
        EXPECT_TRUE(list.push_back(c));
        return list;
    }
};

TEST_F(constrained_bones, binding_gives_the_bone_what_its_parents_leave)
{
    // The parents take 0.3 + 0.3 = 0.6, so the bone itself gets an entry with the remaining 0.4,
    // placed first. At a sum of 1 nothing remains and no such entry is added. Names that are not
    // found keep their weight under the id 0xFFFF, printed as 65535.
    const constrained_bone c = bound(record("tail", {{0.3f, str_shared("root")}, {0.3f, str_shared("forearm")}}, {}));
    EXPECT_EQ(c.bone_id, tail);
    EXPECT_EQ(resolved(c.position), "6:0.4 0:0.3 2:0.3");
    EXPECT_EQ(resolved(c.orientation), "6:1.0") << "an empty list is the bone itself";
    const constrained_bone full = bound(record("tail", {{1.0f, str_shared("root")}}, {}));
    EXPECT_EQ(resolved(full.position), "0:1.0");
    const constrained_bone unknown = bound(record("no_bone", {{0.5f, str_shared("nowhere")}}, {}));
    EXPECT_EQ(unknown.bone_id, 0xFFFF);
    EXPECT_EQ(resolved(unknown.position), "65535:0.5 65535:0.5");
}

TEST_F(constrained_bones, empty_lists_leave_the_bone_as_animated)
{
    pose();
    const matrix_43T before = instance->bones()[tail].model;
    const auto list = list_of(bound(record("tail", {}, {})));
    // The result is 1 although nothing moves; a call without records gives 0.
    EXPECT_EQ(procedural::apply_posrot_constrains(*instance, list), 1);
    expect_near(instance->bones()[tail].model, before, "tail");
    EXPECT_EQ(procedural::apply_posrot_constrains(*instance, {}), 0);
    EXPECT_EQ(procedural::apply_lookat_constrains(*instance, {}), 0);
}

TEST_F(constrained_bones, a_position_parent_moves_the_bone_and_two_orientation_parents_average)
{
    pose();
    const auto list = list_of(bound(record("tail", {{1.0f, str_shared("forearm")}},
                                           {{0.5f, str_shared("root")}, {0.5f, str_shared("upper_arm")}})));
    const _vector target = position_of(forearm);
    // Half of each rotation; the weighted sum of two unit quaternions is generally shorter than 1,
    // so it is normalised before it serves as a rotation.
    const _quat average = quat_normalised(quat_blend(rotation_of(root), 0.5f, rotation_of(upper_arm), 0.5f));
    const matrix_43T tip_before = instance->bones()[tail_tip].model;
    procedural::apply_posrot_constrains(*instance, list);
    expect_near(instance->bones()[tail].model, uskeleton::local_43T(average, target), "tail");
    // Its child takes its rest pose under the new transform.
    const uskeleton::bone_def& tip = definition().bones[tail_tip];
    expect_near(instance->bones()[tail_tip].model,
                uskeleton::mul_43T(uskeleton::local_43T(tip.q, tip.t), instance->bones()[tail].model), "tail_tip");
    // Element [2][3] is the z position: it has to differ from before, which shows that the child
    // really moved with its parent.
    EXPECT_NE(tip_before.m[2][3], instance->bones()[tail_tip].model.m[2][3]);
}

TEST_F(constrained_bones, grandchildren_keep_their_transforms)
{
    pose();
    const matrix_43T before = instance->bones()[twist_end].model;
    // `forearm_twist` goes all the way to `root`, yet `twist_end` stays: the pass carries direct
    // children along, as with `tail_tip` above, and stops there.
    const auto list = list_of(bound(record("forearm_twist", {{1.0f, str_shared("root")}}, {})));
    procedural::apply_posrot_constrains(*instance, list);
    expect_near(instance->bones()[twist_end].model, before, "twist_end");
}

TEST_F(constrained_bones, records_of_the_other_pass_or_unknown_bones_are_skipped)
{
    pose();
    const matrix_43T before = instance->bones()[tail].model;
    // The weight of 1.0 would move the bone if the pass took the record; it is the axis, 2 here
    // and 0 in the next record, that keeps it out.
    const auto lookat_record = list_of(bound(record("tail", {{1.0f, str_shared("forearm")}}, {}, 2)));
    procedural::apply_posrot_constrains(*instance, lookat_record);
    expect_near(instance->bones()[tail].model, before, "a look-at record in the posrot pass");
    const auto posrot_record = list_of(bound(record("tail", {{1.0f, str_shared("forearm")}}, {})));
    procedural::apply_lookat_constrains(*instance, posrot_record);
    expect_near(instance->bones()[tail].model, before, "a posrot record in the look-at pass");
    // A parent the skeleton lacks takes no part; the bone itself keeps the
    // rest, so nothing moves.
    const auto unknown_parent = list_of(bound(record("tail", {{0.5f, str_shared("nowhere")}}, {})));
    procedural::apply_posrot_constrains(*instance, unknown_parent);
    expect_near(instance->bones()[tail].model, before, "an unknown parent");
    // Without `sync` the bone id stays 0xFFFF, which must not be used to index the bones.
    auto unbound = record("tail", {{1.0f, str_shared("forearm")}}, {});
    procedural::apply_posrot_constrains(*instance, list_of(unbound));
    expect_near(instance->bones()[tail].model, before, "an unbound record");
}

TEST_F(constrained_bones, a_look_at_bone_aims_its_axis_at_the_blended_position)
{
    pose();
    // The two end points are taken once: the look-at pass turns the tail without shifting it, and
    // posing again gives the same positions.
    const _vector from = position_of(tail);
    const _vector at = position_of(forearm);
    for (u32 axis : {1u, 2u, 3u}) {
        // Posed again each round, as the previous axis has left the tail turned.
        pose();
        const auto list = list_of(bound(record("tail", {{1.0f, str_shared("forearm")}}, {}, axis)));
        EXPECT_EQ(procedural::apply_lookat_constrains(*instance, list), 1);
        const matrix_43T& m = instance->bones()[tail].model;
        _vector d = {at.x - from.x, at.y - from.y, at.z - from.z, 0};
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Axes count from 1 and the matrix from 0, so axis 3 is index 2. The second index picks
        // the axis and the first its component; a second index of 3 holds the position.
        const u32 row = axis - 1;
        EXPECT_NEAR(m.m[0][row], d.x / l, 1e-5f) << axis;
        EXPECT_NEAR(m.m[1][row], d.y / l, 1e-5f) << axis;
        EXPECT_NEAR(m.m[2][row], d.z / l, 1e-5f) << axis;
        EXPECT_NEAR(m.m[0][3], from.x, 1e-6f) << "the bone stays where it is";
        EXPECT_NEAR(m.m[1][3], from.y, 1e-6f);
        EXPECT_NEAR(m.m[2][3], from.z, 1e-6f);
        const _quat q = rotation_of(tail);
        EXPECT_NEAR(quat_dot(q, q), 1, 1e-4f) << "a rotation";
    }
}

TEST_F(constrained_bones, look_at_fallbacks)
{
    pose();
    // With the target on the bone the direction has no length and cannot be normalised, so this
    // transform is the expected answer.
    const matrix_43T current = instance->bones()[tail].model;
    matrix_43T m;
    // A target on the bone keeps its current transform.
    procedural::lookat(*instance, tail, 1, quat_identity, position_of(tail), m);
    expect_near(m, current, "target on the bone");
    // Aiming X along z: the reference row Z lies along the aim, so row Y
    // decides; aiming X along y with the identity: row Z is across it.
    const _vector p = position_of(tail);
    struct aim_case {
        _vector direction;
        _quat orientation;
        float expected[3][3];  // rows X, Y, Z
    };
    // First case: X is (0, 0, 1) and Y stays (0, 1, 0), so Z = X x Y = (-1, 0, 0). Second case: X
    // is (0, 1, 0) and Z stays (0, 0, 1), so Y = Z x X = (-1, 0, 0).
    const aim_case cases[] = {
        {{0, 0, 1, 0}, quat_identity, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
        {{0, 1, 0, 0}, quat_identity, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
    };
    for (const aim_case& c : cases) {
        // The direction is added to the bone's own position, since `lookat` takes a point to aim
        // at.
        procedural::lookat(*instance, tail, 1, c.orientation,
                           {p.x + c.direction.x, p.y + c.direction.y, p.z + c.direction.z, 1}, m);
        // The indices are swapped in the comparison: the table lists the axes as rows, while the
        // matrix holds them as columns.
        for (u32 row = 0; row < 3; ++row)
            for (u32 k = 0; k < 3; ++k)
                EXPECT_NEAR(m.m[k][row], c.expected[row][k], 1e-5f) << row << "," << k;
    }
}

} // namespace
