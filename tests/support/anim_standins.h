#pragma once
// Stand-in animation-graph block kinds with run-time records, for the tests,
// the fuzz targets and the benchmarks of the graph: a leaf that keeps a
// value, a holder of sources over the multi-source mixin that starts,
// packs, saves and loads them, and a block that carries a transition
// condition in its script record alone (the damaged-condition seeds).
// Registered as "test/leaf", "test/holder" and "test/condition".

#include <memory>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_events.h"
#include "animation/graph/as_multi_source.h"
#include "animation/graph/as_register.h"
#include "animation/graph/transitions/as_condition.h"
#include "core/archive/u_archive.h"

namespace anim_standins {

// A record that only counts itself.
struct leaf_record : as::runtime_data {
    u32 value = 0;
};

// A block with a record of its own: started with `value` 7, moved into the
// arena at pre-update, saved as "value".
class leaf : public as::block_t<as::block_data> {
public:
    void create_runtime_data(as::runtime_data*& rd, as::update_context& context) const override
    {
        (void)as::runtime_data::create<leaf_record>(rd, context);
    }
    void destroy_runtime_data(as::runtime_data*& rd, as::update_context& context) const override
    {
        as::runtime_data::delete_runtime_data<leaf_record>(rd, context);
    }
    bool start_ex(as::runtime_data* rd, u32, as::update_context&, const str_shared&) const override
    {
        static_cast<leaf_record*>(rd)->value = 7;
        return true;
    }
    bool pre_update(as::runtime_data*& rd, u32, u32&, u32, int*, as::pre_update_context& context) override
    {
        as::runtime_data::put_runtime_data<leaf_record>(rd, context);
        return rd != nullptr;
    }
    bool update(as::runtime_data*& rd, u32, u32, as::update_context& context, int*) override
    {
        update_p2p(rd, context);
        return rd != nullptr;
    }
    bool weight(const as::runtime_data*, const as::calc_context&, float& out) const override
    {
        out = 1.0f;
        return true;
    }
    void load_active(as::runtime_data*& rd, as::state* owner, u_archive& in, u16 version,
                     as::update_context& context) override
    {
        if (!rd)
            create_runtime_data(rd, context);
        as::block_t<as::block_data>::load_active(rd, owner, in, version, context);
        const u32 value = in.r_u32(0, "value");
        if (rd)
            static_cast<leaf_record*>(rd)->value = value;
    }
    void save_active(const as::runtime_data* rd, const as::state* owner, u_archive& out,
                     const as::ls_context& context) const override
    {
        as::block_t<as::block_data>::save_active(rd, owner, out, context);
        out.w_u32(0, "value", "u32", rd ? static_cast<const leaf_record*>(rd)->value : 0);
    }
};

struct holder_record : as::runtime_data {
    as::multi_runtime_data sources;
};

// A block with sources: starts, packs, saves and loads them all.
class holder : public as::block_t<as::blender_block_base_data>,
               public as::multi_source_t<as::blender_block_base_data, holder> {
public:
    void create_runtime_data(as::runtime_data*& rd, as::update_context& context) const override
    {
        (void)as::runtime_data::create<holder_record>(rd, context);
    }
    void destroy_runtime_data(as::runtime_data*& rd, as::update_context& context) const override
    {
        as::runtime_data::delete_runtime_data<holder_record>(rd, context);
    }
    bool start_ex(as::runtime_data* rd, u32 time, as::update_context& context, const str_shared& name) const override
    {
        start_multi(record(rd).sources, time, context, name);
        return true;
    }
    void stop_ex(as::runtime_data* rd, u32 time, as::update_context& context, int flag) const override
    {
        stop_multi(record(rd).sources, time, context, flag);
    }
    bool pre_update(as::runtime_data*& rd, u32 from, u32& to, u32 sync, int*, as::pre_update_context& context) override
    {
        as::runtime_data::put_runtime_data<holder_record>(rd, context);
        if (!rd)
            return false;
        as::multi_runtime_data& list = record(rd).sources;
        for (u32 i = 0; i < list.count && i < sources.size(); ++i)
            if (sources[i] && list.entries[i])
                (void)sources[i]->pre_update(list.entries[i], from, to, sync, nullptr, context);
        return true;
    }
    bool update(as::runtime_data*& rd, u32 from, u32 to, as::update_context& context, int*) override
    {
        if (!rd)
            return false;
        as::multi_runtime_data& list = record(rd).sources;
        for (u32 i = 0; i < list.count && i < sources.size(); ++i)
            if (sources[i])
                (void)sources[i]->update(list.entries[i], from, to, context, nullptr);
        update_p2p(rd, context);
        return true;
    }
    bool weight(const as::runtime_data*, const as::calc_context&, float& out) const override
    {
        out = 1.0f;
        return true;
    }
    void load_active(as::runtime_data*& rd, as::state* owner, u_archive& in, u16 version,
                     as::update_context& context) override
    {
        if (!rd)
            create_runtime_data(rd, context);
        as::block_t<as::blender_block_base_data>::load_active(rd, owner, in, version, context);
        if (rd)
            (void)as::multi_source_t<as::blender_block_base_data, holder>::load_active(owner, record(rd).sources, in,
                                                                                       version, context);
    }
    void save_active(const as::runtime_data* rd, const as::state* owner, u_archive& out,
                     const as::ls_context& context) const override
    {
        as::block_t<as::blender_block_base_data>::save_active(rd, owner, out, context);
        static const as::multi_runtime_data none;
        as::multi_source_t<as::blender_block_base_data, holder>::save_active(owner, rd ? record(rd).sources : none,
                                                                             out, context);
    }

    // The stand-in's own field after the blender's: its number of sources.
    void load_dynamic(as::state* owner, u_archive& in, const as::ls_context& context) override
    {
        as::blender_block_base_data::load_dynamic(owner, in, context);
        (void)sources.resize(in.r_u8(0, "source_count"));
    }
    void save_dynamic(const as::state* owner, u_archive& out, const as::ls_context& context) const override
    {
        as::blender_block_base_data::save_dynamic(owner, out, context);
        out.w_u8(0, "source_count", "u8", u8(sources.size()));
    }

    static holder_record& record(as::runtime_data* rd) { return *static_cast<holder_record*>(rd); }
    static const holder_record& record(const as::runtime_data* rd) { return *static_cast<const holder_record*>(rd); }
};

// A block whose script record is the editor data and a condition.
class conditioned : public as::empty {
public:
    void load_dynamic(as::state* owner, u_archive& in, const as::ls_context& context) override
    {
        as::block_data::load_dynamic(owner, in, context);
        condition.load_dynamic(*this, in, context);
    }
    void save_dynamic(const as::state* owner, u_archive& out, const as::ls_context& context) const override
    {
        as::block_data::save_dynamic(owner, out, context);
        condition.save_dynamic(*this, out, context);
    }
    using as::block_data::load_dynamic;
    using as::block_data::save_dynamic;

    as::condition condition;
};

// A leaf that, in each update, fires the events the test names in
// beacon_events() (into the step's event collector, when there is one) and
// reports its end while one of them is "end". Registered as "test/beacon".
inline u_vector<str_shared>& beacon_events()
{
    static u_vector<str_shared> firing;
    return firing;
}

class beacon : public leaf {
public:
    bool update(as::runtime_data*& rd, u32 from, u32 to, as::update_context& context, int* ended) override
    {
        static const str_shared end_name("end");
        for (const str_shared& name : beacon_events()) {
            if (context.events)
                (void)context.events->add({name, 0.5f, 0});
            if (name == end_name && ended)
                *ended = 1;
        }
        return leaf::update(rd, from, to, context, ended);
    }
};

// Fills the registry (once per process) with the engine's kinds and the
// stand-ins.
inline void ensure_registry()
{
    if (as_object_factory().find(u_identifier_typed<2>("test/leaf").value()))
        return;
    if (as_object_factory().size() == 0)
        as_register();
    const str_shared leaf_name("test/leaf", 2), holder_name("test/holder", 2);
    (void)as_object_factory().register_constructor(std::make_unique<visual::object_manager<leaf, as::block_data>>(
        u_identifier_typed<2>("test/leaf").value(), str_shared()));
    (void)as_object_factory().register_constructor(std::make_unique<visual::object_manager<holder, as::block_data>>(
        u_identifier_typed<2>("test/holder").value(), str_shared()));
    const str_shared beacon_name("test/beacon", 2);
    (void)as_object_factory().register_constructor(std::make_unique<visual::object_manager<beacon, as::block_data>>(
        u_identifier_typed<2>("test/beacon").value(), str_shared()));
    const str_shared condition_name("test/condition", 2);
    (void)as_object_factory().register_constructor(
        std::make_unique<visual::object_manager<conditioned, as::block_data>>(
            u_identifier_typed<2>("test/condition").value(), str_shared()));
}

// A "test/condition" record: the editor data, then the condition.
inline vfx::script_block condition_block(const vfx::condition_settings& settings)
{
    return {"test/condition", [settings](u_archive& out) {
                out.w_str(0, "caption", "stringz", str_shared());
                vfx::write_condition(out, settings);
            }};
}

inline vfx::script_block leaf_block()
{
    return {"test/leaf", [](u_archive& out) { out.w_str(0, "caption", "stringz", str_shared()); }};
}

// A "test/holder" record: the editor data, the blender fields ("synch_type"
// 0, one event), then its number of sources.
inline vfx::script_block holder_block(u8 sources = 0)
{
    return {"test/holder", [sources](u_archive& out) {
                out.w_str(0, "caption", "stringz", str_shared());
                vfx::write_blender_fields(out, 0, {"step"});
                out.w_u8(0, "source_count", "u8", sources);
            }};
}

} // namespace anim_standins
