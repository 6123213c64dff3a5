/*
 * Turns plain spec structs into the bytes of the cover files, and builds the specs of the demo,
 * yard, benchmark and test levels. type_file and level_file copy a spec into a fresh manager and
 * let its own save code write it; human_combat_file appends raw records without staging a manager.
 * Links, names and constants such as yard_wall_cover refer to covers by number, so the order in
 * which a builder appends covers is part of its result. Nothing is kept between calls, but the two
 * staged writers swap the global ucover_manager while they run, so nothing else may use it
 * meanwhile.
 */
#include "ai/cover_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/archive/u_archive.h"
#include "ai/nav_map_writer.h"
#include "core/fs/compression.h"
#include "formats/content_writers.h"
#include "level/level_writer.h"

namespace cover_files {

namespace {

// A manager of the writer's own installed as ucover_manager while it
// writes, so that cover links resolve against the covers written.
class staged_manager {
public:
    // The exchange publishes the new manager and keeps the old pointer in one step, so stagings
    // may nest as long as they end in reverse order.
    staged_manager() : m_previous(std::exchange(ucover_manager, &m_manager)) {}
    // The body runs before the members are destroyed, so the global has left m_manager by the time
    // that manager goes.
    ~staged_manager() { ucover_manager = m_previous; }
    // A copy would hold a second manager that was never installed, and its destructor would
    // restore the global a second time.
    staged_manager(const staged_manager&) = delete;
    staged_manager& operator=(const staged_manager&) = delete;
    ucover::manager& operator*() { return m_manager; }
    ucover::manager* operator->() { return &m_manager; }

private:
    // Declared before m_previous, whose initialiser publishes this member's address: members are
    // built in declaration order, so the global never points at an unbuilt manager.
    ucover::manager m_manager;
    ucover::manager* m_previous;
};

// The record, the combat file and its index entries all take a cover's id from here, which keeps
// them in agreement. A cover without an id of its own gets its place in the list: in a list where
// only covers[3] has id 900, the ids are 0, 1, 2 and 900.
u16 id_of(const level_spec& level, u32 index)
{
    return level.covers[index].id != ucover::cover::no_id ? level.covers[index].id : u16(index);
}

// Stops at the first cover the array has no room for instead of skipping it, so each cover made
// has the same place in the manager as in the spec.
void fill_covers(ucover::manager& into, const level_spec& level)
{
    for (u32 i = 0; i < level.covers.size(); ++i) {
        const cover_spec& spec = level.covers[i];
        ucover::cover* made = into.covers.emplace_back();
        if (!made)
            return;
        made->position = {spec.position[0], spec.position[1], spec.position[2], 1};
        made->direction = compression::compress::normal({spec.facing[0], spec.facing[1], spec.facing[2]});
        made->cover_id = id_of(level, i);
        made->cover_type_id = spec.cover_type;
        made->group0 = spec.group0;
        made->group1 = spec.group1;
        made->ground_cell = spec.ground_cell;
        made->conn_reg = spec.conn_reg;
        made->dist_in_dir = spec.dist_in_dir;
        made->allowed_actions = spec.allowed_actions;
        made->radius = spec.radius;
        made->pe_index = spec.pe_index;
    }
}

// The ends go to cover_link as the spec gives them, not through id_of, so a spec that sets ids of
// its own must use those ids in its links too. The manager being filled must be the one installed
// as ucover_manager.
void fill_links(ucover::manager& into, const level_spec& level)
{
    for (const link_spec& spec : level.links)
        if (ucover::link* made = into.links.emplace_back()) {
            made->from = cover_link(spec.from);
            made->to = cover_link(spec.to);
            made->move_action = str_shared(spec.move_action.c_str());
            made->cost = spec.cost;
            made->lnk_type = spec.lnk_type;
        }
    for (const link_spec& spec : level.pe_links)
        if (ucover::pe_link* made = into.pe_links.emplace_back()) {
            made->from = cover_link(spec.from);
            made->to = cover_link(spec.to);
            made->cost = spec.cost;
            made->anim_state = spec.anim_state;
            made->mental_state = spec.mental_state;
        }
}

void fill_level(ucover::manager& into, const level_spec& level)
{
    // Covers go in before the links, because the links' ends are resolved against the covers the
    // installed manager holds.
    fill_covers(into, level);
    for (const auto& [name, id] : level.names)
        (void)into.names.push_back({str_shared(name.c_str()), id});
    for (const std::string& name : level.groups)
        if (ucover::group* made = into.groups.emplace_back())
            made->name = str_shared(name.c_str());
    fill_links(into, level);
    for (float coef : level.dist_coefs)
        (void)into.pe_dist_coefs.push_back(coef);
    for (u8 info : level.dist_infos)
        (void)into.pe_dist_infos.push_back(info);
}

} // namespace

std::vector<u8> type_file(const type_spec& types, u8 options)
{
    staged_manager staged;
    for (const std::string& name : types.inner_types)
        (void)staged->cover_inner_types.push_back(str_shared(name.c_str()));
    for (const type_spec::type& spec : types.types)
        if (ucover::cover_type* made = staged->cover_types.emplace_back()) {
            made->name = str_shared(spec.name.c_str());
            made->type = spec.type_class;
            made->shape = spec.shape;
            // Every type gets the same box: one metre square about the origin and 1.2 m high,
            // standing on y = 0.
            made->aabb_min = {-0.5f, 0, -0.5f};
            made->aabb_max = {0.5f, 1.2f, 0.5f};
        }
    for (u8 mask : types.link_masks)
        (void)staged->link_inner_types.push_back({mask, 0});
    // The bytes are complete before `staged` is destroyed, so the save still runs with the staged
    // manager installed.
    return vfx::archive_bytes(options, [&](u_archive& out) { staged->save(out); });
}

std::vector<u8> level_file(const level_spec& level, u32 magic, u32 version, u8 options)
{
    staged_manager staged;
    fill_level(*staged, level);
    std::vector<u8> out;
    // The eight header bytes stand outside the archive and are not touched by `options`. The low
    // byte goes first, so the default magic 0x63767273 comes out as 73 72 76 63, which reads
    // "srvc".
    vfx::put_le32(out, magic);
    vfx::put_le32(out, version);
    const std::vector<u8> body = vfx::archive_bytes(options, [&](u_archive& archive) { staged->save_dyn(archive, 0); });
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<u8> human_combat_file(const level_spec& level, const std::vector<u16>& combat, u32 version, u8 axis,
                                  u8 poses)
{
    // Layout: version, record count, the records, one index entry for each record, then the axis
    // byte. The places in `combat` are used unchecked, so each must be below level.covers.size().
    std::vector<u8> out;
    vfx::put_le32(out, version);
    vfx::put_le32(out, u32(combat.size()));
    for (u16 index : combat) {
        // The braces zero the record, so the fields not set below reach the file as zeros and the
        // same input gives the same bytes.
        ucover::human_combat_cover record{};
        record.cover_id = id_of(level, index);
        record.body[0] = poses;
        const u8* bytes = reinterpret_cast<const u8*>(&record);
        out.insert(out.end(), bytes, bytes + sizeof record);
    }
    for (u32 r = 0; r < combat.size(); ++r) {
        const float* at = level.covers[combat[r]].position;
        // An entry carries the record's number r as well as the cover's id, so the entries must be
        // built from the same `combat` list as the records. With combat {3, 0}, cover 0 gets
        // record number 1.
        const ucover::hcc_index_entry entry =
            ucover::manager::index_entry({at[0], at[1], at[2]}, id_of(level, combat[r]), u16(r), axis);
        const u8* bytes = reinterpret_cast<const u8*>(&entry);
        out.insert(out.end(), bytes, bytes + sizeof entry);
    }
    // The same axis the entries were built with; a different value here would not match the index
    // before it.
    out.push_back(axis);
    return out;
}

type_spec demo_types()
{
    type_spec types;
    types.inner_types = {"low_wall", "crate"};
    // A type's place in this list is the number covers store as cover_type, so demo_perch_type (2)
    // and the wall, ground and ceiling constants (3, 4, 5) depend on the order. New types belong
    // at the end.
    types.types = {{"crate_stand", 1, 0},     {"crate_sit", 2, 0},       {"harpy_perch", 6, 0},
                   {"ziruver_wall", 20, 0},   {"ziruver_ground", 21, 0}, {"ziruver_ceiling", 22, 0}};
    types.link_masks = {0x01, 0x02};
    return types;
}

level_spec demo_level()
{
    level_spec level;
    for (u32 i = 0; i < 4; ++i) {
        cover_spec cover;
        // A metre in front of each crate of the row, facing it.
        cover.position[0] = vfx::demo_row_position[0] + float(i) * vfx::demo_row_spacing;
        cover.position[1] = vfx::demo_row_position[1];
        cover.position[2] = vfx::demo_row_position[2] - 1;
        // Alternates the first two demo types: covers 0 and 2 are "crate_stand", 1 and 3
        // "crate_sit".
        cover.cover_type = u8(i % 2);
        cover.group0 = 0;
        cover.allowed_actions = ucover::action::stand_fire | ucover::action::named;
        cover.pe_index = u16(i);
        cover.conn_reg = 0;
        level.covers.push_back(cover);
        level.names.push_back({"demo_cover_" + std::to_string(i), u16(i)});
    }
    level.groups = {"demo_hall"};
    // The row's chain 0 -> 1 -> 2 -> 3: a body jumps each link with its
    // motion (a jump script takes only links that name one).
    level.links = {{0, 1, demo_link_motion, 10, 1}, {2, 3, demo_link_motion, 10, 1}, {1, 2, demo_link_motion, 10, 1}};
    level.pe_links = {{0, 2, "", 20, 0}, {1, 3, "", 20, 0}};
    level.dist_coefs = {1.5f};
    // Two pair codes share a byte: four covers make 4 * 3 / 2 = 6 pairs, hence three bytes. Adding
    // a cover changes the length needed.
    level.dist_infos = {0x10, 0x01, 0x00};
    return level;
}

std::vector<u16> demo_combat_covers()
{
    return {0, 1, 2, 3};
}

namespace {

// The search squad's start and end covers: crouching combat covers of the
// hall's group, on the side room's mesh and in its region, facing the
// room's door (-x), joined by a search link (type 4) from the end back to
// the start, the way a leader's search path is found.
bool add_side_room_covers(level_spec& level)
{
    // Taken before the covers are appended, so it is the number the first of them will get. After
    // the four row covers and the far one it is 5, and the link runs 6 -> 5. The link may precede
    // its covers because ends are resolved only when the file is written.
    const u16 start = u16(level.covers.size());
    level.links.push_back({u16(start + 1), start, "", 10, demo_search_link_type});
    for (const float(&at)[3] : demo_side_room_covers) {
        cover_spec cover;
        std::copy(std::begin(at), std::end(at), cover.position);
        cover.facing[0] = -1;
        // Clears the default +z facing; left at 1, the vector would point diagonally and no longer
        // be of unit length.
        cover.facing[2] = 0;
        cover.cover_type = 1;
        cover.group0 = 0;
        cover.allowed_actions = ucover::action::stand_fire;
        cover.ground_cell = nav_map::demo_cell_at(at);
        cover.conn_reg = demo_side_room_region;
        // A cover off the mesh ends the build with the level half extended, so the caller must
        // drop the level on false.
        if (cover.ground_cell < 0)
            return false;
        level.covers.push_back(cover);
    }
    return true;
}

} // namespace

bool write_demo_covers(const std::filesystem::path& level_folder)
{
    level_spec level = demo_level();
    cover_spec far;
    std::copy(std::begin(demo_far_cover_position), std::end(demo_far_cover_position), far.position);
    far.facing[2] = -1;
    far.allowed_actions = ucover::action::stand_fire | ucover::action::named;
    far.ground_cell = nav_map::demo_cell_at(demo_far_cover_position);
    // The far cover is named by the constant demo_far_cover, so it has to land at exactly that
    // place in the list. Both checks come before any file is written.
    if (far.ground_cell < 0 || level.covers.size() != demo_far_cover)
        return false;
    level.covers.push_back(far);
    level.names.push_back({demo_far_cover_name, demo_far_cover});
    if (!add_side_room_covers(level))
        return false;
    // The combat file is written only once the cover file has been, so a false result can leave
    // the first file on disk without the second.
    return vfx::write_file(level_folder / "nav_map.covers", level_file(level)) &&
           vfx::write_file(level_folder / "nav_map.human_combat_covers.pc",
                           human_combat_file(level, demo_combat_covers(), 8, 1, demo_combat_poses));
}

namespace {

// The ziruver female's covers after the perches (yard_wall_cover on).
// The covers she jumps between: her wall's face on along z both ways, the
// other face behind it and a ceiling strip above, each link a jump named
// by its action.
void add_female_jump_covers(level_spec& level)
{
    const float* at = yard_wall_position;
    // Offsets from the wall cover, in the order the numbers below rely on: ahead 7, behind 8, back
    // 9, back_far 10, then the two ceiling covers 11 and 12. The third entry, for example, stands
    // at (-5.2, 0, -5) and faces -x.
    const struct {
        float dx, dy, dz, facing_x, facing_y;
        u8 type;
    } placed[] = {{0, 0, 2, 1, 0, demo_wall_type},          {0, 0, -2, 1, 0, demo_wall_type},
                  {-0.2f, 0, -2, -1, 0, demo_wall_type},     {-0.2f, 0, -4, -1, 0, demo_wall_type},
                  {0, 3, 2, 0, -1, demo_ceiling_type},      {0, 3, -2, 0, -1, demo_ceiling_type}};
    for (const auto& p : placed) {
        cover_spec cover;
        cover.position[0] = at[0] + p.dx;
        cover.position[1] = at[1] + p.dy;
        cover.position[2] = at[2] + p.dz;
        cover.facing[0] = p.facing_x;
        cover.facing[1] = p.facing_y;
        cover.facing[2] = 0;
        cover.cover_type = p.type;
        level.covers.push_back(cover);
    }
    constexpr u8 jump = 0x81;
    // Holds only if exactly yard_jump_covers (7) covers were in the list before this function:
    // three perches and the four covers of add_female_covers.
    const u16 wall = yard_wall_cover, ahead = yard_jump_covers, behind = ahead + 1, back = ahead + 2,
              back_far = ahead + 3, ceiling_ahead = ahead + 4, ceiling_behind = ahead + 5;
    // `there` is the action for a -> b and `back` the one for b -> a. They differ where the way
    // matters: going from wall to ceiling is "ceil", coming down is "walls_x".
    const struct {
        u16 a, b;
        const char* there;
        const char* back;
    } links[] = {{wall, ahead, "c2c_15", "c2c_45"},          {wall, behind, "c2c_45", "c2c_15"},
                 {behind, back, "c2c_57", "c2c_57"},          {back, back_far, "c2c_15", "c2c_45"},
                 {ahead, ceiling_ahead, "ceil", "walls_x"},   {behind, ceiling_behind, "ceil", "walls_x"},
                 {ceiling_ahead, ceiling_behind, "ceil", "ceil"}};
    for (const auto& l : links) {
        // Each row gives two one-way links, so the seven rows make fourteen.
        level.links.push_back({l.a, l.b, l.there, 1, jump});
        level.links.push_back({l.b, l.a, l.back, 1, jump});
    }
}

// Must run straight after the three perches, since its first cover has to become yard_wall_cover
// (3). Its four covers take 3 to 6, which puts the jump covers at 7.
void add_female_covers(level_spec& level)
{
    const float* at = yard_wall_position;
    const struct {
        float dx, dy, dz;
        u8 type;
    } placed[] = {{0, 0, 0, demo_wall_type}, {2, 0, 0, demo_wall_type}, {0, 3, 0, demo_ceiling_type},
                  {0, 0, 2, demo_ground_type}};
    for (const auto& p : placed) {
        cover_spec cover;
        cover.position[0] = at[0] + p.dx;
        cover.position[1] = at[1] + p.dy;
        cover.position[2] = at[2] + p.dz;
        cover.facing[0] = 1;
        cover.facing[2] = 0;
        cover.cover_type = p.type;
        level.covers.push_back(cover);
    }
    // These follow the order of `placed`: the second wall is 4 and the ceiling 5. The ground
    // cover, 6, is given no link.
    const u16 wall = yard_wall_cover, second = wall + 1, ceiling = wall + 2;
    // A one-way ring, 3 -> 5 -> 4 -> 3, so each of the three covers can be left and reached again.
    for (const auto& [from, to] : {std::pair{wall, ceiling}, std::pair{ceiling, second}, std::pair{second, wall}})
        level.links.push_back({from, to, demo_link_motion, 1, 1});
    add_female_jump_covers(level);
}

} // namespace

level_spec yard_level()
{
    level_spec level;
    for (u32 i = 0; i < 3; ++i) {
        // A third of a turn in radians, which spaces the perches evenly. Perch 0 stands at (2,
        // 1.5, 4), perch 1 at about (4.6, 1.5, -0.5).
        const float angle = float(i) * 2.0943951f;
        cover_spec cover;
        cover.position[0] = yard_perch_centre[0] + yard_perch_radius * std::sin(angle);
        cover.position[1] = yard_perch_height;
        cover.position[2] = yard_perch_centre[2] + yard_perch_radius * std::cos(angle);
        // The negated offset from the centre, already of unit length because sine and cosine come
        // from the same angle; perch 0 faces (0, 0, -1).
        cover.facing[0] = -std::sin(angle);
        cover.facing[2] = -std::cos(angle);
        cover.cover_type = demo_perch_type;
        level.covers.push_back(cover);
    }
    // Steps of 1 and 2 modulo 3 reach both other perches and never the perch itself: perch 2 links
    // to 0 and 1.
    for (u16 i = 0; i < 3; ++i)
        for (u16 step : {u16(1), u16(2)})
            level.links.push_back({i, u16((i + step) % 3), demo_link_motion, 1, 1});
    add_female_covers(level);
    return level;
}

bool write_yard_covers(const std::filesystem::path& level_folder)
{
    return vfx::write_file(level_folder / "nav_map.covers", level_file(yard_level()));
}

level_spec row_level(u32 covers, u32 links)
{
    level_spec level;
    for (u32 i = 0; i < covers; ++i) {
        cover_spec cover;
        // A hundred covers to a line, 2 m apart, with a new line every 2 m along z. Cover 205
        // stands at x = 5 * 2 - 100 = -90 and z = 2 * 2 - 100 = -96.
        cover.position[0] = float(i % 100) * 2.0f - 100.0f;
        cover.position[2] = float(i / 100) * 2.0f - 100.0f;
        cover.group0 = u8(i % 4);
        level.covers.push_back(cover);
    }
    level.groups = {"a", "b", "c", "d"};
    // With fewer than two covers no link is made, which also keeps the modulo from dividing by
    // zero. More links than covers go round again: with 10 covers, link 10 joins 0 -> 1 like link
    // 0, but at cost 10 instead of 0.
    for (u32 i = 0; i < links && covers > 1; ++i)
        level.links.push_back({u16(i % covers), u16((i + 1) % covers), "", i, 1});
    return level;
}

namespace {

cover_spec wall_face_cover(float x, float y, float z, float facing_y, float facing_z, u8 type)
{
    cover_spec cover;
    cover.position[0] = x;
    cover.position[1] = y;
    cover.position[2] = z;
    cover.facing[0] = 0;
    cover.facing[1] = facing_y;
    cover.facing[2] = facing_z;
    cover.cover_type = type;
    return cover;
}

// The type is shared by both directions while each has its own action; both cost 1.
void link_both_ways(level_spec& level, u16 a, u16 b, const char* there, const char* back, u8 type)
{
    level.links.push_back({a, b, there, 1, type});
    level.links.push_back({b, a, back, 1, type});
}

} // namespace

level_spec wall_faces_level(u32 per_face)
{
    constexpr u8 jump = 0x80, plain = 0x01;
    const wall_face_types t = wall_faces_types;
    const float h = wall_faces_height;
    level_spec level;
    for (u32 i = 0; i < per_face; ++i)
        level.covers.push_back(wall_face_cover(float(i) * 2.0f, h, 0.1f, 0, 1, t.wall));
    for (u32 i = 0; i < per_face; ++i)
        level.covers.push_back(wall_face_cover(float(i) * 2.0f + 1.0f, h, -0.1f, 0, -1, t.wall));
    // The cover of face A that the ceiling and ground covers attach to: the third when the face
    // has one, else the first. It also sets their x, so at three or more covers a face they stand
    // at x = 4, 4 and 10.
    const u32 pillar = per_face > 2 ? 2 : 0;
    const float px = float(pillar) * 2.0f;
    level.covers.push_back(wall_face_cover(px, h * 2.0f, 1.0f, -1, 0, t.ceiling));
    level.covers.push_back(wall_face_cover(px, 0, 2.0f, 1, 0, t.ground));
    level.covers.push_back(wall_face_cover(px + 6.0f, 0, 2.0f, 1, 0, t.ground));
    // Face B's numbers start at per_face, so the product shifts the chain: with four covers a face
    // it links 0 to 3 and then 4 to 7. Writing the bound as i + 1 < per_face avoids the unsigned
    // wrap that per_face - 1 would have at zero.
    for (u32 face = 0; face < 2; ++face)
        for (u32 i = 0; i + 1 < per_face; ++i)
            link_both_ways(level, u16(face * per_face + i), u16(face * per_face + i + 1), "c2c_15", "c2c_15", jump);
    // The guard is needed because per_face - 1 would wrap at zero. With four covers a face the
    // joins are 0 with 4 and 3 with 7.
    if (per_face > 0) {
        link_both_ways(level, 0, u16(per_face), "c2c_57", "c2c_57", jump);
        link_both_ways(level, u16(per_face - 1), u16(2 * per_face - 1), "c2c_57", "c2c_57", jump);
    }
    // The three single covers follow both faces in the order they were appended: with four covers
    // a face they are 8, 9 and 10.
    const u16 ceiling = u16(2 * per_face), ground = u16(ceiling + 1), far_ground = u16(ceiling + 2);
    link_both_ways(level, u16(pillar), ceiling, "ceil", "walls_x", jump);
    link_both_ways(level, u16(pillar), ground, "", "", plain);
    link_both_ways(level, ground, far_ground, "", "", plain);
    return level;
}

level_spec chain_level(u32 covers, bool cycle, u32 coded)
{
    level_spec level;
    for (u32 i = 0; i < covers; ++i) {
        cover_spec cover;
        cover.position[0] = float(i) * 2.0f;
        cover.pe_index = u16(i);
        cover.ground_cell = s32(i);
        level.covers.push_back(cover);
    }
    // One link fewer than covers, and none for zero or one cover; the closing link of a cycle is
    // added separately below and has no pe link.
    for (u32 i = 0; i + 1 < covers; ++i) {
        level.links.push_back({u16(i), u16(i + 1), "jump", 10, 1});
        level.pe_links.push_back({u16(i), u16(i + 1), "", 20, 0});
    }
    if (cycle && covers > 1)
        level.links.push_back({u16(covers - 1), 0, "jump", 10, 1});
    level.dist_coefs = {1.5f};
    const u32 pairs = covers * (covers - 1) / 2;
    // Each byte codes two pairs, rounded up. Five covers with `coded` 10 have 10 pairs and get
    // five bytes; eight covers have 28 pairs, but `coded` 3 cuts the table to two.
    level.dist_infos.assign((std::min(pairs, coded) + 1) / 2, 0x11);
    // An odd count leaves the last byte's high half without a pair, so it is cleared: three coded
    // pairs give 0x11, 0x01. An odd count is at least one, so back() never meets an empty table.
    if (std::min(pairs, coded) % 2 == 1)
        level.dist_infos.back() = 0x01;
    return level;
}

std::vector<std::vector<u8>> fuzz_seeds()
{
    std::vector<std::vector<u8>> seeds;
    // Puts the kind byte before a copy of the file, so one list can carry seeds for all three
    // readers.
    auto add = [&](u8 kind, const std::vector<u8>& file) {
        std::vector<u8> seed{kind};
        seed.insert(seed.end(), file.begin(), file.end());
        seeds.push_back(std::move(seed));
    };
    const level_spec demo = demo_level();
    add(0, type_file(demo_types()));
    add(0, type_file(demo_types(), archive_def::debug_info));
    add(1, level_file(demo));
    add(1, level_file(demo, 0x63767273, 7));
    std::vector<u8> short_body = level_file(demo);
    // Keeps the eight header bytes and only four of the archive, so the magic and version still
    // read well and the body breaks off early.
    short_body.resize(12);
    add(1, short_body);
    level_spec far = demo;
    // The links copied from the demo still name cover 3, which no cover is called now, and the
    // added link starts at 7, which never existed.
    far.covers[3].id = 900;
    far.links.push_back({7, 900, "", 1, 1});
    add(1, level_file(far, 0x63767273, 8, archive_def::debug_info));
    add(1, level_file(chain_level(5, true, 10)));
    // The table covers 3 of the 28 pairs.
    add(1, level_file(chain_level(8, false, 3), 0x63767273, 8, archive_def::debug_info));
    add(2, human_combat_file(demo, demo_combat_covers()));
    add(2, human_combat_file(demo, demo_combat_covers(), 7));
    std::vector<u8> short_records = human_combat_file(demo, demo_combat_covers());
    // Eight header bytes, then two records less their last byte, while the header still announces
    // four.
    short_records.resize(8 + 2 * sizeof(ucover::human_combat_cover) - 1);
    add(2, short_records);
    return seeds;
}

} // namespace cover_files
