/*
 * Writes physics data as indented, human-readable text, one named value or one row of an array per
 * line. The store methods format their value and pass it to line, which adds the tabs and the line
 * end; arrays go through values, which splits them into rows. storeHeader and endSection raise and
 * lower the shared indentation, so they have to be called in pairs. A file must be set through
 * openFile or setFilePointer first, as line drops its text without one.
 */
#include "physics/collection/nxu_ascii_stream.h"

#include <cstdarg>
#include <cstring>

NxuAsciiStream::~NxuAsciiStream()
{
    closeFile();
}

bool NxuAsciiStream::openFile(const char* path, int for_writing, const ph_file_data*)
{
    if (!path)
        return false;
    std::strncpy(m_path, path, sizeof(m_path) - 1);
    // strncpy writes no terminator when the path fills the buffer, so the last byte is set by
    // hand. A longer path is cut in the record only; fopen gets it whole.
    m_path[sizeof(m_path) - 1] = 0;
    if (!for_writing)
        return false;
    FILE* file = std::fopen(path, "w");
    if (!file)
        return false;
    // closeFile empties m_path, so the new path is set aside and put back afterwards.
    char own_path[sizeof(m_path)];
    std::memcpy(own_path, m_path, sizeof(m_path));
    closeFile();
    std::memcpy(m_path, own_path, sizeof(m_path));
    m_file = file;
    m_mode = 1;
    m_indentation = 0;
    return true;
}

bool NxuAsciiStream::setFilePointer(FILE* file, int for_writing)
{
    if (!for_writing)
        return false;
    // Lets go of the previous file and empties the path. A null file therefore leaves the stream
    // closed, and the answer is false.
    closeFile();
    m_file = file;
    if (!file)
        return false;
    m_mode = u32(for_writing);
    m_indentation = 0;
    return true;
}

void NxuAsciiStream::closeFile()
{
    // A recorded path is the sign that fclose is due. With an empty path, as setFilePointer leaves
    // it, the file is only let go and stays open for its giver. Both fields are reset, so a second
    // call does nothing.
    if (m_file && m_path[0])
        std::fclose(m_file);
    m_file = nullptr;
    m_path[0] = 0;
}

void NxuAsciiStream::flush()
{
    if (m_file)
        std::fflush(m_file);
}

NxuInputStream& NxuAsciiStream::readMatrix(nx_mat44& value, const char*)
{
    for (u32 column = 0; column < 3; ++column)
        for (u32 row = 0; row < 4; ++row)
            value.column[column][row] = 0;
    return *this;
}

void NxuAsciiStream::line(const char* format, ...)
{
    if (!m_file)
        return;
    va_list args;
    va_start(args, format);
    // Text longer than m_line is cut. The tabs and the line end are written separately, so even a
    // cut line is indented and ended properly.
    std::vsnprintf(m_line, sizeof(m_line), format, args);
    va_end(args);
    for (s32 i = 0; i < m_indentation; ++i)
        std::fputc('\t', m_file);
    std::fputs(m_line, m_file);
    std::fputc('\n', m_file);
}

// Writes the name, then the values one level deeper in rows of ten: 23 values give rows of 10, 10
// and 3. A count of 0 writes the name alone.
template <class T, class Print>
void NxuAsciiStream::values(const char* name, const T* data, u32 count, Print print)
{
    line("%s:", name);
    ++m_indentation;
    for (u32 first = 0; first < count; first += 10) {
        char text[sizeof(m_line)];
        size_t used = 0;
        // print answers the length the text would have needed, so used can pass the end of the
        // buffer when a value is cut. Testing it before each value ends the row there and keeps
        // the remaining room from wrapping round to a huge size.
        for (u32 i = first; i < count && i < first + 10 && used < sizeof(text); ++i)
            used += size_t(print(text + used, sizeof(text) - used, data[i]));
        // Passed as an argument and not as the format, so a percent sign in the text would not be
        // interpreted.
        line("%s", text);
    }
    --m_indentation;
}

namespace {

int print_int(char* out, size_t room, long value)
{
    const int n = std::snprintf(out, room, "%ld ", value);
    // An error counts as no characters; a negative number would become a huge size_t in values.
    return n < 0 ? 0 : n;
}

int print_float(char* out, size_t room, double value)
{
    const int n = std::snprintf(out, room, "%f ", value);
    return n < 0 ? 0 : n;
}

} // namespace

NxuOutputStream& NxuAsciiStream::storeBool(s32 value, const char* name)
{
    line("%s: %s", name, value ? "true" : "false");
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeByte(u8 value, const char* name)
{
    line("%s: %d", name, int(value));
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeWord(u16 value, const char* name)
{
    line("%s: %d", name, int(value));
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeS16(s16 value, const char* name)
{
    line("%s: %d", name, int(value));
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeDword(u32 value, const char* name)
{
    // Printed as a signed number, so 0xFFFFFFFF appears as -1.
    line("%s: %d", name, int(s32(value)));
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeFloat(float value, const char* name)
{
    // Six decimals are written, so a value such as 0.0000001 appears as 0.000000.
    line("%s: %f", name, double(value));
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeDouble(double value, const char* name)
{
    line("%s: %f", name, value);
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeBuffer(const void* data, u32 bytes, const char* name)
{
    values(name, static_cast<const u8*>(data), bytes,
           [](char* out, size_t room, u8 v) { return print_int(out, room, v); });
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeWordBuffer(const u16* data, u32 bytes, const char* name)
{
    // The size is given in bytes and a remainder is dropped: 7 bytes give 3 values. The wider
    // buffers below do the same with their own element sizes.
    values(name, data, bytes / 2, [](char* out, size_t room, u16 v) { return print_int(out, room, v); });
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeDwordBuffer(const u32* data, u32 bytes, const char* name)
{
    values(name, data, bytes / 4, [](char* out, size_t room, u32 v) { return print_int(out, room, s32(v)); });
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeFloatBuffer(const float* data, u32 bytes, const char* name)
{
    values(name, data, bytes / 4, [](char* out, size_t room, float v) { return print_float(out, room, v); });
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeDoubleBuffer(const double* data, u32 bytes, const char* name)
{
    values(name, data, bytes / 8, [](char* out, size_t room, double v) { return print_float(out, room, v); });
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeCharBuffer(const char* text, u32, const char* name)
{
    // The length argument is ignored, so the text must end in a zero byte. A null pointer is
    // written as empty text.
    line("%s: %s", name, text ? text : "");
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeHeader(const NxuFormatHeader& header)
{
    // The precision limits the read to the size of the name array, so a name that fills it without
    // a terminator is not overrun.
    line("%.*s:", int(sizeof(header.name)), header.name);
    ++m_indentation;
    return *this;
}

NxuOutputStream& NxuAsciiStream::endSection()
{
    --m_indentation;
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeVector(const px::vec3& v, const char* name)
{
    line("%s: %f %f %f", name, double(v.x), double(v.y), double(v.z));
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeQuat(const px::quat& q, const char* name)
{
    line("%s (XYZW): %f %f %f %f", name, double(q.x), double(q.y), double(q.z), double(q.w));
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeMatrix(const nx_mat44& m, const char* name)
{
    const auto& c = m.column;
    // Each group holds the first three entries of one column, with column 3 last; the fourth
    // entries are not written. Unit axes with c[3] = (5, 6, 7) give 1,0,0 0,1,0 0,0,1 5,6,7, each
    // number with six decimals.
    line("%s (RowMajor + Trans): %f,%f,%f %f,%f,%f %f,%f,%f %f,%f,%f", name, double(c[0][0]), double(c[0][1]),
         double(c[0][2]), double(c[1][0]), double(c[1][1]), double(c[1][2]), double(c[2][0]), double(c[2][1]),
         double(c[2][2]), double(c[3][0]), double(c[3][1]), double(c[3][2]));
    return *this;
}

NxuOutputStream& NxuAsciiStream::storeParameter(const NxuParameterData& value, const char* name)
{
    line("%s: %f", name, double(value.value));
    return *this;
}
