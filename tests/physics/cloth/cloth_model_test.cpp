// Soft-model files and cloth models: every version in both byte orders
// reads to the same vertices; the box, re-centring, top vertices and the
// shortest edge; the registry shares one model per name and loads it from
// the content; refused files register an empty model with one "!" line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics/cloth/cloth_model.h"
#include "physics/cloth/packed_files.h"
#include "physics/collection/nxu_stream.h"
#include "physics/world/nx_world.h"
#include "models/physics_writers.h"
#include "support/log_capture.h"

namespace cloth_test {

// The header read from the bytes through the byte-swapping stream.
bool read(const vfx::bytes& file, cloth_model_header& out)
{
    // The block points at the caller's bytes, so the file has to outlive the stream.
    const ph_file_data block{file.data(), u32(file.size())};
    NxuInputStream* stream = NxuStreamFactory::getInputStream(nxu_binary, nullptr, 0, &block);
    // The result is kept rather than returned at once, so that the stream is released for refused
    // files too.
    const bool ok = read_cloth_header(stream, out);
    NxuStreamFactory::releaseStream(stream);
    return ok;
}

vfx::soft_model_file sheet()
{
    // A small sheet of 2 x 2 squares: 3 x 3 = 9 vertices and 2 x 2 x 6 = 24 indices.
    return vfx::soft_sheet(2, 2, 2, 2);
}

TEST(soft_model_file, every_version_in_either_byte_order_reads_the_same_vertices)
{
    const vfx::soft_model_file source = sheet();
    // Six versions in two byte orders make twelve files from one source, so any difference in what
    // is read comes from the version or the byte order.
    for (u32 version = 0; version <= 5; ++version) {
        for (bool big : {false, true}) {
            SCOPED_TRACE(std::to_string(version) + (big ? " big" : " little"));
            vfx::soft_model_file file = source;
            file.version = version;
            file.big_endian = big;
            file.second = 77;
            cloth_model_header header;
            ASSERT_TRUE(read(vfx::soft_model_bytes(file), header));
            EXPECT_EQ(header.version, version);
            EXPECT_EQ(header.second, 77u);
            ASSERT_EQ(header.indices.size(), source.indices.size());
            ASSERT_EQ(header.vertices.size(), source.vertices.size());
            for (u32 i = 0; i < source.indices.size(); ++i)
                EXPECT_EQ(header.indices[i], source.indices[i]);
            for (u32 i = 0; i < source.vertices.size(); ++i) {
                // Compared exactly, without a tolerance: the values are only stored and swapped,
                // never calculated with.
                EXPECT_EQ(header.vertices[i].x, source.vertices[i].position[0]);
                EXPECT_EQ(header.vertices[i].y, source.vertices[i].position[1]);
                EXPECT_EQ(header.vertices[i].normal.z, source.vertices[i].normal[2]);
                EXPECT_EQ(header.vertices[i].u, source.vertices[i].u);
                EXPECT_EQ(header.vertices[i].v, source.vertices[i].v);
            }
            // The parameter block as far as the version has it.
            EXPECT_EQ(header.flags[0], version >= 1 ? 1 : 0);
            // A field that the version does not have yet reads as zero. Version 2, for example,
            // gives 2 in params[3] but still 0 in params[5].
            EXPECT_FLOAT_EQ(header.params[3], version >= 2 ? 2.0f : 0.0f);
            EXPECT_FLOAT_EQ(header.params[5], version >= 3 ? 3.0f : 0.0f);
        }
    }
}

TEST(soft_model_file, refusals)
{
    struct refusal {
        const char* what;
        vfx::soft_model_file file;
    };
    std::vector<refusal> cases;
    vfx::soft_model_file f = sheet();
    // 0x10000 is 65,536, the first count over the limit. The written count is set apart from the
    // index data, which stays as it was.
    f.index_count = 0x10000;
    cases.push_back({"an index count past 65,535", f});
    // Every case starts again from a good sheet, so that it is refused for one reason alone.
    f = sheet();
    f.vertex_count = 0x10000;
    cases.push_back({"a vertex count past 65,535", f});
    f = sheet();
    // The file claims 10 vertices and holds 9.
    f.vertex_count = u32(f.vertices.size() + 1);
    cases.push_back({"more vertices than the data", f});
    f = sheet();
    // Leaves 23 indices, so the last triangle lacks a corner.
    f.indices.pop_back();
    cases.push_back({"an index count not a multiple of 3", f});
    f = sheet();
    // With 9 vertices the valid indices are 0 to 8, so 9 is the first one out of range.
    f.indices[4] = u16(f.vertices.size());
    cases.push_back({"an index past the vertices", f});
    for (refusal& c : cases) {
        SCOPED_TRACE(c.what);
        cloth_model_header header;
        EXPECT_FALSE(read(vfx::soft_model_bytes(c.file), header));
        // A refused file must leave nothing half read: callers may take empty lists to mean that
        // there is no model.
        EXPECT_TRUE(header.indices.empty());
        EXPECT_TRUE(header.vertices.empty());
    }
    const vfx::bytes whole = vfx::soft_model_bytes(sheet());
    // Files cut short near the start, a little later and one byte before the end. The last shows
    // that even the final byte is needed.
    for (size_t cut : {size_t(3), size_t(12), whole.size() - 1}) {
        cloth_model_header header;
        EXPECT_FALSE(read(vfx::bytes(whole.begin(), whole.begin() + long(cut)), header)) << cut;
    }
}

TEST(soft_model_file, a_model_is_centred_on_its_box_with_its_top_row_and_shortest_edge)
{
    cloth_model model;
    ASSERT_TRUE(read(vfx::soft_model_bytes(vfx::soft_sheet(4, 2, 2, 5)), model.header));
    // Reading fills the header alone. The box, the centring, the top vertices and the shortest
    // edge come from prepare, which has to follow it.
    model.prepare();
    // The sheet is 2 m wide, so half of it is 1 m, and the box is 0.001 larger on each side.
    EXPECT_NEAR(model.box.min.x, -1.001f, 1e-5);
    EXPECT_NEAR(model.box.max.x, 1.001f, 1e-5);
    EXPECT_NEAR(model.box.min.y, -1.001f, 1e-5);
    EXPECT_NEAR(model.box.max.y, 1.001f, 1e-5);
    EXPECT_NEAR(model.header.vertices[0].y, 1, 1e-5) << "the top row, re-centred";
    // Four columns have five vertices along the top, and they come first in the file, so their
    // indices are 0 to 4.
    EXPECT_EQ(model.top_vertices.size(), 5u);
    for (u16 index : model.top_vertices)
        EXPECT_LT(index, 5u);
    // Four columns over 2 m give 0.5 m. The rows are 1 m apart and a diagonal is longer than
    // either, so the column width is the shortest edge.
    EXPECT_NEAR(model.min_edge, 0.5f, 1e-5) << "a 0.5 m column beside 1 m rows";

    // Without vertices the box and the edge keep their huge starting values instead of becoming
    // zero, so code that uses them has to check for an empty model first.
    cloth_model empty;
    empty.prepare();
    EXPECT_GT(empty.box.min.x, 1e38f);
    EXPECT_GT(empty.min_edge, 1e38f);
}

class cloth_registry : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Big-endian on purpose, so that loading by name goes through the byte swap as well.
        vfx::soft_model_file big = vfx::soft_sheet(3, 3, 1, 0);
        big.version = 4;
        big.big_endian = true;
        s_files = new physics_test::packed_files({
            {"content\\meshes\\demo\\cloth.sftmdl331", vfx::soft_model_bytes(vfx::soft_sheet(8, 8, 2, 2))},
            {"content\\meshes\\flag.sftmdl331", vfx::soft_model_bytes(big)},
            {"content\\meshes\\torn.sftmdl331", vfx::bytes{1, 0xDF, 0x1B, 0, 0, 5}},
        });
        ASSERT_TRUE(s_files->written()) << s_files->error();
    }
    static void TearDownTestSuite()
    {
        // Models stay registered until this call, so the suite empties the registry rather than
        // leaving its models to later suites.
        cleanup_cloth_models();
        delete s_files;
    }

    static inline physics_test::packed_files* s_files = nullptr;
};

TEST_F(cloth_registry, one_model_per_name_loaded_from_the_content)
{
    // The first request loads the file and the second has to return the same pointer. The name
    // carries neither the folder nor the extension, which the registry adds.
    cloth_model* model = get_cloth_model(str_shared(vfx::demo_cloth_model));
    EXPECT_EQ(get_cloth_model(str_shared(vfx::demo_cloth_model)), model);
    // 8 x 8 squares have 9 x 9 = 81 vertices, and two triangles in each square take 6 indices.
    EXPECT_EQ(model->header.vertices.size(), 81u);
    EXPECT_EQ(model->header.indices.size(), 8u * 8 * 6);
    cloth_model* flag = get_cloth_model(str_shared("flag"));
    EXPECT_NE(flag, model);
    EXPECT_EQ(flag->header.vertices.size(), 16u);
    u32 indices = 0, vertices = 0;
    cnxph_world world;
    // The world answers from the model's name. The index count comes first and the vertex count
    // second: 3 x 3 x 6 = 54 and 4 x 4 = 16.
    EXPECT_TRUE(world.cloth_params("flag", indices, vertices));
    EXPECT_EQ(indices, 54u);
    EXPECT_EQ(vertices, 16u);
    _aabb3 box;
    init_bbox(flag, box);
    // The flag is 1 m wide, with 0.001 added on both sides.
    EXPECT_NEAR(box.max.x - box.min.x, 1.002f, 1e-5);
    EXPECT_STREQ(generate_softmdl_ext(1), ".sftmdl331");
    EXPECT_STREQ(generate_softmdl_ext(0), ".sftmdl3xx");
}

TEST_F(cloth_registry, a_missing_or_refused_file_registers_an_empty_model_with_one_line)
{
    for (const char* name : {"missing", "torn"}) {
        SCOPED_TRACE(name);
        support::log_capture log;
        // The count is compared with its earlier value because other tests may have registered
        // models already.
        const u32 before = cloth_model_count();
        cloth_model* model = get_cloth_model(str_shared(name));
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(cloth_model_count(), before + 1);
        EXPECT_TRUE(model->header.vertices.empty());
        EXPECT_TRUE(model->header.indices.empty());
        // One line matches the general mark and one matches the full opening, so they are the same
        // line and no other error was logged.
        EXPECT_EQ(log.count("!"), 1) << "one line, and only an error line";
        EXPECT_EQ(log.count("! cloth model"), 1);
        EXPECT_EQ(get_cloth_model(str_shared(name)), model) << "not tried again";
    }
    // Every model pointer handed out before this call is dead after it.
    cleanup_cloth_models();
    EXPECT_EQ(cloth_model_count(), 0u);
}

} // namespace cloth_test
