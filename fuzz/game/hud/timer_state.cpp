// The wrist timer's view model state comes from saves (the player's active
// data): the input is the saved state (its options byte first), the hud
// item's record and then the face's "_filter_time" and "_adj_time", loaded
// by the view model of either kind. A state read whole saves and loads
// back the same pair; from it, one frame toward any time in the filter or
// the countdown mode moves the face up toward that time without passing it
// (or jumps to it), and the digits' seconds read 00 to 59.
#include <cstdint>
#include <type_traits>

#include "archive_input.h"
#include "core/archive/archive_types.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "game/items/timer/player_timer.h"
#include "fuzz_target.h"

namespace {

// The face's saved pair.
struct timer_face_pair {
    u32 filter_time = timer_face::none, shown_time = timer_face::none;
};

template <typename View>
gtl::intrusive_ptr<View> timer_view_of(const timer_face_pair& saved)
{
    static const typename View::static_params params;
    gtl::intrusive_ptr<View> view(new View(nullptr, params));
    view->filter_time = saved.filter_time;
    view->shown_time = saved.shown_time;
    return view;
}

// A digit caption of the seconds: one digit, the tens below 6.
bool timer_seconds_caption(const str_shared& caption, char highest)
{
    return caption.size() == 1 && caption.c_str()[0] >= '0' && caption.c_str()[0] <= highest;
}

// One frame of 200 ms toward `time`: the face stays between where it was
// (nothing shown counts as 0 in the filter mode, and in every mode on the
// analog face) and the time, or jumps to the time.
template <typename View>
void check_timer_frame(const timer_face_pair& saved, u32 time, timer_mode mode)
{
    gtl::intrusive_ptr<View> view = timer_view_of<View>(saved);
    constexpr bool digital = std::is_same_v<View, player_timer_hud_item>;
    const bool from_zero = !digital || mode == timer_filter;
    const u32 before = saved.shown_time == timer_face::none && from_zero ? 0 : saved.shown_time;
    view->set_time(time, 1, 200, 0, mode);
    check(view->shown_time == time || (view->shown_time >= before && view->shown_time < time));
    if constexpr (digital) {
        const auto captions = view->captions();
        check(timer_seconds_caption(captions[2], '5') && timer_seconds_caption(captions[3], '9'));
    }
}

template <typename View>
void check_timer_state(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return;
    gtl::intrusive_ptr<View> first = timer_view_of<View>(timer_face_pair{});
    first->load_active(*input.archive, 1);
    if (input.archive->failed())
        return;
    const vfx::bytes flat =
        vfx::archive_bytes(archive_def::inline_sections, [&](u_archive& out) { first->save_active(out); });
    archive_input again(flat.data(), flat.size());
    check(again.archive != nullptr);
    gtl::intrusive_ptr<View> second = timer_view_of<View>(timer_face_pair{});
    second->load_active(*again.archive, 1);
    check(!again.archive->failed());
    check(second->filter_time == first->filter_time && second->shown_time == first->shown_time);
    const timer_face_pair loaded{first->filter_time, first->shown_time};
    for (const u32 time : {0u, 59u, 300u, loaded.filter_time, loaded.shown_time, loaded.shown_time + 1, 0xFFFFFFFEu})
        for (const timer_mode mode : {timer_filter, timer_countdown})
            check_timer_frame<View>(loaded, time, mode);
}

} // namespace

FUZZ_TARGET(timer_state)(const uint8_t* data, size_t size)
{
    check_timer_state<player_timer_hud_item>(data, size);
    check_timer_state<player_timer_Oska_hud_item>(data, size);
    return 0;
}
