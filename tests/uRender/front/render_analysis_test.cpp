// The main view's analysis over hand-made item lists: the objects that ask
// to be reported reach the rendered-object list, the receivers of the far
// cascade's slice bound in the cascade's space (clipped, and carried into
// the world first for placed items), and the motion-blur selection with
// its distance, movement, technique and scheduling rules.

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "objects/spawning/uobject_t.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/front/render_analysis.h"
#include "uRender/front/renderable.h"
#include "uRender/models/model_skin.h"
#include "uRender/models/model_std.h"
#include "vEdiroz/engine/rendered_objects.h"

namespace render_analysis_test {

using urender::analysis_frame;
using urender::analysis_result;
using urender::analyzer;
using object = uobject_t<uobject, 1, 25>;
using object_ptr = gtl::intrusive_ptr<object>;

// A shader whose "lmblur" technique sits at `index` (255: none), after
// plain techniques; the lmblur technique has key 7 and material 9.
gtl::intrusive_ptr<rshader> shader_with_lmblur(u8 index)
{
    // The technique count is the wanted index plus one, so lmblur always comes last: index 3 gives
    // techniques 0 to 2 with key 1 and material 1, then number 3 with key 7 and material 9. With
    // no_technique a single plain one is made. Without that case the loop would run to 256 and put
    // a real lmblur technique at 255.
    gtl::intrusive_ptr<rshader> shader(new rshader(str_shared("blurred")));
    // This id shares no bits with the technique keys, so 7 ^ 0x100 is 0x107 and a batch key that
    // left out either half would show.
    shader->name_crc = 0x100;
    const u32 count = index == rshader::no_technique ? 1 : index + 1u;
    for (u32 i = 0; i < count; ++i) {
        utechnique t;
        t.name_crc = i == index ? 7 : 1;
        t.textures_id = i == index ? 9 : 1;
        EXPECT_TRUE(shader->techniques.push_back(t));
    }
    shader->technique_index[rshader::lmblur] = index;
    return shader;
}

// A skin of several bones (none bound: it is placed by its transform
// alone), or a model of another kind; a unit box about its origin.
template <class Base>
class part final : public Base {
public:
    // The kind is passed separately from the base class, so a part built on model_std can stand in
    // for a particle effect or a static mesh.
    part(const gtl::intrusive_ptr<rshader>& shader, u16 kind)
    {
        this->m_shader = shader;
        this->set_kind(kind);
        this->bounding_box = {{-0.5f, -0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}};
        // The radius covers the box's corners, which lie sqrt(0.75), about 0.87, from the origin.
        this->bounding_sphere = {{0, 0, 0}, 0.9f};
    }
    // The parts live on the tests' stacks, so there is no memory to give back here.
    void mem_deallocate() override {}
};

// Three rows of four, with no rotation or scale: the translation is the last column.
matrix_43T placed_at(float x, float y, float z) { return {{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}}}; }

// Camera at the origin looking along +z; the far cascade's space is the
// world's, so bounds read in metres.
analysis_frame camera_frame()
{
    analysis_frame frame;
    frame.fov_degrees = 90;
    frame.aspect = 1;
    // The far slice starts at depth 16 and ends at 100. The receiver cases are laid out against
    // that near depth, so their numbers must change with it.
    frame.sun_near = 16;
    frame.sun_far = 100;
    // Movement is divided by this step, so the movement figures in the blur cases hold for 0.1 s
    // alone.
    frame.time_step = 0.1f;
    return frame;
}

// The transform is a pair: element 0 is this frame's and element 1 the previous frame's. The
// caller's array has to outlive the analysis. Null means that the model's bounds are already in
// world space.
r_item_std item_of(urender::model_base* model, renderable* owner, const matrix_43T* xform)
{
    r_item_std item;
    item.model = model;
    item.owner = owner;
    item.xform = xform;
    item.kind = model->kind();
    return item;
}

_aabb3 empty_bounds() { return {{FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX}}; }

// ---- reporting ----

TEST(render_analysis, objects_asking_to_be_reported_are_listed_once_per_drawn_item_and_others_are_not)
{
    const auto shader = shader_with_lmblur(rshader::no_technique);
    part<urender::model_std> mesh(shader, urender::model_kind::static_mesh);
    object_ptr flagged(new object), with_job(new object), quiet(new object);
    flagged->report_drawn = 1;
    // The report flag stays unset here, so a bound render job must be enough by itself to get the
    // object listed.
    with_job->render_job = renderable::job::bind<&renderable::run_render_job>(with_job.get());
    const matrix_43T at[2] = {placed_at(0, 0, 5), placed_at(0, 0, 5)};
    r_item_list items;
    // The flagged owner comes twice because the list takes one entry per item, not per object. An
    // owner that asks for nothing and an item with no owner must both pass through without adding
    // an entry.
    for (renderable* owner : {static_cast<renderable*>(flagged.get()), static_cast<renderable*>(flagged.get()),
                              static_cast<renderable*>(with_job.get()), static_cast<renderable*>(quiet.get()),
                              static_cast<renderable*>(nullptr)})
        ASSERT_TRUE(items.push_back(item_of(&mesh, owner, at)));
    r_item_std done = item_of(&mesh, flagged.get(), at);
    // Same owner as two listed items, so the processed mark is the one thing that can keep this
    // item out.
    done.processed = 1;
    ASSERT_TRUE(items.push_back(done));

    rendered_objects list;
    analysis_frame frame = camera_frame();
    frame.report_to = &list;
    analysis_result result;
    // The first template argument turns on the receiver bounds and the second the motion-blur
    // selection. Both are off, which shows that reporting depends on neither.
    analyzer<false, false>::analyze(items, frame, result);
    EXPECT_EQ(list.size(), 3u) << "two items of the flagged object, one of the job's; no processed item";
    u_vector<gtl::intrusive_base*> seen;
    list.copy(seen);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], flagged.get());
    EXPECT_EQ(seen[1], flagged.get());
    EXPECT_EQ(seen[2], with_job.get());

    with_job->render_job = {};
    // This drops the test's reference to the object. The list's entry must not keep it alive, so
    // the next copy finds the two flagged entries and skips the third.
    with_job.reset();
    seen.clear();
    list.copy(seen);
    EXPECT_EQ(seen.size(), 2u) << "an object gone since is left out of the copy";
    list.clear();
    EXPECT_EQ(list.size(), 0u);
}

// ---- the far cascade's receivers ----

struct receiver_case {
    const char* name;
    // The box's centre, in world space or through the item's transform.
    float z;
    float half_depth;
    // Chooses between the two routes to the same world box: through the item's transform, or with
    // the depth written into the box itself.
    bool placed;
    bool expect_bounds;
    // Expected depth range after clipping; not read when no bounds are expected.
    float min_z, max_z;
};

TEST(render_analysis, receivers_of_the_far_slice_bound_the_part_of_their_box_inside_it)
{
    // The crossing box spans 16 - 4 = 12 to 20, and the part before the near plane at 16 is cut
    // off, leaving 16 to 20. The box at 8 spans 7.5 to 8.5, wholly before the slice, so it must
    // add nothing.
    const receiver_case cases[] = {
        {"inside, in world space", 50, 0.5f, false, true, 49.5f, 50.5f},
        {"inside, placed by its transform", 50, 0.5f, true, true, 49.5f, 50.5f},
        {"crossing the near plane", 16, 4, false, true, 16, 20},
        {"crossing, placed", 16, 4, true, true, 16, 20},
        {"before the slice", 8, 0.5f, false, false, 0, 0},
        {"before the slice, placed", 8, 0.5f, true, false, 0, 0},
    };
    const auto shader = shader_with_lmblur(rshader::no_technique);
    for (const receiver_case& c : cases) {
        SCOPED_TRACE(c.name);
        part<urender::model_std> mesh(shader, urender::model_kind::static_mesh);
        mesh.bounding_box = {{-0.5f, -0.5f, -c.half_depth, 0}, {0.5f, 0.5f, c.half_depth, 0}};
        const matrix_43T at[2] = {placed_at(0, 0, c.z), placed_at(0, 0, c.z)};
        // Shifting the box by the centre's depth gives the world box that the transform would have
        // given: -0.5 to 0.5 moved by 50 is 49.5 to 50.5. Both variants therefore share their
        // expected numbers.
        if (!c.placed) {
            mesh.bounding_box.min.z += c.z;
            mesh.bounding_box.max.z += c.z;
        }
        r_item_list items;
        ASSERT_TRUE(items.push_back(item_of(&mesh, nullptr, c.placed ? at : nullptr)));
        analysis_result result;
        // Leftover bounds from an earlier use: with an item in the list they must be emptied
        // before receivers are added, or these values would survive in the result.
        result.sun_receiver_bounds = {{1, 2, 3, 4}, {5, 6, 7, 8}};
        analyzer<true, false>::analyze(items, camera_frame(), result);
        ASSERT_EQ(result.receivers_valid(), c.expect_bounds);
        if (!c.expect_bounds) {
            EXPECT_EQ(result.sun_receiver_bounds.min.x, FLT_MAX) << "emptied, then nothing added";
            continue;
        }
        EXPECT_NEAR(result.sun_receiver_bounds.min.z, c.min_z, 1e-3f);
        EXPECT_NEAR(result.sun_receiver_bounds.max.z, c.max_z, 1e-3f);
        // The sides come through uncut: at depth 16 a 90-degree view already reaches 16 m to each
        // side, far beyond the box's half metre.
        EXPECT_NEAR(result.sun_receiver_bounds.min.x, -0.5f, 1e-3f);
        EXPECT_NEAR(result.sun_receiver_bounds.max.y, 0.5f, 1e-3f);
    }
}

TEST(render_analysis, an_empty_list_leaves_the_receiver_bounds_as_they_were)
{
    analysis_result result;
    result.sun_receiver_bounds = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    // An empty list returns before the bounds are emptied, unlike a list whose items all miss the
    // slice. A caller reusing a result can't take unchanged bounds as a sign that receivers were
    // found.
    analyzer<true, true>::analyze(r_item_list{}, camera_frame(), result);
    EXPECT_EQ(result.sun_receiver_bounds.min.x, 1);
    EXPECT_EQ(result.sun_receiver_bounds.max.w, 8);
}

TEST(render_analysis, the_far_slice_clipper_runs_from_the_mid_range_to_at_least_a_metre_past_it)
{
    analysis_frame frame = camera_frame();
    // With the far distance at 3 the slice becomes 16 to 17. The boxes at 16.2 to 16.8, 17.2 to
    // 17.8 and 15.2 to 15.8 then lie inside it, past its end and before its start.
    frame.sun_far = 3;  // below the near distance: the slice keeps one metre
    const urender::sun_clipper clipper = urender::far_slice_clipper(frame);
    // All bits set asks for every plane; it is set again before each query so that none starts
    // from what the last one left.
    u32 mask = ~0u;
    EXPECT_EQ(clipper.test_overlap_aabb({{-0.1f, -0.1f, 16.2f, 0}, {0.1f, 0.1f, 16.8f, 0}}, mask), overlap_inside);
    mask = ~0u;
    EXPECT_EQ(clipper.test_overlap_aabb({{-0.1f, -0.1f, 17.2f, 0}, {0.1f, 0.1f, 17.8f, 0}}, mask), overlap_outside);
    mask = ~0u;
    EXPECT_EQ(clipper.test_overlap_aabb({{-0.1f, -0.1f, 15.2f, 0}, {0.1f, 0.1f, 15.8f, 0}}, mask), overlap_outside)
        << "depth 0 is the near plane";
}

// ---- motion blur ----

struct blur_case {
    const char* name;
    u16 kind;
    float distance;
    // Metres moved along x since the previous frame (0.1 s before).
    float moved;
    // Compared with metres per second divided by distance, so the same motion counts for less
    // further away.
    float threshold;
    u8 lmblur_index;
    u16 hud_mode;
    bool scheduled;
    bool selected;
};

// 0.0009 m in 0.1 s at 10 m is a movement of 0.0009, under the 0.001 threshold, and 0.0011 m is
// just over it. The comparison takes equality, so a still skin passes at threshold 0. The skin at
// 30 m moves at about 1.67 and is still refused, so distance is a separate rule. Effects skip the
// movement test but not the distance one.
TEST(render_analysis, motion_blur_takes_moving_skins_and_near_effects_of_scheduled_objects_with_an_lmblur_technique)
{
    using namespace urender::model_kind;
    // Movement = moved / 0.1 s / distance: 0.1 m at 10 m is 0.1.
    const blur_case cases[] = {
        {"a moving skin within 25 m", skin, 10, 0.1f, 0.0001f, 3, 0, true, true},
        {"a still skin", skin, 10, 0, 0.0001f, 3, 0, true, false},
        {"a still skin at threshold 0", skin, 10, 0, 0, 3, 0, true, true},
        {"a skin moving just below the threshold", skin, 10, 0.0009f, 0.001f, 3, 0, true, false},
        {"a skin moving just above the threshold", skin, 10, 0.0011f, 0.001f, 3, 0, true, true},
        {"a fast skin 30 m away", skin, 30, 5, 0.0001f, 3, 0, true, false},
        {"a still effect within 25 m", particle_effect, 20, 0, 0.0001f, 3, 0, true, true},
        {"an effect 30 m away", particle_effect, 30, 0, 0.0001f, 3, 0, true, false},
        {"lmblur at index 5", skin, 10, 0.1f, 0.0001f, 5, 0, true, true},
        {"lmblur at index 6", skin, 10, 0.1f, 0.0001f, 6, 0, true, false},
        {"no lmblur technique", skin, 10, 0.1f, 0.0001f, rshader::no_technique, 0, true, false},
        {"a HUD skin", skin, 10, 0.1f, 0.0001f, 3, 0xAAAA, true, false},
        {"an unscheduled object", skin, 10, 0.1f, 0.0001f, 3, 0, false, false},
        {"a moving static mesh", static_mesh, 10, 0.1f, 0.0001f, 3, 0, true, false},
    };
    // The threshold is a global console value, so it is kept here and put back after the loop for
    // the tests that follow.
    const float saved = urender::r_lmb_treshold;
    for (const blur_case& c : cases) {
        SCOPED_TRACE(c.name);
        urender::r_lmb_treshold = c.threshold;
        const auto shader = shader_with_lmblur(c.lmblur_index);
        part<urender::model_skin> skin_model(shader, skin);
        part<urender::model_std> other(shader, c.kind);
        // Skins need the real model_skin type behind the pointer; the other kinds use the plain
        // model with its kind set.
        urender::model_base* model = c.kind == skin ? static_cast<urender::model_base*>(&skin_model) : &other;
        object_ptr owner(new object);
        owner->sched_registered = c.scheduled;
        // The earlier position lies to the left, so the item has moved by c.moved along x while
        // its distance hardly changes.
        const matrix_43T at[2] = {placed_at(0, 0, c.distance), placed_at(-c.moved, 0, c.distance)};
        r_item_list items;
        r_item_std item = item_of(model, owner.get(), at);
        item.hud_mode = c.hud_mode;
        item.weight = 2.5f;
        ASSERT_TRUE(items.push_back(item));
        analysis_result result;
        analyzer<false, true>::analyze(items, camera_frame(), result);
        // Asserted rather than expected, because the first element is read below.
        ASSERT_EQ(result.lmblur_items.size(), c.selected ? 1u : 0u);
        if (!c.selected)
            continue;
        const r_item_std& blurred = result.lmblur_items[0];
        EXPECT_EQ(blurred.technique, c.lmblur_index);
        EXPECT_EQ(blurred.batch_key, 7u ^ 0x100u) << "the technique's key ^ the shader's id";
        EXPECT_EQ(blurred.material_id, 9u);
        EXPECT_EQ(blurred.model, model);
        EXPECT_EQ(blurred.weight, 2.5f);
        // The selection works on a copy: technique, batch key and material are replaced there,
        // while the frame's own list must still draw the item as before.
        EXPECT_EQ(items[0].technique, 0) << "the frame's item is left as it was";
    }
    urender::r_lmb_treshold = saved;
}

TEST(render_analysis, motion_blur_follows_an_attached_object_to_its_scheduled_root_and_only_the_motion_analyzers_select)
{
    const float saved = urender::r_lmb_treshold;
    // At threshold 0 the still skin passes the movement test, which leaves the scheduling rule and
    // the template arguments to decide.
    urender::r_lmb_treshold = 0;
    const auto shader = shader_with_lmblur(2);
    part<urender::model_skin> skin_model(shader, urender::model_kind::skin);
    object_ptr root(new object), child(new object);
    root->sched_registered = true;
    // Only the root is registered, so the item qualifies solely if the analysis climbs from its
    // owner to the top parent.
    child->parent = root.get();
    const matrix_43T at[2] = {placed_at(0, 0, 5), placed_at(0, 0, 5)};
    r_item_list items;
    ASSERT_TRUE(items.push_back(item_of(&skin_model, child.get(), at)));
    analysis_result result;
    analyzer<true, false>::analyze(items, camera_frame(), result);
    analyzer<false, false>::analyze(items, camera_frame(), result);
    EXPECT_TRUE(result.lmblur_items.empty());
    analyzer<true, true>::analyze(items, camera_frame(), result);
    EXPECT_EQ(result.lmblur_items.size(), 1u) << "the child is not registered; its root is";
    // Results add up over calls, as the analyzer doesn't clear lmblur_items. A count that stays at
    // 1 therefore means that this call selected nothing.
    root->sched_registered = false;
    analyzer<false, true>::analyze(items, camera_frame(), result);
    EXPECT_EQ(result.lmblur_items.size(), 1u) << "nothing more once the root left the scheduler";
    child->parent.reset();
    urender::r_lmb_treshold = saved;
}

} // namespace render_analysis_test
