#pragma once
// A level that only answers its dialog, for tests that need g_level (its
// player, its bullets) without a loaded level.

#include "game/hud/dialog_mode.h"
#include "vEdiroz/level/igame_level.h"

namespace support {

class quiet_dialog final : public dialog_mode {
public:
    void activate(const str_shared&, bool, const locale&, const locale&, bool, bool) override {}
    void deactivate() override {}
};

class quiet_level final : public igame_level {
public:
    dialog_mode& dialog() override { return m_dialog; }

private:
    quiet_dialog m_dialog;
};

} // namespace support
