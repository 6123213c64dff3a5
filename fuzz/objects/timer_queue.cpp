// Arbitrary bytes as the saved timer queue of a game save: the loader must
// stay inside the bytes, keep only callbacks whose target and code it
// found, and so never call anything else. The first byte is the archive's
// options byte, so every option mode is reached. World-object targets
// resolve through a live entity registry holding objects with player ids
// (0 to 3) and ordinary ids (256 to 259); odd-sized inputs load with the
// registry's player-loading flag set, when only player ids may resolve
// (script blocks, found apart from the registry, still do). The engine's own
// methods of plain targets must never be called, and its world-object
// methods only on objects of their kind.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/archive/u_archive.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_server.h"
#include "objects/vs/vs_block.h"
#include "vEdiroz/engine/timer_queue.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace {

u32 s_calls = 0;
u32 s_ordinary_calls = 0;

// A script block, as every block target is: saved codes of the block
// library's own methods reach these too. Aligned, so that the callback
// marks fit in the low bits of its address.
class alignas(8) fuzz_block final : public vs::block {
public:
    void on_end();
};

// Blocks 0 to 3 exist.
fuzz_block s_blocks[4];

void fuzz_block::on_end()
{
    check(this >= s_blocks && this < s_blocks + 4);
    ++s_calls;
}

class fuzz_object final : public uobject {
public:
    void on_timer()
    {
        check(g_entities->e_find_simple(id).get() == this);
        ++s_calls;
        s_ordinary_calls += id >= entities_core::player_ids;
    }
    void on_other() { on_timer(); }
};

// Objects through the registry, blocks by their index. A code of an
// object's method never reaches a block and the other way round: the
// registry knows the kind of target of each method.
struct targets final : icallback_targets {
    bool object_identity(const void*, str_shared&, u16&) override { return false; }
    void* find_object(u16 entity) override { return static_cast<void*>(g_entities->e_find(entity).get()); }
    bool block_identity(const void*, block_ref&) override { return false; }
    void* find_block(const block_ref& ref) override
    {
        return ref.block < 4 ? &s_blocks[ref.block] : nullptr;
    }
} s_targets;

const bool s_registered = [] {
    callback_registry& registry = serializable_calltarget_registry_instance();
    registry.append("fuzz_object:on_timer", serializable_callback::function_of<&fuzz_object::on_timer>(),
                    serializable_callback::kind_object);
    registry.append("fuzz_object:on_other", serializable_callback::function_of<&fuzz_object::on_other>(),
                    serializable_callback::kind_object);
    registry.append("fuzz_block:on_end", serializable_callback::function_of<&fuzz_block::on_end>(),
                    serializable_callback::kind_block);
    g_callback_targets = &s_targets;
    return true;
}();

// Made on the first input, once the engine's tables exist; lives to the
// end of the process.
void make_registry()
{
    if (g_entities)
        return;
    g_entities = new entities_server;
    for (u16 id : {0, 1, 2, 3, 256, 257, 258, 259}) {
        gtl::intrusive_ptr<fuzz_object> object(new fuzz_object);
        check(g_entities->e_register(object.get(), id));
    }
}

} // namespace

FUZZ_TARGET(timer_queue)(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    make_registry();
    g_entities->player_loading = size & 1;
    // An exact-size copy, so that any overrun lands outside it.
    std::vector<u8> bytes(data, data + size);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    if (!in)
        return 0;
    timer_queue queue;
    queue.load_active(*in, 1000000);
    check(in->unread() >= 0 && in->unread() <= in->lane().size());
    if (in->failed())
        check(queue.size() == 0);

    const u32 loaded = queue.size();
    s_calls = 0;
    s_ordinary_calls = 0;
    queue.execute(0xFFFFFFFFu);
    // Only an entry due at the very last millisecond is left. Entries may
    // also name the world-object methods of the engine's kinds (effects)
    // with one of these objects as target: those must do nothing here (and
    // touch nothing they should not, which the sanitizers check).
    check(s_calls + queue.size() <= loaded);
    check(!g_entities->player_loading || s_ordinary_calls == 0);
    return 0;
}
