/*
 * Turns stored parent lists into weighted blends of bone transforms and writes the results into a
 * skeleton instance. After load, sync must run: load clears the record's bone id, and the blends
 * read the resolved bone_ids, not the names. The two public passes share one template, which
 * blends a record's position and orientation parents, builds a matrix directly or through lookat,
 * and applies it. Records are worked in list order, each reading the model transforms as they
 * stand at its turn.
 */
#include "animation/procedural/constrained_bone.h"

#include <cmath>
#include <cstdio>

#include "animation/procedural/procedural_local.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/containers/shell_sort.h"
#include "core/math/object_math.h"
#include "core/math/quat_math.h"
#include "core/strings/sz.h"

namespace procedural {

namespace {

// Fewest bytes one stored parent entry takes: an empty inline name and its
// weight. A count the data cannot hold is refused before anything is sized.
constexpr u32 smallest_entry = 5;
constexpr float negligible_weight = 0.001f;

using parent_list = constrained_bone::parent_bones;

float weight_sum(const parent_list& list)
{
    float sum = 0;
    for (const auto& e : list.bone_strs)
        sum += e.weight;
    return sum;
}

bool names_match(const u_vector16<str_shared>& names, const parent_list& list)
{
    if (names.size() != list.bone_strs.size())
        return false;
    for (u32 i = 0; i < names.size(); ++i)
        if (names[i] != list.bone_strs[i].name)
            return false;
    return true;
}

float first_weight_of(const u_hvector<parent_list::parent_bone_str, 2>& entries, const str_shared& name)
{
    for (const auto& e : entries)
        if (e.name == name)
            return e.weight;
    return 0;
}

// An empty item of "bone_names" names no bone. Kept, a list ending in one
// would not survive its own save: the split yields no item after a
// trailing separator, so each save and load would drop one.
void drop_empty_names(u_vector16<str_shared>& names)
{
    u32 kept = 0;
    for (u32 i = 0; i < names.size(); ++i)
        if (names[i].size() != 0)
            names[kept++] = names[i];
    (void)names.resize(kept);  // shrinking does not allocate
}

// "bone_names" decides which parents exist and in which order; a stored
// entry keeps its weight only under a name the list still has.
void bonenames2bonestrs(const u_vector16<str_shared>& names, parent_list& list)
{
    // Lists that agree keep their entries as stored, so duplicate names may carry different
    // weights. Otherwise the entries are copied before the clear, because weights are looked up in
    // the old list: names a,b,c over stored a 0.7 and c 0.3 become 0.7, 0 and 0.3.
    if (!names_match(names, list)) {
        const u_hvector<parent_list::parent_bone_str, 2> loaded = list.bone_strs;
        list.bone_strs.clear();
        for (const str_shared& name : names)
            if (!list.bone_strs.push_back({first_weight_of(loaded, name), name}))
                break;
    }
    // Weights are scaled just when they exceed 1, with slack for rounding: 0.9 and 0.6 sum to 1.5
    // and become 0.6 and 0.4. A smaller sum stays, as sync gives the bone itself the remainder.
    const float sum = weight_sum(list);
    if (sum > 1.001f)
        for (auto& e : list.bone_strs)
            e.weight /= sum;
}

u16 bone_of(const uskeleton::skeleton_value& definition, const str_shared& name)
{
    const uskeleton::nb_pair* entry = uskeleton::find_nb(definition.bone_index, name);
    return entry ? u16(entry->id & ~uskeleton::nb_flag) : uskeleton::no_id;
}

// The weighted blend of the parents' current model transforms.
struct blended_key {
    _quat rotation = quat_identity;
    _vector position = {0, 0, 0, 0};
    bool valid = false;
};

// A running weighted mean: each entry moves the result by its share of the weight so far. Weights
// 0.5, 0.3 and 0.2 give shares 1, 0.375 and 0.2, so the first entry replaces the start values. A
// skipped entry adds nothing to the sum, which spreads its weight over the rest.
blended_key calc_parent_bones(const cskeleton& skeleton, const parent_list& list, u16 own)
{
    blended_key key;
    float sum = 0;
    float others = 0;
    for (const auto& e : list.bone_ids) {
        if (e.weight < negligible_weight || e.bone >= skeleton.bone_count())
            continue;
        const matrix_43T& m = skeleton.bones()[e.bone].model;
        const _quat q = rotation_43T(m);
        const _vector p = uskeleton::translation_43T(m);
        sum += e.weight;
        const float u = e.weight / sum;
        // q and -q are the same rotation; matching the sign to the running result keeps the two
        // from cancelling.
        const float s = quat_dot(q, key.rotation) >= 0 ? u : -u;
        key.rotation = quat_normalised(quat_blend(q, s, key.rotation, 1 - u));
        key.position = {key.position.x + (p.x - key.position.x) * u, key.position.y + (p.y - key.position.y) * u,
                        key.position.z + (p.z - key.position.z) * u, 0};
        if (e.bone != own)
            others += e.weight;
    }
    // The bone's own share does not count: a list that resolves to the bone alone yields its
    // current pose, but is marked as having no parent to follow.
    key.valid = others > negligible_weight;
    return key;
}

using object_math::cross;
using object_math::scaled;
constexpr auto length = object_math::length3;

// A unit vector across d for when both reference rows lie along it.
_vector fixed_perpendicular(const _vector& d)
{
    // For a unit d, leaving out the smaller of x and y keeps a squared length of at least one
    // half, so the divisor is never near zero.
    if (std::fabs(d.x) >= std::fabs(d.y))
        return scaled({-d.z, 0, d.x, 0}, 1.0f / std::sqrt(d.x * d.x + d.z * d.z));
    return scaled({0, d.z, -d.y, 0}, 1.0f / std::sqrt(d.y * d.y + d.z * d.z));
}

// The axis test sends a record to one pass at most: axis 0 to posrot, 1 to 3 to look-at, larger
// values to neither. A non-empty list returns 1 even if its records were skipped.
template <bool look_at>
int apply_constrained_bones(cskeleton& skeleton, const constrained_bones& list)
{
    if (list.empty())
        return 0;
    for (const constrained_bone& c : list) {
        if (c.bone_id >= skeleton.bone_count() || c.axis > component_angle_z || (c.axis == component_none) == look_at)
            continue;
        const blended_key p = calc_parent_bones(skeleton, c.position, c.bone_id);
        const blended_key o = calc_parent_bones(skeleton, c.orientation, c.bone_id);
        // One valid half is enough. If the other list is empty, sync has resolved it to the bone
        // itself, so its key holds the bone's current position or rotation.
        if (!p.valid && !o.valid)
            continue;
        matrix_43T m;
        if constexpr (look_at)
            lookat(skeleton, c.bone_id, c.axis, o.rotation, p.position, m);
        else
            m = uskeleton::local_43T(quat_normalised(o.rotation), p.position);
        skeleton.bone_apply_global(c.bone_id, m);
        skeleton.place_children_at_rest(c.bone_id);
    }
    return 1;
}

} // namespace

// ---- parent lists ------------------------------------------------------------------

void constrained_bone::parent_bones::load(u_archive& in)
{
    in.r_debug_info_impl(0, "bone_names", "choose_array, str_shared");
    const str_shared joined = in.r_str(0, "bone_names");
    const u32 count = in.r_u32(0, "bone_strs_size");
    bone_strs.clear();
    // Dividing the unread bytes, not multiplying the count, keeps a huge count from wrapping: 20
    // bytes left admit 4 entries at most. On refusal the list stays empty.
    if (count > u32(in.unread()) / smallest_entry || count > bone_strs.count_limit) {
        in.fail("constrained bone: %u parent entries do not fit the data", count);
        return;
    }
    char field[32];
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        parent_bone_str entry;
        std::snprintf(field, sizeof(field), "%s%u", "bone", i);
        entry.name = in.r_str(0, field);
        std::snprintf(field, sizeof(field), "%s%u", "weight", i);
        entry.weight = in.r_fp32(0, field);
        if (!bone_strs.push_back(entry))
            break;
    }
    u_vector16<str_shared> names;
    sz_stream_to_list(names, joined.c_str(), ',');
    drop_empty_names(names);
    bonenames2bonestrs(names, *this);
}

void constrained_bone::parent_bones::save(u_archive& out) const
{
    u_vector16<str_shared> names;
    for (const auto& e : bone_strs)
        (void)names.push_back(e.name);
    const u_string<32> joined = sz_list_to_stream(names, ',');
    out.w_str(0, "bone_names", "choose_array, str_shared", str_shared(joined.c_str()));
    out.w_u32(0, "bone_strs_size", "u32", bone_strs.size());
    char field[32];
    for (u32 i = 0; i < bone_strs.size(); ++i) {
        std::snprintf(field, sizeof(field), "%s%u", "bone", i);
        out.w_str(0, field, "stringz", bone_strs[i].name);
        std::snprintf(field, sizeof(field), "%s%u", "weight", i);
        out.w_fp32(0, field, "fp32", bone_strs[i].weight);
    }
}

void constrained_bone::parent_bones::sync(const uskeleton::skeleton_value& definition, u16 own)
{
    bone_ids.clear();
    float sum = 0;
    for (const auto& e : bone_strs) {
        // An unknown name keeps its entry and weight; the blend skips it and rescales. With 0.6
        // missing, 0.3 found and 0.1 left to own, the last two count as 0.75 and 0.25.
        if (!bone_ids.push_back({e.weight, bone_of(definition, e.name)}))
            return;
        sum += e.weight;
    }
    if (bone_ids.empty() || sum < 0.999f)
        (void)bone_ids.push_back({1 - sum, own});
    // Heaviest first, so the blend starts from the strongest entry and matches the other
    // quaternions' signs to it.
    _shell_sort(bone_ids.data(), bone_ids.size(),
                [](const parent_bone_id& a, const parent_bone_id& b) { return a.weight > b.weight; });
}

// ---- records -----------------------------------------------------------------------

void constrained_bone::e_init(const str_shared& bone_name)
{
    bone = bone_name;
    bone_id = 0xFFFF;
    axis = component_none;
}

void constrained_bone::load(u_archive& in)
{
    bone = r_chosen(in, "bone");
    axis = in.r_u8(0, "axis");
    bone_id = 0xFFFF;
    if (const u_archive::ptr section = in.do_r_section(0, "position"))
        position.load(*section);
    if (const u_archive::ptr section = in.do_r_section(0, "orientation"))
        orientation.load(*section);
}

void constrained_bone::save(u_archive& out) const
{
    w_chosen(out, "bone", bone);
    out.w_u8(0, "axis", "u8", u8(axis));
    position.save(*out.do_w_section(0, "position", "Position"));
    orientation.save(*out.do_w_section(0, "orientation", "Orientation"));
}

void constrained_bone::sync(const uskeleton::skeleton_value& definition)
{
    // Comes first, as both lists need the id for the weight their parents leave.
    bone_id = bone_of(definition, bone);
    position.sync(definition, bone_id);
    orientation.sync(definition, bone_id);
}

void constrained_bone::name(char* out) const
{
    const bool p = !position.empty(), o = !orientation.empty();
    const char* mode = p && o ? "both" : (p ? "position" : (o ? "orientation" : "none"));
    std::snprintf(out, display_name_size, "constr_%s [%s]", bone.c_str(), mode);
}

// ---- passes ------------------------------------------------------------------------

void lookat(const cskeleton& skeleton, u16 bone, u32 axis, const _quat& orientation, const _vector& target,
            matrix_43T& out)
{
    const matrix_43T& current = skeleton.bones()[bone].model;
    const _vector b = uskeleton::translation_43T(current);
    _vector rows[3];
    rotation_rows(orientation, rows[0], rows[1], rows[2]);
    _vector d = {target.x - b.x, target.y - b.y, target.z - b.z, 0};
    const float dl = length(d);
    // A look-at record without position parents ends here too, since its target is then the bone's
    // own position.
    if (dl < 1e-5f) {
        out = current;
        return;
    }
    d = scaled(d, 1.0f / dl);
    // The aimed row and the two after it in cyclic order: axis 2 gives a = 1, nb = 2, nc = 0. The
    // look-at pass admits just 1 to 3.
    const u32 a = (axis - 1) % 3, nb = (a + 1) % 3, nc = (a + 2) % 3;
    _vector row_b, row_c;
    // With d as row a, row nb is rebuilt as nc x d and row nc as d x nb, which keeps the frame
    // right-handed. If d lies along nc that product vanishes, and the frame is built from nb
    // instead.
    const _vector n = cross(rows[nc], d);
    if (length(n) >= 1e-5f) {
        row_b = scaled(n, 1.0f / length(n));
        row_c = cross(d, row_b);
    } else {
        _vector m = cross(d, rows[nb]);
        m = length(m) < 1e-5f ? fixed_perpendicular(d) : scaled(m, 1.0f / length(m));
        row_c = m;
        row_b = cross(m, d);
    }
    _vector result[3];
    result[a] = d;
    result[nb] = row_b;
    result[nc] = row_c;
    // The rows become the matrix's columns, with the bone's present position in the fourth, so the
    // bone turns without moving.
    out = {{{result[0].x, result[1].x, result[2].x, b.x},
            {result[0].y, result[1].y, result[2].y, b.y},
            {result[0].z, result[1].z, result[2].z, b.z}}};
}

int apply_posrot_constrains(cskeleton& skeleton, const constrained_bones& list)
{
    return apply_constrained_bones<false>(skeleton, list);
}

int apply_lookat_constrains(cskeleton& skeleton, const constrained_bones& list)
{
    return apply_constrained_bones<true>(skeleton, list);
}

} // namespace procedural
