// The hit, explosion and camera-effect records as their owning blocks keep
// them in level data: the stored order (with and without field tags), the
// defaults, entity links found again by id (and kept when their object is
// not there), and damaged data leaving the record as it was.

#include <gtest/gtest.h>

#include <vector>

#include "core/archive/archive_fixtures.h"
#include "core/archive/archive_types.h"
#include "objects/kinds/script_holder_doubles.h"
#include "objects/vs/iaction_explode.h"
#include "objects/vs/iaction_hit.h"
#include "objects/vs/iaction_play_cameraeffect.h"
#include "level/script_writer.h"

namespace {

using bytes = std::vector<u8>;

// Supplies get_initiator so that the record can be instantiated. The empty answer is enough, since
// the test looks at stored fields and output pins.
class explode final : public vs::iaction_explode {
public:
    gtl::weak_ptr<uobject> get_initiator() const override { return {}; }
};

// Answers from max_value_link, the link load_fields fills, so a test can see through this method
// whether the stored id was found.
class camera_effect final : public vs::iaction_play_cameraeffect {
public:
    gtl::weak_ptr<uobject> max_value_point() const override { return max_value_link.object(); }
};

// Runs each check without and then with field tags in the stored data; both forms must load to the
// same values.
const u8 options[] = {u8(0), u8(archive_def::debug_info)};

class action_records : public registry_test::registry_fixture {};

TEST_F(action_records, the_hit_keeps_its_fields_and_finds_its_initiator_by_id)
{
    // The defaults are checked first because the damaged loads further down are compared with
    // them.
    const vs::iaction_hit fresh;
    EXPECT_EQ(fresh.hit_type, 3u);
    EXPECT_TRUE(fresh.weapon());
    EXPECT_FALSE(fresh.no_hit_mark());
    EXPECT_EQ(fresh.get_initiator().get(), nullptr);

    // Registered before any load, so that id 300 in the stored data has an object to resolve to.
    auto shooter = holder_test::registered(*registry, 300, "shooter");
    for (const u8 option : options) {
        SCOPED_TRACE(int(option));
        const bytes stored = vfx::archive_bytes(option, [](u_archive& out) {
            vfx::write_hit_settings(out, 300, 8, "head,spine", 2, vs::iaction_hit::flag_no_hit_mark);
        });
        vs::iaction_hit hit;
        archive_test::reading in(stored);
        ASSERT_TRUE(hit.load_fields(*in));
        EXPECT_EQ(hit.get_initiator().get(), shooter.get());
        EXPECT_EQ(hit.amount, 8.0f);
        EXPECT_STREQ(hit.bones.c_str(), "head,spine");
        EXPECT_EQ(hit.hit_type, 2u);
        EXPECT_TRUE(hit.no_hit_mark());
        // A fresh record answers true here. The stored flags hold just flag_no_hit_mark, so
        // loading replaces the flags as a whole instead of adding to the defaults.
        EXPECT_FALSE(hit.weapon());
        // Saving must give back the very bytes that were loaded, which checks order, sizes and
        // tags in one comparison.
        EXPECT_EQ(vfx::archive_bytes(option, [&](u_archive& out) { hit.save_fields(out); }), stored);

        vs::iaction_hit damaged;
        // With one byte missing at the end, earlier fields such as hit type 2 are still readable,
        // yet the record keeps its default 3. Fields may be taken over only once the entire read
        // has succeeded.
        archive_test::reading cut(bytes(stored.begin(), stored.end() - 1));
        EXPECT_FALSE(damaged.load_fields(*cut));
        EXPECT_EQ(damaged.hit_type, 3u) << "the record stays as it was";
        EXPECT_TRUE(damaged.weapon());
    }

    // A link to an object not there (yet) keeps its id: a save loses
    // nothing the level data named.
    const bytes stored =
        vfx::archive_bytes(0, [](u_archive& out) { vfx::write_hit_settings(out, 301, 1, "", 3, 0); });
    vs::iaction_hit orphan;
    archive_test::reading in(stored);
    ASSERT_TRUE(orphan.load_fields(*in));
    // No object has id 301, so the pointer is null. Saving has to write the remembered id; writing
    // from the pointer would lose it and change the bytes compared next.
    EXPECT_EQ(orphan.get_initiator().get(), nullptr);
    EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { orphan.save_fields(out); }), stored);
}

TEST_F(action_records, the_explosion_keeps_its_amount_and_hit_type)
{
    explode fresh;
    EXPECT_EQ(fresh.hit_type, 4u);
    EXPECT_EQ(fresh.amount, 0.0f);
    std::vector<std::string> outputs;
    // A delegate needs an object and a member function, so this small collector gathers the pin
    // names through a pointer to the test's vector.
    struct collect {
        std::vector<std::string>* names;
        void output(vs::pin_output&, const char* name) { names->push_back(name); }
    } each{&outputs};
    fresh.enumerate_output_pins(fastdelegate::MakeDelegate<&collect::output>(&each));
    // The order is part of the check, not just the set of names.
    EXPECT_EQ(outputs, (std::vector<std::string>{"target", "finish", "initiator"}));

    for (const u8 option : options) {
        SCOPED_TRACE(int(option));
        const bytes stored = vfx::archive_bytes(option, [](u_archive& out) { vfx::write_explode_settings(out, 40, 6); });
        explode record;
        archive_test::reading in(stored);
        ASSERT_TRUE(record.load_fields(*in));
        EXPECT_EQ(record.amount, 40.0f);
        // 6 differs from the default 4, so a load that skipped this field would show.
        EXPECT_EQ(record.hit_type, 6u);
        EXPECT_EQ(vfx::archive_bytes(option, [&](u_archive& out) { record.save_fields(out); }), stored);

        explode damaged;
        archive_test::reading cut(bytes(stored.begin(), stored.end() - 1));
        EXPECT_FALSE(damaged.load_fields(*cut));
        EXPECT_EQ(damaged.hit_type, 4u);
    }
}

TEST_F(action_records, the_camera_effect_keeps_its_fields_in_stored_order)
{
    const camera_effect fresh;
    EXPECT_EQ(fresh.value, 1.0f);
    EXPECT_EQ(fresh.dec_delta, -1.0f);
    EXPECT_EQ(fresh.max_dist, 10.0f);
    EXPECT_EQ(fresh.accrue, -1.0f);
    EXPECT_EQ(fresh.flags0, 0x08);
    EXPECT_EQ(fresh.max_value_point().get(), nullptr);

    auto point = holder_test::registered(*registry, 300, "point");
    // Nine different numbers, so two swapped fields cannot pass. The first is value (2), the
    // second accrue (3), the third falloff (4), the fourth inc_delta (5) and the last min_fade
    // (10).
    const float values[9] = {2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (const u8 option : options) {
        SCOPED_TRACE(int(option));
        const bytes stored = vfx::archive_bytes(
            option, [&](u_archive& out) { vfx::write_cameraeffect_settings(out, "shake", values, 0x03, 300); });
        camera_effect record;
        archive_test::reading in(stored);
        ASSERT_TRUE(record.load_fields(*in));
        EXPECT_STREQ(record.cameraeffect.c_str(), "shake");
        EXPECT_EQ(record.value, 2.0f);
        EXPECT_EQ(record.accrue, 3.0f);
        EXPECT_EQ(record.falloff, 4.0f);
        EXPECT_EQ(record.inc_delta, 5.0f);
        EXPECT_EQ(record.min_fade, 10.0f);
        // The default 0x08 is gone after loading 0x03; a merge would have given 0x0B.
        EXPECT_EQ(record.flags0, 0x03);
        EXPECT_EQ(record.max_value_point().get(), point.get());
        EXPECT_EQ(vfx::archive_bytes(option, [&](u_archive& out) { record.save_fields(out); }), stored);

        camera_effect damaged;
        archive_test::reading cut(bytes(stored.begin(), stored.end() - 1));
        EXPECT_FALSE(damaged.load_fields(*cut));
        EXPECT_EQ(damaged.value, 1.0f) << "the record stays as it was";
        // The effect name is the writer's first argument and lies well before the cut, yet it
        // stays empty because a failed load takes over nothing.
        EXPECT_EQ(damaged.cameraeffect.size(), 0u);
    }
}

} // namespace
