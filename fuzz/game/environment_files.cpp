// Arbitrary bytes as the environment's data. The first byte picks the
// reader (low two bits): an environment preset, the lightning parameters
// (the configuration chunk with its section "lightning") or the flare
// descriptions; the rest is the archive. Readers must stay inside the
// bytes, keep their arrays within what the data holds, and what each one's
// save writes must load again.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/archive/u_archive.h"
#include "fuzz_check.h"
#include "game/world/environment/env_handle.h"
#include "saved_again.h"
#include "uRender/effects/env_lightning.h"
#include "uRender/front/flares.h"
#include "fuzz_target.h"

namespace {

// The same text (an empty name may come back as the empty string).
bool same(const str_shared& a, const str_shared& b) { return std::strcmp(a.c_str(), b.c_str()) == 0; }

void check_preset(u_archive& in)
{
    env_handle_def::ptr preset(new env_handle_def);
    preset->load(in);
    if (preset->flares_link_to_sun)
        check(preset->flares_dir.x == preset->sun_dir.x || preset->flares_dir.x != preset->flares_dir.x);
    saved_again([&](u_archive& out) { preset->save(out); },
                [&](const u_archive_ptr& again) {
                    env_handle_def::ptr reread(new env_handle_def);
                    reread->load(*again);
                    check(!again->failed());
                    check(same(reread->sky_texture, preset->sky_texture));
                    check(same(reread->flares2, preset->flares2));
                });
}

void check_lightning(u_archive& in)
{
    cenv_effect_lightning effect;
    effect.load(in);
    saved_again(
        [&](u_archive& out) {
            const u_archive::ptr section = out.do_w_section(0, "lightning", "section");
            effect.save(*section);
        },
        [&](const u_archive_ptr& again) {
            cenv_effect_lightning reread;
            reread.load(*again);
            check(same(reread.params().top_texture, effect.params().top_texture));
        });
}

void check_flares(u_archive& in)
{
    flares::manager manager;
    manager.load(in);
    saved_again([&](u_archive& out) { manager.save(out); },
                [&](const u_archive_ptr& again) {
                    flares::manager reread;
                    reread.load(*again);
                    check(!again->failed());
                });
}

} // namespace

FUZZ_TARGET(environment_files)(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    const u8 control = data[0];
    // An exact-size copy, so that any overrun lands outside it.
    std::vector<uint8_t> bytes(data + 1, data + size);
    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    if (!in)
        return 0;
    switch (control & 3) {
    case 0:
        check_preset(*in);
        break;
    case 1:
        check_lightning(*in);
        break;
    default:
        check_flares(*in);
        break;
    }
    return 0;
}
