// The sector server on a two-room level: loading portals and sectors in
// every format version, damaged portal chunks, linking on the first
// update, detection by the portal model and the static mesh, open portals,
// and the renderer interface's portal operations.

#include "two_rooms.h"

#include "support/log_capture.h"
#include "uRender/front/render_settings.h"

namespace {

using namespace sectors_test;

// Loads nothing by itself, unlike the portal walk's fixture, since the tests differ in the portals
// and sector models they load.
class sector_server_test : public two_rooms {};

const _vector in_room0 = {-6, 1.5f, 0, 1};
const _vector in_room1 = {5, 1.5f, 0, 1};

TEST_F(sector_server_test, load_two_sectors_and_a_door_with_its_plane_sphere_and_model)
{
    load_door();
    urender::sector_server& s = sectors();
    ASSERT_EQ(s.count(), 2u);
    ASSERT_EQ(s.portal_count(), 1u);
    // The default sector models are {0, 1}, so each sector's model has the sector's own number.
    EXPECT_EQ(s.sector(0)->model.get(), meshes().static_model(0));
    EXPECT_EQ(s.sector(1)->model.get(), meshes().static_model(1));
    EXPECT_EQ(s.default_sector(), s.sector(0)) << "room 0 has the larger box";
    // Loading leaves the door unlinked; its front and back are resolved by the first update.
    EXPECT_EQ(s.linked(), 0);
    const r_portal& door = s.portal(0);
    EXPECT_STREQ(door.name.c_str(), "door");
    EXPECT_NEAR(door.plane.n.x, 1.0f, 1e-6f);
    EXPECT_NEAR(door.plane.d, 0.0f, 1e-6f);
    EXPECT_NEAR(door.sphere.c.y, 1.25f, 1e-6f);
    // The sphere is centred on the 2 m by 2.5 m door, so its radius is half the diagonal,
    // sqrt(2.5625) = 1.6008.
    EXPECT_NEAR(door.sphere.r, std::sqrt(1.25f * 1.25f + 1.0f), 1e-5f);
    EXPECT_FLOAT_EQ(door.throughput, 1.0f);
    EXPECT_NE(s.portal_model(), nullptr);
}

TEST_F(sector_server_test, the_first_update_links_the_door_reports_first_frame_and_finds_the_camera)
{
    load_door();
    // Created before the update, since it has to be listening when the line is logged.
    support::log_capture log;
    sectors().update(in_room1, 0.1f);
    EXPECT_TRUE(log.has("first-frame"));
    const r_portal& door = sectors().portal(0);
    EXPECT_EQ(door.front, sectors().sector(1)) << "the normal points into room 1";
    EXPECT_EQ(door.back, sectors().sector(0));
    EXPECT_EQ(sectors().linked(), 1);
    ASSERT_EQ(sectors().sector(0)->portals.size(), 1u);
    ASSERT_EQ(sectors().sector(1)->portals.size(), 1u);
    EXPECT_EQ(sectors().current_sector(), 1);
    // No ray from here meets a wall of either room, so detection finds nothing and the update
    // keeps the sector it had.
    sectors().update({50, 50, 50, 1}, 0.1f);
    EXPECT_EQ(sectors().current_sector(), 1) << "outside every sector the last one stays";
    sectors().update(in_room0, 0.1f);
    EXPECT_EQ(sectors().current_sector(), 0);
    EXPECT_FALSE(sectors().portal(0).is_open());

    // The renderer interface gives sectors by number, where the server's own portal record holds
    // pointers.
    u_vector<urender::portal_def> list;
    ASSERT_EQ(rimpl.get_level_portals(list), 1u);
    EXPECT_EQ(list[0].front_sector, 1);
    EXPECT_EQ(list[0].back_sector, 0);
    EXPECT_EQ(list[0].points.size(), 4u);
    EXPECT_STREQ(list[0].name.c_str(), "door");
    EXPECT_EQ(rimpl.portals_linked(), 1);
    EXPECT_EQ(rimpl.sectors_count(), 2);
}

TEST_F(sector_server_test, a_camera_in_the_door_opens_it_and_rays_through_it_take_its_far_side)
{
    load_door();
    // Two centimetres from the door's plane and within its opening, which is near enough for the
    // update to open it.
    sectors().update({0.02f, 1, 0, 1}, 0.1f);
    EXPECT_TRUE(sectors().portal(0).is_open());
    uspatial::collider mine;
    EXPECT_EQ(rimpl.get_sector_at_position(mine, in_room0), 0);
    EXPECT_EQ(rimpl.get_sector_at_position(mine, in_room1), 1);
    // Unlike the update, this query does not fall back on the last sector: a point outside both
    // rooms gives 0xFFFF.
    EXPECT_EQ(rimpl.get_sector_at_position(mine, {50, 50, 50, 1}), 0xFFFF);
    // From room 0 toward the door: the portal is nearer than room 1's far wall.
    const r_sector* through = sectors().detect({-3, 1, 0}, {1, 0, 0}, true);
    // The ray meets the portal after 3 m and room 1's far wall only after 13 m, as no wall covers
    // the opening. Taking the wall would give sector 1.
    ASSERT_NE(through, nullptr);
    EXPECT_EQ(through->id, 0) << "seen from behind, the door answers its back side";
}

TEST_F(sector_server_test, portal_versions_and_chunks_before_the_version)
{
    struct case_t {
        const char* name;
        u32 version;
        bool with_version;
        u32 flag_in;
        u8 flag;
        const char* portal_name;
    };
    // A version 0 record is three points of 12 bytes, 36 in all; version 1 adds a 4-byte flag,
    // which is stored as 0 or 1, so 7 becomes 1. Only version 2 carries a name. Without a version
    // chunk the record is read as version 0, so its flag of 7 is ignored.
    const case_t cases[] = {
        {"version 0, 36 bytes", 0, true, 7, 0, ""},
        {"version 1, 40 bytes", 1, true, 7, 1, ""},
        {"version 2", 2, true, 0, 0, "door"},
        {"no version chunk", 1, false, 7, 0, ""},
    };
    for (const case_t& c : cases) {
        vfx::portal_record door = vfx::two_room_level().door;
        // The two older formats have room for exactly three points, so the door loses its fourth
        // in every case.
        door.points.pop_back();
        door.flag = c.flag_in;
        load(vfx::portals_bytes(c.version, {door}, {}, c.with_version));
        ASSERT_EQ(sectors().portal_count(), 1u) << c.name;
        EXPECT_EQ(sectors().portal(0).points.size(), 3u) << c.name;
        EXPECT_EQ(sectors().portal(0).flag, c.flag) << c.name;
        EXPECT_STREQ(sectors().portal(0).name.c_str(), c.portal_name) << c.name;
        // The fixture unloads only once, at its end, so each turn has to clear the level before
        // the next load.
        sectors().unload();
        meshes().unload();
    }
}

TEST_F(sector_server_test, damaged_portal_chunks_stay_empty_records_under_their_ids)
{
    const vfx::portal_record door = vfx::two_room_level().door;
    vfx::portal_record nine = door;
    // Five more points are added to the door's four, more than a portal may have.
    nine.points.resize(9, {0, 3, 0});
    vfx::bytes counted = vfx::portal_chunk_bytes(2, door);
    // The chunk starts with its point count, which now promises 100 points where the data holds
    // four.
    counted[0] = 100;
    vfx::bytes version;
    vfx::put_le32(version, 2);
    vfx::chunk_file file;
    file.chunk(0xFFFF, version)
        .chunk(0, counted)
        .chunk(1, vfx::portal_chunk_bytes(2, nine))
        .chunk(2, vfx::portal_chunk_bytes(2, door));
    // A version chunk applies to the chunks after it, so portal 3 is read as version 1 and its 3
    // bytes fall short of the 40 needed. The earlier chunks keep version 2.
    file.chunk(0xFFFF, {1, 0, 0, 0}).chunk(3, {1, 2, 3});
    support::log_capture log;
    load(file.get());
    ASSERT_EQ(sectors().portal_count(), 4u);
    // A rejected portal keeps its place in the array, because sectors and callers refer to portals
    // by index. Dropping portal 0 would make the sound door number 1 instead of 2.
    for (u32 bad : {0u, 1u, 3u}) {
        EXPECT_EQ(sectors().portal(bad).points.size(), 0u) << bad;
        EXPECT_EQ(sectors().portal(bad).id, bad);
    }
    EXPECT_EQ(log.count("level.portals: portal"), 3);
    sectors().update(in_room0, 0.1f);
    EXPECT_EQ(sectors().portal(0).front, nullptr) << "never linked";
    ASSERT_EQ(sectors().sector(0)->portals.size(), 1u);
    EXPECT_EQ(sectors().sector(0)->portals[0], 2) << "only the sound portal order keeps the empty ones";
    u_vector<urender::portal_def> list;
    ASSERT_EQ(rimpl.get_level_portals(list), 4u);
    // A side that was never linked is reported as 0xFFFF.
    EXPECT_EQ(list[0].front_sector, 0xFFFF);
    rimpl.portal_throughput(2, 0.25f);
    // Number 400 is past the four portals; the call must be ignored and leave the others as they
    // are.
    rimpl.portal_throughput(400, 0.25f);
    EXPECT_FLOAT_EQ(sectors().portal(2).throughput, 0.25f);
}

TEST_F(sector_server_test, a_level_without_portals_is_linked_at_once_and_detects_by_geometry)
{
    support::log_capture log;
    // An empty argument leaves "level.portals" out of the packed content altogether. With nothing
    // to link, the server counts as linked before any update.
    load({});
    EXPECT_TRUE(log.has("!A Level without sound occlusion"));
    EXPECT_EQ(sectors().linked(), 1);
    EXPECT_EQ(sectors().portal_model(), nullptr);
    sectors().update(in_room1, 0.1f);
    EXPECT_TRUE(log.has("first-frame"));
    // Without a portal model the rays can meet only the walls, and the material on the side they
    // hit names the sector.
    EXPECT_EQ(sectors().current_sector(), 1);
}

TEST_F(sector_server_test, a_rejected_sound_block_is_logged_and_the_portals_still_load)
{
    const vfx::portal_record door = vfx::two_room_level().door;
    // Version 4 is refused for its number. Version 5 passes that check and is refused because the
    // block belongs to another level. Both also give the general line, and neither stops the
    // portals after the block from loading.
    for (u32 version : {4u, 5u}) {
        support::log_capture log;
        load(vfx::portals_bytes(2, {door}, vfx::sound_occlusion_bytes(0x12345678, 2, {door}, version)));
        EXPECT_TRUE(log.has("! Invalid version of sound occlusion.")) << version;
        EXPECT_TRUE(log.has(version == 5 ? "!A Sound occlusion version is not belongs to this level"
                                         : "!A Invalid version of sound occlusion"))
            << version;
        EXPECT_EQ(sectors().portal_count(), 1u);
        sectors().unload();
        meshes().unload();
    }
}

TEST_F(sector_server_test, a_sector_model_past_the_level_models_has_no_geometry)
{
    support::log_capture log;
    // Sector 1 asks for model 9, past the level's models. The sector stays with a null model, so
    // the count and the numbers of the others do not change.
    load(vfx::portals_bytes(2, {vfx::two_room_level().door}), {0, 9});
    ASSERT_EQ(sectors().count(), 2u);
    EXPECT_EQ(sectors().sector(1)->model.get(), nullptr);
    EXPECT_TRUE(log.has("sector 1: model 9 is past"));
}

TEST_F(sector_server_test, without_a_default_sector_open_sides_stay_null_and_join_no_list)
{
    support::log_capture log;
    // With no valid model in either sector there is no box to choose a default by.
    load(vfx::portals_bytes(2, {vfx::two_room_level().door}), {9, 9});
    // Done after the load, which puts the walls up again. Without them the rays that look for the
    // door's two sides meet nothing.
    m_world.form.walls.clear();
    EXPECT_EQ(sectors().default_sector(), nullptr);
    sectors().update(in_room0, 0.1f);
    EXPECT_TRUE(log.has("no default sector"));
    EXPECT_EQ(sectors().sector(0)->portals.size() + sectors().sector(1)->portals.size(), 0u);
}

// The gathering context's bit sets hold 128 sectors and 256 portals.
TEST_F(sector_server_test, sectors_and_portals_past_the_bit_sets_are_ignored_with_one_line)
{
    const vfx::portal_record door = vfx::two_room_level().door;
    struct {
        const char* name;
        u32 sectors, portals;
        u32 kept_sectors, kept_portals;
        const char* line;
    } cases[] = {
        {"130 sectors", 130, 1, 128, 1, "more than 128 sectors, the rest are ignored"},
        {"260 portals", 2, 260, 2, 256, "more than 256 portals, the rest are ignored"},
        {"at the limits", 128, 256, 128, 256, nullptr},
    };
    for (const auto& c : cases) {
        support::log_capture log;
        // The models alternate between 0 and 1, so every sector has a valid one and the limit is
        // the only thing that can log.
        std::vector<u32> models(c.sectors);
        for (u32 i = 0; i < c.sectors; ++i)
            models[i] = i % 2;
        load(vfx::portals_bytes(2, std::vector<vfx::portal_record>(c.portals, door)), models);
        EXPECT_EQ(sectors().count(), c.kept_sectors) << c.name;
        EXPECT_EQ(sectors().portal_count(), c.kept_portals) << c.name;
        if (c.line)
            EXPECT_EQ(log.count(c.line), 1) << c.name;
        else
            EXPECT_EQ(log.count("the rest are ignored"), 0) << c.name;
        sectors().unload();
        meshes().unload();
    }
}

TEST_F(sector_server_test, a_material_naming_a_sector_past_the_count_detects_none)
{
    load({});
    const str_shared shader("level\\default"), concrete("concrete");
    // The last argument is the sector the material stands for; 7 is past the two loaded sectors.
    const u16 stray = engine.materials().map(shader, str_shared("demo\\stray"), concrete, 7);
    for (room_walls::wall& wall : m_world.form.walls)
        wall.below = wall.above = stray;
    // The ray does meet a wall, so the null comes from checking the material's sector against the
    // count, not from a miss.
    EXPECT_EQ(sectors().detect({5, 1.5f, 0}), nullptr);
}

TEST_F(sector_server_test, no_sector_switch_follows_r_flags)
{
    load({});
    const u32 saved = r_flags;
    // The server copies the switch during an update, so each change of the global needs another
    // update before it shows.
    r_flags |= r_flags_no_sector;
    sectors().update(in_room0, 0.1f);
    EXPECT_EQ(sectors().no_sector, 1u);
    // The bit is cleared explicitly because the saved flags may already have had it set.
    r_flags = saved & ~r_flags_no_sector;
    sectors().update(in_room0, 0.1f);
    EXPECT_EQ(sectors().no_sector, 0u);
    r_flags = saved;
}

} // namespace
