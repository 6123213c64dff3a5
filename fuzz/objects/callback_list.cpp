// Arbitrary bytes as a deferred-callback list of a saved game: the loader
// must stay inside the bytes, load an empty list from a damaged one, and
// restore only callbacks whose target and code it found, so that running
// the list never calls anything else. The first byte is the archive's
// options byte, so every option mode is reached. Objects 0 to 3 and blocks
// 0 to 3 exist; they are world objects and script blocks, as every target
// of such methods is, so codes of the engine's own methods reach them too
// (and must do nothing to a target of another kind).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/archive/u_archive.h"
#include "objects/base/uobject.h"
#include "objects/vs/vs_block.h"
#include "vEdiroz/game/callback_manager.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace {

u32 s_calls = 0;

class fuzz_toy final : public uobject {
public:
    void on_call();
};
// A script block, as every block target is: saved codes of the block
// library's own methods reach these too (and must leave a block of another
// kind alone). Aligned, so that the callback marks fit in the low bits of
// the address.
class alignas(8) fuzz_block final : public vs::block {
public:
    void on_end();
};

// Made on the first input; they live to the end of the process.
gtl::intrusive_ptr<fuzz_toy> s_toys[4];
fuzz_block s_blocks[4];

void fuzz_toy::on_call()
{
    bool known = false;
    for (const gtl::intrusive_ptr<fuzz_toy>& toy : s_toys)
        known = known || toy.get() == this;
    check(known);
    ++s_calls;
}

void fuzz_block::on_end()
{
    check(this >= s_blocks && this < s_blocks + 4);
    ++s_calls;
}

struct targets final : icallback_targets {
    bool object_identity(const void*, str_shared&, u16&) override { return false; }
    void* find_object(u16 entity) override { return entity < 4 ? static_cast<uobject*>(s_toys[entity].get()) : nullptr; }
    bool block_identity(const void*, block_ref&) override { return false; }
    void* find_block(const block_ref& ref) override { return ref.block < 4 ? &s_blocks[ref.block] : nullptr; }
} s_targets;

const bool s_registered = [] {
    callback_registry& registry = serializable_calltarget_registry_instance();
    registry.append("fuzz_toy:on_call", serializable_callback::function_of<&fuzz_toy::on_call>(),
                    serializable_callback::kind_object);
    registry.append("fuzz_block:on_end", serializable_callback::function_of<&fuzz_block::on_end>(),
                    serializable_callback::kind_block);
    g_callback_targets = &s_targets;
    return true;
}();

} // namespace

FUZZ_TARGET(callback_list)(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    (void)s_registered;
    if (!s_toys[0])
        for (gtl::intrusive_ptr<fuzz_toy>& toy : s_toys)
            toy = new fuzz_toy;
    // An exact-size copy, so that any overrun lands outside it.
    std::vector<u8> bytes(data, data + size);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    if (!in)
        return 0;
    game_callback_manager list;
    list.load_active(*in, 30);
    check(in->unread() >= 0 && in->unread() <= in->lane().size());
    if (in->failed())
        check(list.pending() == 0);
    const u32 loaded = list.pending();
    s_calls = 0;
    list.process();
    check(s_calls <= loaded);
    check(list.pending() == 0);
    return 0;
}
