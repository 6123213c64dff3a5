// The hud item container's state comes from saves: the input is the saved
// state (its options byte first), loaded by a container whose view model
// has two animation parameters. A state read whole saves and loads back
// the same; a count of values past the data fails the load and leaves the
// values as they were.
#include <cstdint>

#include "archive_input.h"
#include "core/archive/archive_types.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "hud_view_model.h"
#include "objects/base/chud_item.h"
#include "fuzz_target.h"

namespace {

using fuzz_hud::view_model;

class state_container final : public chud_item_container {
public:
    state_container()
    {
        params.hud_model = new view_model;
        item = new chud_item(params.hud_model);
    }
    chud_item* do_create_hud_item() override { return item.get(); }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name; }
    const static_params* hud_params() const override { return &params; }

    static_params params;
    gtl::intrusive_ptr<chud_item> item;
    str_shared name{"fuzzed"};
};

} // namespace

FUZZ_TARGET(hud_container_state)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    state_container first;
    first.hud_anim_param(str_shared("speed"), 5.0f);
    first.load_active(*input.archive, 1);
    if (input.archive->failed()) {
        first.unload_dynamic();
        return 0;
    }
    check(first.anim_params().size() == 2);
    const vfx::bytes flat =
        vfx::archive_bytes(archive_def::inline_sections, [&](u_archive& out) { first.save_active(out); });
    archive_input again(flat.data(), flat.size());
    check(again.archive != nullptr);
    state_container second;
    second.load_active(*again.archive, 1);
    check(!again.archive->failed());
    check(second.hud_anim_name() == first.hud_anim_name());
    check(second.hud_anim_tag() == first.hud_anim_tag());
    check(second.anim_running() == first.anim_running());
    check((second.hud_item() != nullptr) == (first.hud_item() != nullptr));
    second.unload_dynamic();
    first.unload_dynamic();
    return 0;
}
