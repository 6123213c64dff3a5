// A hud item's state comes from saves: the input is the saved state (its
// options byte first), loaded by an item whose model has two animation
// parameters. A state read whole saves and loads back the same; a count of
// values past the data fails the load with the values at 0.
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

// An item whose values are sized to the model's two parameters.
gtl::intrusive_ptr<chud_item> sized_item(const gtl::intrusive_ptr<urender::model>& model)
{
    gtl::intrusive_ptr<chud_item> item(new chud_item(model));
    zero_param_values(item->param_values, model->control());
    return item;
}

} // namespace

FUZZ_TARGET(hud_item_state)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    const gtl::intrusive_ptr<urender::model> model(new view_model);
    gtl::intrusive_ptr<chud_item> first = sized_item(model);
    first->load_active(*input.archive, 1);
    check(first->param_values.size() == 2);
    if (input.archive->failed())
        return 0;
    const vfx::bytes flat =
        vfx::archive_bytes(archive_def::inline_sections, [&](u_archive& out) { first->save_active(out); });
    archive_input again(flat.data(), flat.size());
    check(again.archive != nullptr);
    gtl::intrusive_ptr<chud_item> second = sized_item(model);
    second->load_active(*again.archive, 1);
    check(!again.archive->failed());
    check(second->active == first->active && second->inertia == first->inertia);
    check(second->param_values.size() == 2);
    return 0;
}
