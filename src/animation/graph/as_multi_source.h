#pragma once
// Blocks with a variable number of inputs (the parameter blender, the multi
// blender; the choosers and the random transitions name their pins the
// same way): their sources are the blocks linked to their output pins,
// named "source0", "source1", ... in index order.
//
// multi_source_data holds the pins; blender_multi_data adds the event
// filter and the synchronisation type of the blenders with their script
// fields ("synch_type" u32, then "events", a string array);
// blender_block_base_data is the block data of the multi blender. The
// sources' run-time records live in a multi_runtime_data inside the owning
// block's record, entry i for source i (null while source i has none), and
// multi_source_t starts, stops, saves and loads them all at once.
//
// Active data of the sources: "sources" u32 (the pin count), then per
// source "valid" bool and, when true, the source's own active data. A
// saved count other than the pin count, or a valid entry for an unlinked
// pin, fails the archive ("! animation state"): no null pin is called.

#include "animation/graph/as_block.h"
#include "core/containers/u_hvector.h"

namespace as {

enum class esynch_type : u32 {
    none = 0,
    total_time = 1,
    events = 2,
};

class multi_source_data {
public:
    using source_pins = u_hvector<pin_output, 2>;

    multi_source_data() = default;
    multi_source_data(const multi_source_data& other);
    virtual ~multi_source_data() = default;

    // Calls `each` per source pin in index order with its name.
    virtual void enumerate_output_pins(block_data::output_enumerator each);
    static void enumerate_output_pins(source_pins& pins, block_data::output_enumerator each);

    source_pins sources;
};

class blender_multi_data : public multi_source_data {
public:
    // The two fields after the editor data.
    virtual void load_dynamic(state* owner, u_archive& in, const ls_context& context);
    virtual void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const;

    // The single field "synch_type" u32; transitions use it too. Unknown
    // values are kept and act as none.
    static void load_synch_type(u_archive& in, esynch_type& type);
    static void save_synch_type(u_archive& out, esynch_type type);

    event_names events;
    esynch_type synch_type = esynch_type::none;
};

class blender_block_base_data : public block_data, public blender_multi_data {
public:
    void enumerate_output_pins(block_data::output_enumerator each) override
    {
        multi_source_data::enumerate_output_pins(sources, each);
    }
    multi_source_data* dcast_multi_source_data() override { return this; }
    // The editor data, then the blender's two fields.
    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;
};

// The sources' records: a heap array of `capacity` slots, `count` in use.
// Moving it (a record moving into a new arena) keeps the same entries.
struct multi_runtime_data {
    multi_runtime_data() = default;
    multi_runtime_data(multi_runtime_data&& other) noexcept;
    multi_runtime_data(const multi_runtime_data&) = delete;
    multi_runtime_data& operator=(const multi_runtime_data&) = delete;
    ~multi_runtime_data();

    // Makes the list hold `n` entries: kept ones stay, new ones are null, a
    // longer list is cut (the cut records are not stopped). An array
    // exactly `n` long replaces a smaller one; false, the list as it was,
    // when the heap refuses.
    bool resize(u32 n);

    runtime_data** entries = nullptr;
    u16 capacity = 0;
    u16 count = 0;
};

// Starts, stops, saves and loads the sources of Block, whose source pins are
// the `sources` of its Data part.
template <class Data, class Block>
class multi_source_t {
public:
    void start_multi(multi_runtime_data& list, u32 time, update_context& context, const str_shared& name) const;
    void stop_multi(multi_runtime_data& list, u32 time, update_context& context, int flag) const;
    void save_active(const state* owner, const multi_runtime_data& list, u_archive& out,
                     const ls_context& context) const;
    // False (the archive failed) when the saved sources do not fit the
    // pins.
    bool load_active(state* owner, multi_runtime_data& list, u_archive& in, u16 version, update_context& context);

private:
    multi_source_data::source_pins& pins() { return static_cast<Data&>(static_cast<Block&>(*this)).sources; }
    const multi_source_data::source_pins& pins() const
    {
        return static_cast<const Data&>(static_cast<const Block&>(*this)).sources;
    }
};

namespace multi {

// The shared bodies of multi_source_t.
void start(const multi_source_data::source_pins& pins, multi_runtime_data& list, u32 time, update_context& context,
           const str_shared& name);
void stop(const multi_source_data::source_pins& pins, multi_runtime_data& list, u32 time, update_context& context,
          int flag);
void save_active(const multi_source_data::source_pins& pins, const state* owner, const multi_runtime_data& list,
                 u_archive& out, const ls_context& context);
bool load_active(multi_source_data::source_pins& pins, state* owner, multi_runtime_data& list, u_archive& in,
                 u16 version, update_context& context);

} // namespace multi

template <class Data, class Block>
void multi_source_t<Data, Block>::start_multi(multi_runtime_data& list, u32 time, update_context& context,
                                              const str_shared& name) const
{
    multi::start(pins(), list, time, context, name);
}

template <class Data, class Block>
void multi_source_t<Data, Block>::stop_multi(multi_runtime_data& list, u32 time, update_context& context,
                                             int flag) const
{
    multi::stop(pins(), list, time, context, flag);
}

template <class Data, class Block>
void multi_source_t<Data, Block>::save_active(const state* owner, const multi_runtime_data& list, u_archive& out,
                                              const ls_context& context) const
{
    multi::save_active(pins(), owner, list, out, context);
}

template <class Data, class Block>
bool multi_source_t<Data, Block>::load_active(state* owner, multi_runtime_data& list, u_archive& in, u16 version,
                                              update_context& context)
{
    return multi::load_active(pins(), owner, list, in, version, context);
}

} // namespace as
