// Hierarchies, skeleton models and skins through the mesh server without a
// device: children and LOD chunks and their names, the LOD states and
// faults, skins of both index layouts and their bone boxes, skeleton models
// from mesh lists and nested meshes on a real skeleton control, bounds from
// the bones, instances and control swaps, and the palettes and instance
// streams skins record.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "animation/animation_fixtures.h"
#include "animation/skeleton/cskeleton.h"
#include "core/fs/reader.h"
#include "models/model_writer.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "uRender/backend/device/device_double.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_analysis.h"
#include "uRender/gather/render_items.h"
#include "uRender/models/instancer.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_hierrarhy.h"
#include "uRender/models/model_skeleton.h"
#include "uRender/models/model_skin.h"
#include "vEdiroz/engine/cengine.h"

namespace skeletal_models_test {

using urender::load_params;
using urender::mesh_server;
using urender::model_ptr;
using urender::reader_ptr;

reader_ptr reader_of(const vfx::bytes& data) { return support::owning_reader(data.data(), data.size()); }

// These casts are unchecked: the caller has to know the kind of the loaded model, and a null
// pointer stays null, so the cases assert the load before they dereference the result.
urender::model_hierrarhy* as_hierarchy(const model_ptr& m) { return static_cast<urender::model_hierrarhy*>(m.get()); }
urender::model_skeleton* as_skeleton(const model_ptr& m) { return static_cast<urender::model_skeleton*>(m.get()); }

vfx::render_model_file box(float size)
{
    vfx::render_model_file file = vfx::box_model(size);
    file.shader = "deffer_model";
    return file;
}

vfx::render_model_file hierarchy(std::initializer_list<vfx::render_model_file> children)
{
    // Kind 1 is written without material and geometry of its own, so its counts and bounds have to
    // come from the children. Each child is stored as the bytes of a complete model file, which is
    // why a hierarchy can itself be passed as a child or a LOD.
    vfx::render_model_file file;
    file.kind = 1;
    file.write_material = false;
    file.write_geometry = false;
    for (const vfx::render_model_file& child : children)
        file.children.push_back(vfx::render_model_bytes(child));
    return file;
}

// A box of `vertices` vertices (the first corner repeated, or the indices
// folded onto the corners kept).
vfx::render_model_file box_of(u32 vertices)
{
    // A box has 8 corners and 36 indices. With 4 vertices the last four corners go and index 7
    // becomes 7 % 4 = 3, so the file stays valid and keeps its 12 triangles. With 9 the indices do
    // not change. Zero is not allowed: it would divide by zero.
    vfx::render_model_file file = box(1.0f);
    file.vertices.resize(vertices, file.vertices[0]);
    for (u16& index : file.indices)
        index = u16(index % vertices);
    return file;
}

class skeletal_models : public animation_test::packed_content {
protected:
    // The server is set up and torn down around each case, so no cached model passes from one case
    // to the next. The model pointers are locals of the test body and are gone before the
    // destructor runs, as long as a case does not store one elsewhere.
    skeletal_models() { server()._construct(65536 * 32, 65536 * 2); }
    ~skeletal_models() override { server()._destruct(); }

    static mesh_server& server() { return urender::meshes(); }

    model_ptr load(const vfx::bytes& data, const char* name = "h", u32 flags = 0)
    {
        // The name goes in twice, as the argument and in the parameters. The children and LODs
        // build their names from it, so a case that checks names passes its own. With flags at 0
        // the load does not ask for sharing.
        load_params params;
        params.name = str_shared(name);
        params.flags = flags;
        return server().create_model(str_shared(name), reader_of(data), params);
    }
    model_ptr load(const vfx::render_model_file& file, const char* name = "h") { return load(vfx::render_model_bytes(file), name); }

    // The demo ragdoll's model file and its three mesh files, packed.
    void pack_ragdoll(const vfx::model_file& model = vfx::demo_ragdoll_skeletal_model())
    {
        // The names have to match the model's own mesh lists: the loader looks the meshes up under
        // content\meshes, and a listed file that is not there fails the whole model.
        std::vector<vfx::content_file> files = {{"content\\meshes\\demo_ragdoll.model", vfx::model_bytes(model)}};
        for (const auto& [name, data] : vfx::demo_ragdoll_meshes())
            files.push_back({"content\\meshes\\" + name + ".mesh", data});
        pack(files);
    }
    model_ptr load_ragdoll(const vfx::model_file& model = vfx::demo_ragdoll_skeletal_model())
    {
        // Packing comes first because the bytes loaded below only name their meshes; the geometry
        // itself is read from the packed content during the load. A changed model can be passed in
        // to try other lists against the same three mesh files.
        pack_ragdoll(model);
        return load(vfx::model_bytes(model), "demo_ragdoll");
    }
};

// ---- hierarchies ---------------------------------------------------------------------

TEST_F(skeletal_models, make_a_model_of_each_kind_the_server_serves)
{
    for (u32 kind : {1u, 2u, 3u, 4u, 5u, 13u}) {
        // No data is given, so this checks the factory alone: the object made for a number has to
        // report the same number from kind().
        const urender::base_ptr made = server().create_model(kind);
        ASSERT_TRUE(made) << kind;
        EXPECT_EQ(made->kind(), kind);
    }
}

TEST_F(skeletal_models, a_hierarchy_names_its_children_after_the_base_name_and_sums_their_counts)
{
    vfx::render_model_file file = hierarchy({box(1.0f), box(2.0f)});
    vfx::render_model_file empty = box(1.0f);
    empty.vertices.clear();
    empty.indices.clear();
    empty.material_flags = 8;  // no mesh: not valid, left out
    // The empty box goes last, so the two valid ones take the names 1 and 2. Each has 8 vertices
    // and 12 triangles, which gives the sums of 16 and 24; the third adds nothing to either.
    file.children.push_back(vfx::render_model_bytes(empty));
    const model_ptr made = load(file, "prop");
    ASSERT_TRUE(made);
    urender::model_hierrarhy& h = *as_hierarchy(made);
    ASSERT_EQ(h.child_count(), 2u);
    EXPECT_STREQ(h.child(0)->name().c_str(), "prop:1");
    EXPECT_STREQ(h.child(1)->name().c_str(), "prop:2");
    EXPECT_EQ(h.get_v_count(), 16u);
    EXPECT_EQ(h.get_f_count(), 24u);
    EXPECT_EQ(h.get_lod_count(), 0u);
}

TEST_F(skeletal_models, children_stop_at_the_first_missing_nested_id)
{
    vfx::bytes children;
    vfx::chunk_file nested;
    // The nested file is built by hand so that its ids can have a gap: 0 and 2, without 1.
    // Children are looked up by counting from 0, so the walk ends at 1 and the good box under id 2
    // is not reached. The container is then appended as chunk 9 to a hierarchy without children.
    nested.chunk(0, vfx::render_model_bytes(box(1.0f))).chunk(2, vfx::render_model_bytes(box(1.0f)));
    vfx::render_model_file file = hierarchy({});
    vfx::bytes data = vfx::render_model_bytes(file);
    vfx::chunk_file extra;
    extra.chunk(9, nested.get());
    data.insert(data.end(), extra.get().begin(), extra.get().end());
    const model_ptr made = load(data);
    ASSERT_TRUE(made);
    EXPECT_EQ(as_hierarchy(made)->child_count(), 1u);
}

TEST_F(skeletal_models, lod_chunks_end_in_one_of_three_states_with_their_faults_logged)
{
    struct lod_case {
        const char* what;
        u32 first, second;  // vertices of the LOD files; 0 for none
        u32 count;
        const char* line;
    };
    // The model has two boxes of 8 vertices, 16 in all. 16 / 1.8 = 8.9 allows a first LOD of 8, so
    // 9 is reported; 8 / 1.8 = 4.4 allows a second of 4, so 5 is reported. The faults are only
    // logged: the LOD count stays what the file holds.
    const lod_case cases[] = {
        {"none", 0, 0, 0, nullptr},
        {"only the first", 8, 0, 1, nullptr},
        {"only the second", 0, 8, 1, "(second lod is present but not the first one)"},
        {"both", 8, 4, 2, nullptr},
        {"a larger second", 4, 8, 2, "(second lod has more vertices than the first one)"},
        {"a first over 1/1.8 of the model", 9, 0, 1, "(lod1 has too many vertices (9 of maximum 8))"},
        {"a second over 1/1.8 of the first", 8, 5, 2, "(lod2 has too many vertices (5 of maximum 4))"},
    };
    for (const lod_case& c : cases) {
        support::log_capture log;
        vfx::render_model_file file = hierarchy({box_of(8), box_of(8)});
        if (c.first)
            file.lod1 = vfx::render_model_bytes(box_of(c.first));
        if (c.second)
            file.lod2 = vfx::render_model_bytes(box_of(c.second));
        const model_ptr made = load(file, "lods");
        ASSERT_TRUE(made) << c.what;
        EXPECT_EQ(as_hierarchy(made)->get_lod_count(), c.count) << c.what;
        // A single LOD stands in for both levels, whichever chunk it came from, so code that asks
        // for level 0 or 1 gets a model in either case.
        if (c.count == 1) {
            EXPECT_EQ(made->dcast_model_base()->get_lod(0), made->dcast_model_base()->get_lod(1)) << c.what;
        }
        if (c.count) {
            // The name keeps the number of the chunk the LOD was read from: a lone second LOD
            // answers for level 0 but is still called lod_2.
            EXPECT_STREQ(made->dcast_model_base()->get_lod(0)->name().c_str(), c.first ? "lods:lod_1" : "lods:lod_2");
        }
        if (c.line)
            EXPECT_TRUE(log.has(c.line)) << c.what;
        else
            EXPECT_FALSE(log.has("!Invalid model")) << c.what;
    }
}

TEST_F(skeletal_models, a_hierarchy_of_invalid_boxes_gets_the_unit_box)
{
    vfx::render_model_file child = box(1.0f);
    child.box_min[0] = 2;  // above the maximum: invalid
    const model_ptr made = load(hierarchy({child}));
    ASSERT_TRUE(made);
    const _matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The identity leaves the bounds in the model's own space. The fallback box runs from 0 to 1
    // on each axis, so the centre is 0.5 and the radius is half the diagonal, sqrt(3) / 2 = 0.866.
    made->update_visy(&identity);
    EXPECT_FLOAT_EQ(made->bounding_box.max.y, 1.0f);
    EXPECT_FLOAT_EQ(made->bounding_sphere.c.x, 0.5f);
    EXPECT_NEAR(made->bounding_sphere.r, 0.866f, 1e-3f);
}

TEST_F(skeletal_models, child_references_past_the_static_models_are_skipped_and_deep_nesting_refused)
{
    support::log_capture log;
    vfx::render_model_file refs = hierarchy({});
    // No static models are loaded here, so even reference 0 is past the end. A bad reference costs
    // the hierarchy that child and not the load.
    refs.references = std::vector<u32>{0, 7};
    const model_ptr made = load(refs);
    ASSERT_TRUE(made);
    EXPECT_EQ(as_hierarchy(made)->child_count(), 0u);
    EXPECT_TRUE(log.has("names static model 0 of 0; skipped"));

    vfx::bytes nested = vfx::render_model_bytes(box(1.0f));
    // max_depth is 32 and the loop wraps the box 33 times, one level more than is accepted. Each
    // round stores the previous bytes as the single child of a new hierarchy, so the box ends up
    // innermost.
    for (u32 depth = 0; depth < urender::model_hierrarhy::max_depth + 1; ++depth) {
        vfx::render_model_file outer = hierarchy({});
        outer.children.push_back(nested);
        nested = vfx::render_model_bytes(outer);
    }
    const model_ptr deep = load(nested);
    EXPECT_TRUE(log.has("hierarchies nest more than 32 deep"));
    ASSERT_TRUE(deep) << "the outer levels load; the innermost is left out";
}

TEST_F(skeletal_models, an_instance_of_a_hierarchy_has_its_own_children_on_shared_meshes)
{
    vfx::render_model_file file = hierarchy({box(1.0f)});
    // The LOD is itself a hierarchy, so the instance has to copy it with its child instead of
    // pointing at the source's.
    file.lod1 = vfx::render_model_bytes(hierarchy({box_of(4)}));
    const model_ptr made = load(file);
    const model_ptr copy(made->dcast_model_base()->instance());
    ASSERT_TRUE(copy);
    urender::model_hierrarhy& a = *as_hierarchy(made);
    urender::model_hierrarhy& b = *as_hierarchy(copy);
    ASSERT_EQ(b.child_count(), 1u);
    EXPECT_NE(a.child(0), b.child(0));
    // Separate child objects can hold separate bounds and parents, while the geometry behind them
    // exists once. The last check keeps the rule for a lone LOD: both levels of the copy lead to
    // one object, not to two copies of it.
    EXPECT_EQ(a.child(0)->mesh(), b.child(0)->mesh());
    EXPECT_NE(a.get_lod(0), b.get_lod(0));
    EXPECT_EQ(b.get_lod(0), b.get_lod(1));
}

// ---- skins ---------------------------------------------------------------------------

TEST_F(skeletal_models, skins_read_both_index_layouts_and_share_their_bone_boxes)
{
    const float centre[3] = {0, 0, 0};
    vfx::render_model_file v16 = vfx::skin_box_model({0, 1, 2}, 1.0f, centre, 16);
    vfx::render_model_file v17 = vfx::skin_box_model({0, 1, 2}, 1.0f, centre, 17);
    // The extra triangles are taken from the end of the box's 12: the 17 layout reports 10 and 2,
    // where the 16 layout reports 12 and 0. The ordinary count therefore leaves them out, and a
    // phase that wants them has to ask index_range.
    v17.extra_triangles = 2;
    const model_ptr a = load(v16, "a");
    const model_ptr b = load(v17, "b");
    ASSERT_TRUE(a && b);
    auto* sa = static_cast<urender::model_skin*>(a.get());
    auto* sb = static_cast<urender::model_skin*>(b.get());
    EXPECT_EQ(sa->mesh()->triangle_count, 12u);
    EXPECT_EQ(sa->mesh()->extra_triangle_count, 0u);
    EXPECT_EQ(sb->mesh()->triangle_count, 10u);
    EXPECT_EQ(sb->mesh()->extra_triangle_count, 2u);
    EXPECT_EQ(sb->mesh()->vertex_format, 1u);
    EXPECT_EQ(sa->bone_boxes(), sb->bone_boxes()) << "one block for equal boxes";
    EXPECT_FLOAT_EQ(sa->bone_boxes()[0].m[0][0], 0.5f);
    // A palette has room for 80 bones, so with 3 bones an instance 80 / 3 = 26 instances fit into
    // one batch, using 78.
    EXPECT_EQ(sa->batch_size(), 26u);
    EXPECT_FALSE(sa->valid()) << "no skeleton model";
    u32 first = 0, triangles = 0;
    sb->index_range(2, first, triangles);
    EXPECT_EQ(triangles, 2u) << "the shadow phases draw the extra triangles";
}

TEST_F(skeletal_models, skins_of_no_bones_too_many_bones_or_short_chunks_are_refused)
{
    const float centre[3] = {0, 0, 0};
    // 81 different bone ids, 0 to 80, are one more than the 80 a palette holds.
    std::vector<u8> many(81);
    for (u32 i = 0; i < many.size(); ++i)
        many[i] = u8(i);
    vfx::render_model_file none = vfx::skin_box_model({0}, 1.0f, centre);
    none.skin_bones.clear();
    vfx::render_model_file short_vertices = vfx::skin_box_model({0}, 1.0f, centre);
    vfx::bytes cut = vfx::render_model_bytes(short_vertices);
    vfx::render_model_file past = vfx::skin_box_model({0}, 1.0f, centre);
    // With n vertices the highest usable index is n - 1, so n itself is the first bad value. One
    // such index is enough to refuse the skin.
    past.indices[0] = u16(past.skin_vertices.size());
    struct refusal {
        const char* what;
        vfx::bytes data;
        const char* line;
    };
    const refusal cases[] = {
        {"no bones", vfx::render_model_bytes(none), "has 0 bones"},
        {"81 bones", vfx::render_model_bytes(vfx::skin_box_model(many, 1.0f, centre)), "has 81 bones"},
        {"an index past the vertices", vfx::render_model_bytes(past), "index chunk is damaged"},
    };
    for (const refusal& c : cases) {
        support::log_capture log;
        EXPECT_FALSE(load(c.data, c.what)) << c.what;
        EXPECT_TRUE(log.has(c.line)) << c.what;
    }
    vfx::render_model_file one = vfx::skin_box_model({0}, 1.0f, centre);
    one.skin_vertices.resize(2);  // fewer vertices than the indices name
    EXPECT_FALSE(load(one, "few"));
}

// ---- skeleton models -----------------------------------------------------------------

TEST_F(skeletal_models, a_skeleton_model_loads_its_listed_meshes_with_two_lods_on_its_control)
{
    const model_ptr made = load_ragdoll();
    ASSERT_TRUE(made);
    urender::model_skeleton& s = *as_skeleton(made);
    ASSERT_TRUE(s.control());
    ASSERT_TRUE(s.control()->is_cskeleton());
    ASSERT_EQ(s.child_count(), 2u);
    // The child is named after its mesh file, not after the model, and counts from 1 within that
    // file.
    EXPECT_STREQ(s.child(0)->name().c_str(), "demo_ragdoll_lod0:1");
    EXPECT_EQ(s.get_lod_count(), 2u);
    for (u32 i = 0; i < s.child_count(); ++i) {
        auto* skin = static_cast<urender::model_skin*>(s.child(i));
        EXPECT_EQ(skin->parent(), &s);
        EXPECT_TRUE(skin->valid());
    }
    // The second part follows a single bone, so all 80 palette entries can go to different
    // instances.
    EXPECT_EQ(static_cast<urender::model_skin*>(s.child(1))->batch_size(), 80u);
    // The LOD is a model of its own between the skeleton model and its skins, yet those skins name
    // the skeleton model as their parent. That is where they find the control, so a LOD is posed
    // by the same bones as the full model.
    auto* lod1 = static_cast<urender::model_hierrarhy*>(s.get_lod(0)->dcast_model_base());
    EXPECT_EQ(lod1->kind(), 4u);
    EXPECT_EQ(static_cast<urender::model_skin*>(lod1->child(0))->parent(), &s);
    EXPECT_FLOAT_EQ(s.bounding_box.max.y, 1.625f) << "the meshes' boxes merged";
}

TEST_F(skeletal_models, nested_meshes_are_named_by_level_and_position)
{
    vfx::model_file model = vfx::demo_ragdoll_skeletal_model();
    // The mesh list is removed so that the nested meshes are used and nothing has to be packed.
    // The outer list holds the levels: the first entry is the full model with one mesh, the second
    // is the first LOD with two.
    model.lod_meshes.reset();
    const auto meshes = vfx::demo_ragdoll_meshes();
    model.nested_meshes = {{meshes[0].second}, {meshes[1].second, meshes[2].second}};
    const model_ptr made = load(vfx::model_bytes(model), "npc");
    ASSERT_TRUE(made);
    urender::model_skeleton& s = *as_skeleton(made);
    EXPECT_STREQ(s.child(0)->name().c_str(), "npc:l0:m0:1");
    auto* lod1 = s.get_lod(0)->dcast_model_base();
    ASSERT_EQ(lod1->child_count(), 2u);
    // Levels and meshes count from 0 and the children of a mesh from 1, so the second mesh of
    // level 1 gives l1, m1 and then 1.
    EXPECT_STREQ(lod1->child(1)->name().c_str(), "npc:l1:m1:1");
}

TEST_F(skeletal_models, a_skeleton_model_fails_on_foreign_meshes_missing_files_missing_bones_or_no_control)
{
    const auto meshes = vfx::demo_ragdoll_meshes();
    const float centre[3] = {0, 0, 0};
    // The skeleton has 15 bones, 0 to 14, so 15 is the first number past it. Bone 0 is valid,
    // which shows that one bad entry is enough. This mesh is given the skeleton's own data number
    // below, or it would already fail the check that the other mesh is made for.
    vfx::render_model_file far_bone = vfx::skin_box_model({0, 15}, 1.0f, centre);
    vfx::render_model_file other = vfx::skin_mesh_file({vfx::skin_box_model({0}, 1.0f, centre)}, 0x1234);
    struct refusal {
        const char* what;
        vfx::bytes mesh;
        const char* line;
    };
    const refusal cases[] = {
        {"other skeleton data", vfx::render_model_bytes(other), "was made for skeleton data 00001234"},
        {"a bone past the skeleton", vfx::render_model_bytes(vfx::skin_mesh_file({far_bone}, 0xDE3A6D01u)),
         "names a bone past the skeleton's 15"},
    };
    for (const refusal& c : cases) {
        support::log_capture log;
        vfx::model_file model = vfx::demo_ragdoll_skeletal_model();
        model.lod_meshes.reset();
        model.nested_meshes = {{c.mesh}};
        EXPECT_FALSE(load(vfx::model_bytes(model), "bad")) << c.what;
        EXPECT_TRUE(log.has(c.line)) << c.what;
    }
    support::log_capture log;
    vfx::model_file missing = vfx::demo_ragdoll_skeletal_model();
    // The three entries are the full model and its two LODs; an empty string means that level has
    // no mesh. Packing an empty set leaves nothing to be found under the name.
    missing.lod_meshes = std::vector<std::string>{"nowhere.mesh", "", ""};
    pack({});
    EXPECT_FALSE(load(vfx::model_bytes(missing), "missing"));
    EXPECT_TRUE(log.has("content\\meshes\\nowhere.mesh' is missing"));
    vfx::model_file no_skeleton = vfx::demo_ragdoll_skeletal_model();
    no_skeleton.embedded_skeleton.clear();
    EXPECT_FALSE(load(vfx::model_bytes(no_skeleton), "no_skeleton"));
    EXPECT_TRUE(log.has("its skeleton control cannot be made"));
}

TEST_F(skeletal_models, an_empty_full_list_gives_one_lod_over_a_model_of_no_vertices)
{
    support::log_capture log;
    vfx::model_file model = vfx::demo_ragdoll_skeletal_model();
    // With no full meshes the model has 0 vertices, so the limit for the first LOD is 0 / 1.8 = 0
    // and its 24 vertices are reported. As with other LOD faults the model still loads.
    model.lod_meshes = std::vector<std::string>{"", "demo_ragdoll_lod1.mesh", ""};
    const model_ptr made = load_ragdoll(model);
    ASSERT_TRUE(made);
    EXPECT_EQ(as_skeleton(made)->child_count(), 0u);
    EXPECT_EQ(as_skeleton(made)->get_lod_count(), 1u);
    EXPECT_TRUE(log.has("(lod1 has too many vertices (24 of maximum 0))"));
}

TEST_F(skeletal_models, bounds_follow_the_visible_bones)
{
    const model_ptr made = load_ragdoll();
    ASSERT_TRUE(made);
    urender::model_skeleton& s = *as_skeleton(made);
    cskeleton& control = *s.control()->is_cskeleton();
    // A fresh control's bones stand at the origin: the head part's box (in
    // the head's space, whose bind position is 0.8 up) ends 0.825 up.
    s.update_visy_mt(nullptr);
    EXPECT_NEAR(s.bounding_box.max.y, 0.825f, 1e-5f);
    // The head box ends 0.825 above its bone, so with the bone at 1.8 the top is 1.8 + 0.825 =
    // 2.625. At the bind height of 0.8 the same sum gives the 1.625 of a freshly loaded model.
    control.bones()[4].model.m[1][3] = 1.8f;  // the head bone at its bind height, and a metre more
    s.update_visy_mt(nullptr);
    EXPECT_NEAR(s.bounding_box.max.y, 2.625f, 1e-5f) << "the head part and the head's share of the body moved";
    // One NaN could spread through the matrix product into the merged box, and then each later
    // comparison with it would be false. The value is put back to 1.8 before the visibility
    // checks, so they start from a known box.
    control.bones()[4].model.m[1][3] = std::nanf("");
    s.update_visy_mt(nullptr);
    for (const float bound : {s.bounding_box.min.x, s.bounding_box.min.y, s.bounding_box.max.x, s.bounding_box.max.y})
        EXPECT_TRUE(std::isfinite(bound)) << "a broken bone is left out of the bounds";
    control.bones()[4].model.m[1][3] = 1.8f;
    s.update_visy_mt(nullptr);
    const _aabb3 before = s.child(1)->bounding_box;
    // Bone 4 is the one bone of the second skin. Once it is hidden that skin has nothing to build
    // a box from, and it keeps the last one instead of shrinking to an empty box; the model's
    // bounds still include it.
    control.bone_visible(4, 0, 0);
    s.update_visy_mt(nullptr);
    EXPECT_FLOAT_EQ(s.child(1)->bounding_box.max.y, before.max.y) << "a skin of hidden bones keeps its box";
    EXPECT_NEAR(s.bounding_box.max.y, 2.625f, 1e-5f);
    for (u16 bone = 0; bone < 15; ++bone)
        control.bone_visible(bone, 0, 0);
    s.update_visy_mt(nullptr);
    EXPECT_NEAR(s.bounding_box.max.y, 2.625f, 1e-5f) << "the skins keep their boxes";
}

TEST_F(skeletal_models, update_visy_without_a_transform_queues_the_model_for_the_jobs)
{
    const model_ptr made = load_ragdoll();
    ASSERT_TRUE(made);
    as_skeleton(made)->control()->is_cskeleton()->bones()[0].model.m[0][3] = 5.0f;
    // This call only puts the model on a list. The swap hands that list to the jobs, so it has to
    // come before the start, and the bounds may be read only after the jobs are done. This thread
    // helps the pool while it waits instead of just spinning.
    made->update_visy(nullptr);
    server().swap_visibility_lists();
    server().start_visibility_jobs();
    while (server().visibility_jobs_running())
        engine.pool().help();
    EXPECT_GT(made->bounding_box.max.x, 4.0f);
    server().swap_visibility_lists();
}

TEST_F(skeletal_models, a_reused_cached_skeleton_model_starts_from_its_bind_pose)
{
    pack_ragdoll();
    auto cached = [] {
        // No reader is passed, so the server opens the packed file by name, and the share flag
        // lets the second call find the first model in the cache.
        load_params params;
        params.name = str_shared("demo_ragdoll");
        params.flags = load_params::share;
        return server().create_model(str_shared("demo_ragdoll"), nullptr, params);
    };
    model_ptr made = cached();
    ASSERT_TRUE(made);
    urender::model_base* first = made->dcast_model_base();
    // Bone 0 is moved so that a leftover pose would show. The reference is then dropped before the
    // second request, because the cached object may be handed out again only when nobody else uses
    // it. The raw pointer is kept to compare addresses.
    made->control()->is_cskeleton()->bones()[0].model.m[0][3] = 5.0f;
    made.reset();
    made = cached();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->dcast_model_base(), first) << "only the cache held it: the cached model itself";
    EXPECT_EQ(made->control()->is_cskeleton()->bones()[0].model.m[0][3], 0.0f)
        << "the skeleton was constructed again after its clear";
}

TEST_F(skeletal_models, instances_clone_the_control_and_swap_controls)
{
    const model_ptr made = load_ragdoll();
    ASSERT_TRUE(made);
    const model_ptr a(made->dcast_model_base()->instance());
    const model_ptr b(made->dcast_model_base()->instance());
    ASSERT_TRUE(a && b);
    uskeleton::skeleton* ca = a->control();
    uskeleton::skeleton* cb = b->control();
    EXPECT_NE(ca, made->control());
    EXPECT_NE(ca, cb);
    auto* skin = static_cast<urender::model_skin*>(as_skeleton(a)->child(0));
    EXPECT_EQ(skin->parent(), as_skeleton(a));
    // The LOD skins have to be bound to the instance too. If they kept the source as parent, the
    // instance would take the source's pose as soon as it switched to a LOD.
    auto* lod_skin = static_cast<urender::model_skin*>(a->dcast_model_base()->get_lod(1)->dcast_model_base()->child(0));
    EXPECT_EQ(lod_skin->parent(), as_skeleton(a));
    // The two models exchange pointers; no pose is copied. A skin reaches the control through its
    // parent, so nothing in the skins has to be updated after the swap.
    a->swap_control(b.get());
    EXPECT_EQ(a->control(), cb);
    EXPECT_EQ(b->control(), ca);
    EXPECT_EQ(skin->skeleton(), cb) << "the skins see the exchanged control";
}

// ---- drawing -----------------------------------------------------------------------

TEST_F(skeletal_models, a_palette_skin_uploads_its_bones_and_a_one_bone_part_folds_its_bone)
{
    const model_ptr made = load_ragdoll();
    ASSERT_TRUE(made);
    test_backend::recorder_on_double recorder;
    urender::model_skeleton& s = *as_skeleton(made);
    // Drawing reads the render matrices of the bones, while the bounds are built from the model
    // matrices, so a case has to set the one it checks.
    s.control()->is_cskeleton()->bones()[4].render.m[1][3] = 2.0f;
    auto* three = static_cast<urender::model_skin*>(s.child(0));
    auto* one = static_cast<urender::model_skin*>(s.child(1));
    // With an identity object transform the folded result is the bone's matrix alone, which makes
    // the expected numbers easy to read.
    backend_mt.set_w({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    three->draw(0, true, nullptr);
    one->draw(0, false, nullptr);
    backend_mt.kickoff(false);
    std::vector<std::string> lines;
    for (const std::string& line : recorder.device.calls)
        if (line.rfind("cvar_set_array", 0) == 0 || line.rfind("set_w43", 0) == 0)
            lines.push_back(line);
    // A bone takes three rows, so the three-bone skin uploads 9 rows to each of its two palettes.
    // The one-bone part uploads none: its bone goes into the object transform, and the 2 in the
    // last line is the height set above.
    ASSERT_EQ(lines.size(), 4u) << "the object transform, two palettes, the folded transform";
    EXPECT_EQ(lines[1].rfind("cvar_set_array 16 9 ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("cvar_set_array 47 9 ", 0), 0u) << lines[2];
    EXPECT_EQ(lines.back(), "set_w43 1 0 2 0") << "the head bone's skinning transform, then the object's";
}

TEST_F(skeletal_models, fifty_instances_of_a_three_bone_skin_draw_as_26_and_24_with_their_palettes)
{
    const model_ptr made = load_ragdoll();
    ASSERT_TRUE(made);
    test_backend::recorder_on_double recorder;
    rimpl.phase(0, false);
    auto* skin = static_cast<urender::model_skin*>(as_skeleton(made)->child(0));
    // The items point into transforms and the instancer's groups hold pointers to items. Both
    // vectors get their full size first and outlive end(), so no address changes while a batch is
    // still open.
    std::vector<matrix_43T> transforms(50, m43f_identity);
    std::vector<r_item_std> items(50);
    urender::instancer batches;
    for (u32 i = 0; i < 50; ++i) {
        items[i].model = skin;
        items[i].xform = &transforms[i];
        batches.push(items[i]);
    }
    // The push after the 26th instance finds the palette full and the first batch is drawn; end()
    // draws the 24 that are left. Without it they would not appear in the log.
    batches.end();
    backend_mt.kickoff(false);
    std::vector<std::string> lines;
    for (const std::string& line : recorder.device.calls)
        if (line.rfind("draw_instanced", 0) == 0 || line.rfind("cvar_set_array", 0) == 0 ||
            line.rfind("cvar_set_int", 0) == 0)
            lines.push_back(line);
    // Three calls belong to a batch: palette, integer, draw. The palettes hold 26 * 3 = 78 bones
    // or 234 rows, then 24 * 3 = 72 bones or 216 rows. The integer 9 equals the rows of one
    // instance.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind("cvar_set_array 16 234 ", 0), 0u) << lines[0] << ": 78 bones";
    EXPECT_EQ(lines[1], "cvar_set_int 17 9");
    unsigned p, base, vc, fi, pc, count;
    std::sscanf(lines[2].c_str(), "draw_instanced %u %u %u %u %u %u", &p, &base, &vc, &fi, &pc, &count);
    EXPECT_EQ(count, 26u);
    EXPECT_EQ(lines[3].rfind("cvar_set_array 16 216 ", 0), 0u) << lines[3] << ": 72 bones";
    std::sscanf(lines[5].c_str(), "draw_instanced %u %u %u %u %u %u", &p, &base, &vc, &fi, &pc, &count);
    EXPECT_EQ(count, 24u);
}

TEST_F(skeletal_models, a_one_bone_skin_in_the_depth_pass_streams_its_bone_in_world_space)
{
    const model_ptr made = load_ragdoll();
    ASSERT_TRUE(made);
    as_skeleton(made)->control()->is_cskeleton()->bones()[4].render.m[2][3] = 3.0f;
    auto* one = static_cast<urender::model_skin*>(as_skeleton(made)->child(1));
    matrix_43T placed = m43f_identity;
    placed.m[0][3] = 1.0f;
    r_item_std item;
    item.model = one;
    item.xform = &placed;
    urender::instancer::group items;
    ASSERT_TRUE(items.push_back(&item));
    vformat::v_instance_data record{};
    // The record gets the bone's matrix joined with the object's. Neither rotates, so the offsets
    // just add up: 1 along x from the object and 3 along z from the bone. One item fills one
    // record, so the caller has to provide as many records as the group has items.
    urender::instancer::stream_SB(&record, items);
    EXPECT_FLOAT_EQ(record.rows[0][3], 1.0f);
    EXPECT_FLOAT_EQ(record.rows[2][3], 3.0f);
    EXPECT_FLOAT_EQ(record.rows[3][3], 0.0f);
}

// A copy of a loaded skin (bones, mesh, boxes) under a shader of the
// test's, with the same skeleton model.
class skin_with_shader final : public urender::model_skin {
public:
    skin_with_shader(const urender::model_skin& source, const gtl::intrusive_ptr<rshader>& shader)
        : model_skin(source)
    {
        // The shader replaces the source's after the copy, and the parent and the kind are set
        // explicitly. Without the parent the skin would have no skeleton to read its bones from.
        m_shader = shader;
        parent(source.parent());
        set_kind(urender::model_kind::skin);
    }
    // Nothing is freed here because the objects of this class are locals of a test, and their
    // storage ends with its scope.
    void mem_deallocate() override {}
};

TEST_F(skeletal_models, motion_blur_takes_a_far_one_bone_part_by_its_bones_movement_and_leaves_a_far_palette_skin)
{
    const model_ptr made = load_ragdoll();
    ASSERT_TRUE(made);
    urender::model_skeleton& s = *as_skeleton(made);
    cskeleton* skeleton = s.control()->is_cskeleton();
    gtl::intrusive_ptr<rshader> shader(new rshader(str_shared("deffer_xmodel")));
    // A single technique at index 0 is enough: the entry for lmblur has to name an existing
    // technique before the analysis can pick items for it.
    ASSERT_TRUE(shader->techniques.push_back(utechnique{}));
    shader->technique_index[rshader::lmblur] = 0;
    skin_with_shader three(*static_cast<urender::model_skin*>(s.child(0)), shader);
    skin_with_shader one(*static_cast<urender::model_skin*>(s.child(1)), shader);
    // The case rests on this difference: one skin follows a single bone and the other several.
    // Both get the same owner, transform and shader below, so the bones they follow are what sets
    // their results apart.
    ASSERT_EQ(one.bones().size(), 1u);
    ASSERT_GT(three.bones().size(), 1u);
    // Every bone still but the one-bone part's, 0.5 m along x since the
    // previous commit; the object itself stands still 30 m ahead.
    for (u32 b = 0; b < skeleton->bone_count(); ++b)
        skeleton->bones()[b].previous = skeleton->bones()[b].render;
    // bones()[0] is the skeleton's number for the skin's first bone, not a position in the
    // palette. With the time step of 0.1 s used below, 0.5 m is a speed of 5 m/s.
    skeleton->bones()[one.bones()[0]].render.m[0][3] += 0.5f;
    gtl::intrusive_ptr<uobject_t<uobject, 1, 25>> owner(new uobject_t<uobject, 1, 25>);
    owner->sched_registered = true;
    // Both transforms are equal, so the object adds no movement of its own and what is found comes
    // from the bone.
    matrix_43T at[2] = {m43f_identity, m43f_identity};
    at[0].m[2][3] = at[1].m[2][3] = 30;
    r_item_list items;
    for (urender::model_skin* skin : {static_cast<urender::model_skin*>(&three), static_cast<urender::model_skin*>(&one)}) {
        r_item_std item;
        item.model = skin;
        item.owner = owner.get();
        item.xform = at;
        item.kind = urender::model_kind::skin;
        ASSERT_TRUE(items.push_back(item));
    }
    urender::analysis_frame frame;
    frame.time_step = 0.1f;
    urender::analysis_result result;
    urender::analyzer<false, true>::analyze(items, frame, result);
    ASSERT_EQ(result.lmblur_items.size(), 1u);
    EXPECT_EQ(result.lmblur_items[0].model, &one) << "the part bound to one bone moved; the palette skin is too far";
}

struct forwarded {
    std::vector<float> data;
    u32 count = 0, element_size = 0, index_count = 0;
    u64 user = 0;
};

// object has to point to a forwarded. The vertices are copied out here, so the checks do not
// depend on the buffer the forwarder was given. The size is in bytes and a float has 4: 24
// vertices of 32 bytes give 24 * 32 / 4 = 192 floats.
void take_forwarded(void* object, u16, const void* data, u32 count, u32 element_size, const u16*, u32 index_count,
                    u32, u64 user)
{
    auto& out = *static_cast<forwarded*>(object);
    const float* floats = static_cast<const float*>(data);
    out.data.assign(floats, floats + count * element_size / 4);
    out.count = count, out.element_size = element_size, out.index_count = index_count, out.user = user;
}

TEST_F(skeletal_models, the_forwarder_hands_skinned_positions_texture_coordinates_and_normals_on)
{
    const model_ptr made = load_ragdoll();
    ASSERT_TRUE(made);
    cskeleton& control = *as_skeleton(made)->control()->is_cskeleton();
    // With identity matrices the vertices stay where the mesh has them, so any offset in the
    // output comes from the one bone moved next.
    for (u32 b = 0; b < control.bone_count(); ++b)
        control.bones()[b].render = m43f_identity;
    control.bones()[0].render.m[0][3] = 2.0f;  // the pelvis, which corner 0 (-x, -y, -z) follows alone, 2 m along x
    forwarded out;
    urender::model_skin::forwarder skin_forwarder;
    skin_forwarder.object = &out;
    skin_forwarder.function = &take_forwarded;
    skin_forwarder.skin = static_cast<urender::model_skin*>(as_skeleton(made)->child(0));
    skin_forwarder.count = 24;
    skin_forwarder.index_count = 36;
    skin_forwarder.user = 77;
    // A vertex takes 8 floats: position at 0, texture coordinates at 3 and normal at 5, which
    // makes the element size of 32 bytes. The size is passed along with the buffer, and it has
    // room for exactly the 24 vertices asked for.
    float positions[24 * 8] = {};
    ASSERT_TRUE(skin_forwarder.forward_uvn(positions, sizeof positions));
    ASSERT_EQ(out.count, 24u);
    EXPECT_EQ(out.element_size, 32u);
    EXPECT_EQ(out.user, 77u);
    // Four vertices a face: vertex 0 is the +x face's (+x, -y, -z) corner,
    // vertices 6 and 14 are corner 0 on the -x and -y faces.
    const float* plus_x = &out.data[0];
    const float* minus_x = &out.data[6 * 8];
    const float* minus_y = &out.data[14 * 8];
    EXPECT_NEAR(minus_x[0], 1.7f, 1e-3f) << "corner 0 at -0.3, moved with its bone";
    EXPECT_NEAR(minus_x[1], 0.5f, 1e-3f);
    EXPECT_NEAR(minus_y[0], 1.7f, 1e-3f) << "every face's vertex on corner 0 follows it";
    EXPECT_NEAR(plus_x[0], 0.3f, 1e-3f) << "corner 1 follows the spine, which stayed";
    EXPECT_NEAR(minus_x[3], 0.0f, 1e-3f) << "its u";
    EXPECT_NEAR(minus_x[4], 1.0f, 1e-3f) << "its v";
    // The bone was only shifted, not turned, so the normals have to come out as the plain face
    // directions. The tolerance is wider than for the positions.
    const float normals[3][3] = {{1, 0, 0}, {-1, 0, 0}, {0, -1, 0}};
    const float* vertices[3] = {plus_x, minus_x, minus_y};
    for (u32 v = 0; v < 3; ++v)
        for (u32 c = 0; c < 3; ++c)
            EXPECT_NEAR(vertices[v][5 + c], normals[v][c], 1e-2f) << "the normal of its face, vertex " << v;
    // 1 + 24 = 25 is past the 24 vertices of the mesh. The range is refused as a whole and not cut
    // to fit.
    skin_forwarder.first_vertex = 1;
    EXPECT_FALSE(skin_forwarder.forward(positions, sizeof positions)) << "the range passes the mesh";
}

} // namespace skeletal_models_test

TEST(skin_pose, a_palette_with_any_bone_not_finite_or_far_from_the_body_is_not_drawable)
{
    std::vector<uskeleton::bone_inst> bones(3);
    for (auto& bone : bones)
        bone.render = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    urender::model_skin::bone_list palette;
    // The palette leaves bone 1 out, so the list is not the same as the bone array. The NaN put
    // into that bone stays for the rest of the case and must not affect any later answer.
    for (u8 b : {u8(0), u8(2)})
        ASSERT_TRUE(palette.push_back(b));
    EXPECT_TRUE(urender::model_skin::pose_drawable(palette, bones.data()));
    bones[1].render.m[0][3] = std::nanf("");
    EXPECT_TRUE(urender::model_skin::pose_drawable(palette, bones.data())) << "bone 1 is not in the palette";
    for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        // This element belongs to the rotation part, so looking at the position alone would not
        // find the bad value.
        bones[2].render.m[2][1] = bad;
        EXPECT_FALSE(urender::model_skin::pose_drawable(palette, bones.data())) << bad;
    }
    bones[2].render.m[2][1] = 0;
    // The limit lies between 99 and 101 from the body and counts in both directions: -101 and 1e6
    // are refused alike. The rotation element is set back to 0 first, so the height alone decides
    // the answer.
    for (const auto& [height, drawable] : {std::pair{-99.0f, true}, std::pair{-101.0f, false}, std::pair{1e6f, false}}) {
        bones[2].render.m[1][3] = height;
        EXPECT_EQ(urender::model_skin::pose_drawable(palette, bones.data()), drawable) << "a bone at height " << height;
    }
}
