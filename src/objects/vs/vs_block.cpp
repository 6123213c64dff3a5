/*
 * Allocates script blocks on the main heap and carries signals from an output pin to the inputs
 * linked to it. A signal calls handlers directly, and those may signal again, so a per-thread
 * depth count ends runaway recursion. The pin collectors turn a block's enumeration callbacks into
 * lists indexed by position, which the link test here and the graph's keyed relinking build on.
 */
#include "objects/vs/vs_block.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "objects/base/uobject.h"
#include "objects/vs/vs_core.h"

namespace vs {

void* block::operator new(std::size_t size) noexcept
{
    return memory().main_realloc(nullptr, size, heap_alignment, nullptr, true);
}

void block::operator delete(void* pointer) noexcept
{
    // The same call serves both directions: a null pointer allocates, size 0 frees.
    memory().main_realloc(pointer, 0, heap_alignment, nullptr);
}

// ---- pins ------------------------------------------------------------------

namespace {

// Nesting of signals on this thread; `looping` is set once the limit is
// hit, and every signal of that pass returns at once until the outermost
// one ends, so a cycle that fans out costs no more than one trip round it.
struct signal_nesting {
    u32 depth = 0;
    bool looping = false;
};

thread_local signal_nesting t_nesting;

void report_loop(const pin_input& first)
{
    t_nesting.looping = true;
    rlog("!G script loop in %s", first.object()->dbg_script());
}

} // namespace

pin_output& pin_output::operator=(const pin_output& other)
{
    if (this == &other)
        return *this;
    // Clearing comes before the reserve, so a failed reserve cannot leave the old links behind. It
    // would also empty the source on self-assignment, hence the test above.
    m_links.clear();
    if (!m_links.reserve(other.size()))
        return *this;
    for (pin_input* input : other.m_links)
        (void)m_links.push_back(input);  // room reserved above
    return *this;
}

void pin_output::signal() const
{
    if (m_links.empty()) [[likely]]
        return;
    signal_nesting& nesting = t_nesting;
    if (nesting.looping)
        return;
    // Depths 0 to 255 may signal; the one that finds 256 signals already open is logged and
    // dropped. The list is known not to be empty here, so its first link can name the script.
    if (nesting.depth == nesting_limit) {
        report_loop(*m_links[0]);
        return;
    }
    ++nesting.depth;
    // The data pointer is fetched anew for each call as well: a handler that adds a third link
    // moves the list from the pin to the heap.
    for (u32 i = 0; i < m_links.size(); ++i)
        (*m_links.data()[i])();
    if (--nesting.depth == 0)
        nesting.looping = false;
}

namespace {

// Appends each pin the block enumerates; a full list keeps what it got.
template <class Pin, class List>
struct pin_collector {
    void add(Pin& pin, const char*) { (void)pins->push_back(&pin); }
    List* pins;
};

} // namespace

void collect_inputs(block& item, input_pins& out)
{
    pin_collector<pin_input, input_pins> each{&out};
    // The delegate points at a collector on this stack frame, so a block must finish with it
    // before its enumeration returns.
    item.enumerate_input_pins(block::input_enumerator::bind<&pin_collector<pin_input, input_pins>::add>(&each));
}

void collect_outputs(block& item, output_pins& out)
{
    pin_collector<pin_output, output_pins> each{&out};
    item.enumerate_output_pins(block::output_enumerator::bind<&pin_collector<pin_output, output_pins>::add>(&each));
}

u32 input_position(const input_pins& pins, const pin_input* pin)
{
    for (u32 i = 0; i < pins.size(); ++i)
        if (pins[i] == pin)
            return i;
    return pins.size();
}

// ---- block -----------------------------------------------------------------

void block::load_dynamic(u_archive& in, u16)
{
    in.r_u16(0, "posx");
    in.r_u16(0, "posy");
}

void block::save_dynamic(u_archive& out) const
{
    out.w_u16(0, "posx", "u16", 0);
    out.w_u16(0, "posy", "u16", 0);
}

bool block::is_linked_to(const block* other) const
{
    if (!other)
        return false;
    output_pins outputs;
    collect_outputs(*const_cast<block*>(this), outputs);
    for (pin_output* output : outputs)
        for (u32 i = 0; i < output->size(); ++i)
            if ((*output)[i]->object()->dcast_block() == other)
                return true;
    return false;
}

str_shared block::block_clsid_str() const
{
    if (m_clsid == 0)
        return str_shared("");
    const str_shared name = str_shared::from_crc(m_clsid, 2);
    return name == str_shared::empty ? str_shared("") : name;
}

const char* block::dbg_script() const
{
    uobject* owner = m_parent ? m_parent->owner() : nullptr;
    if (!owner)
        return "unknown";
    const uobject* self = owner->vs_parent().get();
    return self ? self->name().c_str() : "unknown";
}

} // namespace vs
