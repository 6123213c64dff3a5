#pragma once
// The text of a printf call for the writers' w_printf (files and memory
// storages). Texts that fit in 1,024 bytes are formatted on the stack; longer
// ones go to a heap string, so a configuration line is never cut.

#include <cstdarg>

#include "core/strings/u_string.h"
#include "core/types.h"

namespace vfs {

class formatted_text {
public:
    formatted_text(const char* format, va_list args);
    formatted_text(const formatted_text&) = delete;
    formatted_text& operator=(const formatted_text&) = delete;

    const char* text() const { return m_on_heap ? m_long.c_str() : m_short; }
    u32 length() const { return m_length; }
    // False when a long text could not get its heap block (or the format was
    // bad): the text is then shorter than asked for.
    bool complete() const { return m_complete; }

private:
    char m_short[1024];
    u_string<32> m_long;
    u32 m_length = 0;
    bool m_on_heap = false;
    bool m_complete = true;
};

} // namespace vfs
