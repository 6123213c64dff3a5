/*
 * Turns a tagged archive, or no archive at all, into a model's sequence table, and writes that
 * table and its saved state back. Loading runs in a fixed order: file records first, default
 * sequences for the motions left over, the name indexes, the grid shapes, and last the graph,
 * whose edges are found through those indexes. A sequence is known by its position in the table,
 * which the indexes, shapes and graph edges share, so reordering or removing entries after loading
 * would break all three. Grids use one numbering in reading, shaping and saving: the first
 * parameter's key runs fastest.
 */
#include "animation/player/skeleton_sequence_value.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/manager/skeleton_manager.h"
#include "animation/motion/motion.h"
#include "animation/motion/motions_value.h"
#include "animation/skeleton/model_value.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace {

// The most motions a grid may have.
constexpr u32 max_grid = 0xFFFF;

const str_shared& default_bonepart()
{
    static const str_shared name("default");
    return name;
}

// The file stores an instant rate as 0.
float rate_from_file(float rate)
{
    // A rate stored as exactly 0 and one rounded to nearly 0 are treated alike; the sign is
    // ignored, so -1e-8 is instant as well.
    return std::fabs(rate) < 1e-7f ? skeleton_sequence_value::instant_rate : rate;
}

// Motions mark an instant fade with a rate of 1000 or more, unlike the file's 0. A motion's rate
// of 1000 becomes instant_rate here, while 999 stays 999.
float settled_rate(float rate)
{
    return rate >= 1000.0f ? skeleton_sequence_value::instant_rate : rate;
}

// Compares the characters. The name map orders by the handles' own operator instead, so a list
// sorted with this must not be searched with find_seq's comparison.
bool text_less(const str_shared& a, const str_shared& b)
{
    return std::strcmp(a.c_str(), b.c_str()) < 0;
}

bool text_equal(const str_shared& a, const str_shared& b)
{
    return std::strcmp(a.c_str(), b.c_str()) == 0;
}

// One record of "anim_seqs" as read, before it is checked.
struct read_sequence {
    // Null means the sequence is accepted so far.
    const char* refusal = nullptr;
    // The product of the key counts. It starts at 1, the single cell of a sequence without
    // parameters.
    u32 grid = 1;
};

// Keeps the first reason, so the log names the earliest problem rather than one that followed from
// it.
void refuse(read_sequence& r, const char* why)
{
    if (!r.refusal)
        r.refusal = why;
}

// Linear search by name; the first match wins. 0xFFFF marks a name the skeleton lacks, and
// shape_of tests for the same value.
u16 param_index(const uskeleton::skeleton_value& skeleton, const str_shared& name)
{
    for (u32 i = 0; i < skeleton.params.size(); ++i)
        if (skeleton.params[i].name == name)
            return u16(i);
    return 0xFFFF;
}

// Reads on after a refusal: the record is walked to its end and the verdict is left in `r`, so
// that load_sequences can drop this sequence and go on with the next record.
void read_params(u_archive& in, u32 count, const uskeleton::skeleton_value& skeleton, uskeleton::anim_sequence& seq,
                 read_sequence& r)
{
    char field[32];
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        snprintf(field, sizeof field, "param%u", i);
        const str_shared name = in.r_str(0, field);
        snprintf(field, sizeof field, "param_keys%u", i);
        uskeleton::anim_sequence::param param;
        param.index = param_index(skeleton, name);
        if (param.index == 0xFFFF)
            refuse(r, "a parameter the skeleton lacks");
        if (auto keys = in.r_array(0, field, "v_%04d")) {
            if (keys->count() > max_grid)
                refuse(r, "too many keys");
            for (auto* rec = keys->next(); *rec; rec = keys->next()) {
                const float key = (*rec)->r_fp32(0, "value");
                // Keys past the limit are read but not stored, which keeps the count within 65,535
                // for the product below.
                if (param.keys.size() < max_grid)
                    (void)grown(param.keys.push_back(key), "sequence keys");
            }
        }
        // Evaluation works on intervals between neighbouring keys, and one key makes no interval.
        if (param.keys.size() < 2)
            refuse(r, "a parameter with fewer than two keys");
        // Clamping after each factor keeps the u32 product from wrapping: the largest is 65,536 *
        // 65,535 = 4,294,901,760, just below 2^32. Two parameters of 300 keys give 90,000, clamped
        // to 65,536, which still exceeds max_grid and is refused below. An empty key list counts
        // as 1 so that the product does not fall to 0.
        r.grid = std::min<u32>(r.grid * std::max<u32>(param.keys.size(), 1), max_grid + 1);
        // Surplus parameters are read and counted in the grid but not stored, as a grid shape has
        // room for max_params axes.
        if (i < uskeleton::anim_sequence::max_params)
            (void)grown(seq.params.push_back(param), "sequence parameters");
    }
    if (count > uskeleton::anim_sequence::max_params)
        refuse(r, "more than four parameters");
    if (r.grid > max_grid)
        refuse(r, "a grid of more than 65,535 motions");
}

// The grid element of one "motions" record; max_grid when a key index is
// out of its parameter's range.
u32 read_grid_index(u_archive& rec, u32 count, const uskeleton::anim_sequence& seq)
{
    char field[32];
    // Mixed-radix number with the first key as the lowest digit. With 3 and 2 keys, key0 = 2 and
    // key1 = 1 give 2 + 1 * 3 = 5, the last of the 6 cells.
    u32 index = 0, stride = 1;
    bool inside = true;
    for (u32 k = 0; k < count && !rec.failed(); ++k) {
        snprintf(field, sizeof field, "key%u", k);
        const u32 key = rec.r_u32(0, field);
        // A parameter that was not stored has 0 keys here, so whatever key the record gives for it
        // is out of range.
        const u32 keys = k < seq.params.size() ? seq.params[k].keys.size() : 0;
        if (key >= keys) {
            // The loop goes on so that the remaining key fields are still read; the index itself
            // is given up.
            inside = false;
            continue;
        }
        index += key * stride;
        stride *= keys;
    }
    // An accepted grid has at most 65,535 cells, so its highest index is 65,534 and max_grid is
    // free to mean "out of range".
    return inside ? index : max_grid;
}

void read_motions(u_archive& in, u32 count, uskeleton::anim_sequence& seq, read_sequence& r)
{
    // Without parameters there is no grid, and the motion stands in the record itself under
    // "motion".
    if (count == 0) {
        (void)grown(seq.motions.push_back(in.r_str(0, "motion")), "sequence motions");
        return;
    }
    // The table is sized before the records are read, since they name their cell and may come in
    // any order. If two records name the same cell, the later one wins. For a refused sequence
    // nothing is allocated, but the records are still read.
    const bool sized = !r.refusal && seq.motions.resize(r.grid);
    auto records = in.r_array(0, "motions", "rec_%04d");
    if (!records)
        return;
    for (auto* rec = records->next(); *rec; rec = records->next()) {
        const u32 index = read_grid_index(**rec, count, seq);
        const str_shared motion = (*rec)->r_str(0, "motion");
        if (index >= max_grid)
            refuse(r, "a grid key past its parameter's keys");
        else if (sized)
            seq.motions[index] = motion;
    }
}

// Reads fields 1 to 9 of a record; the name carries an outer tag of its own.
void read_settings(u_archive& in, uskeleton::anim_sequence& seq)
{
    in.r_debug_info_impl(0, "name", "name");
    seq.name = in.r_str(0, "name");
    seq.action = in.r_str(0, "action");
    seq.action_weight = in.r_fp32(0, "action_weight");
    seq.accrue = rate_from_file(in.r_fp32(0, "accrue"));
    seq.falloff = rate_from_file(in.r_fp32(0, "falloff"));
    seq.speed = in.r_fp32(0, "speed");
    seq.looped = in.r_bool(0, "looped");
    seq.delta = in.r_bool(0, "autoplay");
    seq.bonepart = in.r_str(0, "bonepart");
    // The file supplies what make_ready would take from the motion, so the sequence counts as
    // settled at once and its fade rates are not replaced by the motion's.
    seq.ready = true;
    // Marks the sequence for save, which leaves out the default ones.
    seq.defined = true;
}

void request_prefetch(const skeleton_sequence_value::model_ref& model, uskeleton::motion_id id)
{
    if (id != uskeleton::no_id)
        g_skeleton->mpf_request(model, id);
}

} // namespace


// ---- the file ----------------------------------------------------------------------

bool skeleton_sequence_value::load_sequences(u_archive& in, const model_ref& model)
{
    auto records = in.r_array(0, "anim_seqs", "rec_%04d");
    if (!records)
        return false;
    // Requires a model with a skeleton, which load checks before calling.
    const uskeleton::skeleton_value& skeleton = *model->skeleton;
    for (auto* rec = records->next(); *rec; rec = records->next()) {
        u_archive& r = **rec;
        uskeleton::anim_sequence seq;
        read_settings(r, seq);
        read_sequence check;
        const u32 count = r.r_u32(0, "param_cnt");
        read_params(r, count, skeleton, seq, check);
        read_motions(r, count, seq, check);
        // Tested before the refusal, because values read from a failed archive mean nothing. The
        // loop ends here, but the sequences already stored stay and the file still counts as read.
        if (r.failed())
            break;
        if (check.refusal) {
            rlog("! sequence '%s' of '%s' dropped: %s", seq.name.c_str(), name.c_str(), check.refusal);
            continue;
        }
        // Requested after the checks, so a dropped sequence causes no loading. Names the skeleton
        // does not know give no_id and are skipped.
        for (const str_shared& motion : seq.motions)
            request_prefetch(model, skeleton.find_motion(motion));
        // Taken from the table size and not from the record number: if the second of three records
        // is dropped, the third gets index 1.
        seq.index = sequences.size();
        max_param_cnt = std::max<u32>(max_param_cnt, seq.params.size());
        if (!grown(sequences.push_back(std::move(seq)), "sequence table"))
            break;
    }
    return true;
}

void skeleton_sequence_value::add_default_sequences(const model_ref& model)
{
    u_vector<str_shared> motions;
    model->motion_names(motions);
    // Both lists are sorted by the same text order, so one pass over them finds the motions
    // without a sequence. With motions idle, run, walk and a defined run, idle and walk are added.
    std::sort(motions.begin(), motions.end(), text_less);
    u_vector<str_shared> defined;
    // The names are copied out first, because the table grows in the loop below and its elements
    // may move.
    for (const uskeleton::anim_sequence& seq : sequences)
        (void)grown(defined.push_back(seq.name), "sequence names");
    std::sort(defined.begin(), defined.end(), text_less);
    const str_shared* d = defined.begin();
    const str_shared* last_added = nullptr;
    for (const str_shared& motion : motions) {
        while (d != defined.end() && text_less(*d, motion))
            ++d;
        if (d != defined.end() && text_equal(*d, motion))
            continue;
        // The list may hold a name twice, and sorting puts the two side by side. `defined` was
        // filled before the loop and does not show the first one's sequence, so the last added
        // name is compared too.
        if (last_added && text_equal(*last_added, motion))
            continue;
        uskeleton::anim_sequence* seq = sequences.emplace_back();
        if (!grown(seq != nullptr, "sequence table"))
            return;
        seq->index = sequences.size() - 1;
        init_from_motion(*seq, model, motion);
        last_added = &motion;
    }
}

// Has to run after the table is complete: a sequence appended later is not found by name until
// this runs again.
void skeleton_sequence_value::build_indexes()
{
    name_map.clear();
    sequence_tokens.clear();
    // The tokens hold bare text pointers borrowed from the sequences' names, so those names have
    // to outlive the token list.
    for (const uskeleton::anim_sequence& seq : sequences) {
        (void)grown(name_map.push_back({seq.name, seq.index}), "sequence names");
        (void)grown(sequence_tokens.push_back({seq.name.c_str(), seq.index}), "sequence tokens");
    }
    // A stable sort keeps entries with equal names in table order, so find_seq returns the
    // earliest of them.
    std::stable_sort(name_map.begin(), name_map.end(),
                     [](const name_entry& a, const name_entry& b) { return a.name < b.name; });
    (void)grown(sequence_tokens.push_back({nullptr, 0}), "sequence tokens");
}

void skeleton_sequence_value::add_variant_edges(const str_shared& src, const str_shared& dst, float overlap,
                                                const model_ref& model)
{
    const u32 s = find_seq(src), d = find_seq(dst);
    str_shared variant;
    // One name exists as written, so it is joined to the numbered variants of the other. Variants
    // the table lacks come back as no_sequence, and add_to_plan turns them down.
    if (s != no_sequence && d == no_sequence) {
        for (int j = 0; j < 10; ++j) {
            variant.sprintf("%s%d", dst.c_str(), j);
            (void)add_to_plan(s, find_seq(variant), overlap, model);
        }
        return;
    }
    if (s == no_sequence && d != no_sequence) {
        for (int j = 0; j < 10; ++j) {
            variant.sprintf("%s%d", src.c_str(), j);
            (void)add_to_plan(find_seq(variant), d, overlap, model);
        }
        return;
    }
    // Pairs variants by number and, once one side runs out, goes on with the last partner used.
    // With sources 0 and 1 and targets 0, 1 and 2 the edges are 0-0, 1-1 and 1-2. A variant met
    // before the first complete pair gets no edge, as there is no last partner yet.
    u32 last_src = no_sequence, last_dst = no_sequence;
    str_shared vs, vd;
    for (int j = 0; j < 10; ++j) {
        vs.sprintf("%s%d", src.c_str(), j);
        vd.sprintf("%s%d", dst.c_str(), j);
        const u32 js = find_seq(vs), jd = find_seq(vd);
        if (add_to_plan(js, jd, overlap, model)) {
            last_src = js;
            last_dst = jd;
        } else if (add_to_plan(js, last_dst, overlap, model)) {
            last_src = js;
        } else if (add_to_plan(last_src, jd, overlap, model)) {
            last_dst = jd;
        }
    }
}

void skeleton_sequence_value::load_graph(u_archive& in, const model_ref& model)
{
    auto records = in.r_array(0, "anim_graph", "rec_%04d");
    if (!records)
        return;
    for (auto* rec = records->next(); *rec; rec = records->next()) {
        const str_shared src = (*rec)->r_str(0, "src");
        const str_shared dst = (*rec)->r_str(0, "dst");
        const float overlap = (*rec)->r_fp32(0, "overlap");
        // A failed record ends the graph; edges added before it stay.
        if ((*rec)->failed())
            return;
        // The names as written are tried first, and the numbered variants when that adds no edge.
        if (!add_to_plan(find_seq(src), find_seq(dst), overlap, model))
            add_variant_edges(src, dst, overlap, model);
    }
}

bool skeleton_sequence_value::load(u_archive* in, const model_ref& model)
{
    if (!model || !model->skeleton)
        return false;
    // The steps below depend on this order. Defaults fill the gaps the file leaves, indexes and
    // shapes need the finished table (shapes point into its keys), and the graph looks its names
    // up in the indexes.
    const bool read = in && load_sequences(*in, model);
    add_default_sequences(model);
    build_indexes();
    build_shapes(model->skeleton.get());
    if (read)
        load_graph(*in, model);
    return read;
}

void skeleton_sequence_value::build_shapes(const uskeleton::skeleton_value* skeleton)
{
    m_shapes.clear();
    // Cleared first and set again at the very end, so that loaded_shape gives out no shape for a
    // skeleton unless the whole set was built.
    m_shaped_for = nullptr;
    // Without memory for the shapes the table still works: loaded_shape answers null and the
    // players make their own.
    if (!grown(m_shapes.resize(sequences.size()), "sequence grid shapes")) {
        m_shapes.clear();
        return;
    }
    for (u32 i = 0; i < sequences.size(); ++i)
        shape_of(sequences[i], skeleton, m_shapes[i]);
    m_shaped_for = skeleton;
}

void skeleton_sequence_value::shape_of(const uskeleton::anim_sequence& seq, const uskeleton::skeleton_value* skeleton,
                                       grid_shape& shape)
{
    shape = {};
    shape.axes = std::min<u32>(seq.params.size(), uskeleton::anim_sequence::max_params);
    shape.cells = seq.motions.size();
    for (u32 j = 0, stride = 1; j < shape.axes; ++j) {
        const uskeleton::anim_sequence::param& p = seq.params[j];
        grid_axis& axis = shape.axis[j];
        axis.stride = stride;
        // Strides follow read_grid_index: with 3 and 2 keys they are 1 and 3. The stride is
        // advanced before the test below, so a parameter that takes no part still keeps its place
        // in the table.
        stride *= std::max<u32>(p.keys.size(), 1);
        axis.index = p.index;
        if (p.index == 0xFFFF || p.keys.size() < 2)
            continue;
        // Borrowed from the sequence: changing its key list afterwards leaves this pointer
        // dangling.
        axis.keys = p.keys.data();
        // Four keys make intervals 0, 1 and 2, so the last is 4 - 2 = 2. The test above guarantees
        // two keys, without which the subtraction would wrap.
        axis.last_key = p.keys.size() - 2u;
        if (skeleton && p.index < skeleton->params.size() && std::fabs(skeleton->params[p.index].loop) >= 1e-7f) {
            const uskeleton::param& sp = skeleton->params[p.index];
            axis.looped = true;
            axis.loop = sp.loop;
            // Centres the wrapped range on the middle of b to e. For b = -180, e = 180 and loop =
            // 360 the shift is 180, and an input of 190 becomes 370, modulo 360 is 10, less 180 is
            // -170.
            axis.shift = sp.loop / 2 - (sp.b + sp.e) / 2;
        }
    }
}

void skeleton_sequence_value::save(u_archive& out, const model_ref& model)
{
    // The array's length is passed when it is opened, so the defined sequences are counted
    // beforehand with the same test the loop uses.
    u32 defined = 0;
    for (const uskeleton::anim_sequence& seq : sequences)
        defined += seq.defined ? 1 : 0;
    const auto& params = model->skeleton->params;
    auto records = out.w_array(0, "anim_seqs", "rec_%04d", defined);
    char field[32];
    for (uskeleton::anim_sequence& seq : sequences) {
        if (!seq.defined)
            continue;
        // A file sequence starts out ready, but load_active can clear that. The result is ignored:
        // if the motion cannot be had, the values at hand are written.
        if (!seq.ready)
            (void)make_ready(seq, model, 1);
        u_archive& rec = **records->next();
        rec.w_str(0, "name", "name", seq.name);
        rec.w_str(0, "action", "stringz", seq.action);
        rec.w_fp32(0, "action_weight", "fp32", seq.action_weight);
        // The reverse of rate_from_file: instant rates go back to 0, so that they load as instant
        // again.
        rec.w_fp32(0, "accrue", "fp32", seq.accrue >= 1000.0f ? 0.0f : seq.accrue);
        rec.w_fp32(0, "falloff", "fp32", seq.falloff >= 1000.0f ? 0.0f : seq.falloff);
        rec.w_fp32(0, "speed", "fp32", seq.speed);
        rec.w_bool(0, "looped", "bool", seq.looped);
        rec.w_bool(0, "autoplay", "bool", seq.delta);
        rec.w_str(0, "bonepart", "stringz", seq.bonepart);
        rec.w_u32(0, "param_cnt", "u32", seq.params.size());
        for (u32 i = 0; i < seq.params.size(); ++i) {
            const u16 index = seq.params[i].index;
            snprintf(field, sizeof field, "param%u", i);
            rec.w_str(0, field, "stringz", index < params.size() ? params[index].name : str_shared());
            snprintf(field, sizeof field, "param_keys%u", i);
            auto keys = rec.w_array(0, field, "v_%04d", seq.params[i].keys.size());
            for (float key : seq.params[i].keys)
                (*keys->next())->w_fp32(0, "value", "fp32", key);
        }
        if (seq.params.size() == 0) {
            rec.w_str(0, "motion", "stringz", seq.motions.size() ? seq.motions[0] : str_shared());
            continue;
        }
        auto grid = rec.w_array(0, "motions", "rec_%04d", seq.motions.size());
        for (u32 m = 0; m < seq.motions.size(); ++m) {
            u_archive& cell = **grid->next();
            // Takes the cell number apart into key indices, the reverse of read_grid_index. With 3
            // and 2 keys, cell 5 gives key0 = 5 % 3 = 2, then 5 / 3 = 1 and key1 = 1.
            u32 rest = m;
            for (u32 k = 0; k < seq.params.size(); ++k) {
                // At least 1, as the remainder and the division below would otherwise divide by
                // zero.
                const u32 keys = std::max<u32>(seq.params[k].keys.size(), 1);
                snprintf(field, sizeof field, "key%u", k);
                cell.w_u32(0, field, "u32", rest % keys);
                rest /= keys;
            }
            cell.w_str(0, "motion", "stringz", seq.motions[m]);
        }
    }
    // Lets go of the sequence array before the graph's array is opened in the same archive.
    records = nullptr;
    auto edges = out.w_array(0, "anim_graph", "rec_%04d", graph.size());
    for (const uskeleton::anim_graph_rec& e : graph) {
        u_archive& rec = **edges->next();
        // Edges are written by name, since positions can shift when the file is loaded again:
        // refused and default sequences are placed anew.
        rec.w_str(0, "src", "stringz", sequences[e.src].name);
        rec.w_str(0, "dst", "stringz", sequences[e.dst].name);
        rec.w_fp32(0, "overlap", "fp32", e.overlap);
    }
}

// ---- sequences -----------------------------------------------------------------------

u32 skeleton_sequence_value::find_seq(const str_shared& key) const
{
    // Finds the first entry not less than the key; the equality test then tells a hit from the
    // place where the key would have been. The order must be the one build_indexes sorted by.
    const name_entry* at = std::lower_bound(name_map.begin(), name_map.end(), key,
                                            [](const name_entry& e, const str_shared& n) { return e.name < n; });
    return at != name_map.end() && at->name == key ? at->index : no_sequence;
}

void skeleton_sequence_value::init_from_motion(uskeleton::anim_sequence& seq, const model_ref& model,
                                               const str_shared& motion)
{
    (void)model;
    seq.name = motion;
    seq.action = str_shared();
    seq.action_weight = 0.1f;
    seq.speed = 1.0f;
    seq.delta = false;
    seq.bonepart = default_bonepart();
    seq.params.release();
    seq.motions.clear();
    (void)grown(seq.motions.push_back(motion), "sequence motions");
    // The fade rates and the looped flag are not set here; make_ready takes them from the motion,
    // which need not be loaded yet.
    seq.ready = false;
    seq.defined = false;
}

bool skeleton_sequence_value::make_ready(uskeleton::anim_sequence& seq, const model_ref& model, int load)
{
    uskeleton::skeleton_value* skeleton = model->skeleton.get();
    if (!skeleton || !skeleton->motions || seq.motions.size() == 0)
        return false;
    // The first motion speaks for the whole sequence, even for a grid of several.
    const uskeleton::motion_id id = skeleton->find_motion(seq.motions[0]);
    if (id == uskeleton::no_id || id >= skeleton->motions->motions.size())
        return false;
    uskeleton::motion* m = skeleton->motions->resident(id);
    // With `load` at 0 a motion that is not resident is left alone, so the call fails instead of
    // loading it on the spot.
    if (!m && load)
        m = g_skeleton->load_unexpected_motion(skeleton->motions.get(), id, skeleton, 0);
    if (!m)
        return false;
    // Nothing is written before this point, so a failed call leaves the sequence as it was and can
    // be repeated later.
    seq.accrue = settled_rate(m->accrue);
    seq.falloff = settled_rate(m->falloff);
    seq.delta = (m->flags & uskeleton::motion::flag_additive) != 0;
    seq.looped = (m->flags & uskeleton::motion::flag_looped) != 0;
    seq.ready = true;
    return true;
}

void skeleton_sequence_value::precache_seq(u32 index, const model_ref& model)
{
    (void)model;
    // Grids are passed over here; load_sequences has already requested their motions one by one.
    if (index < sequences.size() && sequences[index].motions.size() == 1)
        g_skeleton->mpf_request(sequences[index].motions[0]);
}

void skeleton_sequence_value::precache_synchronize(const u_vector<uskeleton::anim_sequence>& other,
                                                   const model_ref& model)
{
    // Compared with itself a table has nothing to pass on.
    if (&other == &sequences)
        return;
    // The tables may differ in length; positions past the shorter one are left out.
    const u32 count = std::min<u32>(sequences.size(), other.size());
    for (u32 i = 0; i < count; ++i)
        if (other[i].ready && !sequences[i].ready)
            (void)make_ready(sequences[i], model, 0);
}

bool skeleton_sequence_value::add_to_plan(u32 src, u32 dst, float overlap, const model_ref& model)
{
    // no_sequence is the largest u32, so the range test also catches names that were not found,
    // and callers may pass find_seq's result unchecked.
    if (src >= sequences.size() || dst >= sequences.size())
        return false;
    // The motions at both ends are requested before the edge is stored, so the requests stand even
    // if the graph cannot grow.
    precache_seq(src, model);
    precache_seq(dst, model);
    return grown(graph.push_back({src, dst, overlap}), "sequence graph");
}

// ---- the saved part ----------------------------------------------------------------

void skeleton_sequence_value::save_active(u_archive& out) const
{
    out.w_u32(0, "_sequences", "u32", sequences.size());
    // Records carry no name or index: load_active matches them by position, so the order has to
    // stay that of the table.
    for (const uskeleton::anim_sequence& seq : sequences) {
        u_archive::ptr rec = out.do_w_section(0, "seq", "section");
        rec->w_fp32(0, "_accrue", "fp32", seq.accrue);
        rec->w_fp32(0, "_falloff", "fp32", seq.falloff);
        rec->w_bool(0, "_looped", "bool", seq.looped);
        rec->w_bool(0, "_ready", "bool", seq.ready);
        rec->w_bool(0, "_delta", "bool", seq.delta);
    }
    out.w_u32(0, "_graph", "u32", graph.size());
    for (const uskeleton::anim_graph_rec& e : graph) {
        u_archive::ptr rec = out.do_w_section(0, "rec", "section");
        rec->w_str(archive_def::key_crc, "src", "stringcrc", sequences[e.src].name);
        rec->w_str(archive_def::key_crc, "dst", "stringcrc", sequences[e.dst].name);
        rec->w_fp32(0, "overlap", "fp32", e.overlap);
    }
    out.w_u32(0, "_max_param_cnt", "u32", max_param_cnt);
}

void skeleton_sequence_value::load_active(u_archive& in, u16 version)
{
    (void)version;
    const u32 count = in.r_u32(0, "_sequences");
    // The count comes from the data and may be far too large; a failed archive or a section that
    // is not there ends the loop early.
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        u_archive::ptr rec = in.do_r_section(0, "seq");
        if (!rec)
            break;
        const float accrue = rec->r_fp32(0, "_accrue");
        const float falloff = rec->r_fp32(0, "_falloff");
        const bool looped = rec->r_bool(0, "_looped");
        const bool ready = rec->r_bool(0, "_ready");
        const bool delta = rec->r_bool(0, "_delta");
        // Surplus records are still read, so that the archive stands at the graph count
        // afterwards.
        if (i >= sequences.size() || rec->failed())
            continue;
        uskeleton::anim_sequence& seq = sequences[i];
        seq.accrue = accrue;
        seq.falloff = falloff;
        seq.looped = looped;
        seq.ready = ready;
        seq.delta = delta;
    }
    const u32 edges = in.r_u32(0, "_graph");
    // An edge takes 12 bytes at least.
    if (edges > 0xFFFF || u64(edges) * 12 > u64(std::max<s32>(in.unread(), 0))) {
        // Reached before the graph is cleared, so the edges from loading survive a refused count.
        // The sequence values read above have already been applied. As an example, 1,000 edges are
        // refused when fewer than 12,000 bytes are left.
        rlog("! sequence state of '%s': %u graph edges do not fit", name.c_str(), edges);
        in.fail("sequence state: %u graph edges", edges);
        return;
    }
    graph.clear();
    for (u32 i = 0; i < edges && !in.failed(); ++i) {
        u_archive::ptr rec = in.do_r_section(0, "rec");
        if (!rec)
            break;
        // Stored directly and not through add_to_plan, so restoring a graph sends no prefetch
        // requests.
        const u32 src = find_seq(rec->r_str(archive_def::key_crc, "src"));
        const u32 dst = find_seq(rec->r_str(archive_def::key_crc, "dst"));
        const float overlap = rec->r_fp32(0, "overlap");
        // Edges naming sequences the table lacks are dropped.
        if (src != no_sequence && dst != no_sequence)
            (void)grown(graph.push_back({src, dst, overlap}), "sequence graph");
    }
    // Clamped because the players size their blends by a power of two of this number: at the limit
    // of four that is 16 motion slots, while a damaged value could ask for a huge amount.
    max_param_cnt = std::min<u32>(in.r_u32(0, "_max_param_cnt"), uskeleton::anim_sequence::max_params);
}
