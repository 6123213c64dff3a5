#pragma once
// vs::model_holder: the editor's preview model of a target-driven action.
//
// Several actions that act on their targets carry two names for the script
// editor's preview: a model and a skeleton, each stored under a field name
// the action chooses ("dbg_model" and "dbg_skel", or "model" and
// "dbg_skel"). The game reads them with the action's level data and never
// keeps them past a save: saving writes two empty names and forgets both.
//
// The thread that loads or saves the action's graph.

#include "core/strings/str_shared.h"

class u_archive;

namespace vs {

class target_ref;

struct model_holder {
    // The model name (tagged "ref_model" with field tags) and the skeleton
    // name at the action's two fields.
    static void load_dynamic(u_archive& in, str_shared& model, str_shared& skeleton, const char* model_field,
                             const char* skeleton_field);
    // Two empty names at the two fields; both names are cleared. The target
    // pin is the action's own and is not read.
    static void save_dynamic(u_archive& out, const target_ref& target, str_shared& model, str_shared& skeleton,
                             const char* model_field, const char* skeleton_field);
};

} // namespace vs
