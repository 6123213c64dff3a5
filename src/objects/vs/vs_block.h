#pragma once
// Blocks and pins: the nodes of a script graph (vs_core.h) and the way they
// call each other.
//
// A block has input pins (handlers other blocks may call) and output pins
// (lists of the input pins linked to them). A block makes its pins members
// and names them, in a fixed order, when asked to enumerate them; a pin is
// known by its zero-based position in that order (inputs and outputs are
// numbered apart), a block by its position in its graph, and links are
// saved that way. Once a graph is linked, a link is only an entry in an
// output pin's list:
//
//   class relay : public vs::block {
//   public:
//       vs::pin_input in{this, vs::on<&relay::pass>{}};
//       vs::pin_output out;
//       void pass() { out.signal(); }
//       void enumerate_input_pins(input_enumerator each) override { each(in, "in"); }
//       void enumerate_output_pins(output_enumerator each) override { each(out, "out"); }
//   };
//
// Signalling an output calls its linked inputs in order, synchronously, on
// the caller's thread; a handler that signals further runs those handlers
// before it returns. Graphs whose blocks pass a signal round a cycle at once
// would recurse without end: nesting stops at `pin_output::nesting_limit`
// with one "!G script loop in <script>" line, and the signals of that pass
// end there.
//
// Copying a block (a clone) copies its pins: an input pin stays bound to the
// handler of the block it is a member of, so a clone's inputs call the
// clone; an output pin's list is copied as it stands.
//
// Threads: blocks and pins are not locked; they are used on the thread that
// drives their graph (the game-frame thread while a level runs).

#include <cstddef>

#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"

class u_archive;
class itrigger_autosave_info;

class drezina_block;
class station_control;

namespace vs {

class block;
class core;

class entity;
class entity_player;
class entity_self;
class cover;
class cover_evaluator;
class action;
class iaction_3d_text;
class iaction_set_aux_value;
class iaction_play_path;
class iaction_play_sound;
class itrigger_object_is_close;
class iaction_text_hud;
class dialog_ref;
class action_lead;
class action_follow;
class iaction_follow;
class iaction_lead;
class action_play_howl;
class trigger_abstract;
class delay;
class inet_input;
class inet_debug_input;
class inet_menu_event;
class ilocker;
class inet_ctf;
class inet_hq;
class imenu_event;
class iaction_scheduler_register;
class action_subscript;
class action_subscript_block;
class iaction_clone;
class isignal;
class hub;

// Names a block's handler for an input pin: vs::on<&my_block::handler>{}.
template <auto Handler>
struct on {};

// An input pin: a handler of the block the pin is a member of. The pin
// keeps its distance from that block rather than a pointer to it, so a
// copied block's pins call the copy.
class pin_input {
public:
    // Binds the pin, a member of `owner`, to `Handler` (a method of C
    // taking no arguments).
    template <class C, auto Handler>
    pin_input(C* owner, on<Handler>)
        : m_offset(reinterpret_cast<const char*>(this) - reinterpret_cast<const char*>(static_cast<block*>(owner))),
          m_call(&call<C, Handler>)
    {
    }

    void operator()() const { m_call(object()); }
    // The block whose handler the pin calls.
    block* object() const
    {
        return reinterpret_cast<block*>(const_cast<char*>(reinterpret_cast<const char*>(this)) - m_offset);
    }

private:
    template <class C, auto Handler>
    static void call(block* owner)
    {
        (static_cast<C*>(owner)->*Handler)();
    }

    std::ptrdiff_t m_offset;
    void (*m_call)(block*);
};

// An output pin: the inputs linked to it, in the order the links were made
// (an input may appear more than once). Two links fit in the pin, more go
// to the heap; at most 65,535. The pin owns none of the inputs.
class pin_output {
public:
    // Nested signals beyond this depth are refused (see above).
    static constexpr u32 nesting_limit = 256;

    pin_output() = default;
    pin_output(const pin_output& other) = default;
    // Makes the list a copy of the other's; a copy that finds no memory
    // leaves it empty.
    pin_output& operator=(const pin_output& other);

    // Calls every linked input in order. The count is read again before each
    // call, so an input linked meanwhile is called in the same pass.
    void signal() const;

    // Appends a link; false when the list is full.
    [[nodiscard]] bool link(pin_input* input) { return m_links.push_back(input); }
    u32 size() const { return m_links.size(); }
    pin_input* operator[](u32 index) const { return m_links[index]; }
    // Removes the link at `index`, moving the last one into its place.
    void erase_fast(u32 index) { m_links.erase_fast(index); }
    void clear() { m_links.release(); }

private:
    u_hvector<pin_input*, 2> m_links;
};

// A block with a named, saved lock state.
class ilocker {
public:
    virtual ~ilocker() = default;
    // The name the state is saved under; empty: not saved.
    virtual const str_shared& explosed_name() const = 0;
    virtual bool locked() const = 0;
    virtual void locked(bool value) = 0;
};

// Call slots: the virtual operations that saved callbacks name by place
// rather than by class. One saved code stands for a slot, and the block a
// callback is restored onto answers it with its own method (a grenade
// throw's slot `finish` is its throw failure, a text splash's its end), so
// callbacks of different classes may share a code. Families answer the
// slots in on_call_slot.
enum class call_slot : u8 {
    activate,    // an action's activation, a trigger's signal
    deactivate,  // an action's deactivation
    end,         // an action's end step
    finish,      // the first operation of a family's own
    detach_end,  // the second
};

// The block's handler of one call slot, as a saved callback's function.
template <call_slot Slot>
void call_slot_target(void* target);

// The base of every script block. Blocks are made by the block registry,
// which stamps their type id; their graph owns them.
class block {
public:
    using input_enumerator = fastdelegate::FastDelegate<void(pin_input&, const char*)>;
    using output_enumerator = fastdelegate::FastDelegate<void(pin_output&, const char*)>;

    static constexpr u32 invalid_clsid = 0xFFFFFFFFu;
    // Blocks live on the engine's main heap with this alignment and no tag:
    // 16 bytes, so that blocks holding vector records (alignas(16)) may be
    // made by the registry like any other.
    static constexpr u32 heap_alignment = 16;

    // Whoever makes a block makes it on the main heap. A failed allocation
    // gives null and constructs nothing (the allocation does not throw), so
    // the registry's managers hand null on.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* pointer) noexcept;
    // The placement forms, which the class's own would hide: containers
    // build block-derived inputs in storage of their own.
    static void* operator new(std::size_t size, void* where) noexcept
    {
        (void)size;
        return where;
    }
    static void operator delete(void* pointer, void* where) noexcept { (void)pointer, (void)where; }

    block() = default;
    // A copy (a clone) keeps the type id and has no parent graph.
    block(const block& other) : m_clsid(other.m_clsid) {}
    block& operator=(const block&) = delete;
    virtual ~block() = default;

    virtual block* dcast_block() { return this; }

    // ---- pins ----
    // Calls `each` once per pin with its display name, always in the same
    // order; the set is fixed once the block's settings are loaded.
    virtual void enumerate_input_pins(input_enumerator each) { (void)each; }
    virtual void enumerate_output_pins(output_enumerator each) { (void)each; }

    // ---- persistence ----
    // The block's settings; the base reads and discards the editor position
    // "posx", "posy" (two u16) and writes zeros for it. `version` is the
    // graph record's format version.
    virtual void load_dynamic(u_archive& in, u16 version);
    virtual void save_dynamic(u_archive& out) const;
    // Save-game state; none in the base.
    virtual void load_active(u_archive& in, u16 version) { (void)in, (void)version; }
    virtual void save_active(u_archive& out) const { (void)out; }
    // Before the graph deletes its blocks.
    virtual void unload_dynamic() {}
    virtual bool obsolete() const { return false; }

    // ---- graph ----
    core* parent() const { return m_parent; }
    void parent(core* graph) { m_parent = graph; }
    // Start and stop reacting to the block's sources. Both are called again
    // in the state they bring about (a graph unlinks some blocks twice).
    virtual void link() {}
    virtual void unlink() {}
    // One of this block's outputs is linked to an input of `other`.
    virtual bool is_linked_to(const block* other) const;
    // The output a routing block currently sends to: true and the pin when
    // it has one. A zero flag lets the block move on as a passing signal
    // would; a non-zero flag only looks.
    virtual bool get_output(pin_output*& out, int flag)
    {
        (void)out, (void)flag;
        return false;
    }

    // ---- casts: the block as that kind, or null ----
    virtual entity* dcast_entity() { return nullptr; }
    virtual entity_player* dcast_entity_player() { return nullptr; }
    virtual entity_self* dcast_entity_self() { return nullptr; }
    virtual cover* dcast_cover() { return nullptr; }
    virtual cover_evaluator* dcast_cover_evaluator() { return nullptr; }
    virtual action* dcast_action() { return nullptr; }
    virtual iaction_3d_text* dcast_iaction_3d_text() { return nullptr; }
    virtual iaction_set_aux_value* dcast_iaction_set_aux_value() { return nullptr; }
    virtual iaction_play_path* dcast_iaction_play_path() { return nullptr; }
    virtual iaction_play_sound* dcast_iaction_play_sound() { return nullptr; }
    virtual itrigger_object_is_close* dcast_itrigger_object_is_close() { return nullptr; }
    // A trolley block as the handcars see it (game/world/drezina_control.h).
    virtual ::drezina_block* dcast_drezina_block() { return nullptr; }
    // A station's control block as the station sees it (game/world/station.h).
    virtual ::station_control* dcast_station_control() { return nullptr; }
    virtual iaction_text_hud* dcast_iaction_text_hud() { return nullptr; }
    virtual dialog_ref* dcast_dialog_ref() { return nullptr; }
    virtual action_lead* dcast_action_lead() { return nullptr; }
    virtual action_follow* dcast_action_follow() { return nullptr; }
    virtual iaction_follow* dcast_iaction_follow() { return nullptr; }
    virtual iaction_lead* dcast_iaction_lead() { return nullptr; }
    virtual action_play_howl* dcast_action_play_howl() { return nullptr; }
    virtual trigger_abstract* dcast_trigger_abstract() { return nullptr; }
    virtual delay* dcast_delay() { return nullptr; }
    virtual ::itrigger_autosave_info* dcast_itrigger_autosave_info() { return nullptr; }
    virtual inet_input* dcast_inet_input() { return nullptr; }
    virtual inet_debug_input* dcast_inet_debug_input() { return nullptr; }
    virtual inet_menu_event* dcast_inet_menu_event() { return nullptr; }
    virtual ilocker* dcast_ilocker() { return nullptr; }
    virtual inet_ctf* dcast_inet_ctf() { return nullptr; }
    virtual inet_hq* dcast_inet_hq() { return nullptr; }
    virtual imenu_event* dcast_imenu_event() { return nullptr; }
    virtual iaction_scheduler_register* dcast_iaction_scheduler_register() { return nullptr; }
    virtual action_subscript* dcast_action_subscript() { return nullptr; }
    virtual action_subscript_block* dcast_action_subscript_block() { return nullptr; }
    virtual iaction_clone* dcast_iaction_clone() { return nullptr; }
    virtual isignal* dcast_isignal() { return nullptr; }
    virtual hub* dcast_hub() { return nullptr; }

    // ---- queries of the block families ----
    virtual void e_clear_targets() {}
    // True, with the state in `active`, for blocks that have an on/off state.
    virtual bool e_get_active_state(bool& active)
    {
        (void)active;
        return false;
    }
    virtual bool e_is_target() const { return false; }
    virtual bool e_is_target_action() const { return false; }

    // ---- identity ----
    // The block type id: the CRC-32 of the type name, stamped by the
    // registry's manager; invalid_clsid until then.
    u32 block_clsid() const { return m_clsid; }
    u32 block_clsid(u32 id) { return m_clsid = id; }
    // The type name: the interned name (string type 2) of the id; empty for
    // id 0 and for ids whose name was never interned.
    str_shared block_clsid_str() const;
    // The name of the object that owns the block's graph, for log lines;
    // "unknown" without one.
    const char* dbg_script() const;

    // ---- call slots ----
    // Runs the block's method of the slot; the base has none.
    virtual void on_call_slot(call_slot slot) { (void)slot; }

    // ---- references in saves and messages (vs_references.cpp) ----
    // A block is referred to by its graph's reference (vs::core::serialize)
    // and its position in the graph (0xFFFF when it is not listed there).
    // In an archive: bool "has_data" (false for a null block: nothing
    // follows), u16 "entity", stringz "name", u16 "idx", u16 "block"; the
    // name arguments are not written. A reference read from an archive that
    // names nothing gives null with one "!G" line (none when `quiet`); the
    // four-value form stops the program instead, unless `quiet`.
    static void serialize(u_archive& out, const char* name, const block* item);
    static void serialize(u_archive& out, const block* item);
    static void deserialize(u_archive& in, const char* name, block*& item, int quiet);
    static void deserialize(u_archive& in, block*& item, int quiet);
    // False, the values untouched, for a block whose graph has no owner.
    static bool serialize(u16& entity, str_shared& name, u16& graph, u16& index, const block* item);
    static void deserialize(u16 entity, const str_shared& name, u16 graph, u16 index, block*& item, int quiet);
    // The four values as read from outside data: null and one "!G" line
    // (none when `quiet`) when they name nothing.
    static block* deserialize_saved(u16 entity, const str_shared& name, u16 graph, u16 index, int quiet);

private:
    core* m_parent = nullptr;
    u32 m_clsid = invalid_clsid;
};

template <call_slot Slot>
void call_slot_target(void* target)
{
    static_cast<block*>(target)->on_call_slot(Slot);
}

// Pin lists as the graph collects them: 32 pins fit without the heap.
using input_pins = u_hvector<pin_input*, 32>;
using output_pins = u_hvector<pin_output*, 32>;

// The block's pins in enumeration order; a list that cannot grow keeps the
// pins it got.
void collect_inputs(block& item, input_pins& out);
void collect_outputs(block& item, output_pins& out);
// The position of `pin` among the block's inputs; the count when absent.
u32 input_position(const input_pins& pins, const pin_input* pin);

// The graph container's pin operations (visual_core_impl.h says what they
// promise).
bool link_pins(block& source, u32 output, block& target, u32 input);
bool append_output_links(block& item, u32 index, const u_vector<block*>& blocks, u_vector<_vec4<s16>>& out);

} // namespace vs
