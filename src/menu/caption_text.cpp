/*
 * Hands out the stored text and asks the caption for its value again only when a remembered input
 * differs from the current one.
 */
#include "menu/caption_text.h"

#include "vEdiroz/input/input.h"
#include "vEdiroz/services/stable.h"

namespace umainmenu {

const str_shared& caption_text::of(const locale& caption)
{
    const localization::stable* table = localization::g_stable;
    const str_shared language = table ? table->language() : str_shared();
    // The input device locale::value chooses the variants by.
    const bool gamepad = g_input && g_input->gamepad_mode();
    // The caption itself is not compared: a different one gets the old text until reset().
    if (!m_valid || table != m_table || language != m_language || gamepad != m_gamepad) {
        m_text = caption.value();
        m_table = table;
        m_language = language;
        m_gamepad = gamepad;
        m_valid = true;
    }
    return m_text;
}

} // namespace umainmenu
