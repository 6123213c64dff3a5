/*
 * Checks how engine_material_factory turns a shader, texture list, material name and sector into a
 * small id, and how it handles unknown names, overlong lists, a full table and two threads mapping
 * at once. The fixture puts a material library and a recording texture server in place before each
 * test and removes them afterwards. A factory takes its first records from that library in
 * initialize(); map() then finds or appends records, and their colour comes from the texture
 * server.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "objects/base/material_doubles.h"
#include "support/log_capture.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/engine_material_factory.h"
#include "vEdiroz/game/game_material.h"

namespace {

using object_test::named_materials;

class colored_texture final : public urender::texture {
public:
    explicit colored_texture(const char* name) : m_name(name) {}
    const str_shared& surface_name() const override { return m_name; }
    const str_shared& handle_name() const override { return m_name; }
    void get_bounds(u32& width, u32& height, u32& resident) override { width = height = resident = 0; }
    void copy_surface(texture*) override {}
    u32 average_color() const override { return 0xFF102030; }
    void force_priority(float) override {}

private:
    str_shared m_name;
};

// Remembers the texture names it was asked for.
class texture_server final : public urender::server {
public:
    // Makes a new texture per call and caches nothing, so the list of names holds repeats too and
    // its length counts the factory's requests.
    urender::texture_ptr create_texture_as_file(const char* name) override
    {
        asked.emplace_back(name);
        return new colored_texture(name);
    }
    std::vector<std::string> asked;
};

class material_factory : public ::testing::Test {
protected:
    void SetUp() override
    {
        game_material::install(&library);
        m_previous = g_render;
        g_render = &textures;
    }
    // Runs before the fixture's members are destroyed, so g_render is not left pointing at a dead
    // server.
    void TearDown() override
    {
        g_render = m_previous;
        game_material::install(nullptr);
    }

    named_materials library;
    texture_server textures;
    support::log_capture log;

private:
    urender::server* m_previous = nullptr;
};

TEST_F(material_factory, first_ids_follow_the_library_and_combinations_are_kept)
{
    engine_material_factory factory;
    factory.initialize();
    ASSERT_EQ(factory.size(), 3u);
    EXPECT_EQ(factory[1].material, str_shared("metal"));
    EXPECT_EQ(factory[1].game_material, 1);

    struct {
        const char* shader;
        const char* textures;
        const char* material;
        u16 sector;
        u16 id;
    } cases[] = {
        {"", "", "metal", 0xFFFF, 1}, // the library's own record
        {"lmap", "a\\rock,a\\rock_nm", "wood", 2, 3},
        {"lmap", "a\\rock,a\\rock_nm", "wood", 2, 3}, // same names and sector: same id
        {"lmap", "a\\rock,a\\rock_nm", "wood", 5, 4}, // another sector: a new id
        {"lmap", "", "wood", 5, 5},
    };
    // The rows depend on their order: ids 0 to 2 belong to the library, so the first new
    // combination gets 3 and the next ones 4 and 5.
    for (const auto& c : cases)
        EXPECT_EQ(factory.map(str_shared(c.shader), str_shared(c.textures), str_shared(c.material), c.sector), c.id)
            << c.textures << " " << c.sector;
    EXPECT_EQ(factory[3].color, 0xFF102030u);
    EXPECT_EQ(factory[3].game_material, 2);
    EXPECT_EQ(factory.game_material(3), 2) << "the lookup without a copy agrees";
    EXPECT_EQ(factory.game_material(6), engine_material_factory::no_material) << "beyond the table: none";
    EXPECT_EQ(factory.game_material(0xFFFF), engine_material_factory::no_material);
    EXPECT_EQ(factory[5].color, 0xFFFFFFFFu) << "no texture, no colour";
    // Rows two and four each ask for the name before the comma; the repeated row finds its record
    // and the empty list has no name to ask for.
    EXPECT_EQ(textures.asked, (std::vector<std::string>{"a\\rock", "a\\rock"}));
    EXPECT_FALSE(log.has_error());
}

TEST_F(material_factory, unknown_materials_map_to_default_once_per_combination)
{
    engine_material_factory factory;
    factory.initialize();
    const str_shared shader("s"), list(""), glass("glass");
    const u16 id = factory.map(shader, list, glass, 7);
    EXPECT_EQ(factory.map(shader, list, glass, 7), id);
    EXPECT_EQ(factory[id].material, str_shared("default"));
    EXPECT_EQ(factory[id].game_material, 0);
    int lines = 0;
    // The whole line must match, with the empty list printed as unknown; the second map() finds
    // the record and logs nothing more.
    for (const std::string& line : support::log_capture::lines())
        lines += line == "! cannot find engine material: shader: [s], "
                         "texlist[unknown], material: [glass], sector[7]";
    EXPECT_EQ(lines, 1);
}

TEST_F(material_factory, long_texture_lists_are_cut)
{
    engine_material_factory factory;
    const std::string first(300, 't');
    const str_shared list((first + ",second").c_str()), wood("wood");
    // The cut falls within the 300 t's, before the comma, so a single shortened name is left and
    // the second texture is not requested.
    const u16 id = factory.map(str_shared("s"), list, wood, 0xFFFF);
    EXPECT_EQ(factory[id].textures.size(), engine_material_factory::max_textures);
    EXPECT_EQ(factory.map(str_shared("s"), list, wood, 0xFFFF), id) << "the cut list still finds its record";
    ASSERT_EQ(textures.asked.size(), 1u);
    EXPECT_EQ(textures.asked[0], std::string(engine_material_factory::max_textures, 't'));
}

TEST_F(material_factory, a_full_table_maps_to_default)
{
    // Three library records leave one free slot, id 3.
    engine_material_factory factory(4);
    factory.initialize();
    const str_shared shader("s"), list(""), wood("wood");
    EXPECT_EQ(factory.map(shader, list, wood, 1), 3);
    log.clear();
    EXPECT_EQ(factory.map(shader, list, wood, 2), 0) << "the library's default record";
    EXPECT_EQ(factory.size(), 4u);
    EXPECT_TRUE(log.has_error("full"));

    named_materials without_default({"metal"});
    game_material::install(&without_default);
    // The one slot goes to metal, so wood finds neither room nor a default record to fall back on.
    engine_material_factory bare(1);
    bare.initialize();
    EXPECT_EQ(bare.map(shader, list, wood, 1), engine_material_factory::no_material);
}

// The level loader and the collision-mesh cache map the same names at
// once while the physics reads records: one record per combination, each
// read whole.
TEST_F(material_factory, threads_mapping_the_same_names_share_one_record_each)
{
    engine_material_factory factory;
    factory.initialize();
    const u32 library_records = factory.size();
    const str_shared shader("s"), list(""), wood("wood");
    constexpr u16 sectors = 200;
    std::vector<u16> ids[2];
    auto mapper = [&](std::vector<u16>& out) {
        for (u16 sector = 0; sector < sectors; ++sector) {
            out.push_back(factory.map(shader, list, wood, sector));
            factory.add_table_id(out.back());
        }
    };
    std::thread loader(mapper, std::ref(ids[0]));
    std::thread cache(mapper, std::ref(ids[1]));
    for (int round = 0; round < 2000; ++round) {
        // Records are only appended here, so the last index stays valid while the mappers go on.
        const u32 known = factory.size();
        const engine_material_factory::record seen = factory[u16(known - 1)];
        EXPECT_TRUE(seen.game_material != game_material::library::no_material) << "a record read while it is made";
        (void)factory.table_id(factory.table_size());
    }
    loader.join();
    cache.join();
    // Both lists are in sector order, so equality means that a sector got the same id in both
    // threads, whichever came first.
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(factory.size(), library_records + sectors);
    // Table ids are appended even when equal: 2 * 200 = 400 entries for 200 new records.
    EXPECT_EQ(factory.table_size(), 2u * sectors);
}

} // namespace
