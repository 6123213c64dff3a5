/*
 * Loads, copies, saves and edits a state's list of blocks, whose pins and transition entries are
 * plain pointers into that same list. In a script those pointers are positions, so loading first
 * reads the blocks through the container, refuses a pin cycle, and only then resolves the start
 * block and the transitions. Copying likewise matches originals and copies by position. Nested
 * states are blocks too, which makes loading recursive; a per-thread record carries the script's
 * name and the nesting depth through it.
 */
#include "animation/graph/states/as_state.h"

#include "animation/graph/as_register.h"
#include "animation/visual/visual_core_impl.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/strings/u_identifier.h"

namespace as {

namespace {

constexpr u32 none = block_data::no_index;
constexpr u16 last_named_clsid_version = 1;
// With either option set, load_block cannot step over a record it does not understand, and fails
// the load instead.
constexpr u8 in_place_options = archive_def::no_header | archive_def::inline_sections;

// Where a script is being loaded on this thread: its name for log lines and
// the depth of the state being read.
struct load_scope {
    const char* script = nullptr;
    u32 depth = 0;
};
// Per thread, so that loads on different threads do not mix names or depths. Nested states read
// the same record, which is how their log lines name the script.
thread_local load_scope t_loading;

// The constant exists to carry the call: try_link is registered by name while this file's statics
// are initialised.
const bool s_as_link_target_registered = serializable_calltarget_registry_instance().append(
    "as_core:try_link",
    serializable_callback::function_of<&visual::core<block_data, ls_context>::try_link>(),
    serializable_callback::kind_plain);

u32 read_clsid(u_archive& in, u16 version)
{
    // Versions 0 and 1 hold the class as text, which is turned into the numeric id here; from 2 on
    // the id itself is stored. An empty name gives invalid_clsid.
    if (version <= last_named_clsid_version) {
        const str_shared& name = in.r_str_borrowed(0, "clsid", 2);
        return name.size() == 0 ? block_data::invalid_clsid : u_identifier(name.c_str(), 2).value();
    }
    return in.r_u32(0, "clsid");
}

// The pin targets of a block, in enumeration order.
struct output_collector {
    u_hvector<pin_output*, 32> pins;
    void add(pin_output& pin, const char*) { (void)pins.push_back(&pin); }
};

struct input_collector {
    u_hvector<pin_input*, 32> pins;
    void add(pin_input& pin, const char*) { (void)pins.push_back(&pin); }
};

void collect(block_data& item, output_collector& out)
{
    item.enumerate_output_pins(block_data::output_enumerator::bind<&output_collector::add>(&out));
}

void collect(block_data& item, input_collector& in)
{
    item.enumerate_input_pins(block_data::input_enumerator::bind<&input_collector::add>(&in));
}

// Linear search by address. A pointer from another state's list gives none, the same as no block
// at all.
u32 position_in(const u_vector<block_data*>& blocks, const block_data* item)
{
    for (u32 i = 0; i < blocks.size(); ++i)
        if (blocks[i] == item)
            return i;
    return none;
}

} // namespace

// ---- pins of the container -------------------------------------------------------

bool link_pins(block_data& source, u32 output, block_data& target, u32 input)
{
    // Pin numbers are positions in enumeration order, the same numbers append_output_links puts
    // out. Changing the order in which a block enumerates its pins changes what existing numbers
    // mean.
    output_collector outputs;
    collect(source, outputs);
    input_collector inputs;
    collect(target, inputs);
    // Both numbers are checked before linking, so a refused link leaves both blocks as they were.
    if (output >= outputs.pins.size() || input >= inputs.pins.size())
        return false;
    outputs.pins[output]->link(*inputs.pins[input]);
    return true;
}

bool append_output_links(block_data& item, u32 index, const u_vector<block_data*>& blocks,
                         u_vector<_vec4<s16>>& out)
{
    output_collector outputs;
    collect(item, outputs);
    for (u32 o = 0; o < outputs.pins.size(); ++o) {
        block_data* target = outputs.pins[o]->block;
        if (!target)
            continue;
        // A target outside the list gets the position one past its end: with 5 blocks, pin 1 of
        // block 2 leading outside yields {2, 1, 5, input}.
        const u32 at = position_in(blocks, target);
        const u32 target_index = at == none ? blocks.size() : at;
        input_collector inputs;
        collect(*target, inputs);
        // The input is found as the first pin of the target that names the target itself; when
        // there is none, the number equals the count of its inputs.
        u32 input = 0;
        while (input < inputs.pins.size() && inputs.pins[input]->block != target)
            ++input;
        if (!out.push_back(_vec4<s16>{s16(index), s16(o), s16(target_index), s16(input)}))
            return false;
    }
    return true;
}

// ---- life ------------------------------------------------------------------------

state::state(const state& other)
    : redirector(other), container(), m_on_start(other.m_on_start), m_on_stop(other.m_on_stop),
      m_skip_start_stop(other.m_skip_start_stop), m_pure_from(other.m_pure_from), m_trans_graph(other.m_trans_graph)
{
    // The result pin has to name this object, not the state copied from; clone_children does the
    // same for each child.
    m_result.block = this;
    clone_children(other);
}

// Each child is copied by the maker of its class; pins and the transition
// list then point at the copies of what the originals point at.
void state::clone_children(const state& other)
{
    const u32 count = other.m_blocks.size();
    if (!m_blocks.reserve(count))
        return;
    for (block_data* original : other.m_blocks) {
        const auto* maker = as_object_factory().find(original->block_clsid());
        block_data* copy = maker ? maker->clone_instance(original) : nullptr;
        // A child that cannot be cloned is replaced by an empty block rather than skipped, because
        // remap pairs original and copy by position. Skipping number 2 would make every later link
        // land one block off.
        if (!copy)
            copy = new empty;
        if (!copy)
            return;
        (void)m_blocks.push_back(copy);  // room reserved above
    }
    // An original at position 3 maps to m_blocks[3]; null, or a block outside the other state's
    // list, maps to null.
    auto remap = [&](block_data* target) -> block_data* {
        const u32 at = position_in(other.m_blocks, target);
        return at == none ? nullptr : m_blocks[at];
    };
    // Remapping waits until all copies exist, since a pin may lead to a block later in the list.
    for (block_data* copy : m_blocks) {
        copy->result_pin().block = copy;
        output_collector outputs;
        collect(*copy, outputs);
        for (pin_output* pin : outputs.pins)
            pin->block = remap(pin->block);
    }
    m_process.block = remap(other.m_process.block);
    for (block_data* item : other.m_transitions)
        if (block_data* copy = remap(item))
            (void)m_transitions.push_back(copy);
    take_path_facts();
}

state::~state()
{
    // A derived part is already destroyed here, so virtual calls made from this point stop at
    // state's own overrides.
    unload();
}

const char* state::dbg_name() const
{
    return t_loading.script ? t_loading.script : "animation script";
}

void state::unload_dynamic()
{
    // The transition list and the start pin point at blocks, so they are emptied before the
    // container unloads its list.
    m_transitions.release();
    m_path_facts.release();
    m_process.block = nullptr;
    container::unload();
}

// ---- loading ---------------------------------------------------------------------

bool state::load_script(u_archive& in, const ls_context& context, const char* name)
{
    // Saved and put back, so that a load started inside another on the same thread returns the
    // outer script's name and depth.
    const load_scope saved = t_loading;
    t_loading = {name, 0};
    load_dynamic(nullptr, in, context);
    t_loading = saved;
    // Loading reports trouble through the archive's failed flag, not a return value. Whatever was
    // read before the failure is unloaded again.
    if (in.failed()) {
        rlog("! animation script '%s' is damaged, not loaded", name);
        unload_dynamic();
        return false;
    }
    return true;
}

// The caller owns the returned state. Null stands for no chunk, no archive, no "skeleton" section
// or a failed load.
state* load_script_chunk(const gtl::intrusive_ptr<vfs::ireader>& chunk, const ls_context& context, const char* name)
{
    u_archive_ptr archive = chunk ? create_u_archive_stream(chunk) : nullptr;
    u_archive_ptr section = archive ? archive->do_r_section(0, "skeleton") : nullptr;
    if (!section)
        return nullptr;
    state* root = new state;
    // Made here rather than by its kind's maker: stamped as that kind, so
    // that copies of it are made as states.
    if (root)
        root->block_clsid(u_identifier_typed<2>("state/state").value());
    if (root && !root->load_script(*section, context, name)) {
        delete root;
        return nullptr;
    }
    return root;
}

void state::load_dynamic(state*, u_archive& in, const ls_context& context)
{
    // The root enters at depth 0 and its child states at 1, so at most max_nesting states can lie
    // on one path. This bounds the recursion that runs through load_block.
    if (t_loading.depth >= max_nesting) {
        in.fail("animation script %s: states nest deeper than %u", dbg_name(), max_nesting);
        return;
    }
    // No return may come between this and the decrement below, or the states read afterwards would
    // count as nested too deep.
    ++t_loading.depth;
    block_data::load_dynamic(this, in, context);
    // The fields are read in the order save_dynamic and save_state_fields write them; a change of
    // order has to be made on both sides.
    m_on_start = in.r_str(0, "on_start");
    m_on_stop = in.r_str(0, "on_stop");
    m_skip_start_stop = in.r_bool(0, "skip_start_stop");
    const bool loaded = container::load(in, context, true, false);
    --t_loading.depth;
    if (!loaded) {
        in.fail("animation script %s: a state's graph was refused", dbg_name());
        return;
    }
    // Covers this state's own list only; each nested state has checked its own while the container
    // was loading it.
    if (has_pin_cycle()) {
        in.fail("animation script %s: block links form a cycle", dbg_name());
        return;
    }
    load_state_fields(in);
}

void state::load_state_fields(u_archive& in)
{
    // A stored none passes silently. Any other index without a block is logged and leaves the
    // state without a start block, but the load goes on.
    const u32 start = in.r_u32(0, "parent_link");
    if (pin_input* pin = pin_by_idx(start))
        m_process.link(*pin);
    else if (start != none)
        rlog("! animation script %s: start block %u of %u blocks dropped", dbg_name(), start, m_blocks.size());
    load_transitions(in);
}

// "trans" entries that name no transition are dropped; "pure_from" and
// "trans_graph" refer to the positions of the list as stored, so they
// follow the positions of the entries kept.
void state::load_transitions(u_archive& in)
{
    u_vector<u32> stored;
    in.r_u32_array(0, "trans", stored);
    // Maps stored to kept positions. If "trans" is {4, 7, 9} and block 7 is no transition, the
    // kept list is {4, 9} and this holds {0, none, 1}. A "trans_idx" of {0, 2} then becomes {0,
    // 1}, and the second "pure_from" entry is passed over.
    u_vector<u32> kept_position;
    m_transitions.clear();
    for (u32 index : stored) {
        block_data* item = block_by_idx(index);
        if (!item || !item->dcast_transition()) {
            rlog("! animation script %s: transition entry %u names no transition, dropped", dbg_name(), index);
            (void)kept_position.push_back(none);
            continue;
        }
        (void)kept_position.push_back(m_transitions.size());
        // The position was noted before the push, so a failed push has to take it back.
        if (!m_transitions.push_back(item))
            kept_position.back() = none;
    }
    u_vector<u32> pure_from;
    in.r_u32_array(0, "pure_from", pure_from);
    m_pure_from.clear();
    // The shorter list sets the limit: sources beyond the stored transitions are ignored.
    for (u32 i = 0; i < pure_from.size() && i < kept_position.size(); ++i) {
        if (kept_position[i] == none)
            continue;
        u32 from = pure_from[i];
        if (from != none && from >= m_blocks.size()) {
            rlog("! animation script %s: transition source %u of %u blocks dropped", dbg_name(), from,
                 m_blocks.size());
            // The entry stays, without a source, because dropping it would shift the sources of
            // the transitions after it.
            from = none;
        }
        (void)m_pure_from.push_back(from);
    }
    load_trans_graph(in, kept_position);
    take_path_facts();
}

void state::load_trans_graph(u_archive& in, const u_vector<u32>& kept_position)
{
    m_trans_graph.clear();
    auto records = in.r_array(0, "trans_graph", "rec_%04d");
    if (!records)
        return;
    // A record is kept even when all its positions were dropped, so the records keep their number
    // and order.
    for (auto* record = records->next(); *record; record = records->next()) {
        u_vector<u32> stored;
        (*record)->r_u32_array(0, "trans_idx", stored);
        trans_graph entry;
        for (u32 position : stored) {
            const u32 kept = position < kept_position.size() ? kept_position[position] : none;
            if (kept == none)
                rlog("! animation script %s: transition position %u dropped", dbg_name(), position);
            else
                (void)entry.trans_idx.push_back(kept);
        }
        if (!m_trans_graph.push_back(static_cast<trans_graph&&>(entry)))
            return;
    }
}

// Pins that lead round to where they started would make every step recurse
// without end. Depth-first over the pins with three colours.
bool state::has_pin_cycle() const
{
    const u32 count = m_blocks.size();
    u_vector<u8> colour;
    if (!colour.resize(count))
        return true;  // cannot tell: refused rather than risked
    // 0 is unseen, 1 is on the current path, 2 is finished. In 0→1→2→0 the last pin meets colour
    // 1, a cycle. When 0 leads to 1 and 2 and both lead to 3, the second visit finds 3 at colour
    // 2, which is harmless.
    for (u8& each : colour)
        each = 0;
    u_vector<pair<u32, u32>> stack;  // (block, next pin)
    for (u32 root = 0; root < count; ++root) {
        if (colour[root] != 0)
            continue;
        colour[root] = 1;
        (void)stack.push_back({root, 0});
        while (!stack.empty()) {
            // These refer into the stack, so neither may be used after a push, which can move the
            // elements. That is why `next` is advanced before the target is pushed.
            auto& [at, next] = stack.back();
            output_collector outputs;
            collect(*m_blocks[at], outputs);
            // Unlinked pins are passed in one scan: a block of many sources
            // is collected once per linked pin, not once per pin.
            while (next < outputs.pins.size() && !outputs.pins[next]->block)
                ++next;
            if (next >= outputs.pins.size()) {
                colour[at] = 2;
                stack.pop_back();
                continue;
            }
            const u32 target = position_in(m_blocks, outputs.pins[next++]->block);
            // A pin that leaves this list cannot be followed here.
            if (target == none)
                continue;
            if (colour[target] == 1)
                return true;
            if (colour[target] == 0) {
                colour[target] = 1;
                if (!stack.push_back({target, 0}))
                    return true;  // too deep to tell: refused rather than risked
            }
        }
    }
    return false;
}

block_data* state::load_block(u_archive& in, u16 version, ls_context context)
{
    const u32 id = read_clsid(in, version);
    const auto* maker = as_object_factory().find(id);
    block_data* item = maker ? maker->object_instance() : nullptr;
    if (!maker) {
        // Without knowing the class there is no telling where its record ends, so whatever is read
        // next would be out of step.
        if (in.options() & in_place_options) {
            in.fail("animation script %s: block class %08X is not known and its record cannot be passed over",
                    dbg_name(), id);
            return nullptr;
        }
        rlog("! animation script %s: block class %08X is not known, its block does nothing", dbg_name(), id);
        // The empty block holds the place, so the indices of links and transitions still count
        // correctly. It keeps the unknown id, which save_block then writes back.
        item = new empty;
        if (item)
            item->block_clsid(id);
    }
    if (!item)
        return nullptr;
    // When the item is itself a state, this is where loading goes one level deeper.
    item->load_dynamic(this, in, context);
    return item;
}

// ---- saving ----------------------------------------------------------------------

void state::save_dynamic(const state*, u_archive& out, const ls_context& context) const
{
    block_data::save_dynamic(this, out, context);
    out.w_str(0, "on_start", "stringz", m_on_start);
    out.w_str(0, "on_stop", "stringz", m_on_stop);
    out.w_bool(0, "skip_start_stop", "bool", m_skip_start_stop);
    container::save(out, save_version, context, false);
    save_state_fields(out);
}

void state::save_state_fields(u_archive& out) const
{
    out.w_u32(0, "parent_link", "u32", block_idx(m_process.block));
    // Positions come from the lists as they are now, so entries dropped while loading are already
    // closed up in what is saved.
    u_vector<u32> indices;
    to_u32(m_transitions, indices);
    out.w_u32_array(0, "trans", "u32_array", indices);
    out.w_u32_array(0, "pure_from", "u32_array", m_pure_from);
    auto records = out.w_array(0, "trans_graph", "rec_%04d", m_trans_graph.size());
    for (const trans_graph& entry : m_trans_graph)
        (*records->next())->w_u32_array(0, "trans_idx", "u32_array", entry.trans_idx);
}

void state::save_block(u_archive& out, ls_context context, const block_data& item) const
{
    // Written as a number, which read_clsid expects only above last_named_clsid_version;
    // save_version has to stay above it.
    out.w_u32(0, "clsid", "u32", item.block_clsid());
    item.save_dynamic(this, out, context);
}

void state::save_group(u_archive& out, const visual::group& item) const
{
    item.save_dynamic(out);
}

// ---- the list --------------------------------------------------------------------

u32 state::block_idx(const block_data* block) const
{
    return block ? position_in(m_blocks, block) : none;
}

void state::from_u32(const u_vector<u32>& indices, u_vector<block_data*>& out) const
{
    out.clear();
    // Indices that name no block are skipped, so `out` can be shorter than `indices`. to_u32
    // differs: it writes none for an unlisted block and keeps the length.
    for (u32 index : indices)
        if (block_data* item = block_by_idx(index); item && !out.push_back(item))
            return;
}

void state::to_u32(const u_vector<block_data*>& list, u_vector<u32>& indices) const
{
    indices.clear();
    for (const block_data* item : list)
        if (!indices.push_back(block_idx(item)))
            return;
}

void state::on_block_removed(block_data* item)
{
    // Asked before the container handles the removal, so that the answer describes the state as it
    // was.
    const bool was_linked = linked();
    container::on_block_removed(item);
    if (!was_linked)
        return;
    // From here on `item` is only compared as an address, never followed.
    for (block_data* each : m_blocks) {
        output_collector outputs;
        collect(*each, outputs);
        for (pin_output* pin : outputs.pins)
            if (pin->block == item)
                pin->block = nullptr;
    }
    // The state's own pin and list would dangle as well.
    if (m_process.block == item)
        m_process.block = nullptr;
    // Walking backwards, an erase shifts only entries that were already looked at.
    for (u32 i = m_transitions.size(); i-- > 0;)
        if (m_transitions[i] == item)
            m_transitions.erase(i);
    take_path_facts();
}

void state::update_after_load(const ls_context& context, int flag)
{
    for (block_data* item : m_blocks)
        item->update_after_load(context, flag);
}

void state::prefetch_anims(const ls_context& context)
{
    for (block_data* item : m_blocks)
        item->prefetch_anims(context);
}

void state::stats(const ls_context& context, u32& total) const
{
    // Each block adds to `total`, which is not reset here; the caller sets its starting value.
    for (const block_data* item : m_blocks)
        item->stats(context, total);
}

} // namespace as

namespace visual {

// Instantiates the core's members for these types here, where visual_core_impl.h is included.
template class core<as::block_data, as::ls_context>;

} // namespace visual
