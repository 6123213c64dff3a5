// The mesh server without a device: models read into the shared buffers'
// memory copies, the caches, the compaction, presets and preset links, the
// deferred destruction, and the level's render data from packed files.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "animation/animation_fixtures.h"
#include "core/fs/reader.h"
#include "level/level_render_writer.h"
#include "support/log_capture.h"
#include "models/model_writer.h"
#include "uRender/front/crender.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_names.h"
#include "uRender/models/model_std.h"
#include "uRender/models/soft_model.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using urender::load_params;
using urender::mesh_server;
using urender::model_ptr;
using urender::reader_ptr;

// Runs the mesh server in plain memory: render model files are built as bytes, handed over through
// readers, and checked in the server's vertex and index memory, its name lookups, its reference
// counts and its log lines. The fixture constructs the server that meshes() returns before each
// test and destructs it afterwards, and it puts g_render back, because some tests replace it to
// get deferred destruction. The level tests build on that fixture: write_level packs a level, then
// load_level names it and loads its material map and contents, and unload ends the round. Tests of
// preset links and model names need no server.
constexpr u32 test_vertices = 4096;
constexpr u32 test_indices = 8192;

// The reader gets its own copy of the bytes, so it does not depend on the caller's vector, which
// is often a temporary.
reader_ptr reader_of(const vfx::bytes& data)
{
    // At least one byte is requested even for empty data; the reader is still told the true size,
    // 0.
    void* copy = memory().main_realloc(nullptr, u32(data.size() ? data.size() : 1), 16, "test");
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!data.empty())
        std::memcpy(copy, data.data(), data.size());
    return reader_ptr(new vfs::autofree_reader(copy, s32(data.size())));
}

// The cast is unchecked, so the caller must know that the model really is a model_std. The result
// is borrowed: it lives only as long as something holds the model.
urender::model_std* as_std(const model_ptr& made) { return static_cast<urender::model_std*>(made.get()); }

class mesh_server_test : public animation_test::packed_content {
protected:
    // The capacities are given in bytes: 4096 vertices of 32 bytes are 131072, and 8192 indices of
    // 2 bytes are 16384.
    mesh_server_test() { server()._construct(test_vertices * 32, test_indices * 2); }
    ~mesh_server_test() override
    {
        // Doing this in the destructor also covers a test that a failed ASSERT left early with
        // g_render still changed.
        g_render = m_saved_render;
        server()._destruct();
    }

    static mesh_server& server() { return urender::meshes(); }

    // The load_params stay local, so a test that wants the result or version the server writes
    // back has to call create_model itself.
    model_ptr load(const vfx::render_model_file& file, const char* name = "box", u32 flags = 0)
    {
        load_params params;
        params.name = str_shared(name);
        params.flags = flags;
        return server().create_model(str_shared(name), reader_of(vfx::render_model_bytes(file)), params);
    }

    // Initialized before the constructor's body and before the test runs, so it holds the value
    // from before a test changes g_render.
    urender::server* const m_saved_render = g_render;
};

TEST_F(mesh_server_test, make_models_of_the_mesh_servers_kinds_only)
{
    for (u32 kind : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 127u}) {
        const urender::base_ptr made = server().create_model(kind);
        // Of the kinds tried, 6, 7, 9, 10, 14 and 127 must come back empty.
        const bool served = kind <= 5 || kind == 8 || kind == 11 || kind == 12 || kind == 13;
        EXPECT_EQ(bool(made), served) << kind;
        if (made) {
            EXPECT_EQ(made->kind(), kind);
        }
    }
}

TEST_F(mesh_server_test, a_soft_body_file_gives_its_material_and_each_instance_starts_without_data)
{
    vfx::render_model_file file = vfx::box_model(1.0f);
    file.kind = 8;
    // The file carries no geometry and still loads as a soft body; the same lack makes a static
    // model fail in the tests below.
    file.write_geometry = false;
    file.shader = "deffer_%s";
    const model_ptr made = load(file, "cloth", load_params::share);
    ASSERT_TRUE(made);
    urender::soft_data* soft = made->s_control();
    ASSERT_NE(soft, nullptr);
    EXPECT_NE(soft->engine_material(), 0xFFFF);
    EXPECT_FALSE(soft->initialized());
    urender::model_base* base = made->dcast_model_base();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->kind(), urender::model_kind::soft_body);
    EXPECT_FALSE(base->valid_mesh());
    // instance() returns a raw pointer, and the model_ptr takes hold of it at once so that the new
    // model is released with the test.
    const model_ptr copy(base->instance());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), made.get()) << "every soft body gets its own model";
    EXPECT_EQ(copy->s_control()->engine_material(), soft->engine_material());
    EXPECT_EQ(copy->name(), made->name());
}

TEST_F(mesh_server_test, read_a_static_model_into_the_shared_buffers)
{
    const vfx::render_model_file file = vfx::box_model(2.0f);
    // Kept in a variable because create_model writes its result and the file's version back into
    // it.
    load_params params;
    params.name = str_shared("box");
    const model_ptr made =
        server().create_model(str_shared("box"), reader_of(vfx::render_model_bytes(file)), params);
    ASSERT_TRUE(made);
    EXPECT_EQ(params.result, 1u);
    EXPECT_EQ(params.version, 23u);
    // A box has 8 shared corners and 12 triangles, hence the 36 indices compared below.
    EXPECT_EQ(made->get_v_count(), 8u);
    EXPECT_EQ(made->get_f_count(), 12u);
    // The argument of box_model is the edge length: an edge of 2 centred on the origin reaches
    // from -1 to 1.
    EXPECT_FLOAT_EQ(made->bounding_box.max.x, 1.0f);
    EXPECT_EQ(server().cached_model_count(), 0u) << "a model read from a caller's reader is not cached";
    const urender::model_mesh& mesh = *as_std(made)->mesh();
    // first_vertex and first_index count elements, not bytes, so they are multiplied by the 32
    // bytes of a vertex and the 2 bytes of an index.
    EXPECT_EQ(0, std::memcmp(server().vertex_bytes() + mesh.first_vertex * 32, file.vertices.data(), 8 * 32));
    EXPECT_EQ(0, std::memcmp(server().index_bytes() + mesh.first_index * 2, file.indices.data(), 36 * 2));
    // Meshes are found by name even though the model itself was not cached; the two lookups are
    // separate.
    EXPECT_EQ(server().mesh_search(str_shared("box")).get(), &mesh);
    EXPECT_FALSE(server().mesh_search(str_shared("")));
}

// A box whose chunks are written by hand after the header and material.
vfx::bytes with_chunks(const std::vector<std::pair<u32, vfx::bytes>>& chunks)
{
    vfx::render_model_file file = vfx::box_model(1.0f);
    // Leaves out the box's own vertices and indices, so the chunks passed in are the only geometry
    // in the file.
    file.write_geometry = false;
    vfx::bytes out = vfx::render_model_bytes(file);
    vfx::chunk_file more;
    for (const auto& [id, data] : chunks)
        more.chunk(id, data);
    // A chunk file is a plain run of chunks, so appending a second run gives one valid file.
    out.insert(out.end(), more.get().begin(), more.get().end());
    return out;
}

// Packs each value into four bytes, low byte first: le32s({3, 9}) gives 03 00 00 00 09 00 00 00.
vfx::bytes le32s(std::initializer_list<u32> values)
{
    vfx::bytes out;
    for (u32 v : values)
        vfx::put_le32(out, v);
    return out;
}

TEST_F(mesh_server_test, refuse_damaged_models_with_a_line)
{
    vfx::render_model_file past_index = vfx::box_model(1.0f);
    // The box's vertices are numbered 0 to 7, so 8 is the smallest index that is out of range.
    past_index.indices[4] = 8;
    vfx::render_model_file too_big = vfx::box_model(1.0f);
    // One vertex more than the shared buffer holds. The indices stay valid, so the size is the
    // only reason to refuse this file.
    too_big.vertices.resize(test_vertices + 1);
    vfx::render_model_file piece = vfx::box_model(1.0f);
    // No level is loaded in this test, so there is no level mesh for the piece to lie in.
    piece.piece = vfx::level_piece{3, 0, 4, 0, 6};
    vfx::bytes material;
    for (const char* text : {"t", "s", "m", "k"})
        vfx::put_stringz(material, text);
    vfx::chunk_file no_flags;
    // The material chunk stops right after its four texts, where the flags would follow.
    no_flags.chunk(1, {23, 0, 0xFF, 0xFF}).chunk(2, material);
    vfx::bytes two_vertices = le32s({3, 9});
    // 64 bytes are two vertices of 32 bytes, while the count in front of them says 9.
    two_vertices.resize(two_vertices.size() + 64);
    struct damage {
        const char* what;
        vfx::bytes data;
        const char* line;
    };
    // Each row pairs a damaged file with part of the log line it must cause, so a refusal for the
    // wrong reason fails too.
    const damage cases[] = {
        {"no indices", with_chunks({{3, le32s({3, 0})}}), "has no vertices or no indices"},
        {"an index past the vertices", vfx::render_model_bytes(past_index), "chunk is damaged"},
        {"more vertices than the chunk holds", with_chunks({{3, two_vertices}, {4, le32s({0})}}), "chunk is damaged"},
        {"more indices than the chunk holds", with_chunks({{3, le32s({3, 0})}, {4, le32s({30})}}), "chunk is damaged"},
        {"a material without its flags", no_flags.get(), "material chunk ends early"},
        {"more than the buffers hold", vfx::render_model_bytes(too_big), "does not fit"},
        {"a piece without a level mesh", vfx::render_model_bytes(piece), "outside the level mesh"},
    };
    for (const damage& c : cases) {
        // A new capture for each case, so a line logged for an earlier one cannot satisfy this
        // check.
        support::log_capture log;
        load_params params;
        EXPECT_FALSE(server().create_model(str_shared("bad"), reader_of(c.data), params)) << c.what;
        EXPECT_TRUE(log.has(c.line)) << c.what;
    }
    // Checked once after all the cases: room kept by any one of them would still show here.
    EXPECT_EQ(server().used_vertices(), 0u) << "refused meshes take no room";
}

TEST_F(mesh_server_test, keep_the_header_material_when_the_material_texts_are_unterminated)
{
    vfx::chunk_file file;
    // Three letters without a closing zero, so not even the first text can be read.
    file.chunk(1, {23, 0, 0xFF, 0xFF}).chunk(2, {'a', 'b', 'c'});
    support::log_capture log;
    load_params params;
    params.flags = 0;
    const model_ptr made = server().create_model(str_shared("plain"), reader_of(file.get()), params);
    // The bad texts only cause a log line; the model is refused because the file has no geometry
    // chunks.
    EXPECT_FALSE(made) << "no geometry";
    EXPECT_TRUE(log.has("no terminated texts"));
}

TEST_F(mesh_server_test, load_no_mesh_when_the_material_flags_say_so)
{
    vfx::render_model_file file = vfx::box_model(1.0f);
    // The box's geometry is in the file, but this flag makes the server skip it. The model is
    // still made, unlike one whose geometry is missing.
    file.material_flags = 8;
    const model_ptr made = load(file);
    ASSERT_TRUE(made);
    EXPECT_FALSE(as_std(made)->valid_mesh());
    EXPECT_EQ(server().mesh_count(), 0u);
}

TEST_F(mesh_server_test, share_a_mesh_by_name_unless_reloading)
{
    const model_ptr first = load(vfx::box_model(1.0f), "box", 1);
    const model_ptr second = load(vfx::box_model(1.0f), "box", 1);
    EXPECT_EQ(as_std(first)->mesh(), as_std(second)->mesh());
    // 5 is the 1 used above plus the bit 4, and that bit forces a new mesh although one of the
    // same name is alive.
    const model_ptr third = load(vfx::box_model(1.0f), "box", 5);
    EXPECT_NE(as_std(first)->mesh(), as_std(third)->mesh());
    // Both meshes now exist under one name. The first two models keep theirs, and the lookup gives
    // the newer one.
    EXPECT_EQ(server().mesh_search(str_shared("box")), as_std(third)->mesh()) << "the most recent mesh";
}

TEST_F(mesh_server_test, close_holes_by_moving_later_meshes_down)
{
    // Each box takes 8 vertices and 36 indices, so a, b and c start at vertices 0, 8 and 16 and at
    // indices 0, 36 and 72.
    model_ptr a = load(vfx::box_model(1.0f), "a");
    model_ptr b = load(vfx::box_model(2.0f), "b");
    vfx::render_model_file c_file = vfx::box_model(3.0f);
    model_ptr c = load(c_file, "c");
    // Held directly, so the mesh's new offsets can be read after the compaction.
    urender::mesh_ptr c_mesh = as_std(c)->mesh();
    ASSERT_EQ(c_mesh->first_vertex, 16u);
    // Leaves a hole at vertices 8 to 15 and indices 36 to 71, between two living meshes.
    b = nullptr;
    server().meshes_gc();
    EXPECT_EQ(server().mesh_count(), 2u);
    // c slides down by the size of b, from vertex 16 to 8 and from index 72 to 36. Whoever draws a
    // mesh must therefore read its offsets after the compaction, not remember them from before.
    EXPECT_EQ(c_mesh->first_vertex, 8u);
    EXPECT_EQ(c_mesh->first_index, 36u);
    EXPECT_EQ(0, std::memcmp(server().vertex_bytes() + 8 * 32, c_file.vertices.data(), 8 * 32));
    c = nullptr;
    // The model's reference is not the only one: while c_mesh holds the mesh, it is alive and
    // keeps its room.
    c_mesh = nullptr;
    server().meshes_gc();
    // Only a is left, with its 8 vertices.
    EXPECT_EQ(server().used_vertices(), 8u);
    EXPECT_EQ(0, std::memcmp(server().vertex_bytes() + 8 * 32, c_file.vertices.data(), 8 * 32))
        << "a dead mesh at the end is freed where it lies";
}

TEST_F(mesh_server_test, destroy_dying_models_in_the_serial_update)
{
    // With the renderer in g_render, a model whose last reference goes is queued instead of
    // destroyed on the spot.
    g_render = &rimpl;
    model_ptr made = load(vfx::box_model(1.0f));
    urender::mesh_ptr mesh = as_std(made)->mesh();
    made = nullptr;
    // One reference is the local variable's and the other belongs to the queued model. The
    // server's own list adds none.
    EXPECT_EQ(mesh->ref_count(), 2) << "the model waits for the main thread";
    // Destroys the queued model, which lets go of its mesh and leaves only the test's reference.
    server().serial_update();
    EXPECT_EQ(mesh->ref_count(), 1);
}

// A scaled prop's update runs at every frame: each call scales the box of
// the file, never the box of the last call.
TEST_F(mesh_server_test, scale_the_loaded_box_about_the_origin_at_every_call)
{
    vfx::render_model_file file = vfx::box_model(2.0f);
    // The box lies off the origin on purpose: doubling 1 to 3 about the origin gives 2 to 6, while
    // doubling it about its own centre would give 0 to 4.
    file.box_min[0] = 1;
    file.box_max[0] = 3;
    const model_ptr made = load(file);
    // Doubles x and also moves by 5 on each axis. The expected maximum is 3 * 2 = 6 and not 11, so
    // the translation must not enter the box.
    _matrix xform{{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 5, 5, 1}};
    for (int call = 0; call < 3; ++call) {
        made->update_visy(&xform);
        EXPECT_FLOAT_EQ(made->bounding_box.min.x, 2) << "call " << call;
        EXPECT_FLOAT_EQ(made->bounding_box.max.x, 6) << "call " << call;
        EXPECT_FLOAT_EQ(made->bounding_sphere.c.x, 4) << "call " << call;
    }
    EXPECT_FLOAT_EQ(made->bounding_box.max.y, 1);
    // 3 * 0.5 = 1.5 from the file's box; scaling the last result instead would give 6 * 0.5 = 3.
    const _matrix half{{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    made->update_visy(&half);
    EXPECT_FLOAT_EQ(made->bounding_box.max.x, 1.5f) << "from the file's box, not the doubled one";
    // Without a transform the box stays as the last call left it.
    made->update_visy(nullptr);
    EXPECT_FLOAT_EQ(made->bounding_box.max.x, 1.5f);
    // An instance keeps the file's box too.
    const model_ptr copy(as_std(made)->instance());
    // The instance is made while the box ends at 1.5. Reaching 6 shows that it scales the file's
    // 3, since 1.5 would give 3.
    copy->update_visy(&xform);
    EXPECT_FLOAT_EQ(copy->bounding_box.max.x, 6);
}

// The game half scales a prop's box while the gathering reads it: each read
// is one whole box and its sphere (the writer alternates scales of 2 and
// 0.5, so the values stay exact and every box keeps its sphere's centre).
TEST_F(mesh_server_test, the_gathering_reads_a_whole_box_while_the_game_half_scales_it)
{
    vfx::render_model_file file = vfx::box_model(2.0f);
    file.box_min[0] = 1;
    file.box_max[0] = 3;
    const model_ptr made = load(file);
    urender::model_base& prop = *as_std(made);
    // Growing gives 2 to 6 with centre 4 and shrinking gives 0.5 to 1.5 with centre 1, so a box
    // paired with the other write's sphere cannot pass the comparison.
    const _matrix grow{{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const _matrix shrink{{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The file's sphere is not the box's: one update first.
    prop.update_visy(&shrink);
    std::atomic<bool> done{false};
    std::thread game([&] {
        // The last round is 4999, which is odd, so the final write is the shrink that the check
        // after the join expects.
        for (int round = 0; round < 5000; ++round)
            prop.update_visy(round % 2 ? &shrink : &grow);
        done = true;
    });
    bool whole = true;
    while (!done && whole) {
        const urender::model_base::bounds now = prop.read_bounds();
        // Exact equality is fine here, because these halves and doubles have no rounding error.
        whole = now.sphere.c.x == (now.box.min.x + now.box.max.x) * 0.5f;
    }
    // The loop can end on a bad read while the writer is still running. The thread must be joined
    // before it and the locals it uses are destroyed, and before the box is read directly.
    game.join();
    EXPECT_TRUE(whole) << "a box of one write, a sphere of another";
    EXPECT_FLOAT_EQ(prop.bounding_box.max.x, 1.5f) << "the last write's scale of the file's box";
}

// Counts its updates in a way that shows the argument: a call without a transform adds 1 and one
// with a transform adds 100. A total of 1 therefore means exactly one call, with null.
class counting_model final : public urender::model {
public:
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return nullptr; }
    void update_visy(const _matrix* xform) override { updates += xform ? 100 : 1; }
    // Atomic because the updates run as jobs, possibly on other threads than the one that reads
    // the count.
    std::atomic<int> updates{0};

private:
    str_shared m_name{"counted"};
};

TEST_F(mesh_server_test, run_the_frames_deferred_visibility_updates_as_jobs)
{
    std::vector<gtl::intrusive_ptr<counting_model>> queued;
    for (int i = 0; i < 5; ++i) {
        queued.emplace_back(new counting_model);
        server().queue_visibility(queued.back().get());
    }
    // Models are queued into one list and jobs are started from the other, so nothing may start
    // before the lists are swapped.
    server().start_visibility_jobs();
    EXPECT_FALSE(server().visibility_jobs_running()) << "the frame's list is still collecting";
    server().swap_visibility_lists();
    server().start_visibility_jobs();
    // The waiting thread lends itself to the pool instead of only spinning.
    while (server().visibility_jobs_running())
        engine.pool().help();
    for (const auto& model : queued)
        EXPECT_EQ(model->updates.load(), 1);
    // The second swap follows the end of the jobs, as it empties the list they worked from. After
    // it only the test's vector holds the models.
    server().swap_visibility_lists();
    EXPECT_EQ(queued[0]->ref_count(), 1) << "the work list let its models go";
}

// ---- presets ------------------------------------------------------------------------

TEST_F(mesh_server_test, read_presets_in_every_version)
{
    // The fourth field marks a modificator. The mixed case in the first item is there to show that
    // the texture name is lowered.
    const std::vector<vfx::render_preset> presets = {
        {"red", "hits", "voice", 0, {{"Body", "Red_Tex", ""}}},
        {"dirty", "", "", 1, {{"body", "", "dirt"}}},
    };
    struct version_case {
        u8 version;
        u32 presets, modificators, items;
        const char* hit_preset;
        const char* voice;
    };
    // The same two entries are written in five versions, and the rows show what is read back: 11
    // gives neither hit preset nor items, 12 adds the hit preset, 16 the items, 21 the voice, and
    // 23 puts the modificator in its own list instead of among the presets.
    for (const version_case& c : {version_case{11, 2, 0, 0, "", ""}, version_case{12, 2, 0, 0, "hits", ""},
                                  version_case{16, 2, 0, 1, "hits", ""}, version_case{21, 2, 0, 1, "hits", "voice"},
                                  version_case{23, 1, 1, 1, "hits", "voice"}}) {
        vfx::render_model_file file = vfx::box_model(1.0f);
        file.version = c.version;
        file.presets = presets;
        load_params params;
        // A name for each version keeps the cache entries apart, so the lookup below can only find
        // the presets just read.
        params.name = str_shared(("p" + std::to_string(c.version)).c_str());
        params.flags = 1;
        const urender::presets_ptr read = server().create_mpresets(reader_of(vfx::render_model_bytes(file)), params);
        ASSERT_TRUE(read) << int(c.version);
        EXPECT_EQ(read->presets.size(), c.presets) << int(c.version);
        EXPECT_EQ(read->modificators.size(), c.modificators) << int(c.version);
        EXPECT_EQ(read->presets[0].items.size(), c.items) << int(c.version);
        EXPECT_STREQ(read->presets[0].hit_preset.c_str(), c.hit_preset);
        EXPECT_STREQ(read->presets[0].voice.c_str(), c.voice);
        if (c.items) {
            EXPECT_STREQ(read->presets[0].items[0].texture.c_str(), "red_tex") << "lower case";
        }
        urender::presets_ptr found;
        EXPECT_TRUE(server().find_mpresets(params.name, found));
        EXPECT_EQ(found, read);
    }
}

TEST_F(mesh_server_test, cache_an_absent_presets_chunk_and_refuse_a_damaged_one)
{
    load_params params;
    params.name = str_shared("none");
    EXPECT_FALSE(server().create_mpresets(reader_of(vfx::render_model_bytes(vfx::box_model(1))), params));
    urender::presets_ptr found;
    // A true result with an empty pointer means the model is known to have no presets, so the
    // caller must check the pointer as well as the return value.
    EXPECT_TRUE(server().find_mpresets(params.name, found));
    EXPECT_FALSE(found);

    vfx::chunk_file damaged;
    damaged.chunk(1, {23, 0}).chunk(32, {0xFF, 0xFF, 'a', 0});
    support::log_capture log;
    params.name = str_shared("damaged");
    EXPECT_FALSE(server().create_mpresets(reader_of(damaged.get()), params));
    EXPECT_TRUE(log.has("presets are damaged"));
}

TEST(tpreset_link, substitute_the_modificator_over_the_preset_and_log_missing_names)
{
    urender::presets_ptr presets(new urender::model_presets);
    urender::tpreset red, red_again, dirty;
    // Two presets share a name but differ in their texture for "body", so the result shows which
    // one was taken.
    red.name = red_again.name = str_shared("red");
    (void)red.items.push_back({str_shared("body"), str_shared("red_tex"), str_shared("")});
    (void)red.items.push_back({str_shared(""), str_shared("empty_tex"), str_shared("")});
    (void)red_again.items.push_back({str_shared("body"), str_shared("other"), str_shared("")});
    dirty.name = str_shared("dirty");
    (void)dirty.items.push_back({str_shared("body"), str_shared(""), str_shared("dirt")});
    (void)presets->presets.push_back(red);
    (void)presets->presets.push_back(red_again);
    (void)presets->modificators.push_back(dirty);

    urender::tpreset_link link;
    link.preset_name = str_shared("red");
    link.modificator_name = str_shared("dirty");
    link.assign(nullptr, presets);
    // The link points at the entry inside the presets' own array, not at a copy.
    ASSERT_EQ(link.preset, &presets->presets[0]) << "the first of a name";
    str_shared texture("base_tex"), shader("base_shader");
    // The preset sets only the texture and the modificator only the shader. An empty text leaves
    // the value alone, so the pair becomes red_tex and dirt.
    link.subst_material(str_shared("body"), texture, shader);
    EXPECT_STREQ(texture.c_str(), "red_tex");
    EXPECT_STREQ(shader.c_str(), "dirt");
    // subst_material changes its arguments in place, so the texture is reset before the next call.
    texture = "base_tex";
    link.subst_material(str_shared(""), texture, shader);
    EXPECT_STREQ(texture.c_str(), "empty_tex") << "an empty key matches only an empty item key";

    support::log_capture log;
    urender::tpreset_link missing;
    missing.preset_name = str_shared("blue");
    missing.modificator_name = str_shared("wet");
    missing.assign(nullptr, presets);
    // No model was passed to assign, hence the empty brackets for its name.
    EXPECT_TRUE(log.has("!!Can't find model preset [blue] in model []"));
    EXPECT_TRUE(log.has("!!Can't find model preset modificator [wet] in model []"));
}

TEST(model_names, split_and_build)
{
    struct name_case {
        const char* name;
        const char* base;
        const char* preset;
        const char* modifier;
    };
    // The last @ ends the base, so "a@b@red,dirty" splits into a@b, red and dirty. The comma
    // starts the modifier even when the preset before it is empty.
    for (const name_case& c : {name_case{"props\\box", "props\\box", "", ""}, name_case{"a@red", "a", "red", ""},
                               name_case{"a@b@red,dirty", "a@b", "red", "dirty"},
                               name_case{"a@,dirty", "a", "", "dirty"}}) {
        char base[model_name_item], preset[model_name_item], modifier[model_name_item];
        sz_split_model_name(c.name, base, preset, modifier);
        EXPECT_STREQ(base, c.base);
        EXPECT_STREQ(preset, c.preset);
        EXPECT_STREQ(modifier, c.modifier);
        // Building from the three parts must give back the exact name, including the @ in
        // "a@,dirty".
        EXPECT_STREQ(sz_build_model_name(base, preset, modifier).c_str(), c.name);
    }
    // A null part counts as an empty one, and with both empty no @ is added.
    EXPECT_STREQ(sz_build_model_name("a", nullptr, "").c_str(), "a");
}

// ---- the level's render data -------------------------------------------------------

class level_render_test : public mesh_server_test {
protected:
    // Packs a level, its prefetch list and one model. An override replaces only the packed
    // geometry file; m_geometry and the layout still describe the demo level, which lets a test
    // make the two disagree.
    void write_level(const std::vector<std::string>& prefetch, bool layout, const vfx::bytes& geometry_override = {})
    {
        vfx::geometry_layout where;
        // Fills in the layout as it writes the geometry, so it has to come before the prefetch
        // text that records it.
        m_geometry = vfx::geometry_bytes(vfx::demo_level_geometry(), &where);
        const std::string pf = vfx::prefetch_text(prefetch, layout ? &where : nullptr);
        vfx::chunk_file level;
        for (const auto& [id, data] : vfx::demo_level_render_chunks())
            level.chunk(id, data);
        m_level = level.get();
        pack({{"content\\maps\\l\\level", m_level},
              {"content\\maps\\l\\level.pf", vfx::bytes(pf.begin(), pf.end())},
              {"content\\maps\\l\\level.geom_pc", geometry_override.empty() ? m_geometry : geometry_override},
              {"content\\meshes\\crate.model", vfx::render_model_bytes(vfx::box_model(1.0f))}});
    }
    // The name and the folder are separate: another name still reads the files of l, which one
    // test uses to load a level that inherits nothing.
    void load_level(const char* name = "l")
    {
        server().set_level(str_shared(name), str_shared("content\\maps\\l\\"));
        const reader_ptr level = reader_of(m_level);
        // Both loads share one reader over the level's chunks, and the material map is read first.
        server().load_mtlmap(level);
        server().load(level, vfs::ropen("content\\maps\\l\\level.pf"));
    }

    vfx::bytes m_geometry;
    vfx::bytes m_level;
};

TEST_F(level_render_test, bring_in_the_geometry_by_both_paths)
{
    // With a layout the prefetch file says where the geometry lies; without one the server has to
    // find it in the file by itself. Both must give the same buffers.
    for (bool layout : {true, false}) {
        write_level({"crate"}, layout);
        support::log_capture log;
        load_level();
        const urender::mesh_ptr& level = server().level_mesh();
        ASSERT_TRUE(level) << layout;
        // The demo level's floors and walls, and a hierarchy of them for
        // each of its two sectors.
        const vfx::level_geometry geometry = vfx::demo_level_geometry();
        const u32 vertices = u32(geometry.vertices.size()), indices = u32(geometry.indices.size());
        EXPECT_EQ(level->vertex_count, vertices);
        EXPECT_EQ(level->triangle_count, indices / 3);
        // The vertices start 8 bytes into the geometry file, and 8 more bytes stand between their
        // end and the indices.
        EXPECT_EQ(0, std::memcmp(server().vertex_bytes() + level->first_vertex * 32, m_geometry.data() + 8,
                                 vertices * 32));
        EXPECT_EQ(0, std::memcmp(server().index_bytes() + level->first_index * 2,
                                 m_geometry.data() + 8 + vertices * 32 + 8, indices * 2));
        ASSERT_EQ(server().static_model_count(), 6u);
        EXPECT_EQ(server().static_model(0)->get_f_count(), 2u);
        EXPECT_EQ(server().static_model(1)->get_f_count(), 2u);
        EXPECT_EQ(server().level_material_count(), 4u);
        EXPECT_FALSE(log.has("does not match its layout"));
        // Ends this round before the next path is tried; the reference to the level mesh taken
        // above must not be used after it.
        server().unload();
    }
}

TEST_F(level_render_test, read_the_whole_file_when_the_layout_misses_it)
{
    vfx::chunk_file shifted;
    // A foreign chunk at the front moves all that follows, so the recorded places no longer fit
    // the file.
    shifted.chunk(7, {1, 2, 3, 4});
    vfx::geometry_layout where;
    const vfx::bytes plain = vfx::geometry_bytes(vfx::floor_geometry(4.0f), &where);
    vfx::bytes moved = shifted.get();
    moved.insert(moved.end(), plain.begin(), plain.end());
    write_level({}, true, moved);
    support::log_capture log;
    load_level();
    EXPECT_TRUE(log.has("does not match its layout"));
    ASSERT_TRUE(server().level_mesh());
    // Four vertices are those of the single floor in the packed file, not of the demo level that
    // the layout describes.
    EXPECT_EQ(server().level_mesh()->vertex_count, 4u);
}

TEST_F(level_render_test, refuse_pieces_without_level_geometry)
{
    // Three bytes cannot hold a chunk, so there is no level mesh, and the pieces that refer to it
    // are refused with a line of their own.
    write_level({}, false, vfx::bytes{1, 2, 3});
    support::log_capture log;
    load_level();
    EXPECT_FALSE(server().level_mesh());
    EXPECT_TRUE(log.has("has no geometry"));
    EXPECT_TRUE(log.has("outside the level mesh"));
}

TEST_F(level_render_test, inherit_listed_models_and_discard_the_rest)
{
    g_render = &rimpl;
    write_level({"crate"}, true);
    load_params params;
    params.name = str_shared("crate");
    // With no reader given, the server opens the file by name from content\meshes. The returned
    // pointer is dropped at once, which leaves the model to the cache alone.
    ASSERT_TRUE(server().create_model(str_shared("crate"), nullptr, params));
    EXPECT_EQ(params.result, 1u);
    const model_ptr again = server().create_model(str_shared("crate"), nullptr, params);
    // 1 stood for a model read from its file, 2 stands for one served from the cache.
    EXPECT_EQ(params.result, 2u);
    EXPECT_EQ(again->ref_count(), 2) << "only the cache held it: the model itself";
    const model_ptr instance = server().create_model(str_shared("crate"), nullptr, params);
    EXPECT_NE(instance, again) << "held elsewhere: an instance";
    support::log_capture log_missing;
    params.name = str_shared("gone");
    EXPECT_FALSE(server().create_model(str_shared("gone"), nullptr, params));
    EXPECT_TRUE(log_missing.has("!G Can't find model file 'content\\meshes\\gone.model'."));
    support::log_capture log;
    // The prefetch list names crate, which is already in memory, so it is inherited and nothing is
    // left to preload or discard.
    load_level();
    EXPECT_TRUE(log.has("* 1 models inherited from previous level"));
    EXPECT_TRUE(log.has("* 0 models will be preloaded"));
    EXPECT_TRUE(log.has("* 0 models will be discarded"));
    server().unload();
    support::log_capture afresh;
    // Under an empty name the cached model is not carried over, although the list still names it,
    // and it is counted as discarded.
    load_level("");
    EXPECT_TRUE(afresh.has("* 0 models inherited from previous level"));
    EXPECT_TRUE(afresh.has("* 1 models will be discarded"));
    server().unload();
}

} // namespace
