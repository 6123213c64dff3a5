// Animation scripts come from config.bin: the input is a script's chunk (an
// archive, its options byte first, whose section "skeleton" holds the root
// state), loaded as the skeleton manager loads it against the demo
// skeleton, with the stand-in kinds registered beside the engine's. A
// script that loads saves (sections as chunks), loads again and saves to
// the same bytes.
#include <cstdint>
#include <memory>

#include "../tests/support/anim_standins.h"
#include "animation/graph/as_state.h"
#include "content_writers.h"
#include "core/fs/reader.h"
#include "demo_skeleton.h"
#include "fuzz_check.h"

namespace {

vfx::bytes saved(const as::state& root, u8 options, const as::ls_context& context)
{
    return vfx::archive_bytes(options, [&](u_archive& out) {
        root.save_dynamic(nullptr, *out.do_w_section(0, "skeleton", "section"), context);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    anim_standins::ensure_registry();
    const as::ls_context context{demo_skeleton(), nullptr};
    // A heap block of exactly the input's size, so a read past it is seen.
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.get(), s32(size)));
    std::unique_ptr<as::state> root(as::load_script_chunk(reader, context, "fuzz"));
    if (!root)
        return 0;
    // Sections as chunks: a block of an unknown class, inert after loading,
    // can be stepped over again.
    const u8 options = 0x00;
    const vfx::bytes first = saved(*root, options, context);
    gtl::intrusive_ptr<vfs::ireader> again(new vfs::ireader(first.data(), s32(first.size())));
    std::unique_ptr<as::state> reloaded(as::load_script_chunk(again, context, "fuzz"));
    check(reloaded != nullptr);
    check(saved(*reloaded, options, context) == first);
    return 0;
}
