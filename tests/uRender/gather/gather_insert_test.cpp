// The insert operations of the four view kinds, the walk of a model by kind
// and of a renderable's parts, and the entity processor over a real
// spatial database.

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <vector>

#include "spatial/spatial_db.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/effects/ssa.h"
#include "uRender/front/frame_math.h"
#include "uRender/front/renderable.h"
#include "uRender/gather/entity_processor.h"
#include "uRender/gather/gather_context.h"
#include "uRender/models/model_base.h"
#include "vEdiroz/engine/cengine.h"

// Named: the folder's test files are compiled as one unit.
namespace gather_insert_test {

// Technique layout of the test shader: 0 "normal", 1 "simple", 2 "forward",
// 3 "distort", 4 "shadow", 5 "shadow_rsm", 6 "reflected".
struct technique_plan {
    rshader::technique_kind kind;
    u32 key;
    u8 flags;
};

// Appends the techniques in plan order, so a technique's index is its position in the plan,
// whatever its kind; the tests compare item.technique with that position. The id becomes the
// shader's name_crc, which the expected batch keys contain.
gtl::intrusive_ptr<rshader> make_shader(std::initializer_list<technique_plan> plan, u32 id = 0x5000)
{
    gtl::intrusive_ptr<rshader> shader(new rshader(str_shared("test")));
    shader->name_crc = id;
    for (const technique_plan& t : plan) {
        shader->technique_index[t.kind] = u8(shader->techniques.size());
        utechnique entry;
        entry.name_crc = t.key;
        entry.flags = t.flags;
        // Key 1 gives 101, the material_id the first test expects on the opaque item.
        entry.textures_id = 100 + t.key;
        EXPECT_TRUE(shader->techniques.push_back(entry)) << "room";
    }
    return shader;
}

// A sphere of radius 1 at the model origin, kind 0 unless set.
class part final : public urender::model_base {
public:
    explicit part(const gtl::intrusive_ptr<rshader>& shader, u16 kind = urender::model_kind::static_mesh)
    {
        bounding_sphere = {{0, 0, 0}, 1};
        bounding_box = {{-1, -1, -1, 0}, {1, 1, 1, 0}};
        m_shader = shader;
        set_kind(kind);
    }
    // Frees with delete, so a part may be handed to an owning pointer only if it came from new;
    // the parts on the stack are passed as plain addresses.
    void mem_deallocate() override { delete this; }
    bool valid() override { return is_valid; }
    u32 child_count() const override { return u32(children.size()); }
    model_base* child(u32 index) const override { return children[index]; }
    u32 get_lod_count() const override { return u32(lods.size()); }
    model* get_lod(u16 index) const override { return lods[index]; }
    bool playing() const override { return is_playing; }
    threading::spin_lock* children_lock() override { return &lock; }

    bool is_valid = true;
    bool is_playing = false;
    std::vector<model_base*> children;
    std::vector<model_base*> lods;
    threading::spin_lock lock;
};

// The camera stands at the origin and looks along +z with 90 degrees of view, so at depth z it
// sees x and y from -z to z, between the depths 0.1 and 100. The grids of objects below are laid
// out to fit in this.
frustum camera_frustum()
{
    frustum f;
    f.do_construct_from_matrix44(urender::perspective(90.0f, 1.0f, 0.1f, 100.0f), 0x1F);
    f._finalize();
    return f;
}

matrix_43T placed_at(float x, float y, float z) { return {{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}}}; }

// A view whose gathering is run by the test (primary: not queued).
struct view {
    // f and hint stand before context because members are initialized in the order of declaration
    // and the context's constructor is given both. In reverse, the context is destroyed while the
    // frustum still exists.
    frustum f = camera_frustum();
    u16 hint = 64;
    std::unique_ptr<gather_context> context;

    explicit view(u32 kind, u32 flags = gather_context::flag_sectors | gather_context::flag_primary,
                  u32 mask = 1, _vector position = {0, 0, 0, 1})
        : context(new gather_context(hint, kind, nullptr, &f, urender::identity(), position, flags, mask, {}))
    {
        // With a discard size of 0 no part is too small, and with 1000 a part at 10 m counts as
        // near. Tests about these limits overwrite them after construction.
        context->rt_ssa_discard = 0;
        context->rt_shlod_dist = 1000;
    }
    // A primary context is done once its gathering ran.
    ~view()
    {
        if (!context->done())
            context->gather();
    }
    // Prepares what the insert methods work from: mode, frustum and placement. Items keep the
    // address of where as their xform, so it must name a matrix that outlives them, not a
    // temporary.
    gather_context::insert_context at(const matrix_43T& where, u32 mode = gather_context::mode_world)
    {
        gather_context::insert_context c;
        c.mode_tag = mode;
        c.test_frustum = &context->view_frustum();
        gather_context::place_part(c, &where);
        return c;
    }
};

// Ten metres in front of the camera: the squared distance is 100, so a part here weighs about
// 0.01. Several limits in the tests are set just above or below that number.
const matrix_43T ahead = placed_at(0, 0, 10);

TEST(insert_normal, a_part_gives_an_opaque_a_forward_and_a_distort_item_with_their_weights_and_keys)
{
    view v(gather_context::kind_main);
    const auto shader = make_shader({{rshader::normal, 1, 0}, {rshader::forward, 2, 0}, {rshader::distort, 3, 0}});
    part model(shader);
    auto c = v.at(ahead);
    v.context->_insert_normal(c, &model);
    ASSERT_EQ(v.context->items_normal.size(), 1u);
    ASSERT_EQ(v.context->items_forward.size(), 1u);
    ASSERT_EQ(v.context->items_distort.size(), 1u);
    const r_item_std& opaque = v.context->items_normal[0];
    const float dc = 100.00001f;
    EXPECT_FLOAT_EQ(opaque.weight, 1.0f / dc);
    // The technique's key xor the shader's id: 1 ^ 0x5000 = 0x5001. Items of the same shader and
    // technique share it.
    EXPECT_EQ(opaque.batch_key, 1u ^ 0x5000u);
    EXPECT_EQ(opaque.material_id, 101u);
    EXPECT_EQ(opaque.technique, 0);
    EXPECT_EQ(opaque.xform, &ahead);
    EXPECT_EQ(opaque.kind, 0);
    // A forward item weighs the squared distance itself, not its reciprocal: farther items are
    // heavier, which is what drawing from back to front needs.
    EXPECT_FLOAT_EQ(v.context->items_forward[0].weight, dc);
    EXPECT_EQ(v.context->items_forward[0].technique, 1);
    EXPECT_EQ(v.context->items_distort[0].technique, 2);
}

TEST(insert_normal, techniques_are_chosen_by_distance_and_decals_go_to_their_own_list)
{
    struct {
        const char* what;
        // The array behind each list lives as long as cases, because initializing an aggregate
        // with braces extends it; a list assigned from braces later would dangle.
        std::initializer_list<technique_plan> plan;
        float shlod;
        u32 normal, decal, forward;
        // The expected index into the shader's techniques. With both normal and simple in the
        // plan, a limit of 1000 leaves the part at 10 m near and gives 0; a limit of 5 makes it
        // far and gives 1.
        u16 technique;
    } const cases[] = {
        {"forward only", {{rshader::forward, 2, 0}}, 1000, 0, 0, 1, 0},
        {"near: normal", {{rshader::normal, 1, 0}, {rshader::simple, 7, 0}}, 1000, 1, 0, 0, 0},
        {"far: simple", {{rshader::normal, 1, 0}, {rshader::simple, 7, 0}}, 5, 1, 0, 0, 1},
        {"a decal technique", {{rshader::normal, 1, utechnique::flag_a}}, 1000, 0, 1, 0, 0},
    };
    for (const auto& k : cases) {
        view v(gather_context::kind_main);
        v.context->rt_shlod_dist = k.shlod;
        auto shader = make_shader(k.plan);
        part model(shader);
        auto c = v.at(ahead);
        v.context->_insert_normal(c, &model);
        EXPECT_EQ(v.context->items_normal.size(), k.normal) << k.what;
        EXPECT_EQ(v.context->items_decal.size(), k.decal) << k.what;
        EXPECT_EQ(v.context->items_forward.size(), k.forward) << k.what;
        if (k.normal) {
            EXPECT_EQ(v.context->items_normal[0].technique, k.technique) << k.what;
        }
    }
}

TEST(insert_normal, small_parts_are_discarded_and_hidden_ones_dropped_while_visible_ones_wait_2_to_6_frames)
{
    const auto shader = make_shader({{rshader::normal, 1, 0}});
    view v(gather_context::kind_main);
    part model(shader);
    auto c = v.at(ahead);
    v.context->rt_ssa_discard = 0.011f;
    v.context->_insert_normal(c, &model);
    EXPECT_TRUE(v.context->items_normal.empty()) << "1/100 is below the discard size";
    v.context->rt_ssa_discard = 0;

    const u32 f = engine.frame();
    model.vis_frame_hidden = f;
    v.context->_insert_normal(c, &model);
    EXPECT_TRUE(v.context->items_normal.empty()) << "found hidden this frame";

    // Being hidden in an earlier frame is no reason to drop the part. With vis_next_test at 0 the
    // retest is due, so the insertion marks the part seen and sets the next test 2 to 6 frames on.
    model.vis_frame_hidden = f - 1;
    model.vis_next_test = 0;
    v.context->_insert_normal(c, &model);
    EXPECT_EQ(v.context->items_normal.size(), 1u);
    EXPECT_EQ(u32(model.vis_frame_seen), f);
    EXPECT_GE(u32(model.vis_next_test), f + 2);
    EXPECT_LE(u32(model.vis_next_test), f + 6);

    part hud(shader);
    hud.vis_next_test = 0;
    auto h = v.at(ahead, gather_context::mode_hud);
    v.context->_insert_normal(h, &hud);
    EXPECT_EQ(u32(hud.vis_next_test), 0u) << "HUD models are never tested";
    EXPECT_EQ(v.context->items_normal[1].hud_mode, 0xAAAA);
    // HUD items mix their mode into the key, here in both halves: 0x5001 ^ 0xAAAAAAAA =
    // 0xAAAAFAAB. Without it a HUD part would get the same key as a world part of the same shader.
    EXPECT_EQ(v.context->items_normal[1].batch_key, 1u ^ 0x5000u ^ 0xAAAAAAAAu);
}

// The occlusion cache over a finished list, against a wall at 5 m across
// the whole depth image: a part behind it that is due for a retest is
// marked and counted; one in front is seen and waits; HUD parts and parts
// not yet due are seen untested.
TEST(visibility_apply, due_parts_behind_the_wall_are_marked_processed_and_counted_the_rest_seen)
{
    constexpr s32 size = 8;
    const _matrix camera = urender::perspective(90.0f, 1.0f, 0.1f, 100.0f);
    // The projected depth of z = 5 with near 0.1 and far 100: far / (far - near) * (1 - near / z),
    // about 0.981. A sphere at 10 m has its nearest point at 9 m, depth about 0.990, behind the
    // wall; one at 3 m reaches only to 4 m, about 0.976, in front.
    const float wall_depth = 100.0f / 99.9f * (1 - 0.1f / 5);
    std::vector<float> depth(size * size, wall_depth);
    visibility_context visibility;
    visibility.set_view_projection(camera);
    visibility.use_image(depth.data(), size, size, size);

    const auto shader = make_shader({{rshader::normal, 1, 0}});
    const u32 f = engine.frame();
    const matrix_43T behind = placed_at(0, 0, 10), in_front = placed_at(0, 0, 3);
    struct {
        const matrix_43T* where;
        u16 hud;
        u32 next_test;
        bool hidden;
    } cases[] = {
        {&behind, 0, 0, true}, {&in_front, 0, 0, false}, {&behind, 0xAAAA, 0, false}, {&behind, 0, f + 1, false}};
    // Held by pointer, so the addresses stored in the items stay good while the vector grows.
    std::vector<std::unique_ptr<part>> parts;
    r_item_list items;
    for (const auto& c : cases) {
        parts.push_back(std::make_unique<part>(shader));
        parts.back()->vis_next_test = c.next_test;
        r_item_std item;
        item.model = parts.back().get();
        item.xform = c.where;
        item.hud_mode = c.hud;
        ASSERT_TRUE(items.push_back(item));
    }
    const u32 culled = visibility_culled_items;
    visibility_apply(visibility, items);
    EXPECT_EQ(visibility_culled_items - culled, 1u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const part& model = *parts[i];
        EXPECT_EQ(items[i].processed, cases[i].hidden ? 1 : 0) << i;
        // ~0u is what these fields hold in a new part, so it shows that the call left that mark
        // alone: a part gets the hidden mark or the seen mark, not both.
        EXPECT_EQ(u32(model.vis_frame_hidden), cases[i].hidden ? f : ~0u) << i;
        EXPECT_EQ(u32(model.vis_frame_seen), cases[i].hidden ? ~0u : f) << i;
    }
    EXPECT_EQ(u32(parts[0]->vis_next_test), f + 1) << "hidden: asked again next frame";
    EXPECT_GE(u32(parts[1]->vis_next_test), f + 2);
    EXPECT_LE(u32(parts[1]->vis_next_test), f + 6);
    EXPECT_EQ(u32(parts[2]->vis_next_test), 0u) << "HUD parts are never tested";
    EXPECT_EQ(u32(parts[3]->vis_next_test), f + 1) << "not yet due";
}

TEST(insert_secondary, no_shadow_parts_cast_in_no_shadow_view_but_show_in_reflections)
{
    const auto shader = make_shader({{rshader::shadow, 4, 0}, {rshader::shadow_rsm, 5, 0}, {rshader::reflected, 6, 0}});
    for (const bool no_shadow : {false, true}) {
        part model(shader);
        if (no_shadow)
            model.kind_flags |= urender::model_base::flag_no_shadow;
        for (u32 kind : {gather_context::kind_reflect, gather_context::kind_smap, gather_context::kind_rsm}) {
            // The view's position is 8 m along z, 2 m from the part, while the frustum's camera
            // stays at the origin. The two distances tell which point a weight was measured from.
            view v(kind, gather_context::flag_sectors | gather_context::flag_primary, 1, {0, 0, 8, 1});
            auto c = v.at(ahead);
            v.context->add(c, &model, 0);
            const bool expected = !no_shadow || kind == gather_context::kind_reflect;
            ASSERT_EQ(v.context->items_normal.size(), expected ? 1u : 0u) << kind << " " << no_shadow;
            if (!expected)
                continue;
            const r_item_std& item = v.context->items_normal[0];
            // Reflections use the camera's squared distance: 1 / 100.00001 / 3, about 0.0033. The
            // shadow kinds use the position given to the view: 2 * 2 + 0.00001, so about 0.25.
            if (kind == gather_context::kind_reflect)
                EXPECT_FLOAT_EQ(item.weight, 1.0f / 100.00001f / 3) << "a third of the camera's weight";
            else
                EXPECT_FLOAT_EQ(item.weight, 1.0f / 4.00001f) << "weighed from the light";
        }
    }
}

TEST(insert_secondary, casters_must_be_three_times_the_discard_size)
{
    const auto shader = make_shader({{rshader::shadow, 4, 0}});
    part model(shader);
    view v(gather_context::kind_smap);
    auto c = v.at(ahead);
    v.context->rt_ssa_discard = 0.004f;  // the part weighs 0.01, a third 0.0033
    v.context->_insert_smap(c, &model);
    EXPECT_TRUE(v.context->items_normal.empty());
    // A third of 0.01 is 0.0033: with the limit at 0.004 the part was left out, at 0.003 it goes
    // in. Only the comparison uses the third; in the test above a caster's item keeps its whole
    // weight.
    v.context->rt_ssa_discard = 0.003f;
    v.context->_insert_smap(c, &model);
    EXPECT_EQ(v.context->items_normal.size(), 1u);
}

// ---- walking models ----

TEST(add_internal, kinds_are_walked_containers_by_level_of_detail_and_invalid_models_skipped)
{
    const auto shader = make_shader({{rshader::normal, 1, 0}});
    part near_child(shader), lod0_child(shader), lod1_child(shader);
    part lod0(shader, urender::model_kind::hierarchy), lod1(shader, urender::model_kind::hierarchy);
    lod0.children = {&lod0_child};
    lod1.children = {&lod1_child};
    part root(shader, urender::model_kind::hierarchy);
    root.children = {&near_child};
    root.lods = {&lod0, &lod1};
    struct {
        // The part weighs 0.01. Above switch1 the root's own children are taken; between the two
        // switches, as with 0.5 and 0.001, lod 0; below both, as with 0.5 and 0.4, lod 1.
        float switch1, switch2;
        urender::model_base* chosen;
    } const cases[] = {{0.001f, 0.0001f, &near_child}, {0.5f, 0.001f, &lod0_child}, {0.5f, 0.4f, &lod1_child}};
    for (const auto& k : cases) {
        view v(gather_context::kind_main);
        v.context->rt_ssa_glodswitch_1 = k.switch1;
        v.context->rt_ssa_glodswitch_2 = k.switch2;
        auto c = v.at(ahead);
        v.context->add(c, &root, 0);
        ASSERT_EQ(v.context->items_normal.size(), 1u);
        EXPECT_EQ(v.context->items_normal[0].model, k.chosen) << k.switch1 << " " << k.switch2;
    }

    view v(gather_context::kind_main);
    part invalid(shader, urender::model_kind::skin);
    invalid.is_valid = false;
    part system(shader, urender::model_kind::particle_system);
    part effect(shader, urender::model_kind::particle_effect);
    system.children = {&effect};
    auto c = v.at(ahead);
    v.context->add(c, &invalid, 0);
    v.context->add(c, &system, 0);
    EXPECT_TRUE(v.context->items_normal.empty()) << "a skin without skeleton, a system that does not play";
    system.is_playing = true;
    v.context->add(c, &system, 0);
    ASSERT_EQ(v.context->items_normal.size(), 1u);
    EXPECT_EQ(v.context->items_normal[0].kind, urender::model_kind::particle_effect);
}

// A world object as the renderer sees it: a spatial entry and a render part.
class prop final : public uspatial::entity, public renderable {
public:
    prop(uSpatialDB& db, const gtl::intrusive_ptr<urender::model>& model, const _vec3<float>& at, u16 flags)
        : uspatial::entity(&db)
    {
        // The order matters: the render state must exist before its fields are set, and
        // registration comes last, when position, radius and flags are complete, since the
        // database's queries go by them.
        do_create_renderstate();
        render_state()->models[0] = model;
        render_state()->current[0] = placed_at(at.x, at.y, at.z);
        render_state()->slots = 1;
        center = at;
        radius = 1;
        type_flags.store(flags);
        spatial_register();
    }
    renderable* dcast_renderable() override { return this; }
};

TEST(add, every_part_of_a_renderable_is_added_with_its_transform_and_the_context_is_cleared)
{
    const auto shader = make_shader({{rshader::normal, 1, 0}});
    gtl::intrusive_ptr<urender::model> model(new part(shader));
    renderable object;
    object.do_create_renderstate();
    renderable::renderstate& state = *object.render_state();
    state.models[0] = model;
    state.models[1] = model;
    state.current[0] = placed_at(0, 0, 10);
    state.current[1] = placed_at(0, 0, -10);  // behind the camera
    state.slots = 2;
    view v(gather_context::kind_main);
    gather_context::insert_context c;
    // No place_part here: add takes each part's transform from the render state, and so has to
    // clear owner and xform afterwards, or the next use of c would inherit them.
    c.test_frustum = &v.context->view_frustum();
    v.context->add(c, &object);
    ASSERT_EQ(v.context->items_normal.size(), 1u);
    EXPECT_EQ(v.context->items_normal[0].owner, &object);
    EXPECT_EQ(v.context->items_normal[0].xform, &state.current[0]);
    EXPECT_EQ(c.culled, 1u);
    EXPECT_EQ(c.owner, nullptr);
    EXPECT_EQ(c.xform, nullptr);
}

// ---- the spatial database's entities ----

struct spatial_scene {
    uSpatialDB db;
    // Initializers run before the constructor's body, so saved and saved_discard hold the old
    // globals before these are replaced.
    uSpatialDB* saved = g_spatial_space;
    gtl::intrusive_ptr<rshader> shader =
        make_shader({{rshader::normal, 1, 0}, {rshader::shadow, 4, 0}, {rshader::reflected, 6, 0}});
    float saved_discard = ::rt_ssa_discard;
    std::vector<std::unique_ptr<prop>> props;

    spatial_scene()
    {
        g_spatial_space = &db;
        ::rt_ssa_discard = 0;
    }
    ~spatial_scene()
    {
        // The props were built on db, so they go first, while the global still points at it.
        props.clear();
        g_spatial_space = saved;
        ::rt_ssa_discard = saved_discard;
    }
    // Each object has its own copy of its model, as the mesh server makes.
    void add(const _vec3<float>& at, u16 flags)
    {
        props.emplace_back(new prop(db, gtl::intrusive_ptr<urender::model>(new part(shader)), at, flags));
    }
    size_t gathered(u32 kind, u32 mask, u32 flags = gather_context::flag_entities)
    {
        frustum f = camera_frustum();
        u16 hint = 0;
        gather_context context(hint, kind, nullptr, &f, urender::identity(), {0, 0, 0, 1}, flags, mask, {});
        // fetch must return before the list is read: the items are written by the gathering, part
        // of it in jobs.
        context.fetch();
        return context.items_normal.size();
    }
};

TEST(entity_processor, more_entities_than_the_buffer_holds_are_all_gathered_once)
{
    spatial_scene scene;
    // A grid of 40 by 10 in 13 layers: x from -10 to 9.5, y from -5 to 4, z from 20 to 32. At z =
    // 20 the camera sees 20 to each side, so none of the 5000 may be culled.
    for (int i = 0; i < 5000; ++i)
        scene.add({0.5f * float(i % 40) - 10, float(i / 40 % 10) - 5, 20 + float(i / 400)}, 0x3);
    scene.db.commit();
    const size_t found = scene.gathered(gather_context::kind_main, 0x10001);
    EXPECT_EQ(found, 5000u);
}

// The query stores entries while chunk jobs already run: a job that finds
// every stored entry taken leaves the entries stored after it to others.
TEST(entity_processor, entries_stored_after_a_chunk_job_ran_dry_are_still_gathered)
{
    spatial_scene scene;
    std::vector<uspatial::entity*> entities;
    for (int i = 0; i < 140; ++i) {
        scene.add({float(i % 14) - 7, float(i / 14) - 5, 30}, 0x3);
        entities.push_back(scene.props.back().get());
    }
    view v(gather_context::kind_main);
    {
        entity_processor<false, true> processor(*v.context, {0, 0, 0, 0}, 0x10001, {0, 0, 0, 1}, FLT_MAX, 0);
        processor.call(entities.data(), 130);
        // Runs the queued jobs on this thread until none is left, so the first 130 are taken and
        // the jobs over before the last 10 are stored.
        while (engine.pool().execute_rtp()) {
        }
        processor.call(entities.data() + 130, 10);
        // finish has to gather those 10 before the list is counted: 130 + 10 = 140.
        processor.finish();
    }
    EXPECT_EQ(v.context->items_normal.size(), 140u);
}

// Six workers share the chunk jobs with the query's thread, the buffer's
// slots are taken and filled again many times over and the items reach the
// lists in blocks: every entity comes out once, gathering after gathering.
TEST(entity_processor, a_view_of_many_entities_gathered_on_six_workers_holds_each_once)
{
    spatial_scene scene;
    // 80 across, 15 up and 10 deep make the 12000 positions; x runs from -10 to 9.75, y from -3.5
    // to 3.5, z from 20 to 29, all in sight.
    const int count = 12000;
    for (int i = 0; i < count; ++i)
        scene.add({0.25f * float(i % 80) - 10, 0.5f * float(i / 80 % 15) - 3.5f, 20 + float(i / 1200)}, 0x3);
    scene.db.commit();
    engine.pool().spawnworkers(10);
    // Too few items mean a lost entity, too many one taken twice; repeated rounds let the threads
    // meet in different orders.
    for (int round = 0; round < 8; ++round)
        ASSERT_EQ(scene.gathered(gather_context::kind_main, 0x10001), size_t(count)) << "round " << round;
    engine.pool().exitworkers();
}

TEST(entity_processor, flags_decide_which_views_an_entity_shows_in)
{
    struct {
        u16 flags;
        u32 primary, shadow, reflection;
    } const cases[] = {
        {0x3, 1, 1, 1},          // an ordinary prop not bound to sectors
        {0x1, 0, 0, 0},          // bound to a sector nobody reached
        {0x7, 0, 1, 1},          // a light: no items in the main view with lights
        {0x3 | 0x10, 0, 1, 1},   // hidden in primary views
        {0x3 | 0x20, 1, 0, 1},   // excluded from shadow views
    };
    for (const auto& k : cases) {
        spatial_scene scene;
        scene.add({0, 0, 10}, k.flags);
        scene.db.commit();
        // The main view's mask has the bit 0x4 that the light's 0x7 adds to 0x3, so the light is
        // asked for and still gives no item.
        EXPECT_EQ(scene.gathered(gather_context::kind_main, 0x10005), k.primary) << std::hex << k.flags;
        EXPECT_EQ(scene.gathered(gather_context::kind_smap, 0x1), k.shadow) << std::hex << k.flags;
        EXPECT_EQ(scene.gathered(gather_context::kind_reflect, 0x1), k.reflection) << std::hex << k.flags;
    }
}

} // namespace gather_insert_test
