#pragma once
// named_vs: one entry of an object's list of script graphs: its name, the
// shared script file it was loaded from (empty for none) and the graph
// (null for none). Lists keep eight entries inline.

#include "core/containers/u_hvector.h"
#include "core/strings/str_shared.h"

namespace vs {
class core;
}

struct named_vs {
    str_shared name;
    str_shared ref;
    vs::core* graph = nullptr;
};

class vs_callback_list : public u_hvector<named_vs, 8> {};
