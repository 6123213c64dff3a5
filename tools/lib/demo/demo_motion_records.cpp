#include "demo/demo_motion_records.h"

#include <cstdio>
#include <cstring>

#include "animation/graph/as_kinds.h"
#include "animation/graph/graph_runner.h"
#include "animation/graph/motions/as_dynamic_motion.h"
#include "animation/skeleton/cskeleton.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"

namespace vfx {

namespace {

// A saved game's archive options.
constexpr u8 save_options = 0x30;
constexpr u32 played_ms = 500;

// The root's first block that plays a motion fixed in the script (a
// motion-info block), with an ideal move of its own (the cover motion) or
// without (the static motion).
as::block_data* first_fixed_motion(as::state& root, bool with_ideal_move)
{
    for (as::block_data* block : root.blocks())
        if (block && block->dcast_motion_info() && (block->dcast_move_ideal() != nullptr) == with_ideal_move)
            return block;
    return nullptr;
}

// The root's first block of the class `kind`, or null.
as::block_data* first_of_kind(as::state& root, const char* kind)
{
    for (as::block_data* block : root.blocks())
        if (block && std::strcmp(block->block_clsid_str().c_str(), kind) == 0)
            return block;
    return nullptr;
}

// One object's skeleton and graph, as the record's calls need them.
struct graph_of {
    as::ls_context ls;
    cskeleton* skeleton = nullptr;
    as::state* root = nullptr;
};

class record_trip {
public:
    record_trip(const graph_of& graph, const char* name) : m_graph(graph), m_name(name)
    {
        m_context.skeleton_data = graph.ls.skeleton_data.get();
        m_context.model = graph.ls.model.get();
        m_context.skeleton = graph.skeleton;
    }
    ~record_trip()
    {
        drop(m_second);
        drop(m_first);
    }
    record_trip(const record_trip&) = delete;
    record_trip& operator=(const record_trip&) = delete;

    // The block's record (`prepare` writes what its starter writes first),
    // played to now, saved, loaded back and saved again: whether it started
    // and both saves are equal.
    template <class Prepare>
    bool same_after_load(as::block_data& block, Prepare prepare)
    {
        const u32 now = engine.timing().engine_time();
        m_block = &block;
        block.create_runtime_data(m_first, m_context);
        if (m_first)
            prepare(*m_first);
        if (!m_first || !block.start_ex(m_first, now - played_ms, m_context, str_shared())) {
            std::printf("demo_save: the %s record did not start\n", m_name);
            return false;
        }
        m_context.delta_time = played_ms;
        (void)block.update(m_first, now - played_ms, now, m_context, nullptr);
        const bytes saved = save(m_first);
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(saved.data(), s32(saved.size())));
        u_archive_ptr in = create_u_archive_stream(reader);
        if (in)
            block.load_active(m_second, nullptr, *in, 0, m_context);
        const bool same = in && !in->failed() && m_second && save(m_second) == saved;
        if (!same)
            std::printf("demo_save: the %s record (%zu bytes) does not load back to the same bytes\n", m_name,
                        saved.size());
        return same;
    }

private:
    bytes save(const as::runtime_data* rd) const
    {
        return archive_bytes(save_options, [&](u_archive& out) { m_block->save_active(rd, nullptr, out, m_graph.ls); });
    }
    void drop(as::runtime_data*& rd)
    {
        if (rd && m_block)
            m_block->destroy_runtime_data(rd, m_context);
        rd = nullptr;
    }

    const graph_of& m_graph;
    const char* m_name;
    as::block_data* m_block = nullptr;
    as::arena_state m_arena;
    as::update_context m_context{m_arena};
    as::runtime_data* m_first = nullptr;
    as::runtime_data* m_second = nullptr;
};

// The three records of one graph (and those of the run-time motions it
// holds); whether it holds the blocks of the two
// motions fixed in the script.
bool check_graph(const graph_of& graph, motion_record_check& out)
{
    as::block_data* fixed = first_fixed_motion(*graph.root, false);
    as::block_data* cover = first_fixed_motion(*graph.root, true);
    if (!fixed || !cover)
        return false;
    const auto as_is = [](as::runtime_data&) {};
    const uskeleton::motion_id walk = graph.ls.skeleton_data->find_motion(str_shared("walk"));
    const auto walk_record = [walk](as::runtime_data& rd) {
        static_cast<as::dynamic_motion_runtime_data&>(rd).motion_id = walk;
    };
    const bool same[3] = {record_trip(graph, "static motion").same_after_load(*fixed, as_is),
                          record_trip(graph, "cover motion").same_after_load(*cover, as_is),
                          record_trip(graph, "dynamic motion").same_after_load(as::param_motion::cur, walk_record)};
    ++out.objects;
    for (const bool each : same) {
        ++out.records;
        out.differences += each ? 0 : 1;
    }
    // The motions chosen at run time, where the graph has them (the
    // parametric and gesture motions idle: the check runs no parameters).
    for (const char* kind :
         {"source/signal_motion", "source/subst_motion", "source/param_motion", "source/gesture_motion"}) {
        as::block_data* block = first_of_kind(*graph.root, kind);
        if (!block)
            continue;
        ++out.records;
        out.differences += record_trip(graph, kind).same_after_load(*block, as_is) ? 0 : 1;
    }
    return true;
}

} // namespace

motion_record_check check_demo_motion_records()
{
    motion_record_check out;
    g_entities->e_walk(0, [&](uobject* object) {
        uskeleton::skeleton* bones = object ? object->skeleton() : nullptr;
        cskeleton* instance = bones ? bones->is_cskeleton() : nullptr;
        graph_runner* runner = bones ? static_cast<graph_runner*>(bones->is_scripted()) : nullptr;
        as::state* root = runner ? runner->as_as() : nullptr;
        if (instance && root && bones->model && bones->model->skeleton)
            (void)check_graph({{bones->model->skeleton, bones->model}, instance, root}, out);
        return true;
    });
    return out;
}

} // namespace vfx
