// Arbitrary bytes as the saved timer queue of a game save: the loader must
// stay inside the bytes, keep only callbacks whose target and code it
// found, and so never call anything else. The first byte is the archive's
// options byte, so every option mode is reached.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/archive/u_archive.h"
#include "vEdiroz/engine/timer_queue.h"

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct target;
bool known(const target* object);
u32 s_calls = 0;

// Aligned, so that the callback marks fit in the low bits of its address.
struct alignas(8) target {
    void on_timer()
    {
        check(known(this));
        ++s_calls;
    }
    void on_other() { on_timer(); }
};

// Entity ids 0 to 3 and blocks 0 to 3 exist.
target s_objects[4];
target s_blocks[4];

bool known(const target* object)
{
    return (object >= s_objects && object < s_objects + 4) || (object >= s_blocks && object < s_blocks + 4);
}

struct targets final : icallback_targets {
    bool object_identity(const void*, str_shared&, u16&) override { return false; }
    void* find_object(u16 entity) override { return entity < 4 ? &s_objects[entity] : nullptr; }
    bool block_identity(const void*, block_ref&) override { return false; }
    void* find_block(const block_ref& ref) override { return ref.block < 4 ? &s_blocks[ref.block] : nullptr; }
} s_targets;

const bool s_registered = [] {
    callback_registry& registry = serializable_calltarget_registry_instance();
    registry.append("target:on_timer", serializable_callback::function_of<&target::on_timer>());
    registry.append("target:on_other", serializable_callback::function_of<&target::on_other>());
    g_callback_targets = &s_targets;
    return true;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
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
    queue.execute(0xFFFFFFFFu);
    // Only an entry due at the very last millisecond is left.
    check(s_calls + queue.size() == loaded);
    return 0;
}
