// "sounds.bin": the input is the file as the sound manager opens it (its
// options byte first). Every count and index is checked against the data
// and the table; every definition's tree is walked (cycles stop, wide
// levels never shift the state word past its width); the records read are
// saved and read back to the same tables.
#include <cstdint>

#include "archive_input.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "sound/manager/sound_manager_impl.h"
#include "fuzz_target.h"

namespace {

void holds(const sound_manager& sounds)
{
    check(sounds.presets().size() == source_type_preset_count);
    for (const source_type& preset : sounds.presets())
        check(preset.bus() < usound::bus_count);
    for (u32 i = 0; i < sounds.definitions().size(); ++i) {
        sound_handle_def* definition = sounds.definitions()[i].get();
        check(definition && definition->type < usound::handle_type_count);
        check(i == 0 || !(definition->name < sounds.definitions()[i - 1]->name));
        if (source_def* source = definition->cast_source_def())
            check(source->type_preset() < source_type_preset_count);
    }
}

void walks(const sound_manager& sounds)
{
    const str_shared voice("voice");
    for (const def_ref& definition : sounds.definitions()) {
        u32 state = 0;
        for (u32 i = 0; i < 3; ++i)
            if (sound_source* played = definition->select(state, voice, str_shared()))
                check(played->frames() <= source_file_def::max_frames);
    }
}

} // namespace

FUZZ_TARGET(sound_metadata)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    sound_manager first;
    first.load(*input.archive, nullptr);
    holds(first);
    walks(first);
    const vfx::bytes once = vfx::archive_bytes(0, [&](u_archive& out) { first.save(out); });
    archive_input again(once.data(), once.size());
    check(again.archive != nullptr);
    sound_manager second;
    second.load(*again.archive, nullptr);
    check(!again.archive->failed());
    holds(second);
    check(second.definitions().size() == first.definitions().size());
    check(second.schemes().size() == first.schemes().size());
    check(second.reverbs().size() == first.reverbs().size());
    check(second.echos().size() == first.echos().size());
    check(second.music_schemes().size() == first.music_schemes().size());
    return 0;
}
