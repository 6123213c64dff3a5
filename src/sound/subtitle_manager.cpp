/*
 * Swaps pad A and B while the input manager swaps circle and cross; the other hooks have empty
 * bodies.
 */
#include "sound/subtitle_manager.h"

#include "vEdiroz/input/input.h"

namespace subtitle_manager {

void create() {}
void destroy() {}
void retranslate() {}
void clear() {}
void clear_hint() {}
void clear_subtitles() {}

int adapt_key(int key)
{
    // Without an input manager the key passes unchanged.
    if (!g_input || !g_input->swap_circle_cross())
        return key;
    if (key == int(uinput::key_pad_a))
        return int(uinput::key_pad_b);
    if (key == int(uinput::key_pad_b))
        return int(uinput::key_pad_a);
    return key;
}

} // namespace subtitle_manager
