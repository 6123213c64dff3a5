/*
 * Formats into the fixed buffer first; the length vsnprintf reports decides whether a second pass
 * into the heap string follows.
 */
#include "core/fs/formatted_text.h"

#include <cstdio>

namespace vfs {

formatted_text::formatted_text(const char* format, va_list args)
{
    va_list again;
    // The first pass uses up args, so the second needs this copy.
    va_copy(again, args);
    const int length = vsnprintf(m_short, sizeof(m_short), format, args);
    if (length < 0) {
        m_short[0] = 0;
        m_complete = false;
    } else if (u32(length) < sizeof(m_short)) {
        // At most 1,023 characters, plus the terminator.
        m_length = u32(length);
    } else {
        m_long.vset(format, again);
        m_on_heap = true;
        m_length = m_long.length();
        m_complete = m_length == u32(length);
    }
    va_end(again);
}

} // namespace vfs
