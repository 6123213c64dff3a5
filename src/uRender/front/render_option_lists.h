#pragma once
// The option lists of the options menu (crender::enumerate_options) and
// the display modes offered for a display spanning several monitors.
//
// Main thread.

#include "core/containers/u_vector.h"
#include "core/strings/u_string.h"
#include "uRender/backend/device/backend_base.h"
#include "uRender/front/render_options.h"

namespace urender {

// Appends the option of `cmd` with one (name, value) pair per token in table
// order (the table ends with a null name); a value is the token's id in
// decimal for 0 to 64, -1 and 255, else empty.
void enum_token(u_vector<enum_roption>& list, const u_token* tokens, uconsole::cmd_integer* cmd);
// The four selectable options: quality, anisotropy, motion blur,
// supersampling.
void build_option_list(u_vector<enum_roption>& list);
// The modes of a display spanning several monitors (the last mode at least
// three times as wide as high): only those as wide; otherwise all.
void list_resolutions_multimon(const u_vector<resolution>& all, u_vector<resolution>& out);

} // namespace urender
