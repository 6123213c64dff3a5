#include "menu/block_input_receiver.h"

#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"

namespace umainmenu {

namespace {

// The receiver is no world object or script block, so a save has no name
// for it: the target saves its code and loads empty, as plain targets do.
const bool s_registered = serializable_calltarget_registry_instance().append(
    "block_input_receiver:release_self", serializable_callback::function_of<&block_input_receiver::release_self>(),
    serializable_callback::kind_plain);

} // namespace

serializable_callback block_input_receiver::self_release() const
{
    return serializable_callback::bind<&block_input_receiver::release_self>(
        const_cast<block_input_receiver*>(this), 0);
}

block_input_receiver::~block_input_receiver()
{
    (void)s_registered;
    if (g_input && g_input->captured(this))
        g_input->release(this);
    if (g_game)
        g_game->frame_callbacks.remove(self_release());
}

void block_input_receiver::release_self()
{
    if (m_frames_left > 0)
        --m_frames_left;
    if (m_frames_left != 0) {
        if (g_game)
            g_game->frame_callbacks.add(self_release());
        return;
    }
    if (g_input)
        g_input->release(this);
}

} // namespace umainmenu
