#pragma once
// A level for benchmarks that need one (g_level): it shows no dialog and
// holds nothing beyond the base's members.

#include "game/hud/dialog_mode.h"
#include "vEdiroz/level/igame_level.h"

namespace bench {

class quiet_dialog final : public dialog_mode {
public:
    void activate(const str_shared&, bool, const locale&, const locale&, bool, bool) override {}
    void deactivate() override {}
};

class bench_level final : public igame_level {
public:
    dialog_mode& dialog() override { return m_dialog; }

private:
    quiet_dialog m_dialog;
};

} // namespace bench
