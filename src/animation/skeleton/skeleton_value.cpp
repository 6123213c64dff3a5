/*
 * Fills a skeleton from its archive section and answers questions about it: bind matrices, ids by
 * name, and which motion a wanted name plays. Loading runs bones first, then the points that hang
 * on them, then the lists that refer to bones or motions, since later steps look names up in
 * indexes built by earlier ones. Bones, locators and auxiliary bones share one run of ids in that
 * order, so an id tells its kind by range. The name indexes must be sorted before find_nb searches
 * them. Motion lookup tries the motion set first, then picks from a collection at random, with an
 * optional caller-held mask against repeats.
 */
#include "animation/skeleton/skeleton_value.h"

#include <cstring>

#include "animation/manager/skeleton_manager.h"
#include "animation/skeleton/skeleton.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "core/math/quat_math.h"
#include "core/math/urandom.h"

namespace uskeleton {

namespace {

// Collections that name collections are followed this deep at most, so a
// collection that contains itself ends (in no motion).
constexpr u32 max_collection_depth = 8;
// The no-repeat mask has a bit per entry below its top bit.
constexpr u32 max_masked_entries = 31;
// Neighbouring weights closer than this count as equal, which sends choose to the even pick, where
// the no-repeat mask applies.
constexpr float equal_weights = 0.00001f;

using row4 = float[4];

// model = local x parent, 4 x 4, rows as points are row vectors.
void multiply(const row4* local, const _matrix& parent, row4* model)
{
    // Reads the parent as four rows in a row in memory, starting at i, and each row as four floats
    // starting at x. The layout of _matrix and _vector must keep it so.
    const _vector* p = &parent.i;
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 4; ++c)
            model[r][c] = local[r][0] * (&p[0].x)[c] + local[r][1] * (&p[1].x)[c] + local[r][2] * (&p[2].x)[c] +
                          local[r][3] * (&p[3].x)[c];
}

// The model matrix of a bind pose (q, t) under its parent's model matrix.
void bind_matrix(const _quat& q, const _vector& t, const _matrix& parent, _matrix& model)
{
    // Stored rotations need not have unit length, so they are normalised here. A quaternion of
    // length zero gets scale 0 instead of a division by zero.
    const float length = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const float scale = length > 0 ? rsqrt_refined(length) : 0.0f;
    const _quat unit = {q.x * scale, q.y * scale, q.z * scale, q.w * scale};
    _vector i, j, k;
    rotation_rows(unit, i, j, k);
    // The last column 0, 0, 0, 1 makes the parent's translation apply to the position row but not
    // to the axes. With no rotation, t = (1, 0, 0) under a parent at (0, 2, 0) ends at (1, 2, 0).
    const row4 local[4] = {{i.x, i.y, i.z, 0}, {j.x, j.y, j.z, 0}, {k.x, k.y, k.z, 0}, {t.x, t.y, t.z, 1}};
    row4 product[4];
    multiply(local, parent, product);
    memcpy(&model, product, sizeof(product));
}

// The inverse of a 4 x 4 matrix by cofactors, as a transposed 4 x 3
// transform; a singular matrix gives zeros.
matrix_43T inverse_43T(const _matrix& matrix)
{
    // The matrix is copied out as 16 floats in row order, so m[4 * r + c] is row r, column c. The
    // cofactors below use the same numbering.
    float m[16];
    memcpy(m, &matrix, sizeof(m));
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The determinant comes from expanding along the first row, with the four cofactors already in
    // the first column of inv.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // One Newton step refines the reciprocal.
    float reciprocal = det != 0 ? 1.0f / det : 0.0f;
    // With a zero determinant the reciprocal is 0 and this step keeps it 0, which is how a
    // singular matrix ends as zeros.
    reciprocal = reciprocal * (2.0f - det * reciprocal);
    matrix_43T out;
    // Row c of the result is column c of the inverse. The fourth column is dropped: it is 0, 0, 0,
    // 1 for the inverse of a rotation and translation.
    for (u32 c = 0; c < 3; ++c)
        for (u32 r = 0; r < 4; ++r)
            out.m[c][r] = inv[4 * r + c] * reciprocal;
    return out;
}

// Index entries carry nb_flag in their id, which must come off before the id is used as a
// position. A failed search passes through as no_id, so calls can be nested without a null check.
u16 id_of(const nb_pair* entry) { return entry ? u16(entry->id & ~nb_flag) : no_id; }

// Walks the records of the array `name`: size(count) first (false refuses
// the array), then read(record, index) for each record. False as well when
// the data ends before the records do.
template <class Size, class Read>
bool walk_array(archive& in, const char* name, Size&& size, Read&& read)
{
    // A missing array counts as one with no records: size is still called, with 0, and the walk
    // succeeds if it agrees. Older or sparser data therefore loads without the list.
    archive::array_ptr rows = in.r_array(0, name, "rec_%04d");
    const u32 count = rows ? rows->count() : 0;
    if (!size(count))
        return false;
    u32 index = 0;
    if (rows)
        for (archive::ptr* row = rows->next(); *row && index < count; row = rows->next())
            read(**row, index++);
    // The walk stops at whichever ends first, the rows or the count. An array that announces 3
    // records but yields 2 leaves index at 2 and is refused.
    return index == count;
}

// The names of the parameters every skeleton has, interned once.
const str_shared* default_param_names()
{
    // The list is built on the first call and shared afterwards. load_params walks it with a fixed
    // bound of 5, so the two must change together.
    static const str_shared names[] = {str_shared("default"), str_shared("default_pos"), str_shared("default_rot"),
                                       str_shared("default_attp"), str_shared("move_speed")};
    return names;
}

} // namespace

// Binary search by name, valid only on an index sorted in the order of the names' own less-than.
// Of several entries with the same name, the first in the index is found.
const nb_pair* find_nb(const u_vector<nb_pair>& index, const str_shared& name)
{
    const u32 at = lower_bound_index(index.data(), index.size(),
                                     [&](const nb_pair& entry) { return entry.name < name; });
    // The lower bound is merely the first entry not less than the name, so equality still has to
    // be tested, and the end of the index before that.
    return at != index.size() && index[at].name == name ? &index[at] : nullptr;
}

// ---- bones ---------------------------------------------------------------------

void bone_def::calculate_m2b(bone_def* bones, u32 count, const _matrix& parent_matrix)
{
    // The model matrix is handed down as the parent of the children, and its inverse is kept as
    // m2b, which takes model space to the space of this bone. The recursion ends because
    // link_bones puts a bone in at most one list of children, so a loop of parents cannot be
    // reached from the root.
    _matrix model;
    bind_matrix(q, t, parent_matrix, model);
    for (u8 child : children)
        if (child < count)
            bones[child].calculate_m2b(bones, count, model);
    m2b = inverse_43T(model);
}

// Composes the bind pose of one bone from its chain of parents. A bone id out of range gives an
// empty chain and so the identity.
_matrix skeleton_value::bind_transform(u16 bone) const
{
    // The chain up to the root; a parent chain that loops stops after as
    // many steps as there are bones.
    u16 chain[max_bones];
    // The chain is gathered from the bone upwards and then applied backwards from the top. For
    // bone 5 under 2 under 0 it holds 5, 2, 0 and the matrices are composed in the order 0, 2, 5.
    // It fits the array because load_bones refuses more than max_bones.
    u32 length = 0;
    for (u16 b = bone; b < bones.size() && length < bones.size(); b = bones[b].parent_id)
        chain[length++] = b;
    _matrix model = m4f_identity;
    while (length-- > 0) {
        const bone_def& def = bones[chain[length]];
        const _matrix parent = model;
        bind_matrix(def.q, def.t, parent, model);
    }
    return model;
}

void skeleton_value::bind_transforms(u_vector<_matrix>& out) const
{
    out.clear();
    if (!grown(out.resize(bones.size()), "bind transforms"))
        return;
    // Each bone walks its own chain, so the order of the bones in the file does not matter: a
    // parent may come after its child.
    for (u32 b = 0; b < bones.size(); ++b)
        out[b] = bind_transform(u16(b));
}

// Gives the model matrix of each locator, whether it hangs on a bone, on another locator or on
// nothing. Parents are computed on demand, so locators may come in any order.
void skeleton_value::locator_bind_transforms(u_vector<_matrix>& out) const
{
    u_vector<_matrix> bone_matrices;
    bind_transforms(bone_matrices);
    out.clear();
    if (!grown(out.resize(locators.size()), "bind transforms"))
        return;
    // 0 not yet, 1 in progress, 2 done: a locator is computed once, after
    // the locator it hangs on.
    u_vector<u8> state;
    if (!grown(state.resize(locators.size()), "bind transforms"))
        return;
    for (u8& s : state)
        s = 0;
    auto compute = [&](auto& self, u32 l) -> void {
        if (state[l] == 2)
            return;
        // Reached only when locators hang on each other in a loop. The identity stands in for the
        // one in progress: with A under B under A, B is placed as if A were the identity, then A
        // is placed under B.
        if (state[l] == 1) {
            out[l] = m4f_identity;
            return;
        }
        state[l] = 1;
        // Parent ids below the bone count are bones and the following ones are locators: with 50
        // bones, parent 53 is locator 3. The bound is taken from bone_matrices, so nothing is read
        // past it if that array stayed empty; the unsigned subtraction then wraps out of range and
        // the base stays the identity.
        const u16 parent = locators[l].parent_id;
        _matrix base = m4f_identity;
        if (parent < bone_matrices.size()) {
            base = bone_matrices[parent];
        } else if (parent != no_id && u32(parent - bones.size()) < locators.size()) {
            self(self, parent - bones.size());
            base = out[parent - bones.size()];
        }
        bind_matrix(locators[l].q, locators[l].t, base, out[l]);
        state[l] = 2;
    };
    for (u32 l = 0; l < locators.size(); ++l)
        compute(compute, l);
}

void locator_def::bind_pose(const uskeleton::skeleton& skeleton, _quat& out_q, _vector& out_t, int option) const
{
    out_q = q;
    out_t = t;
    skeleton.locator_global(out_q, out_t, parent_id, option);
}

// ---- loading -------------------------------------------------------------------

bool skeleton_value::refuse(const char* why) const
{
    // Returns false in all cases, so a failing step can log its reason and leave in one statement.
    rlog("! skeleton '%s': %s, not loaded", name.c_str(), why);
    return false;
}

// Returns true only when the whole section was read and checked. Members filled before a refusal
// keep their contents, so the value is usable only after true.
bool skeleton_value::load(archive& in)
{
    archive::ptr section = in.do_r_section(0, "skeleton");
    if (!section)
        return refuse("no section \"skeleton\"");
    archive& s = *section;
    const u32 version = s.r_u32(0, "ver");
    crc = s.r_u32(0, "crc");
    facefx = s.r_str(0, "facefx");
    const str_shared folders = s.r_str(0, "motions");
    if (!load_bones(s))
        return refuse("damaged or too many bones");
    link_bones();
    // Newer lists are read only from versions that have them: auxiliary bones from 6, driven bones
    // from 7, dynamic bones from 8. The order matters, as ids continue from the previous kind and
    // driven bones look up names among all three.
    if (!load_locators(s) || (version > 5 && !load_aux_bones(s)) || (version > 6 && !load_driven_bones(s)) ||
        (version > 7 && !load_dynamic_bones(s)))
        return refuse("damaged attachment points");
    // Needs the lists of children from link_bones. Without a root, no m2b is computed here.
    if (root != no_id)
        bones[root].calculate_m2b(bones.data(), bones.size(), m4f_identity);
    // Motions are loaded before the collections, because load_collections drops entries it cannot
    // find among them.
    if (folders.size() != 0) {
        motions.reset(new motions_value);
        motions->load(folders.c_str(), crc, bones.size());
    }
    if (!load_partitions(s) || !load_ik_chains(s) || !load_fixed_bones(s) || !load_params(s) || !load_collections(s))
        return refuse("damaged lists");
    // The archive's failure state is tested once here, after all the reads, rather than after each
    // of them.
    if (s.failed() || in.failed())
        return refuse("damaged or short file");
    if (!ids_within_bones())
        return refuse("an IK chain or fixed bone names a bone it does not have");
    return true;
}

bool skeleton_value::load_bones(archive& in)
{
    const bool loaded = walk_array(
        in, "bones",
        [&](u32 count) {
            // Checked before anything is allocated. The limit also bounds the chain array in
            // bind_transform.
            if (count > max_bones) {
                rlog("! skeleton '%s': %u bones, at most %u", name.c_str(), count, max_bones);
                return false;
            }
            return bones.resize(count);
        },
        [&](archive& row, u32 i) {
            bone_def& bone = bones[i];
            bone.id = u16(i);
            bone.kind = kind_bone;
            bone.name = row.r_str(0, "name");
            bone.parent = row.r_str(0, "parent");
            const _vec4<float> q = row.r_vec4f(0, "q");
            const _vec3<float> t = row.r_vec3f(0, "t");
            bone.q = {q.x, q.y, q.z, q.w};
            bone.t = {t.x, t.y, t.z, 0};
            bone.bp = row.r_u16(0, "bp");
            (void)bone_index.push_back({bone.name, u16(i | nb_flag)});
        });
    // Sorted once all names are in; link_bones and the later loaders search this index.
    _shell_sort(bone_index.data(), bone_index.size(), pred_sort_nb{});
    return loaded;
}

// Turns parent names into ids and builds the lists of children. It is a pass of its own because a
// parent may be stored after its child.
void skeleton_value::link_bones()
{
    root = no_id;
    for (u32 i = 0; i < bones.size(); ++i) {
        bone_def& bone = bones[i];
        // A bone with no parent name is the root, and the last such bone wins. A bone whose parent
        // name is unknown gets no_id as well but does not become the root.
        if (bone.parent.size() == 0) {
            root = u16(i);
            bone.parent_id = no_id;
            continue;
        }
        bone.parent_id = id_of(find_nb(bone_index, bone.parent));
        if (bone.parent_id != no_id)
            (void)grown(bones[bone.parent_id].children.push_back(u8(i)), "bone children");
    }
}

bool skeleton_value::load_locators(archive& in)
{
    // Locator ids start where the bones end, so bones must be loaded first.
    const u32 first = bones.size();
    const bool loaded = walk_array(
        in, "locators", [&](u32 count) { return locators.resize(count) && locator_index.reserve(count); },
        [&](archive& row, u32 i) {
            locator_def& locator = locators[i];
            locator.id = u16(first + i);
            locator.kind = kind_locator;
            locator.name = row.r_str(0, "name");
            locator.parent = row.r_str(0, "parent");
            const _vec4<float> q = row.r_vec4f(0, "q");
            const _vec3<float> t = row.r_vec3f(0, "t");
            locator.q = {q.x, q.y, q.z, q.w};
            locator.t = {t.x, t.y, t.z, 0};
            // The file keeps the two low flag bits the other way round.
            const u8 stored = row.r_bool8(0, "fl");
            // Swaps bits 0 and 1 and keeps the others: stored 1 becomes 2, 2 becomes 1, and 5
            // becomes 6.
            locator.flags = u8((stored & ~3u) | (stored & 1u) << 1 | (stored >> 1 & 1u));
            (void)locator_index.push_back({locator.name, u16(locator.id | nb_flag)});
        });
    // Keeps the highest id at 0x7FFE or below, so that the ids stay within 15 bits.
    if (!loaded || first + locators.size() > 0x7FFF)
        return false;
    _shell_sort(locator_index.data(), locator_index.size(), pred_sort_nb{});
    // Parents are resolved after the sort, since a locator may hang on one stored later. A bone
    // wins over a locator of the same name.
    for (locator_def& locator : locators) {
        const nb_pair* parent = find_nb(bone_index, locator.parent);
        locator.parent_id = id_of(parent ? parent : find_nb(locator_index, locator.parent));
    }
    return true;
}

bool skeleton_value::load_aux_bones(archive& in)
{
    // Auxiliary bones take the ids after both bones and locators, so both counts must be final by
    // now.
    const u32 first = bones.size() + locators.size();
    const bool loaded = walk_array(
        in, "aux_bones", [&](u32 count) { return aux_bones.resize(count) && aux_bone_index.reserve(count); },
        [&](archive& row, u32 i) {
            aux_bone_def& aux = aux_bones[i];
            aux.id = u16(first + i);
            aux.kind = kind_aux_bone;
            aux.name = row.r_str(0, "name");
            aux.parent = row.r_str(0, "parent");
            const _vec4<float> q = row.r_vec4f(0, "q");
            const _vec3<float> t = row.r_vec3f(0, "t");
            aux.q = {q.x, q.y, q.z, q.w};
            aux.t = {t.x, t.y, t.z, 0};
            (void)aux_bone_index.push_back({aux.name, u16(aux.id | nb_flag)});
        });
    if (!loaded || first + aux_bones.size() > 0x7FFF)
        return false;
    // attp_or_bone also searches this index, so it is sorted before the parents are resolved, and
    // an auxiliary bone can hang on another one.
    _shell_sort(aux_bone_index.data(), aux_bone_index.size(), pred_sort_nb{});
    for (aux_bone_def& aux : aux_bones)
        aux.parent_id = attp_or_bone(aux.parent);
    return true;
}

u16 skeleton_value::attp_or_bone(const str_shared& point) const
{
    const nb_pair* bone = find_nb(bone_index, point);
    return bone ? id_of(bone) : attp_id(point);
}

bool skeleton_value::load_driven_bones(archive& in)
{
    return walk_array(
        in, "driven_bones", [&](u32 count) { return driven_bones.resize(count); },
        [&](archive& row, u32 i) {
            procedural::driven_bone& driven = driven_bones[i];
            driven.load(row);
            // The driven end must be a real bone, while the driver and its parent may be any
            // attachment point. A name that is not found leaves no_id.
            driven.bone_id = id_of(find_nb(bone_index, driven.bone));
            driven.driver_id = attp_id(driven.driver);
            driven.driver_parent_id = attp_id(driven.driver_parent);
            if (driven.twister.size() != 0)
                g_skeleton->mpf_request(str_shared(), driven.twister);
        });
}

bool skeleton_value::load_dynamic_bones(archive& in)
{
    return walk_array(
        in, "dynamic_bones", [&](u32 count) { return dynamic_bones.resize(count); },
        [&](archive& row, u32 i) {
            procedural::dynamic_bone& dynamic = dynamic_bones[i];
            dynamic.load(row);
            // Only bones are searched here, not locators or auxiliary bones; an unknown name gives
            // no_id.
            dynamic.bone_id = id_of(find_nb(bone_index, dynamic.bone));
        });
}

bool skeleton_value::load_partitions(archive& in)
{
    u_vector32<u8> stored;
    return walk_array(
        in, "partitions", [&](u32 count) { return partitions.resize(count); },
        [&](archive& row, u32 i) {
            part_def& part = partitions[i];
            part.name = row.r_str(0, "name");
            row.r_u8_array(0, "infl", stored);
            // One byte per bone: a stored array of another length gives its
            // common part, the rest zero.
            if (!part.infl.resize(bones.size()))
                return;
            // With 60 bones and 50 stored bytes, 50 are copied and the last 10 stay zero; with 70
            // stored, the last 10 are ignored.
            const u32 common = stored.size() < part.infl.size() ? stored.size() : part.infl.size();
            memset(part.infl.data(), 0, part.infl.size());
            if (common)
                memcpy(part.infl.data(), stored.data(), common);
        });
}

bool skeleton_value::load_ik_chains(archive& in)
{
    return walk_array(
        in, "ik_chains", [&](u32 count) { return ik_chains.resize(count); },
        [&](archive& row, u32 i) {
            ik_chain& chain = ik_chains[i];
            chain.name = row.r_str(0, "name");
            // The three bone ids are taken as stored. ids_within_bones checks them at the end of
            // the load.
            chain.b0 = row.r_u16(0, "b0");
            chain.b1 = row.r_u16(0, "b1");
            chain.b2 = row.r_u16(0, "b2");
            const _vec3<float> knee = row.r_vec3f(0, "knee_dir");
            chain.knee_dir = {knee.x, knee.y, knee.z, 0};
            chain.knee_lim = row.r_fp32(0, "knee_lim");
        });
}

bool skeleton_value::load_fixed_bones(archive& in)
{
    return walk_array(
        in, "fixed_bones", [&](u32 count) { return fixed_bones.resize(count); },
        [&](archive& row, u32 i) { fixed_bones[i] = row.r_u16(0, "id"); });
}

bool skeleton_value::load_params(archive& in)
{
    const bool loaded = walk_array(
        in, "params", [&](u32 count) { return params.resize(count); },
        [&](archive& row, u32 i) {
            param& p = params[i];
            p.name = row.r_str(0, "name");
            p.b = row.r_fp32(0, "b");
            p.e = row.r_fp32(0, "e");
            p.loop = row.r_fp32(0, "loop");
        });
    if (!loaded)
        return false;
    // Parameters from the file win; a default is added only if its name is absent, with b 0, e 1
    // and loop 0. A file that holds just "default" ends with five parameters.
    const str_shared* defaults = default_param_names();
    for (u32 d = 0; d < 5; ++d) {
        bool present = false;
        for (const param& p : params)
            present = present || p.name == defaults[d];
        if (!present && !params.push_back({defaults[d], 0.0f, 1.0f, 0.0f}))
            return false;
    }
    return true;
}

bool skeleton_value::load_collections(archive& in)
{
    // Collections are gathered here and committed together at the end, so a damaged list leaves
    // the member untouched.
    u_batch_inserter<u_set_less<str_shared, collection>, u_vector<collection>> batch;
    bool entries_whole = true;
    const bool loaded = walk_array(
        in, "mcolls", [](u32) { return true; },
        [&](archive& row, u32) {
            collection c;
            c.name = row.r_str(0, "name");
            c.path = row.r_str(0, "path");
            // The reader of a record cannot refuse the outer walk, so a short inner list is
            // remembered in entries_whole and refuses the lot at the end.
            entries_whole &= walk_array(
                row, "mots", [&](u32 count) { return c.mots.resize(count); },
                [&](archive& entry, u32 k) {
                    c.mots[k].m = entry.r_str(0, "m");
                    c.mots[k].w = entry.r_fp32(0, "w");
                });
            // Entries must name motions of the set; an empty collection goes.
            for (u32 k = motions ? c.mots.size() : 0; k-- > 0;)
                if (motions->find(c.mots[k].m) == no_id)
                    c.mots.erase(k);
            if (!c.mots.empty())
                (void)batch.push_back(std::move(c));
        });
    // The commit runs only when both levels were whole.
    return loaded && entries_whole && batch.commit<1>(collections);
}

// Guards the ids that come from the file as plain numbers instead of names. It needs the final
// bone count, and an id equal to that count is already out of range.
bool skeleton_value::ids_within_bones() const
{
    for (const ik_chain& chain : ik_chains)
        if (chain.b0 >= bones.size() || chain.b1 >= bones.size() || chain.b2 >= bones.size())
            return false;
    for (u16 bone : fixed_bones)
        if (bone >= bones.size())
            return false;
    return true;
}

// ---- lookups -------------------------------------------------------------------

u16 skeleton_value::attp_id(const str_shared& point) const
{
    // Bones come first, then locators, then auxiliary bones, so a name used twice means the
    // earlier kind. no_id when none has it.
    const nb_pair* entry = find_nb(bone_index, point);
    if (!entry)
        entry = find_nb(locator_index, point);
    if (!entry)
        entry = find_nb(aux_bone_index, point);
    return id_of(entry);
}

// Resolves a collection name to a motion. The picked entry is tried as a motion first; otherwise
// its name is looked up as the next collection, until a motion is found, a name leads nowhere or
// the depth runs out.
motion_id skeleton_value::motion_id_ex(const str_shared& wanted, u32* mask) const
{
    str_shared current = wanted;
    for (u32 depth = 0; depth < max_collection_depth && motions; ++depth) {
        const collection* c = collections.find(current);
        if (c == collections.end())
            return no_id;
        const u32 n = c->mots.size();
        if (n == 0)
            return no_id;
        u32 chosen = 0;
        // A single entry is taken without drawing a random number. The mask goes only to the first
        // level, because its bits stand for the entries of the wanted collection and would mean
        // others further down.
        if (n >= 2)
            chosen = choose(*c, depth == 0 ? mask : nullptr);
        const motion_id id = motions->find(c->mots[chosen].m);
        if (id != no_id)
            return id;
        current = c->mots[chosen].m;
    }
    return no_id;
}

u32 skeleton_value::choose(const collection& c, u32* mask)
{
    const u32 n = c.mots.size();
    // Only neighbours are compared, and the first difference ends the test. With weights that
    // differ, the mask is neither read nor changed.
    bool even = true;
    for (u32 k = 1; k < n && even; ++k) {
        const float d = c.mots[k].w - c.mots[k - 1].w;
        even = d < equal_weights && d > -equal_weights;
    }
    if (even)
        return choose_evenly(n, mask);
    // One pass picks by weight: entry k replaces the choice with a chance of its weight over the
    // sum so far. For weights 1, 1, 2 the third wins with 2/4, and the others share the rest, 1/4
    // each. This takes draw to be spread over 0 to 32767.
    u32 chosen = 0;
    float sum = c.mots[0].w;
    for (u32 k = 1; k < n; ++k) {
        sum += c.mots[k].w;
        // A choice without a name gives way to the next entry with no draw, whatever the weights.
        if (c.mots[chosen].m.size() == 0) {
            chosen = k;
            continue;
        }
        if (float(urandom::game.draw()) / 32767.0f * sum <= c.mots[k].w)
            chosen = k;
    }
    return chosen;
}

u32 skeleton_value::choose_evenly(u32 n, u32* mask)
{
    u32 i = urandom::game.draw() % n;
    // Without a mask this is a plain random pick. The limit also keeps the shift by n below the 32
    // bits of the mask.
    if (!mask || n > max_masked_entries)
        return i;
    const u32 all = (1u << n) - 1;
    u32 bits = *mask;
    // A mask that comes in full would make the search below run forever, so the bits of these n
    // entries are cleared first. Higher bits are left alone.
    if ((bits & all) == all)
        bits &= ~all;
    // Steps from the drawn entry to the next unused one, wrapping at the end. With n = 3, mask 011
    // and a draw of 0, it passes 0 and 1 and takes 2.
    while (bits >> i & 1u)
        i = (i + 1) % n;
    bits |= 1u << i;
    // When the last unused entry has been taken, a new round starts with just that one marked, so
    // the next pick cannot repeat it. In the example above, 111 becomes 100.
    if ((bits & all) == all)
        bits = (bits & ~all) | 1u << i;
    *mask = bits;
    return i;
}

motion_id skeleton_value::find_motion(const str_shared& wanted, u32* mask) const
{
    // A motion hides a collection of the same name, and the mask is touched only when a collection
    // is used. Without a motion set, or for an empty name, the answer is no_id.
    if (!motions || wanted.size() == 0)
        return no_id;
    const motion_id id = motions->find(wanted);
    return id != no_id ? id : motion_id_ex(wanted, mask);
}

u16 skeleton_value::partition_id(const str_shared& wanted) const
{
    if (wanted.size() == 0)
        return no_id;
    // A linear search in file order, so the first of several partitions with one name is the one
    // found.
    for (u32 i = 0; i < partitions.size(); ++i)
        if (partitions[i].name == wanted)
            return u16(i);
    return no_id;
}

void skeleton_value::try_create_fx()
{
    // load only keeps the facial animation name; the definition is requested here, in a separate
    // call that must come after it. A skeleton without the name asks for nothing.
    if (facefx.size() != 0)
        g_skeleton->create_fx_def(facefx, *this);
}

} // namespace uskeleton
