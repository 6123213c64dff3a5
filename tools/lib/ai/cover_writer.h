#pragma once
// Writer of the three cover files, as the cover manager reads them: the
// game's cover type file (through manager::save), the level's cover file
// ("srvc", version, then manager::save_dyn) and the human combat cover
// file (its raw records and grid index). Fixtures of the tests, the demo
// level's covers and the seeds of the cover files' fuzz target.

#include <filesystem>
#include <string>
#include <vector>

#include "ai/cover/ucover.h"
#include "core/types.h"

namespace cover_files {

struct cover_spec {
    float position[3] = {0, 0, 0};
    // The facing, a unit vector (packed when written).
    float facing[3] = {0, 0, 1};
    u8 cover_type = 0;
    u8 group0 = ucover::cover::no_group;
    u8 group1 = ucover::cover::no_group;
    u8 allowed_actions = 0;
    // The navigation cell under the cover; -1 off the mesh.
    s32 ground_cell = -1;
    // The connected region of the navigation graph the cover stands in; -1
    // none (no human's combat search takes it).
    s32 conn_reg = -1;
    // Free distances about the cover, one byte each (+z, +x, -z, -x).
    u32 dist_in_dir = 0;
    u8 radius = 128;
    u16 pe_index = ucover::cover::no_id;
    // The id written; by default the cover's place in the list.
    u16 id = ucover::cover::no_id;
};

struct link_spec {
    u16 from = 0;
    u16 to = 0;
    std::string move_action;
    u32 cost = 1;
    u8 lnk_type = 1;
    // Pe links only: the animation and mental states that may take the
    // link (255 any).
    u8 anim_state = 255;
    u8 mental_state = 255;
};

struct level_spec {
    std::vector<cover_spec> covers;
    std::vector<std::pair<std::string, u16>> names;
    std::vector<std::string> groups;
    std::vector<link_spec> links;
    std::vector<link_spec> pe_links;
    std::vector<float> dist_coefs;
    std::vector<u8> dist_infos;
};

struct type_spec {
    std::vector<std::string> inner_types;
    // name, type class, shape
    struct type {
        std::string name;
        u8 type_class = 1;
        u8 shape = 0;
    };
    std::vector<type> types;
    std::vector<u8> link_masks;
};

std::vector<u8> type_file(const type_spec& types, u8 options = 0);
// The level cover file of the magic and version given; by default its
// records lie in place (inline sections, 0x10), as the level tools write
// them, so the loader walks them without a section per record.
std::vector<u8> level_file(const level_spec& level, u32 magic = 0x63767273, u32 version = 8, u8 options = 0x10);
// The human combat cover file: a record and an index entry for each of the
// level's covers named in `combat` (ids into level.covers), each record
// allowing the poses of `poses` (bit n for combat pose n).
std::vector<u8> human_combat_file(const level_spec& level, const std::vector<u16>& combat, u32 version = 8,
                                  u8 axis = 1, u8 poses = 0);

// The demo: four covers at the row of crates, named "demo_cover_0" to
// "demo_cover_3", in the group "demo_hall", with links 0 -> 1, 2 -> 3 and
// 1 -> 2 (a chain along the row, cost 10 each, each jumped with the motion
// demo_link_motion), pe links 0 -> 2 and 1 -> 3 with a distance table of
// their pairs; all four are human combat covers whose poses are
// "sit_left", "sit_right" and "up_left" (0 and 3 at the row's two ends,
// where soldier B takes cover in demo_combat). They stand in the hall's
// connected region (0).
inline constexpr const char* demo_link_motion = "cover_jump";
// Soldier A's own cover "demo_cover_far" (id 4), 3.5 m off to its side,
// where the level graph sends it (tools/lib/level/level_writer.h): facing
// -z, in no group and no connected region (no guard's or squad's search
// takes it), on the navigation cell under it, so that a body can lock it
// and walk into it. The demo's other covers stand off the mesh (cell -1).
inline constexpr u16 demo_far_cover = 4;
inline constexpr const char* demo_far_cover_name = "demo_cover_far";
inline constexpr float demo_far_cover_position[3] = {8.5f, 0, 1.5f};
// The side room's covers (ids 5 and 6, after the far one): "crate_sit"
// covers of the hall's group, in the room's connected region (1), on the
// mesh, facing the door (-x), where the demo's search squad searches: the
// start beside the squad, the end 11 m across the room (tools/lib/level/
// demo/demo_squad.h), a search link (type 4, no motion) from the end to
// the start. Both stand over 30 m from the player's start, beyond the
// hall's cover searches.
inline constexpr s32 demo_side_room_region = 1;
inline constexpr u8 demo_search_link_type = 4;
inline constexpr float demo_side_room_covers[2][3] = {{27, 0, -4.5f}, {30.5f, 0, 5}};
// The game's cover types: "crate_stand" (type class 1), "crate_sit" (2),
// "harpy_perch" (6, the covers a harpy perches on) and the ziruver
// female's "ziruver_wall" (20), "ziruver_ground" (21) and "ziruver_ceiling"
// (22), all of shape 0.
inline constexpr u8 demo_perch_type = 2;
inline constexpr u8 demo_wall_type = 3, demo_ground_type = 4, demo_ceiling_type = 5;
type_spec demo_types();
level_spec demo_level();
std::vector<u16> demo_combat_covers();
inline constexpr u8 demo_combat_poses = 0x13;
// The two level files into the level folder: the row's covers, then the
// far cover and the side room's two.
bool write_demo_covers(const std::filesystem::path& level_folder);

// The second demo level's perches: three "harpy_perch" covers in a ring
// about yard_perch_centre, 1.5 m up, facing the centre, each linked to
// both others (cost 1, the motion demo_link_motion). After them the
// ziruver female's: a wall cover where she stands (yard_wall_cover, facing
// +x), a second wall 2 m along +x, a ceiling cover 3 m above the first
// and a ground cover 2 m before it, linked wall -> ceiling -> second wall
// -> wall. Then the covers she jumps between (from yard_jump_covers on):
// two more on her wall's face, 2 m either way along z, two on the face
// behind it and two ceiling covers above the first two, all linked both
// ways by jump links named by their actions ("c2c_15", "c2c_45", "c2c_57",
// "ceil", "walls_x"). Into the level's folder as its cover file.
inline constexpr u16 yard_jump_covers = 7;
inline constexpr float yard_perch_centre[3] = {2, 0, 1};
inline constexpr float yard_perch_radius = 3;
inline constexpr float yard_perch_height = 1.5f;
inline constexpr u16 yard_wall_cover = 3;
inline constexpr float yard_wall_position[3] = {-5, 0, -3};
level_spec yard_level();
bool write_yard_covers(const std::filesystem::path& level_folder);

// A level of `covers` covers in a row, `links` links between neighbours
// and `combat` human combat covers: the benchmark's level.
level_spec row_level(u32 covers, u32 links);
// `covers` covers 2 m apart along x, each linked to the next (cost 10, the
// motion "jump"), the last back to the first when `cycle`; every cover
// has a pe link to the next one and pe index i, and the distance table
// codes each pair 1 (coefficient 1.5) except pairs past `coded` pairs.
level_spec chain_level(u32 covers, bool cycle, u32 coded);

// A wall the ziruver female climbs, `per_face` covers on each of its two
// faces, all linked by jump links named by their actions: face A (covers
// 0 to per_face - 1) facing +z at z = 0.1 and x = 0, 2, 4 ...; face B
// (per_face to 2 per_face - 1) facing -z at z = -0.1 and x = 1, 3, 5 ...;
// each face a chain both ways ("c2c_15"), the faces joined at both ends
// ("c2c_57"); a ceiling cover (2 per_face) above face A's third cover and
// linked with it both ways ("ceil", "walls_x"); a ground cover (2 per_face
// + 1) linked with that cover both ways (plain links), and a ground cover
// (2 per_face + 2) linked only with the other ground cover. Cover type
// ids: wall_faces_types.
struct wall_face_types {
    u8 wall, ground, ceiling;
};
inline constexpr wall_face_types wall_faces_types = {0, 1, 2};
inline constexpr float wall_faces_height = 2.0f;
level_spec wall_faces_level(u32 per_face);

// The fuzz target's seeds: each file's good demo bytes and damaged forms
// (version 7, "srvc" with a short body, ids past the count, N records
// with one byte short, a cycle of links, a distance table shorter than
// the covers' pairs). Each seed is one byte naming the file (0 types,
// 1 level, 2 human combat covers) and then the file.
std::vector<std::vector<u8>> fuzz_seeds();

} // namespace cover_files
