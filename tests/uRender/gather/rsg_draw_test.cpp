// Material-sorted drawing and instancing, checked on the commands a list
// records: batches by shader, technique, HUD mode, kind and placement,
// material groups in order of first appearance, the list limits, the HUD
// modes, the sorted drawer's order and the instancer's groups.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/level_doubles.h"
#include "support/null_hud.h"
#include "support/plain_game.h"
#include "uRender/backend/device/device_double.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_settings.h"
#include "uRender/gather/gather_context.h"
#include "uRender/gather/render_items.h"
#include "uRender/gather/rsg_draw.h"
#include "uRender/models/instancer.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_particles.h"
#include "uRender/models/model_std.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/window/window.h"

namespace rsg_draw_test {

// A static mesh of its own mesh record and shader.
class mesh_model final : public urender::model_std {
public:
    mesh_model(const gtl::intrusive_ptr<rshader>& shader, u32 first_vertex)
    {
        m_shader = shader;
        // Each model has a record of its own, because the instancer groups by mesh. The first
        // vertex is what tells the meshes apart in a recorded draw: 100 gives "draw_indexed 4 100
        // 24 0 12".
        urender::model_mesh* mesh = urender::model_mesh::allocate();
        mesh->first_vertex = first_vertex;
        mesh->vertex_count = 24;
        mesh->first_index = 0;
        mesh->triangle_count = 12;
        mesh->vertex_format = 3;
        m_mesh = mesh;
        bounding_sphere = {{0, 0, 0}, 1};
    }
    mesh_model(const mesh_model&) = delete;
    // Frees nothing: these models belong to the fixture's unique_ptrs, and a last release from an
    // intrusive_ptr must not delete them as well.
    void mem_deallocate() override {}
};

// A shader of one technique (key 1) per material; flag_b: instanced.
struct shader_with_materials {
    gtl::intrusive_ptr<rshader> shader{new rshader(str_shared("s"))};
    std::vector<gtl::intrusive_ptr<utextureset>> sets;

    explicit shader_with_materials(u32 id, u8 flags = 0)
    {
        shader->name_crc = id;
        utechnique t;
        t.name_crc = 1;
        t.flags = flags;
        EXPECT_TRUE(shader->techniques.push_back(t));
        shader->technique_index[rshader::normal] = 0;
    }
};

// A container of meshes with its own levels of detail.
class group_model final : public urender::model_std {
public:
    u32 child_count() const override { return u32(parts.size()); }
    urender::model_base* child(u32 index) const override { return parts[index]; }
    urender::model* get_lod(u16 index) const override { return lods[index]; }
    u32 get_lod_count() const override { return u32(lods.size()); }
    void mem_deallocate() override {}

    std::vector<urender::model_base*> parts;
    std::vector<urender::model*> lods;
};

// A particle effect that records one instanced draw of `particles` quads.
class effect_model final : public urender::particle_effect_model {
public:
    effect_model(const gtl::intrusive_ptr<rshader>& shader, u32 particles) : particles(particles)
    {
        m_shader = shader;
        set_kind(urender::model_kind::particle_effect);
        bounding_sphere = {{0, 0, 0}, 1};
    }
    // One instance a particle: four corners, two triangles, and the particle count in the place
    // where the recorded line shows the instances, which is how the tests tell smoke (30) from
    // sparks (5).
    void draw() override { backend_mt.draw_instanced(4, 0, 4, 0, 2, 0, particles, 64, false); }
    void mem_deallocate() override {}

    u32 particles;
};

// A particle system of the given effects.
class system_model final : public urender::model_std {
public:
    system_model() { set_kind(urender::model_kind::particle_system); }
    u32 child_count() const override { return u32(effects.size()); }
    urender::model_base* child(u32 index) const override { return effects[index]; }
    threading::spin_lock* children_lock() override { return &lock; }
    void mem_deallocate() override {}

    std::vector<urender::model_base*> effects;
    threading::spin_lock lock;
};

struct drawing : ::testing::Test {
    test_backend::recorder_on_double recorder;
    // Transform i moves by i along x, so "set_w43 1 5 0 0" in a recording means the item was
    // placed by transforms[5]. The vector must not grow later, as items hold addresses into it.
    std::vector<matrix_43T> transforms = std::vector<matrix_43T>(600);
    std::vector<std::unique_ptr<mesh_model>> models;

    drawing()
    {
        urender::draw_context.screen_width = 640;
        urender::draw_context.screen_height = 480;
        for (u32 i = 0; i < transforms.size(); ++i)
            transforms[i] = {{{1, 0, 0, float(i)}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
        rimpl.phase(0, false);
    }
    // The HUD mode is global; it is reset here so that a test that stops early does not leave it
    // to the next.
    ~drawing() override { urender::hudmode.mode = 0; }

    // The returned pointer stays valid when more models are added, since the vector moves only the
    // owners. The shader is registered under its id in decimal: 0x10 reads "shader16".
    mesh_model* model(const shader_with_materials& s, u32 first_vertex = 0)
    {
        models.emplace_back(new mesh_model(s.shader, first_vertex));
        recorder.device.names.push_back({s.shader.get(), "shader" + std::to_string(s.shader->name_crc)});
        return models.back().get();
    }
    r_item_std item(mesh_model* m, u32 material, int transform, float weight = 1, u16 hud = 0)
    {
        r_item_std i;
        i.model = m;
        // A negative transform gives a null xform, which marks an item already in world space.
        i.xform = transform >= 0 ? &transforms[u32(transform)] : nullptr;
        // Technique key 1, the shader's id and, for a HUD item, the mode under 0xAAAA0000. Shader
        // 0x10 gives 0x11; with mode 0xCDCD it is 0xAAAACDCD ^ 0x11 = 0xAAAACDDC. The 1 must match
        // the name_crc that shader_with_materials gives its technique.
        i.batch_key = 1 ^ static_cast<rshader*>(m->shader().get())->name_crc ^ (hud ? 0xAAAA0000u | hud : 0);
        i.material_id = material;
        i.weight = weight;
        i.hud_mode = hud;
        return i;
    }
    // The recorded lines that start with one of the prefixes.
    std::vector<std::string> recorded(std::initializer_list<const char*> prefixes)
    {
        // Hands the recorded commands on to the device double; until then its list of calls lacks
        // them.
        backend_mt.kickoff(false);
        std::vector<std::string> out;
        // A line is listed once for each prefix it matches, so the prefixes of one call must not
        // overlap.
        for (const std::string& line : recorder.device.calls)
            for (const char* p : prefixes)
                if (line.rfind(p, 0) == 0)
                    out.push_back(line);
        recorder.device.clear();
        return out;
    }
};

TEST_F(drawing, a_batch_draws_its_materials_in_order_of_first_appearance_and_world_space_apart)
{
    shader_with_materials s(0x10);
    mesh_model* m = model(s);
    r_item_list list;
    // Weights fall in push order, so sorting by weight keeps it. The third item is still drawn
    // second: material 1 came first and gathers its items before material 2 is drawn.
    for (const r_item_std& i : {item(m, 1, 1, 9), item(m, 2, 2, 8), item(m, 1, 3, 7), item(m, 1, -1, 6)})
        ASSERT_TRUE(list.push_back(i));
    rimpl.rsg_render_normal(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(recorded({"set_effect", "set_w43", "draw_indexed"}),
              (std::vector<std::string>{"set_effect shader16 0", "set_w43 1 1 0 0", "draw_indexed 4 0 24 0 12",
                                        "set_w43 1 3 0 0", "draw_indexed 4 0 24 0 12", "set_w43 1 2 0 0",
                                        "draw_indexed 4 0 24 0 12", "set_effect shader16 0", "set_w43 1 0 0 0",
                                        "draw_indexed 4 0 24 0 12"}))
        << "materials 1, 1, then 2; the world-space item in a batch of its own under the identity";
}

TEST_F(drawing, world_space_batches_set_the_identity_once_and_again_after_a_transformed_batch)
{
    shader_with_materials a(0x10), b(0x20), c(0x30);
    mesh_model* ma = model(a);
    mesh_model* mb = model(b);
    mesh_model* mc = model(c);
    r_item_list list;
    // Four batches by weight: two in world space, one placed by transform 5, one in world space.
    // The second needs no matrix, as the identity is still set; the fourth does, since transform 5
    // replaced it.
    for (const r_item_std& i : {item(ma, 1, -1, 9), item(mb, 1, -1, 8), item(ma, 1, 5, 7), item(mc, 1, -1, 6)})
        ASSERT_TRUE(list.push_back(i));
    rimpl.rsg_render_normal(list);
    EXPECT_EQ(recorded({"set_w43", "cvar_set_vector 15"}),
              (std::vector<std::string>{"set_w43 1 0 0 0", "cvar_set_vector 15 0 0 0 0", "set_w43 1 5 0 0",
                                        "set_w43 1 0 0 0", "cvar_set_vector 15 0 0 0 0"}));
}

TEST_F(drawing, hud_modes_split_batches_and_the_drawer_ends_in_mode_0)
{
    shader_with_materials s(0x10);
    mesh_model* m = model(s);
    r_item_list list;
    for (const r_item_std& i : {item(m, 1, 1, 9, 0), item(m, 1, 2, 8, 0xCDCD)})
        ASSERT_TRUE(list.push_back(i));
    rimpl.rsg_render_normal(list);
    // The viewport's depth range shows the mode: 0 to 0.04 for the HUD, 0 to 1 for the scene. The
    // last line returns to the scene's range, so what is drawn next is not squeezed into the HUD's
    // depth.
    EXPECT_EQ(recorded({"set_effect", "set_viewport", "draw_indexed"}),
              (std::vector<std::string>{"set_viewport 0 0 640 480 0 0.04", "set_effect shader16 0",
                                        "set_viewport 0 0 640 480 0 1", "draw_indexed 4 0 24 0 12",
                                        "set_effect shader16 0", "set_viewport 0 0 640 480 0 0.04",
                                        "draw_indexed 4 0 24 0 12", "set_viewport 0 0 640 480 0 1"}));
    EXPECT_EQ(urender::hudmode.mode, 0);
}

TEST_F(drawing, a_list_of_5121_items_draws_the_5120_heaviest)
{
    shader_with_materials s(0x10);
    mesh_model* m = model(s);
    r_item_list list;
    // Each item has its own weight, from 5121 down to 1, and i % 500 keeps the index inside the
    // 600 transforms. The technique is not instanced, so each item gives one draw and 5120 draws
    // mean that one item was left out.
    for (u32 i = 0; i < 5121; ++i)
        ASSERT_TRUE(list.push_back(item(m, 1, int(i % 500), 5121.0f - float(i))));
    rimpl.rsg_render_normal(list);
    EXPECT_EQ(recorded({"draw_indexed"}).size(), 5120u);
}

TEST_F(drawing, the_sorted_drawer_draws_the_farthest_forward_item_first)
{
    shader_with_materials s(0x10);
    mesh_model* m = model(s);
    r_item_list list;
    // 4, 25 and 9 stand for squared distances, so the order of drawing is 25, 9, 4, which is
    // transforms 2, 3, 1.
    for (const r_item_std& i : {item(m, 1, 1, 4), item(m, 2, 2, 25), item(m, 1, 3, 9)})
        ASSERT_TRUE(list.push_back(i));
    rimpl.rsg_render_sorted(list);
    EXPECT_EQ(recorded({"set_w43"}),
              (std::vector<std::string>{"set_w43 1 2 0 0", "set_w43 1 3 0 0", "set_w43 1 1 0 0"}));
}

TEST_F(drawing, the_instancer_groups_by_mesh_in_push_order_at_most_256_a_draw)
{
    shader_with_materials s(0x10, utechnique::flag_b);
    mesh_model* m1 = model(s, 0);
    mesh_model* m2 = model(s, 100);
    mesh_model* m3 = model(s, 200);
    urender::instancer batches;
    // Every item is in the vector before the first push: the instancer's groups hold pointers to
    // items, which growth of the vector would leave dangling.
    std::vector<r_item_std> items;
    for (u32 i = 0; i < 300; ++i)
        items.push_back(item(m1, 1, int(i)));
    // m1 gets two more, 302 in all: a draw of 256 and one of 46. The late ones join m1's group,
    // though m2 stands between them, and the groups come out in the order of their first push: m1,
    // m2, m3.
    for (mesh_model* m : {m1, m2, m1, m3})
        items.push_back(item(m, 1, 0));
    for (r_item_std& i : items)
        batches.push(i);
    // A group that is not full waits for end(), so the recording is read after it.
    batches.end();
    std::vector<std::string> draws = recorded({"draw_instanced"});
    ASSERT_EQ(draws.size(), 4u);
    auto counts = [](const std::string& line) {
        unsigned p, base, vc, fi, pc, count, offset, stride;
        std::sscanf(line.c_str(), "draw_instanced %u %u %u %u %u %u %u %u", &p, &base, &vc, &fi, &pc, &count, &offset,
                    &stride);
        return std::vector<unsigned>{base, count, stride};
    };
    EXPECT_EQ(counts(draws[0]), (std::vector<unsigned>{0, 256, 64}));
    EXPECT_EQ(counts(draws[1]), (std::vector<unsigned>{0, 46, 64})) << "44 and the two later pushes of m1";
    EXPECT_EQ(counts(draws[2]), (std::vector<unsigned>{100, 1, 64}));
    EXPECT_EQ(counts(draws[3]), (std::vector<unsigned>{200, 1, 64}));
}

TEST_F(drawing, instance_records_carry_the_transform_then_the_view_in_the_main_phases_and_world_space_else)
{
    shader_with_materials s(0x10, utechnique::flag_b);
    mesh_model* m = model(s);
    r_item_std a = item(m, 1, 7);
    urender::instancer::group items;
    ASSERT_TRUE(items.push_back(&a));
    // _matrix keeps its translation in the last row, the transforms and the instance record theirs
    // in the last column. This view moves z by 10.
    const _matrix view = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}};
    vformat::v_instance_data record{};
    urender::instancer::stream_NS(&record, items, view);
    EXPECT_FLOAT_EQ(record.rows[0][3], 7.0f);
    EXPECT_FLOAT_EQ(record.rows[2][3], 10.0f) << "moved by the view";
    // The same record is written again, so the z of 0 shows that the view's 10 was replaced, not
    // left over.
    urender::instancer::stream_SS(&record, items);
    EXPECT_FLOAT_EQ(record.rows[2][3], 0.0f);
    EXPECT_FLOAT_EQ(record.rows[3][3], 0.0f);
}

TEST_F(drawing, ui_model_draws_every_mesh_of_the_chosen_level_twice_with_the_given_shader)
{
    // The meshes carry own while the call passes given, so "shader64" in each recorded effect
    // shows that the passed shader wins. The model made of given below only registers its name
    // with the recorder.
    shader_with_materials own(0x10), given(0x40);
    mesh_model* near_part = model(own, 0);
    mesh_model* far_part = model(own, 100);
    mesh_model* lod_part = model(own, 200);
    (void)model(given);
    group_model lod;
    lod.parts = {lod_part};
    group_model group;
    group.parts = {near_part, far_part};
    group.lods = {&lod};
    const _aabb3 bounds = {{-1, -1, -1, 1}, {1, 1, 1, 1}};
    const _matrix moved = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}};
    const urender::shader_ptr shader(given.shader.get());
    // Level 0 has two meshes, level 1 has one. Each pass records an effect and a draw for each
    // mesh: 2 * 2 * 2 = 8 lines at level 0, 2 * 1 * 2 = 4 at level 1.
    struct {
        s32 lod;
        const char* draw;
    } const cases[] = {{0, "draw_indexed 4 0 24 0 12"}, {1, "draw_indexed 4 200 24 0 12"}};
    for (const auto& c : cases) {
        console()->execute(c.lod == 0 ? "ui_lod 0" : "ui_lod 1");
        rimpl.ui_model(bounds, moved, 2, true, gtl::intrusive_ptr<urender::model>(&group), shader, {1, 1, 1, 1},
                       {0, 0, 1, 1}, 1);
        const std::vector<std::string> lines = recorded({"set_effect", "draw_indexed"});
        EXPECT_EQ(lines.size(), c.lod == 0 ? 8u : 4u) << "each mesh in each of the two passes";
        for (u32 i = 0; i + 1 < lines.size(); i += 2)
            EXPECT_EQ(lines[i], "set_effect shader64 0");
        EXPECT_EQ(lines[1], c.draw);
    }
    console()->execute("ui_lod 0");
    rimpl.ui_model(bounds, moved, 2, true, gtl::intrusive_ptr<urender::model>(&group), shader, {1, 1, 1, 1},
                   {0, 0, 1, 1}, 1);
    // Each "set_w43" line gives the scale, then the translation: the model's own x of 5 is doubled
    // to 10 and z is 1.
    EXPECT_EQ(recorded({"set_w43", "draw_indexed"}),
              (std::vector<std::string>{"set_w43 1 0 0 0", "set_w43 2 10 0 1", "draw_indexed 4 0 24 0 12",
                                        "set_w43 2 10 0 1", "draw_indexed 4 100 24 0 12", "set_w43 2 10 0 1",
                                        "draw_indexed 4 0 24 0 12", "set_w43 2 10 0 1", "draw_indexed 4 100 24 0 12"}))
        << "the identity world, then the model scaled by 2 one unit in front of the camera after its own move of 5";
    EXPECT_EQ(urender::hudmode.mode, 0);
    console()->execute("ui_lod 1");
}

TEST_F(drawing, particle_effects_share_the_corner_and_quad_geometry_in_the_batched_and_sorted_drawers)
{
    shader_with_materials s(0x20);
    effect_model smoke(s.shader, 30), sparks(s.shader, 5);
    recorder.device.names.push_back({s.shader.get(), "effect"});
    // b is a copy, so both share key and material; only model and transform differ, which puts
    // them in one batch.
    r_item_std a = item(model(s), 1, 1), b = a;
    a.model = &smoke, b.model = &sparks;
    a.kind = b.kind = urender::model_kind::particle_effect;
    b.xform = &transforms[2];
    for (bool sorted : {false, true}) {
        r_item_list list;
        ASSERT_TRUE(list.push_back(a) && list.push_back(b));
        sorted ? rimpl.rsg_render_sorted(list) : rimpl.rsg_render_normal(list);
        std::vector<std::string> lines = recorded({"set_geometry", "set_w43", "draw_instanced"});
        // Cuts each line at its second space, leaving the command and its first number: "set_w43 1
        // 2 0 0" becomes "set_w43 1".
        for (std::string& line : lines)
            line = line.substr(0, line.find(' ', line.find(' ') + 1));
        const std::vector<std::string> batched = {"set_geometry 16", "set_w43 1", "draw_instanced 4",
                                                  "set_w43 1", "draw_instanced 4"};
        // One by one, the geometry is set again for each item, after its transform; in a batch it
        // is set once, before the first.
        const std::vector<std::string> one_by_one = {"set_w43 1", "set_geometry 16", "draw_instanced 4",
                                                     "set_w43 1", "set_geometry 16", "draw_instanced 4"};
        EXPECT_EQ(lines, sorted ? one_by_one : batched) << (sorted ? "sorted" : "batched");
    }
}

TEST_F(drawing, a_hud_particle_system_draws_each_effect_under_the_hud_projection_and_ends_in_mode_0)
{
    shader_with_materials s(0x20);
    recorder.device.names.push_back({s.shader.get(), "effect"});
    effect_model smoke(s.shader, 30), sparks(s.shader, 5);
    system_model system;
    system.effects = {&smoke, &sparks};
    const matrix_43T at = {{{1, 0, 0, 3}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    EXPECT_TRUE(rimpl.rsg_render_single_system(&at, gtl::intrusive_ptr<urender::model>(&system)))
        << "no textures to wait for";
    const std::vector<std::string> lines =
        recorded({"set_effect", "set_viewport", "set_w43", "set_geometry 16", "draw_instanced"});
    ASSERT_EQ(lines.size(), 12u);
    for (u32 effect = 0; effect < 2; ++effect) {
        const std::vector<std::string> one(lines.begin() + 6 * effect, lines.begin() + 6 * effect + 6);
        EXPECT_EQ(one[0], "set_viewport 0 0 640 480 0 0.04") << "HUD mode";
        EXPECT_EQ(one[1], "set_effect effect 0") << "the first technique";
        EXPECT_EQ(one[2].substr(0, 12), "set_w43 1 3 ") << "the given transform";
        EXPECT_EQ(one[3].substr(0, 15), "set_geometry 16");
        // 27 characters take in the particle count; the space after the 5 rules out a count such
        // as 50.
        EXPECT_EQ(one[4].substr(0, 27), effect == 0 ? "draw_instanced 4 0 4 0 2 30" : "draw_instanced 4 0 4 0 2 5 ")
            << "the effects in order";
        EXPECT_EQ(one[5], "set_viewport 0 0 640 480 0 1") << "back to mode 0";
    }
    EXPECT_EQ(urender::hudmode.mode, 0);

    shader_with_materials plain(0x30);
    mesh_model* mesh = model(plain);
    // The return value stays true when there is nothing to draw: for a model of another kind, a
    // system without effects and a null model.
    EXPECT_TRUE(rimpl.rsg_render_single_system(&at, gtl::intrusive_ptr<urender::model>(mesh)));
    system.effects.clear();
    EXPECT_TRUE(rimpl.rsg_render_single_system(&at, gtl::intrusive_ptr<urender::model>(&system)));
    EXPECT_TRUE(rimpl.rsg_render_single_system(&at, nullptr));
    urender::meshes().serial_update();  // the models' last releases handed them to the renderer
    EXPECT_TRUE(recorded({"set_effect", "draw"}).empty()) << "a static mesh and an empty system draw nothing";
}

// A HUD whose post pass adds one item to the context's forward list.
class post_hud final : public support::null_hud {
public:
    r_item_std post_item;

    void render_post(gather_context& context, const engine_camera&) override
    {
        EXPECT_TRUE(context.items_forward.push_back(post_item));
    }
};

TEST_F(drawing, the_huds_post_items_are_drawn_after_the_scene_in_the_huds_perspective)
{
    ASSERT_TRUE(rimpl.create());
    // The window belongs to the engine, so its size is kept and put back; 640 by 480 fixes the
    // aspect ratio used below.
    const u32 width = engine.window().width(), height = engine.window().height();
    engine.window().on_resized(640, 480);
    shader_with_materials s(0x40);
    post_hud hud;
    hud.post_item = item(model(s), 1, 4);
    support::plain_game game;
    game.hud = &hud;
    support::frame_level level;
    g_game = &game;
    g_level = &level;
    r_flags |= r_flags_no_sector;
    recorder.device.clear();
    rimpl.render(0);
    r_flags &= ~r_flags_no_sector;
    // The globals point at objects on this stack, so they are cleared before one of the later
    // ASSERTs can leave the test.
    g_level = nullptr;
    g_game = nullptr;
    engine.window().on_resized(width, height);
    const std::vector<std::string> lines = recorded({"set_p", "set_effect shader64", "set_w43", "draw_indexed"});
    rimpl.destroy();

    const auto drawn = std::find(lines.begin(), lines.end(), "set_effect shader64 0");
    ASSERT_NE(drawn, lines.end()) << "the post item is drawn";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "set_effect shader64 0"), 1);
    ASSERT_GT(drawn - lines.begin(), 0);
    // drawn[3] is read below, so four lines from the found one on must exist, just as the check
    // before covers *(drawn - 1).
    ASSERT_GE(lines.end() - drawn, 4);
    char hud_p[64];
    // The tangent of half the field of view: degrees * pi / 360 is half the angle in radians. With
    // 90 degrees, t would be 1 and the first term of the projection 1 / (640 / 480) = 0.75.
    const float t = std::tan(r_base_fov * 3.14159265f / 360.0f);
    std::snprintf(hud_p, sizeof hud_p, "set_p %g 0", 1.0f / (t * 640.0f / 480.0f));
    EXPECT_EQ(*(drawn - 1), hud_p) << "the HUD's perspective, far plane 100";
    EXPECT_EQ(drawn[1].substr(0, 12), "set_w43 1 4 ");
    EXPECT_EQ(drawn[2], "draw_indexed 4 0 24 0 12");
    EXPECT_NE(drawn[3], hud_p) << "the camera's projection again";
    EXPECT_EQ(drawn[3].substr(0, 6), "set_p ");
}

} // namespace rsg_draw_test
