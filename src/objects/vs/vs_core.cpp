/*
 * Loads, instances, links and saves a script graph, the owner of its blocks. Blocks come from an
 * archive through load_block, or from load_ref, which keeps one prototype per shared script in a
 * cache and clones its blocks into the graph. Clones have no parent until link_deps gives them
 * one, so linking must follow instancing. Linking stops all blocks, sets their parents, then
 * starts them; stopping takes ordinary blocks before entity and cover blocks. Single blocks can be
 * cut out and rejoined with disconnect and connect, through keys made of positions.
 */
#include "objects/vs/vs_core.h"

#include <algorithm>

#include "objects/vs/attack_script.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "objects/vs/vs_entity.h"
#include "objects/vs/vs_object_factory.h"
#include "objects/vs/vs_opaque_block.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace vs {

namespace {

constexpr u16 last_named_clsid_version = 4;
constexpr u16 last_docked_clsid_version = 13;
// With at most 65,535 blocks the positions run from 0 to 65,534: they fit the low 16 bits of a
// connect key, and 0xFFFF stays free to mean "not listed".
constexpr u32 max_entries = 0xFFFFu;
// The largest value of a key's 8-bit input field, so real inputs can be keyed only at positions 0
// to 254.
constexpr u32 absent_input = 0xFFu;

// The initialiser does the registering. Saves refer to the callback by this string, so changing it
// would cut off the ones that already hold it.
const bool s_trace_ref_registered = serializable_calltarget_registry_instance().append(
    "core:trace_ref", serializable_callback::function_of<&core::trace_ref>(), serializable_callback::kind_plain);

// The block type id of a record by its format version: a name up to 4, the
// id of an interned name up to 13, the id as it stands from 14.
u32 read_clsid(u_archive& in, u16 version)
{
    if (version <= last_named_clsid_version) {
        const str_shared& name = in.r_str_borrowed(0, "clsid", 2);
        return name.size() == 0 ? block::invalid_clsid : name.crc();
    }
    const u32 id = in.r_u32(0, "clsid");
    if (version > last_docked_clsid_version)
        return id;
    // For versions 5 to 13 an id counts only if its name is interned in the running program; 0 and
    // the rest become invalid_clsid.
    if (id == 0 || str_shared::from_crc(id, 2) == str_shared::empty)
        return block::invalid_clsid;
    return id;
}

const visual::object_manager_i<block>* manager_of(u32 id)
{
    return vs_object_factory().find(id);
}

// A copy of the prototype's block made by its class's manager. Prototypes
// are only filled by load_block, where every block whose type has no
// manager is an opaque block: such a block is copied as one.
block* clone_of(const block& prototype)
{
    if (const visual::object_manager_i<block>* manager = manager_of(prototype.block_clsid()))
        return manager->clone_instance(&prototype);
    return new opaque_block(static_cast<const opaque_block&>(prototype));
}

} // namespace

core::loader core::ref_loader = nullptr;

// The cache is built on first use and holds plain pointers: a prototype lives until save_ref or
// clear_refs deletes it.
ref_cache& refs()
{
    static ref_cache cache;
    return cache;
}

core::core(uobject* owner) : m_owner(owner) {}

core::~core()
{
    // This has to happen here: once the base destructor runs, core's unload is out of reach and
    // the blocks would not be unlinked before their deletion.
    if (!m_blocks.empty())
        unload();
}

// Prototypes of shared scripts have no owner, so their log lines fall back to the script name.
const char* core::dbg_name() const
{
    if (m_owner)
        return m_owner->name().c_str();
    return m_script.size() != 0 ? m_script.c_str() : "unknown";
}

// ---- files -----------------------------------------------------------------

void core::save(u_archive& out, int context, bool flag) const
{
    container::save(out, save_version, context, flag);
}

bool core::load(u_archive& in, int context, bool link_now, bool stay_unlinked)
{
    // The count starts again with each load. load_block logs the first unknown type by id, and the
    // total is logged only from two on: three unknown blocks give two lines, not three.
    m_unknown_blocks = 0;
    const bool loaded = container::load(in, context, link_now, stay_unlinked);
    if (m_unknown_blocks > 1)
        rlog("!G script %s: %u blocks of unknown types do nothing", dbg_name(), m_unknown_blocks);
    return loaded;
}

block* core::load_block(u_archive& in, u16 version, int)
{
    const u32 id = read_clsid(in, version);
    block* item = nullptr;
    if (const visual::object_manager_i<block>* manager = manager_of(id)) {
        item = manager->object_instance();
    } else {
        // The opaque block keeps a record it can step over and fails the
        // archive on one it cannot; the graph is then refused.
        if (m_unknown_blocks++ == 0)
            rlog("!G script %s: block type %08X is not known, its block does nothing", dbg_name(), id);
        item = new opaque_block;
        item->block_clsid(id);
    }
    if (!item) {
        rlog("! script %s: no memory for a block of type %08X, the graph is not loaded", dbg_name(), id);
        return nullptr;
    }
    // The parent is set before the settings are read, so a block can reach its graph, and its name
    // for log lines, from load_dynamic.
    item->parent(this);
    item->load_dynamic(in, version);
    return item;
}

void core::save_block(u_archive& out, int, const block& item) const
{
    out.w_u32(0, "clsid", "u32", item.block_clsid());
    item.save_dynamic(out);
}

void core::save_group(u_archive& out, const visual::group& item) const
{
    // In memory block_container holds a block's address, which means nothing in a file. A copy is
    // recoded to the block's position, so the live group keeps its pointer.
    visual::group coded(item);
    if (item.block_container != 0 && !m_blocks.empty())
        for (u32 i = 0; i < m_blocks.size(); ++i)
            if (reinterpret_cast<std::uintptr_t>(m_blocks[i]) == item.block_container) {
                // Zero already stands for "no container", so position 0 is written as 0xFFFFFFFF;
                // position 2 is written as 2.
                coded.block_container = i == 0 ? 0xFFFFFFFFu : i;
                break;
            }
    coded.save_dynamic(out);
}

// Takes ownership at once: when the list is full the block is deleted here, and the caller must
// not touch it after false.
bool core::add_block(block* item)
{
    if (m_blocks.push_back(item))
        return true;
    rlog("! script graph %s: too many blocks", dbg_name());
    delete item;
    return false;
}

// ---- shared scripts --------------------------------------------------------

bool core::touch_ref(const char* name, u_archive*, int context)
{
    if (!name)
        return false;
    const str_shared key(name);
    if (refs().find(key) != refs().end())
        return true;
    core* prototype = new core(nullptr);
    // The name is set before loading, so that anything logged during the load can name the script.
    prototype->m_script = key;
    // The call names the base explicitly, because core::load_ref would come back to touch_ref for
    // a key not yet cached. The prototype stays unlinked: clones copy output lists as they stand,
    // so links made here would lead an instance's signals into the prototype's own blocks.
    if (!prototype->container::load_ref(name, nullptr, context, false, true)) {
        delete prototype;
        return false;
    }
    refs().get(key) = prototype;
    // Storing the entry can fail for lack of room, so it is looked up again. Without an entry
    // nothing else owns the prototype, and it is deleted here.
    if (refs().find(key) == refs().end()) {
        rlog("! shared scripts: no room for [%s]", name);
        delete prototype;
        return false;
    }
    return true;
}

bool core::load_ref(const char* name, u_archive* archive, int context, bool link_now, bool stay_unlinked)
{
    // An installed loader replaces the cache entirely: it fills this graph itself, and only the
    // after_load step is shared with the normal path.
    if (ref_loader) {
        if (!ref_loader(*this, name))
            return false;
        after_load(link_now, stay_unlinked);
        return true;
    }
    if (!touch_ref(name, archive, context))
        return false;
    // The lookup can be dereferenced unchecked, since touch_ref returns true only when the key is
    // in the cache.
    const core& prototype = *refs().find(str_shared(name))->second;
    if (!instance_of(prototype)) {
        rlog("! script %s: no memory for an instance of [%s]", dbg_name(), name);
        return false;
    }
    after_load(link_now, stay_unlinked);
    return true;
}

// Clones every block of the prototype and copies its records; on failure
// the graph is left as it was.
bool core::instance_of(const core& prototype)
{
    const u32 first = m_blocks.size();
    // The steps that need list memory come before the first clone, leaving cloning as the only
    // thing to undo. A graph with 65,000 blocks has room for 535 more, so a prototype of 536 is
    // refused.
    if (prototype.m_blocks.size() > max_entries - first || !m_blocks.reserve(first + prototype.m_blocks.size()))
        return false;
    record_list records;
    if (!records.assign(prototype.m_records.begin(), prototype.m_records.end()))
        return false;
    for (const block* source : prototype.m_blocks) {
        block* copy = clone_of(*source);
        if (!copy) {
            rlog("! script %s: no copy of a block of type %08X, the shared script is not instanced", dbg_name(),
                 source->block_clsid());
            drop_blocks_from(first);
            return false;
        }
        (void)m_blocks.push_back(copy);  // room reserved above
    }
    // The records replace the graph's own only after every clone exists, so a failed instance
    // keeps the old ones.
    m_records = std::move(records);
    return true;
}

void core::drop_blocks_from(u32 first)
{
    // Each block leaves the list before it is deleted, so its destructor never finds itself in the
    // graph.
    while (m_blocks.size() > first) {
        block* doomed = m_blocks.back();
        m_blocks.pop_back();
        delete doomed;
    }
}

void core::save_ref(const char* name, int)
{
    if (!name)
        return;
    ref_cache& cache = refs();
    const str_shared key(name);
    auto* entry = cache.find(key);
    if (entry == cache.end())
        return;
    core* prototype = entry->second;
    // The entry goes first, so a lookup during the unload cannot return a dying prototype.
    // Instances are not touched: they own their clones.
    cache.erase(key);
    prototype->unload();
    delete prototype;
}

void core::clear_refs()
{
    ref_cache& cache = refs();
    for (auto& entry : cache) {
        entry.second->unload();
        delete entry.second;
    }
    // With the cache empty, the next touch_ref of a script loads it again.
    cache.release();
}

// ---- linking ---------------------------------------------------------------

bool core::is_reference(block* item)
{
    // Entity and cover blocks are what other blocks refer to; the passes below use this test to
    // stop the blocks that depend on them first.
    return item->dcast_entity() || item->dcast_cover();
}

void core::link(unsigned base)
{
    if (m_linked)
        return;
    container::link(base);
    // The flag is held down until link_deps has returned, whatever the base call left in it, so
    // the graph counts as linked only after every block has started.
    m_linked = false;
    link_deps();
    m_linked = true;
}

// Three full passes, not one: every block is stopped and has its parent before any starts, so a
// link() that looks at other blocks finds none half prepared. Clones get their parent here.
void core::link_deps()
{
    for (u32 i = 0; i < m_blocks.size(); ++i)
        m_blocks[i]->unlink();
    for (u32 i = 0; i < m_blocks.size(); ++i)
        m_blocks[i]->parent(this);
    for (u32 i = 0; i < m_blocks.size(); ++i)
        m_blocks[i]->link();
}

void core::link_all()
{
    for (u32 i = 0; i < m_blocks.size(); ++i)
        m_blocks[i]->link();
}

void core::unlink_all()
{
    // Ordinary blocks are stopped while the entities and covers are still linked. The second pass
    // reaches all blocks, so ordinary ones are unlinked twice and their unlink must bear that.
    for (u32 i = 0; i < m_blocks.size(); ++i)
        if (!is_reference(m_blocks[i]))
            m_blocks[i]->unlink();
    for (u32 i = 0; i < m_blocks.size(); ++i)
        m_blocks[i]->unlink();
}

void core::unload()
{
    unlink_all();
    container::unload();
}

void core::unlink(const block* target)
{
    // The count is fixed at the start, so blocks appended by an unlink are not visited in this
    // pass; the live size is tested too, in case the list shrinks.
    const u32 count = m_blocks.size();
    for (u32 i = 0; i < count && i < m_blocks.size(); ++i)
        if (!is_reference(m_blocks[i]) && m_blocks[i]->is_linked_to(target))
            m_blocks[i]->unlink();
    for (u32 i = 0; i < m_blocks.size(); ++i)
        if (m_blocks[i]->is_linked_to(target))
            m_blocks[i]->unlink();
}

void core::link(const block* target)
{
    for (u32 i = 0; i < m_blocks.size(); ++i)
        if (m_blocks[i]->is_linked_to(target))
            m_blocks[i]->link();
}

// Refreshes the entity blocks whose cache is out of date, and restarts only the blocks with an
// output linked to one of them.
void core::force_relink()
{
    struct changed {
        block* item;
        entity* reference;
    };
    u_hvector<changed, 1> references;
    for (block* item : m_blocks)
        if (entity* reference = item->dcast_entity(); reference && reference->need_update_cache()) {
            reference->relink_mark(true);
            if (!references.push_back({item, reference}))
                reference->relink_mark(false);  // no room: left for the next refresh
        }
    u_hvector<block*, 16> dependants;
    for (block* item : m_blocks)
        for (const changed& each : references)
            if (item->is_linked_to(each.item))
                (void)dependants.push_back(item);  // a full list relinks fewer
    // A block linked to two changed references is collected twice. Sorting puts equal pointers
    // side by side so that unique can drop the repeats, and each dependant is stopped and started
    // once.
    std::sort(dependants.begin(), dependants.end());
    const u32 unique = u32(std::unique(dependants.begin(), dependants.end()) - dependants.begin());
    dependants.truncate(unique);

    // The order matters: dependants stop before the caches change and start after all of them are
    // updated, so none starts while another reference is still out of date.
    for (block* item : dependants)
        item->unlink();
    for (const changed& each : references) {
        each.reference->relink_mark(false);
        each.reference->do_update_cache();
    }
    for (block* item : dependants)
        item->link();
}

void core::touch_entity_refs()
{
    // At most one pass per engine time value: further calls within the same tick return at once.
    // The target lookups are made for their side effects, their results are ignored.
    const u32 now = engine.timing().engine_time();
    if (now == m_last_touch)
        return;
    m_last_touch = now;
    ++m_touch_depth;
    for (u32 i = 0; i < m_blocks.size(); ++i)
        if (entity* reference = m_blocks[i]->dcast_entity())
            (void)reference->target_entity(nullptr, 0, 0);
    --m_touch_depth;
}

// ---- links into one block ----------------------------------------------------

namespace {

// The connect key of a link from output `output` of block `source` into
// input position `input` (absent_input when not among the target's pins).
u32 connect_key(u32 source, u32 output, u32 input)
{
    // Source 5, output 2, input 3 gives 0x03020005. The fields are not masked, so the caller must
    // keep source within 16 bits and the other two within 8.
    return source | (output << 16) | (input << 24);
}

void remove_first(pin_output& output, const pin_input* input)
{
    for (u32 i = 0; i < output.size(); ++i)
        if (output[i] == input) {
            // The last link takes the freed place, so the call order of the remaining links may
            // change.
            output.erase_fast(i);
            return;
        }
}

} // namespace

void core::disconnect(const block* target, key_list& keys)
{
    input_pins inputs;
    collect_inputs(*const_cast<block*>(target), inputs);
    for (u32 i = 0; i < m_blocks.size(); ++i) {
        // Links that start at entity or cover blocks stay in place and get no key.
        if (is_reference(m_blocks[i]))
            continue;
        output_pins outputs;
        collect_outputs(*m_blocks[i], outputs);
        for (u32 o = 0; o < outputs.size(); ++o) {
            pin_output& output = *outputs[o];
            // The walk uses a copy because remove_first reorders the live list. For links A, B, A
            // and target A, the copy yields both A entries: each removes one live link and adds
            // one key, leaving B.
            const pin_output linked(output);
            for (u32 k = 0; k < linked.size(); ++k) {
                if (linked[k]->object()->dcast_block() != target)
                    continue;
                const u32 position = input_position(inputs, linked[k]);
                const u32 input = position < inputs.size() ? position : absent_input;
                // Output 256 would spill into the input field, and input 255 would read as
                // absent_input, so such links are left connected.
                if (o > 0xFFu || (position < inputs.size() && position >= absent_input)) {
                    rlog("!P script %s: a link into a block with more than 256 outputs or 255 inputs cannot be "
                         "keyed, it stays",
                         dbg_name());
                    continue;
                }
                remove_first(output, linked[k]);
                (void)keys.push_back(connect_key(i, o, input));  // keys beyond 65,535 are dropped
            }
        }
    }
}

// Keys hold positions and no pointers, so a target with the same pin order can stand in for the
// one disconnected. The sources must still be at their old positions in the graph.
void core::connect(const block* target, const key_list& keys)
{
    input_pins inputs;
    collect_inputs(*const_cast<block*>(target), inputs);
    for (u32 key : keys) {
        const u32 source = key & 0xFFFFu;
        if (source >= m_blocks.size())
            continue;
        output_pins outputs;
        collect_outputs(*m_blocks[source], outputs);
        const u32 output = (key >> 16) & 0xFFu;
        const u32 input = key >> 24;
        // An absent_input key fails this test for a target of up to 255 inputs, and its link is
        // not restored. Restored links go to the end of the output's list, behind those that
        // stayed.
        if (output < outputs.size() && input < inputs.size())
            (void)outputs[output]->link(inputs[input]);  // a full list drops the link
    }
}

// ---- start and stop --------------------------------------------------------

void core::set_on_start(const start_delegate& delegate)
{
    // The first delegate set wins, and later ones are ignored until it is cleared.
    if (m_on_start.empty())
        m_on_start = delegate;
}

void core::set_on_stop(const stop_delegate& delegate)
{
    if (m_on_stop.empty())
        m_on_stop = delegate;
}

void core::clear_on_start(const start_delegate& own)
{
    // Only the holder can clear: a block whose delegate was turned away leaves the accepted one
    // alone.
    if (m_on_start == own)
        m_on_start.clear();
}

void core::clear_on_stop(const stop_delegate& own)
{
    if (m_on_stop == own)
        m_on_stop.clear();
}

// ---- exported variables ----------------------------------------------------

void core::load_exp_vars(u_archive& in, const char* name, exp_var_list& list)
{
    auto records = in.r_array(0, name, "rec_%04d");
    if (!records) {
        list.release();
        return;
    }
    list.release();
    // The list was released first, so when the resize fails the caller gets an empty list rather
    // than old entries.
    if (!list.resize(records->count())) {
        rlog("!G exported variables [%s]: %u records, more than %u", name, records->count(), max_entries);
        return;
    }
    u32 i = 0;
    for (auto* record = records->next(); *record && i < list.size(); record = records->next(), ++i) {
        exp_var& entry = list[i];
        entry.key = (*record)->r_str(0, "key");
        entry.caption = (*record)->r_str(0, "caption");
        entry.block = (*record)->r_u16(0, "blk");
    }
}

void core::save_exp_vars(u_archive& out, const char* name, const exp_var_list* list)
{
    // A null list is written as an array of zero records, the same as an empty one.
    const u32 count = list ? list->size() : 0;
    auto records = out.w_array(0, name, "rec_%04d", count);
    for (u32 i = 0; i < count; ++i) {
        u_archive& record = **records->next();
        const exp_var& entry = (*list)[i];
        record.w_str(0, "key", "stringz", entry.key);
        record.w_str(0, "caption", "stringz", entry.caption);
        record.w_u16(0, "blk", "u16", entry.block);
    }
}

} // namespace vs

// The brain's calls into an attack's graph (objects/vs/attack_script.h).

void ai_script_start(vs::core& script)
{
    // A graph on which no delegate was set ignores the call; the same holds for the stop below.
    if (const vs::core::start_delegate& start = script.on_start(); !start.empty())
        start();
}

void ai_script_stop(vs::core& script, int interrupted)
{
    if (const vs::core::stop_delegate& stop = script.on_stop(); !stop.empty())
        stop(interrupted);
}
