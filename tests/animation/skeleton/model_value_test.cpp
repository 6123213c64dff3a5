// Model descriptions read from the writer's model files: every chunk and
// version gate, the material tables and their sets, and the damaged files
// the loader refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/animation_fixtures.h"
#include "animation/manager/skeleton_manager_impl.h"
#include "animation/skeleton/model_value.h"
#include "models/model_writer.h"
#include "support/log_capture.h"

namespace {

using support::log_capture;
using model_ptr = gtl::intrusive_ptr<uskeleton::model_value>;

// Material names "m<k>" have index k; others are unknown.
u16 numbered(const str_shared& name)
{
    const char* text = name.c_str();
    // "m30" gives 30, while "wood" and a bare "m" give 0xFFFF. Any other name that starts with m
    // is taken as a number, so "mud" would become 0; names meant to be unknown must not start with
    // m.
    return text[0] == 'm' && text[1] ? u16(atoi(text + 1)) : u16(0xFFFF);
}

class model_files : public ::testing::Test {
protected:
    // The lookup is a global, so it is saved in the initialiser, before the body replaces it.
    model_files() : m_saved(uskeleton::g_material_lookup)
    {
        uskeleton::g_material_lookup = {numbered, numbered, numbered};
        // The skeleton manager is shared by all tests of the process. It is cleaned before and
        // after each one, so that a "chain" or "body" from an earlier test is not taken for the
        // one under test.
        skeletons().clean(true);
    }
    ~model_files() override
    {
        uskeleton::g_material_lookup = m_saved;
        skeletons().clean(true);
    }

    static vfx::model_file with_skeleton(u8 version)
    {
        vfx::skeleton_file skeleton;
        skeleton.bones = vfx::bone_chain(4);
        vfx::model_file file;
        file.version = version;
        file.skeleton_name = "chain.skeleton";
        file.embedded_skeleton = vfx::skeleton_bytes(skeleton);
        file.physics_models = {"phys"};
        // The keys are out of order on purpose, as the loaded table has to be sorted. "wood" has
        // no index, and the set "wet" replaces key 1, names an unknown value for key 2 and lacks
        // key 3.
        file.materials.entries = {{3, "m30"}, {1, "m10"}, {2, "wood"}};
        file.materials.sets = {{"wet", {{1, "m11"}, {2, "unknown"}}}};
        file.melee_collections.entries = {{0, "m5"}};
        return file;
    }

    // The model comes back even when loading fails; `loaded` tells the two apart.
    static model_ptr load(const vfx::model_file& file, bool& loaded, u32 flags = 0)
    {
        // These bytes are gone when the function returns, while the tests go on using the model,
        // so it must not keep pointers into them.
        const vfx::bytes data = vfx::model_bytes(file);
        vfs::reader_base in(data.data(), s32(data.size()));
        model_ptr model(new uskeleton::model_value);
        // Set before loading, because a model without chunk 20 looks for a skeleton of this name
        // and the log lines quote it.
        model->name = "body";
        loaded = model->load(in, flags);
        return model;
    }

    uskeleton::material_lookup m_saved;
};

TEST_F(model_files, read_every_chunk_of_a_version_9_file)
{
    vfx::model_file file = with_skeleton(9);
    file.kind = 13;
    file.lod_meshes = std::vector<std::string>{"lod0", "lod1", "lod2"};
    file.hit_preset = "armour";
    file.physics_models = {"p0", "p1"};
    file.voice = "gruff";
    file.substitutions = {{"walk", "stroll"}};
    bool loaded = false;
    const model_ptr m = load(file, loaded);
    ASSERT_TRUE(loaded);
    ASSERT_NE(m->skeleton, nullptr);
    // The file says "chain.skeleton"; the extension is dropped.
    EXPECT_STREQ(m->skeleton->name.c_str(), "chain");
    EXPECT_EQ(m->skeleton->bones.size(), 4u);
    EXPECT_EQ(m->kind_flag, 1u);
    EXPECT_STREQ(m->lod_meshes[2].c_str(), "lod2");
    EXPECT_STREQ(m->hit_preset.c_str(), "armour");
    EXPECT_STREQ(m->physics_models[1].c_str(), "p1");
    EXPECT_STREQ(m->voice.c_str(), "gruff");
    ASSERT_EQ(m->substitutions.size(), 1u);
    EXPECT_STREQ(m->substitutions[0].second.c_str(), "stroll");
    // The table is sorted by key; sets override it where they name a value.
    ASSERT_EQ(m->materials.global.size(), 3u);
    // Written as 3, 1, 2, so key 1 in front shows the sorting.
    EXPECT_EQ(m->materials.global[0].id, 1);
    ASSERT_EQ(m->materials.set_names.size(), 1u);
    EXPECT_STREQ(m->materials.set_names[0].c_str(), "wet");
    // The second argument is the index of a set, and 0xFFFF asks for the model-wide value. Key 1
    // therefore gives 10 without a set and 11 with "wet".
    EXPECT_EQ(m->materials.find(1, 0xFFFF), 10);
    EXPECT_EQ(m->materials.find(1, 0), 11);
    EXPECT_EQ(m->materials.find(2, 0), 0xFFFF) << "unknown in both";
    EXPECT_EQ(m->materials.find(3, 0), 30) << "the set lacks the key";
    EXPECT_EQ(m->materials.find(7, 0), 0xFFFF);
    // A set index past the end counts as no set and falls back to the model-wide 30.
    EXPECT_EQ(m->materials.find(3, 5), 30) << "no such set";
    EXPECT_EQ(m->melee_collections.find(0, 0xFFFF), 5);
}

TEST_F(model_files, set_values_of_ffff_fall_back_to_the_model_wide_value)
{
    vfx::model_file file = with_skeleton(9);
    file.materials.entries = {{2, "m20"}};
    // "nothing" has no index, so the set holds 0xFFFF for key 2. That must not hide the 20 the
    // model itself names.
    file.materials.sets = {{"wet", {{2, "nothing"}}}};
    bool loaded = false;
    const model_ptr m = load(file, loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(m->materials.find(2, 0), 20);
}

TEST_F(model_files, follow_the_version_gates)
{
    struct gate {
        u8 version;
        bool hit_preset;
        bool sets;
    };
    // The preset is read from version 8 on and the sets from version 9 on. Each round expects a
    // gated part to be absent as well as present.
    for (const gate g : {gate{7, false, false}, gate{8, true, false}, gate{9, true, true}}) {
        // Cast to int because a u8 would be printed as a character.
        SCOPED_TRACE(int(g.version));
        vfx::model_file file = with_skeleton(g.version);
        file.hit_preset = "armour";
        file.step_collections.entries = {{1, "m7"}};
        bool loaded = false;
        const model_ptr m = load(file, loaded);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(m->hit_preset.size() != 0, g.hit_preset);
        EXPECT_EQ(m->materials.sets.size(), g.sets ? 1u : 0u);
        // Version 7's four extra bytes per material entry are skipped.
        EXPECT_EQ(m->materials.find(3, 0xFFFF), 30);
        // This table is not gated: 7 is expected in all three versions.
        EXPECT_EQ(m->step_collections.find(1, 0xFFFF), 7);
    }
}

TEST_F(model_files, bind_the_skeleton_named_like_the_model_without_chunk_20)
{
    vfx::model_file file = with_skeleton(9);
    // With the name reset the file has no chunk 20, so the embedded skeleton is bound under the
    // model's own name, "body".
    file.skeleton_name.reset();
    bool loaded = false;
    const model_ptr m = load(file, loaded);
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(m->skeleton->name.c_str(), "body");
}

TEST_F(model_files, drop_names_beyond_those_held)
{
    vfx::model_file file = with_skeleton(9);
    // Three mesh names and four physics names are held, so "d", "e", "p4" and "p5" must go. The
    // last slot held is checked, since a surplus name written over it would show there.
    file.lod_meshes = std::vector<std::string>{"a", "b", "c", "d", "e"};
    file.physics_models = {"p0", "p1", "p2", "p3", "p4", "p5"};
    bool loaded = false;
    const model_ptr m = load(file, loaded);
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(m->lod_meshes[2].c_str(), "c");
    EXPECT_STREQ(m->physics_models[3].c_str(), "p3");
}

TEST_F(model_files, refuse_damaged_files)
{
    struct damage {
        const char* what;
        void (*apply)(vfx::model_file&);
        const char* line;  // null: refused without a line
    };
    // Each case spoils one thing in an otherwise good version 9 file, so the refusal has a single
    // cause.
    const damage cases[] = {
        {"version 6", [](vfx::model_file& f) { f.version = 6; }, "!A Invalid format version."},
        {"kind 5", [](vfx::model_file& f) { f.kind = 5; }, nullptr},
        {"no tables", [](vfx::model_file& f) { f.write_tables = false; }, "!A Model 'body'"},
        {"no physics names", [](vfx::model_file& f) { f.write_physics = false; }, "!A Model 'body'"},
        {"no skeleton", [](vfx::model_file& f) { f.embedded_skeleton.clear(); }, nullptr},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        vfx::model_file file = with_skeleton(9);
        d.apply(file);
        // Made before the load and anew for each case, so a line logged by an earlier case cannot
        // satisfy this one.
        log_capture log;
        // Starts as true so that the check passes only if `load` really reported a failure.
        bool loaded = true;
        load(file, loaded);
        EXPECT_FALSE(loaded);
        if (d.line) {
            EXPECT_TRUE(log.has(d.line));
        }
    }
}

TEST_F(model_files, refuse_a_name_past_its_chunk_and_a_count_beyond_the_table)
{
    const vfx::model_file file = with_skeleton(9);
    std::vector<vfx::bytes> bodies;
    // The tables' chunk cut inside the hit-preset name.
    bodies.push_back({'a', 'r', 'm'});
    // A material count above 65,535 with one entry behind it.
    vfx::bytes huge = {0};
    // Cut to 16 bits, 70,000 would become 4,464 and look like a possible count. The 0 byte in
    // front is an empty hit-preset name, which lets the loader get as far as the count.
    vfx::put_le32(huge, 70000);
    vfx::put_le16(huge, 1);
    vfx::put_stringz(huge, "m1");
    bodies.push_back(huge);
    for (const vfx::bytes& body : bodies) {
        vfx::chunk_file out;
        vfx::bytes name;
        vfx::put_stringz(name, "chain");
        vfx::bytes physics;
        // An empty list, but the chunk has to be there: a model without physics names is refused
        // too, which would hide the cause under test.
        vfx::put_le32(physics, 0);
        // Put together by hand because chunk 18 must hold a broken body. The other chunks are
        // whole, so only that body can cause the refusal.
        out.chunk(1, {9, 2}).chunk(20, name).chunk(24, file.embedded_skeleton).chunk(18, body).chunk(25, physics);
        vfs::reader_base in(out.get().data(), s32(out.get().size()));
        model_ptr model(new uskeleton::model_value);
        model->name = "body";
        log_capture log;
        EXPECT_FALSE(model->load(in, 0));
        EXPECT_TRUE(log.has("!A Model 'body'"));
    }
}

TEST_F(model_files, name_the_motions_of_their_skeleton)
{
    bool loaded = false;
    const model_ptr m = load(with_skeleton(9), loaded);
    ASSERT_TRUE(loaded);
    u_vector<str_shared> names;
    // Must cope with a skeleton that loaded without motions, and leave the list empty.
    m->motion_names(names);
    EXPECT_EQ(names.size(), 0u) << "the skeleton has no motion set";
}

} // namespace
