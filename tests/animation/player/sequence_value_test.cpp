// Sequence descriptions over a packed skeleton of ten motions: the file's
// sequences and the default ones, grids, refused records, graph edges with
// numbered variants, readying from motions, the file written back and the
// saved part.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/animation_fixtures.h"
#include "animation/manager/skeleton_manager_impl.h"
#include "animation/motion/motion.h"
#include "animation/motion/motions_value.h"
#include "animation/player/skeleton_sequence_value.h"
#include "core/archive/archive_types.h"
#include "core/fs/storage.h"
#include "models/model_writer.h"
#include "models/sequence_writer.h"
#include "support/log_capture.h"

namespace {

using support::log_capture;
using value_ptr = gtl::intrusive_ptr<skeleton_sequence_value>;

// Feeds sequence sets to `skeleton_sequence_value` as archive bytes and checks the table that
// comes out. The fixture packs a skeleton, a model and a motion file for each name listed here and
// creates one model from them; `load` then writes a set to bytes, reads it against that model and
// hands back the value under test. The names here also settle which default sequences appear, and
// so the indices and counts the tests expect. The skeleton manager is shared state, so the fixture
// empties it before building the model and again at the end.
const std::vector<std::string> seq_motions = {"idle", "walk", "run", "m0", "m1", "m2", "jump0", "jump1", "jump2",
                                              "jump3"};

// Runs `write` on a fresh archive and returns the bytes. The archive lives in an inner scope so
// that it is gone before the storage is copied, and the copy outlives the storage.
std::vector<u8> sequence_stored(const std::function<void(u_archive&)>& write, u8 options = 0)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, options);
        write(*out);
    }
    return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
}

// The reader is given a pointer into `bytes`, so the vector must outlive the returned archive;
// pass a named vector and not a temporary.
u_archive_ptr sequence_reader(const std::vector<u8>& bytes)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// The model "seqbody" on the demo body's bones with the motions above in
// the folder "seq" and the collection "stand" (idle, walk); the parameters
// "speed" (0..5) and "direction" (looping, -180..180).
class sequence_descriptions : public animation_test::packed_content {
protected:
    sequence_descriptions()
    {
        vfx::skeleton_file body = vfx::demo_body_skeleton();
        body.motions = "seq";
        body.collections = {{"stand", "seq", {{"idle", 1.0f}, {"walk", 1.0f}}}};
        vfx::model_file model;
        model.skeleton_name = "seqbody.skeleton";
        std::vector<vfx::content_file> files = {{"content\\meshes\\seqbody.skeleton.bin", vfx::skeleton_bytes(body)},
                                                {"content\\meshes\\seqbody.model", vfx::model_bytes(model)}};
        for (const std::string& name : seq_motions) {
            // `walk` alone is built with true and the rate 2000; the readying test relies on both,
            // expecting a looped sequence with an instant rate.
            vfx::motion_file m = vfx::demo_motion(name == "walk");
            m.accrue = name == "walk" ? 2000.0f : 4.0f;
            files.push_back({"content\\motions\\seq\\" + name + ".m2", vfx::motion_file_bytes(m)});
        }
        pack(files);
        skeletons().clean(true);
        // `this->` is needed because the local model file hides the member of the same name.
        this->model = skeletons().create_model_def(str_shared("seqbody"), none, 1);
        EXPECT_NE(this->model, nullptr);
    }
    ~sequence_descriptions() override
    {
        // Released first: members are destroyed only after this body, so otherwise the reference
        // would still hold the model while the manager is being emptied.
        model = nullptr;
        skeletons().clean(true);
    }

    value_ptr load(const vfx::sequence_set& file, u8 options = 0)
    {
        value_ptr value(new skeleton_sequence_value);
        // The messages about dropped records quote this name, so it is set before loading.
        value->name = str_shared("seqbody");
        const std::vector<u8> bytes = vfx::sequence_archive(file, options);
        u_archive_ptr in = sequence_reader(bytes);
        EXPECT_TRUE(in && value->load(in.get(), model));
        return value;
    }
    const uskeleton::anim_sequence& seq(const value_ptr& value, const char* name)
    {
        const u32 index = value->find_seq(str_shared(name));
        EXPECT_NE(index, skeleton_sequence_value::no_sequence) << name;
        // An unknown name has already failed the check above; falling back to element 0 avoids
        // indexing with `no_sequence`. The table must hold at least one sequence.
        return value->sequences[index < value->sequences.size() ? index : 0];
    }

    const gtl::intrusive_ptr<vfs::ireader> none;
    gtl::intrusive_ptr<uskeleton::model_value> model;
};

// Three speed keys by two direction keys make six points, with speed running fastest: the element
// is the speed key's index + 3 * the direction key's index. So `m0`, `m1` and `m2` lie at
// direction 0, and `walk`, at speed 1 and direction 90, is element 1 + 3 = 4.
vfx::sequence_record grid_sequence()
{
    vfx::sequence_record s = vfx::sequence("move", std::vector<std::string>(6));
    s.params = {{"speed", {0, 1, 2}}, {"direction", {0, 90}}};
    s.motions = {"m0", "m1", "m2", "", "walk", "run"};
    s.accrue = 2;
    s.falloff = 0;
    s.looped = true;
    s.action = "go";
    return s;
}

TEST_F(sequence_descriptions, hold_the_files_sequences_first_and_a_default_one_per_other_motion_and_collection)
{
    vfx::sequence_set file;
    file.sequences = {vfx::sequence("run", {"run"})};
    const value_ptr value = load(file);
    ASSERT_EQ(value->sequences.size(), 11u) << "run, then idle, the jumps, m0-m2, stand and walk";
    EXPECT_STREQ(value->sequences[0].name.c_str(), "run");
    EXPECT_TRUE(value->sequences[0].defined);
    EXPECT_TRUE(value->sequences[0].ready);
    // The defaults follow the file's sequences in order of name, with the collection sorted in
    // among the motions.
    const std::vector<std::string> defaults = {"idle", "jump0", "jump1", "jump2", "jump3", "m0",
                                               "m1",   "m2",    "stand", "walk"};
    for (u32 i = 0; i < defaults.size(); ++i) {
        const uskeleton::anim_sequence& s = value->sequences[i + 1];
        EXPECT_EQ(s.name.c_str(), defaults[i]);
        EXPECT_EQ(s.index, i + 1);
        EXPECT_FALSE(s.defined);
        EXPECT_FALSE(s.ready);
        EXPECT_STREQ(s.bonepart.c_str(), "default");
        EXPECT_FLOAT_EQ(s.action_weight, 0.1f);
        ASSERT_EQ(s.motions.size(), 1u);
        EXPECT_EQ(s.motions[0], s.name);
        EXPECT_EQ(value->find_seq(s.name), i + 1);
    }
    // One token per sequence plus a closing one whose name is null: 11 + 1. Index 3 is `jump1`,
    // after `run`, `idle` and `jump0`.
    ASSERT_EQ(value->sequence_tokens.size(), 12u);
    EXPECT_STREQ(value->sequence_tokens[3].name, "jump1");
    EXPECT_EQ(value->sequence_tokens[11].name, nullptr);
    EXPECT_EQ(value->find_seq(str_shared("nothing")), skeleton_sequence_value::no_sequence);
    EXPECT_EQ(value->max_param_cnt, 0u);
}

TEST_F(sequence_descriptions, read_grids_first_parameter_fastest_with_instant_rates_as_zero)
{
    vfx::sequence_set file;
    vfx::sequence_record grid = grid_sequence();
    // Records in another order: key0 = 2, key1 = 1 names element 5.
    grid.key_rows = {{2, 1}, {0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}};
    // The names follow the shuffled rows, so loading must place each by key0 + 3 * key1: `m1` of
    // row {1, 0} goes to 1, `m2` of row {2, 0} to 2 and `walk` of row {1, 1} to 4.
    grid.motions = {"run", "m0", "m1", "m2", "", "walk"};
    file.sequences = {grid};
    const value_ptr value = load(file, archive_def::debug_info);
    const uskeleton::anim_sequence& move = seq(value, "move");
    ASSERT_EQ(move.params.size(), 2u);
    EXPECT_EQ(move.params[0].index, 0);
    EXPECT_EQ(move.params[1].index, 1);
    ASSERT_EQ(move.motions.size(), 6u);
    EXPECT_STREQ(move.motions[5].c_str(), "run");
    EXPECT_STREQ(move.motions[0].c_str(), "m0");
    EXPECT_EQ(move.motions[3].size(), 0u) << "a point without a motion";
    EXPECT_FLOAT_EQ(move.accrue, 2.0f);
    EXPECT_GE(move.falloff, 1000.0f) << "0 in the file is instant";
    EXPECT_TRUE(move.looped);
    EXPECT_STREQ(move.action.c_str(), "go");
    EXPECT_EQ(value->max_param_cnt, 2u);
}

TEST_F(sequence_descriptions, write_back_what_they_read_byte_for_byte_in_both_layouts)
{
    for (const u8 options : {u8(0), u8(archive_def::debug_info)}) {
        vfx::sequence_set file;
        // The grid's falloff of 0 becomes a large rate on loading, so saving has to turn it back
        // into 0. The default sequences that loading adds must stay out of the written file as
        // well, or the bytes would differ.
        file.sequences = {grid_sequence(), vfx::sequence("run", {"run"})};
        file.graph = {{"run", "move", 0.25f}};
        const value_ptr value = load(file, options);
        EXPECT_EQ(sequence_stored([&](u_archive& out) { value->save(out, model); }, options),
                  vfx::sequence_archive(file, options))
            << "options " << int(options);
    }
}

// The players of the skeleton a description was loaded with share its grid
// shapes; a player of any other skeleton makes its own, since a parameter's
// loop is the skeleton's.
TEST_F(sequence_descriptions, shape_their_grids_for_the_skeleton_they_were_loaded_with)
{
    vfx::sequence_set file;
    file.sequences = {grid_sequence()};
    const value_ptr value = load(file);
    const u32 index = value->find_seq(str_shared("move"));
    const uskeleton::anim_sequence& move = seq(value, "move");
    const skeleton_sequence_value::grid_shape* shape = value->loaded_shape(index, model->skeleton.get());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->axes, 2u);
    EXPECT_EQ(shape->cells, 6u);
    const skeleton_sequence_value::grid_axis& speed = shape->axis[0];
    const skeleton_sequence_value::grid_axis& direction = shape->axis[1];
    // The axis points at the keys of the sequence itself, so a shape is valid only as long as that
    // sequence's key list stays in place.
    EXPECT_EQ(speed.keys, move.params[0].keys.data());
    // Of the three keys 0, 1, 2 the last one with a successor has index 1.
    EXPECT_EQ(speed.last_key, 1u);
    EXPECT_EQ(speed.stride, 1u);
    EXPECT_FALSE(speed.looped);
    EXPECT_EQ(direction.stride, 3u);
    EXPECT_TRUE(direction.looped);
    // The range -180..180 gives a loop of 180 - (-180) = 360.
    EXPECT_FLOAT_EQ(direction.loop, 360.0f);
    EXPECT_FLOAT_EQ(direction.shift, 180.0f);

    EXPECT_EQ(value->loaded_shape(index, nullptr), nullptr) << "another skeleton";
    EXPECT_EQ(value->loaded_shape(value->sequences.size(), model->skeleton.get()), nullptr);
    skeleton_sequence_value::grid_shape own;
    // The stride comes from the key counts alone, so it is 3 without a skeleton too.
    skeleton_sequence_value::shape_of(move, nullptr, own);
    EXPECT_FALSE(own.axis[1].looped) << "no skeleton, no loop";
    EXPECT_EQ(own.axis[1].stride, 3u);
}

TEST_F(sequence_descriptions, drop_sequences_they_cannot_index_with_a_line_each)
{
    struct bad_case {
        const char* why;
        vfx::sequence_record record;
    };
    std::vector<bad_case> cases;
    vfx::sequence_record unknown = grid_sequence();
    unknown.params[1].name = "height";
    cases.push_back({"a parameter the skeleton lacks", unknown});
    vfx::sequence_record one_key = grid_sequence();
    one_key.params[0].keys = {0};
    // One speed key by two direction keys leaves two points; the list is cut to match, so only the
    // key count is wrong.
    one_key.motions.resize(2);
    cases.push_back({"a parameter with fewer than two keys", one_key});
    vfx::sequence_record past = grid_sequence();
    // Speed has key indices 0 to 2, so the 3 in the fifth row is out of range.
    past.key_rows = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {3, 1}, {2, 1}};
    cases.push_back({"a grid key past its parameter's keys", past});
    vfx::sequence_record five = grid_sequence();
    five.params = {{"speed", {0, 1}}, {"speed", {0, 1}}, {"speed", {0, 1}}, {"speed", {0, 1}}, {"speed", {0, 1}}};
    // Five parameters of two keys each need 2^5 = 32 points, so the number of motions is right and
    // only the number of parameters is not.
    five.motions = std::vector<std::string>(32, "m0");
    cases.push_back({"more than four parameters", five});
    for (const bad_case& c : cases) {
        vfx::sequence_set file;
        // The bad record comes first: `run` at index 0 then shows that a dropped record leaves no
        // gap in the table.
        file.sequences = {c.record, vfx::sequence("run", {"run"})};
        log_capture log;
        const value_ptr value = load(file);
        EXPECT_TRUE(log.has((std::string("! sequence 'move' of 'seqbody' dropped: ") + c.why).c_str())) << c.why;
        EXPECT_EQ(value->find_seq(str_shared("move")), skeleton_sequence_value::no_sequence) << c.why;
        EXPECT_EQ(value->find_seq(str_shared("run")), 0u) << c.why << ": the next record still loads";
        EXPECT_EQ(value->max_param_cnt, 0u) << c.why;
    }
}

TEST_F(sequence_descriptions, link_graph_edges_to_numbered_variants)
{
    vfx::sequence_set file;
    file.sequences = {vfx::sequence("run", {"run"})};
    // `jump` is no sequence itself, so its edge fans out to `jump0` to `jump3`; the edge from
    // `nobody` matches nothing and is dropped. That leaves 4 + 1 = 5.
    file.graph = {{"run", "jump", 0.5f}, {"nobody", "run", 1.0f}, {"run", "walk", 0.1f}};
    const value_ptr value = load(file);
    std::vector<std::string> edges;
    for (const uskeleton::anim_graph_rec& e : value->graph)
        edges.push_back(std::string(value->sequences[e.src].name.c_str()) + ">" +
                        value->sequences[e.dst].name.c_str());
    EXPECT_EQ(edges, (std::vector<std::string>{"run>jump0", "run>jump1", "run>jump2", "run>jump3", "run>walk"}));
    EXPECT_FLOAT_EQ(value->graph[0].overlap, 0.5f);

    vfx::sequence_set both;
    // With variants at both ends they pair up by number, giving 4 edges and not 4 * 4 = 16.
    both.graph = {{"jump", "jump", 0.0f}};
    const value_ptr pairs = load(both);
    ASSERT_EQ(pairs->graph.size(), 4u) << "variant j to variant j";
    for (u32 j = 0; j < 4; ++j)
        EXPECT_EQ(pairs->graph[j].src, pairs->graph[j].dst);
}

TEST_F(sequence_descriptions, make_default_sequences_ready_from_their_motion)
{
    const value_ptr value = load({});
    uskeleton::anim_sequence& walk = value->sequences[value->find_seq(str_shared("walk"))];
    // The last argument decides whether the motion may be loaded: with 0 a motion that is not in
    // memory makes the call fail and leaves the sequence unready, with 1 it is brought in.
    EXPECT_FALSE(value->make_ready(walk, model, 0)) << "not resident and not loaded";
    EXPECT_FALSE(walk.ready);
    ASSERT_TRUE(value->make_ready(walk, model, 1));
    EXPECT_TRUE(walk.ready);
    EXPECT_GE(walk.accrue, 1000.0f) << "2000 is instant";
    EXPECT_TRUE(walk.looped);
    uskeleton::anim_sequence& stand = value->sequences[value->find_seq(str_shared("stand"))];
    EXPECT_TRUE(value->make_ready(stand, model, 1)) << "a collection readies from one of its motions";

    const value_ptr other = load({});
    // Both values were loaded from the same empty set, so an index found in one names the same
    // sequence in the other.
    other->precache_synchronize(value->sequences, model);
    EXPECT_TRUE(other->sequences[walk.index].ready) << "resident now: readied without loading";
    EXPECT_FALSE(other->sequences[value->find_seq(str_shared("idle"))].ready);
}

TEST_F(sequence_descriptions, save_and_load_their_part_of_a_game)
{
    vfx::sequence_set file;
    file.sequences = {grid_sequence()};
    // Edges are matched by name on loading: `run` has index 9 in this table but 8 in the fresh
    // one, where no `move` takes the first slot.
    file.graph = {{"move", "run", 0.5f}, {"run", "walk", 0.5f}};
    const value_ptr value = load(file);
    const std::vector<u8> saved = sequence_stored([&](u_archive& out) { value->save_active(out); });

    const value_ptr fresh = load({});
    u_archive_ptr in = sequence_reader(saved);
    fresh->load_active(*in, 0);
    EXPECT_FALSE(in->failed());
    ASSERT_EQ(fresh->graph.size(), 1u);
    EXPECT_EQ(fresh->sequences[fresh->graph[0].src].name, str_shared("run")) << "no 'move' here: its edge is dropped";
    // Taken from the saved part: no sequence of the fresh table has parameters.
    EXPECT_EQ(fresh->max_param_cnt, 2u);

    // More saved sequences than the table holds: the surplus is skipped and
    // the rest still loads.
    vfx::description_state state;
    // 40 saved records against the 11 sequences of an empty set, ten motions and one collection,
    // leaves 29 to skip.
    state.sequences.resize(40, {4, 8, true, true, false});
    state.graph = {{"run", "walk", 0.3f}, {"run", "nobody", 0.3f}};
    state.max_param_cnt = 1;
    const value_ptr small = load({});
    const std::vector<u8> more_bytes =
        sequence_stored([&](u_archive& out) { vfx::write_description_state(out, state); });
    u_archive_ptr more = sequence_reader(more_bytes);
    small->load_active(*more, 0);
    EXPECT_FALSE(more->failed());
    EXPECT_FLOAT_EQ(small->sequences[0].accrue, 4.0f);
    EXPECT_EQ(small->graph.size(), 1u) << "the edge to an unknown name is dropped";
    EXPECT_EQ(small->max_param_cnt, 1u);

    // The stored count now claims 70000 edges while two are given, so loading has to reject it and
    // mark the archive failed.
    state.graph_count = 70000;
    log_capture log;
    const std::vector<u8> bad_bytes = sequence_stored([&](u_archive& out) { vfx::write_description_state(out, state); });
    u_archive_ptr bad = sequence_reader(bad_bytes);
    small->load_active(*bad, 0);
    EXPECT_TRUE(bad->failed());
    EXPECT_TRUE(log.has("graph edges do not fit"));
}

} // namespace
