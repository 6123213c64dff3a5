// A saved play feedback's end callback ("end_cb"): the input is the
// record as a saved game holds it (its options byte first). Damaged
// callbacks and unknown targets load empty; what loads names one of the
// known targets, saves and reads back to the same callback, and is taken
// once.
#include <cstdint>

#include "archive_input.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "sound/manager/play_feedback.h"
#include "fuzz_target.h"

namespace {

// Aligned, as every target is: the callback's marks live in the low bits.
struct alignas(8) fuzz_sound_owner {
    void on_end() {}
};

fuzz_sound_owner s_owners[4];

struct targets final : icallback_targets {
    bool object_identity(const void* object, str_shared& name, u16& entity) override
    {
        entity = u16(static_cast<const fuzz_sound_owner*>(object) - s_owners);
        name = str_shared("owner");
        return true;
    }
    void* find_object(u16 entity) override { return entity < 4 ? &s_owners[entity] : nullptr; }
    bool block_identity(const void*, block_ref&) override { return false; }
    void* find_block(const block_ref&) override { return nullptr; }
} s_targets;

} // namespace

FUZZ_INITIALIZE(sound_feedback)(int*, char***)
{
    serializable_calltarget_registry_instance().append(
        "fuzz_sound_owner:on_end", serializable_callback::function_of<&fuzz_sound_owner::on_end>(),
        serializable_callback::kind_object);
    g_callback_targets = &s_targets;
    return 0;
}

FUZZ_TARGET(sound_feedback)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    const sound_feedback_ref loaded(new play_feedback(usound::play_params(), nullptr));
    loaded->deserialize_callback(*input.archive);
    const serializable_callback callback = loaded->end_callback();
    if (callback.empty())
        return 0;
    const void* target = callback.target();
    check(target >= static_cast<const void*>(s_owners) && target < static_cast<const void*>(s_owners + 4));
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { loaded->serialize_callback(out); });
    archive_input again(saved.data(), saved.size());
    check(again.archive != nullptr);
    const sound_feedback_ref reloaded(new play_feedback(usound::play_params(), nullptr));
    reloaded->deserialize_callback(*again.archive);
    check(reloaded->end_callback() == callback);
    check(reloaded->take_end_callback() == callback);
    check(reloaded->take_end_callback().empty());
    return 0;
}
