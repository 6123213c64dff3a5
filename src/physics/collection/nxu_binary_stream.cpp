/*
 * Moves physics records between memory and an untagged byte stream in either byte order. The typed
 * reads and stores end in two pairs of helpers: the raw pair passes bytes through and sets the
 * error flags, the element pair adds the byte swap. Taking a reader or writer first handles a
 * five-byte prefix, which on reading settles the swap state that later multi-byte values depend
 * on. Each low-level call resets its error flag, so methods built from several calls carry earlier
 * failures over by hand. The derived reader at the end fixes the order to the machine's.
 */
#include "physics/collection/nxu_binary_stream.h"

#include <cstring>

#include "core/fs/os_file.h"
#include "core/fs/reader.h"
#include "core/fs/vfs.h"
#include "physics/collection/ph_streams.h"

namespace {

// Copies `count` elements of `size` bytes (2, 4 or 8), each reversed.
void swapped_copy(void* out, const u8* from, u32 count, u32 size)
{
    // The last branch takes whatever size is not 2 or 4, so callers must pass 8 there. Going
    // through a local with memcpy allows source bytes at any address, which a format without
    // padding needs.
    u8* to = static_cast<u8*>(out);
    if (size == 2) {
        for (u32 i = 0; i < count; ++i) {
            u16 v;
            std::memcpy(&v, from + size_t(i) * 2, 2);
            v = __builtin_bswap16(v);
            std::memcpy(to + size_t(i) * 2, &v, 2);
        }
    } else if (size == 4) {
        for (u32 i = 0; i < count; ++i) {
            u32 v;
            std::memcpy(&v, from + size_t(i) * 4, 4);
            v = __builtin_bswap32(v);
            std::memcpy(to + size_t(i) * 4, &v, 4);
        }
    } else {
        for (u32 i = 0; i < count; ++i) {
            u64 v;
            std::memcpy(&v, from + size_t(i) * 8, 8);
            v = __builtin_bswap64(v);
            std::memcpy(to + size_t(i) * 8, &v, 8);
        }
    }
}

// Elements stored at most per write when swapping.
constexpr u32 swap_batch_bytes = 4096;

} // namespace

NxuBinaryStream::NxuBinaryStream() = default;

NxuBinaryStream::~NxuBinaryStream()
{
    closeFile();
}

bool NxuBinaryStream::open_reader(const char* path, const ph_file_data* block)
{
    if (block) {
        // The reader only borrows the block: closeFile clears its pointer
        // before the release, so the autofree reader never frees it.
        m_reader = new vfs::autofree_reader(const_cast<void*>(block->data), s32(block->size));
        return true;
    }
    if (!path)
        return false;
    // The last byte of m_path is never written and stays the terminator: a longer path is kept cut
    // to 1,023 characters, while the open itself uses all of it.
    std::strncpy(m_path, path, sizeof(m_path) - 1);
    m_reader = vfs::ropen(path);
    return m_reader != nullptr;
}

bool NxuBinaryStream::openFile(const char* path, int for_writing, const ph_file_data* block)
{
    m_section = 0;
    // open_reader passes the block's size on as a signed 32-bit number, so larger blocks are
    // turned away first.
    if (for_writing || (block && block->size > 0x7FFFFFFFu))
        return false;
    if (!open_reader(path, block))
        return false;
    return setFilePointer(std::move(m_reader), block == nullptr);
}

bool NxuBinaryStream::setFilePointer(gtl::intrusive_ptr<vfs::ireader> reader, bool from_path)
{
    m_reader = std::move(reader);
    m_from_path = from_path;
    if (!m_reader)
        return false;
    m_mode = 0;
    u8 little_endian = 1;
    // The marker byte has to be judged before the dword, which already depends on the swap. A
    // marker of 0, which is also what an empty source yields, turns swapping on. The result is
    // true even for a source shorter than five bytes; the error flag left by the dword tells of
    // it.
    m_swap = 0;
    readByte(little_endian, "littleEndian");
    m_swap = little_endian != 1;
    readDword(m_sdk_version, "sdkVersion");
    return true;
}

bool NxuBinaryStream::setFilePointer(gtl::intrusive_ptr<vfs::iwriter> writer)
{
    m_writer = std::move(writer);
    if (!m_writer)
        return false;
    m_mode = 1;
    // The marker mirrors the switch, so set_byte_swap has to come before the writer is handed
    // over: a later change would leave marker and data in different orders.
    storeByte(m_swap ? 0 : 1, "littleEndian");
    storeDword(m_sdk_version, "sdkVersion");
    return true;
}

void NxuBinaryStream::closeFile()
{
    if (m_reader && !m_from_path) {
        // A caller's block: forget it before the reader goes.
        *static_cast<vfs::reader_base*>(m_reader.get()) = vfs::reader_base();
    }
    m_reader = nullptr;
    m_from_path = 1;
    m_writer = nullptr;
    m_path[0] = 0;
    m_section = 0;
}

u32 NxuBinaryStream::tell() const
{
    if (m_writer)
        return m_writer->tell();
    return m_reader ? u32(m_reader->tell()) : 0;
}

void NxuBinaryStream::seek(u32 offset)
{
    if (m_writer)
        (void)m_writer->seek(offset);
    else if (m_reader)
        m_reader->seek(offset > 0x7FFFFFFFu ? 0x7FFFFFFF : s32(offset));
}

u32 NxuBinaryStream::bytes_left() const
{
    return m_reader ? u32(m_reader->elapsed()) : 0;
}

// ---- raw reads and stores ----

void NxuBinaryStream::read_raw(void* out, u32 bytes)
{
    // The counter grows by the bytes asked for, even when the read fails. Without a reader the
    // destination is still zeroed, and asking for zero bytes is then no error.
    NxuInputStream::error = 0;
    m_section += bytes;
    if (!m_reader) {
        std::memset(out, 0, bytes);
        NxuInputStream::error = bytes ? nxu_read_past_end : 0;
        return;
    }
    if (!m_reader->r(out, bytes))
        NxuInputStream::error = nxu_read_past_end;
}

void NxuBinaryStream::store_raw(const void* data, u32 bytes)
{
    NxuOutputStream::error = 0;
    if (!m_writer || !m_writer->w(data, bytes))
        NxuOutputStream::error = nxu_read_past_end;
}

void NxuBinaryStream::read_elements(void* out, u32 count, u32 size)
{
    // The 64-bit product lets the comparison see the real size. Swapping works directly from the
    // reader's memory, so the whole run must be present: three floats need 12 bytes, and with only
    // 8 left the call falls back to read_raw.
    const u64 bytes = u64(count) * size;
    if (!m_swap || size == 1 || !m_reader || bytes > bytes_left()) {
        // A short read gives zeros, which read the same either way round.
        read_raw(out, u32(bytes));
        return;
    }
    NxuInputStream::error = 0;
    m_section += u32(bytes);
    swapped_copy(out, m_reader->pointer(), count, size);
    m_reader->advance(s32(bytes));
}

void NxuBinaryStream::store_elements(const void* data, u32 count, u32 size)
{
    if (!m_swap || size == 1) {
        store_raw(data, count * size);
        return;
    }
    // The caller's data is const, so the swap goes through a stack buffer of 1,024 floats or 512
    // doubles; 1,500 floats go out as 1,024 and then 476. A failed batch does not stop the later
    // ones, and OR keeps its flag.
    u8 batch[swap_batch_bytes];
    const u32 per_batch = swap_batch_bytes / size;
    const u8* from = static_cast<const u8*>(data);
    u32 failed = 0;
    for (u32 done = 0; done < count; done += per_batch) {
        const u32 n = count - done < per_batch ? count - done : per_batch;
        swapped_copy(batch, from + u64(done) * size, n, size);
        store_raw(batch, n * size);
        failed |= NxuOutputStream::error;
    }
    NxuOutputStream::error = failed;
}

// ---- input ----

NxuInputStream& NxuBinaryStream::readBool(s32& value, const char*)
{
    u8 byte = 0;
    read_raw(&byte, 1);
    value = byte != 0;
    return *this;
}

NxuInputStream& NxuBinaryStream::readByte(u8& value, const char*)
{
    read_raw(&value, 1);
    return *this;
}

NxuInputStream& NxuBinaryStream::readWord(u16& value, const char*)
{
    read_elements(&value, 1, 2);
    return *this;
}

NxuInputStream& NxuBinaryStream::readDword(u32& value, const char*)
{
    read_elements(&value, 1, 4);
    return *this;
}

NxuInputStream& NxuBinaryStream::readFloat(float& value, const char*)
{
    read_elements(&value, 1, 4);
    return *this;
}

NxuInputStream& NxuBinaryStream::readDouble(double& value, const char*)
{
    read_elements(&value, 1, 8);
    return *this;
}

NxuInputStream& NxuBinaryStream::readByteBuffer(void* out, u32 bytes, const char*)
{
    read_raw(out, bytes);
    return *this;
}

NxuInputStream& NxuBinaryStream::readWordBuffer(u16* out, u32 bytes, const char*)
{
    // Only whole elements are read: 7 bytes give three words, and the seventh stays in the stream
    // for the next read. The other typed buffers round down in the same way.
    read_elements(out, bytes / 2, 2);
    return *this;
}

NxuInputStream& NxuBinaryStream::readDwordBuffer(u32* out, u32 bytes, const char*)
{
    read_elements(out, bytes / 4, 4);
    return *this;
}

NxuInputStream& NxuBinaryStream::readFloatBuffer(float* out, u32 bytes, const char*)
{
    read_elements(out, bytes / 4, 4);
    return *this;
}

NxuInputStream& NxuBinaryStream::readDoubleBuffer(double* out, u32 bytes, const char*)
{
    read_elements(out, bytes / 8, 8);
    return *this;
}

NxuInputStream& NxuBinaryStream::readCharBuffer(char* out, u32 bytes, const char*)
{
    read_raw(out, bytes);
    return *this;
}

NxuInputStream& NxuBinaryStream::readHeader(NxuFormatHeader& header)
{
    std::memset(header.name, 0, sizeof(header.name));
    readByte(header.kind, "kind");
    readDword(header.size, "size");
    // Testing after the dword also covers the kind byte: if that byte fails, the data is at its
    // end and the dword fails too.
    const u32 failed = NxuInputStream::error;
    readCharBuffer(header.name, NxuFormatHeader::file_name_bytes, "name");
    NxuInputStream::error |= failed;
    // Set last, because the three reads above have each added their bytes to the counter.
    m_section = header.size;
    return *this;
}

NxuInputStream& NxuBinaryStream::skip()
{
    if (m_reader)
        m_reader->seek(m_section > 0x7FFFFFFFu ? 0x7FFFFFFF : s32(m_section));
    else if (m_writer)
        (void)m_writer->seek(m_section);
    m_section = 0;
    return *this;
}

NxuInputStream& NxuBinaryStream::readVector(px::vec3& value, const char* name)
{
    // Reading all three floats at once relies on x, y and z lying next to each other. The base
    // class version works on the value afterwards, so it must find it already in machine order.
    read_elements(&value, 3, 4);
    return NxuInputStream::readVector(value, name);
}

NxuInputStream& NxuBinaryStream::readQuat(px::quat& value, const char* name)
{
    read_elements(&value, 4, 4);
    return NxuInputStream::readQuat(value, name);
}

NxuInputStream& NxuBinaryStream::readMatrix(nx_mat44& value, const char* name)
{
    float rotation[9];
    // The matrix takes 48 bytes in the file: nine rotation floats, column by column, then three
    // for the translation. The fourth components of the rotation columns are not in the file.
    readFloatBuffer(rotation, sizeof(rotation), name);
    const u32 failed = NxuInputStream::error;
    for (u32 column = 0; column < 3; ++column) {
        std::memcpy(value.column[column], rotation + column * 3, 3 * sizeof(float));
        value.column[column][3] = 0;
    }
    // The translation converts as a vector here and again with the matrix:
    // the two mirrors cancel on it, as they always have in this format.
    px::vec3 translation;
    readVector(translation, name);
    NxuInputStream::error |= failed;
    value.column[3][0] = translation.x;
    value.column[3][1] = translation.y;
    value.column[3][2] = translation.z;
    return NxuInputStream::readMatrix(value, name);
}

NxuInputStream& NxuBinaryStream::readParameter(NxuParameterData& value, const char*)
{
    u8 parameter = 0;
    readByte(parameter, "parameter");
    const u32 failed = NxuInputStream::error;
    readFloat(value.value, "value");
    NxuInputStream::error |= failed;
    value.parameter = parameter;
    return *this;
}

// ---- output ----

NxuOutputStream& NxuBinaryStream::storeBool(s32 value, const char*)
{
    const u8 byte = value ? 1 : 0;
    store_raw(&byte, 1);
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeByte(u8 value, const char*)
{
    store_raw(&value, 1);
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeWord(u16 value, const char*)
{
    store_elements(&value, 1, 2);
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeS16(s16 value, const char*)
{
    store_elements(&value, 1, 2);
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeDword(u32 value, const char*)
{
    store_elements(&value, 1, 4);
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeFloat(float value, const char*)
{
    store_elements(&value, 1, 4);
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeDouble(double value, const char*)
{
    store_elements(&value, 1, 8);
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeBuffer(const void* data, u32 bytes, const char*)
{
    store_raw(data, bytes);
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeWordBuffer(const u16* data, u32 bytes, const char*)
{
    store_elements(data, bytes / 2, 2);
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeDwordBuffer(const u32* data, u32 bytes, const char*)
{
    store_elements(data, bytes / 4, 4);
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeFloatBuffer(const float* data, u32 bytes, const char*)
{
    store_elements(data, bytes / 4, 4);
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeDoubleBuffer(const double* data, u32 bytes, const char*)
{
    store_elements(data, bytes / 8, 8);
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeCharBuffer(const char* text, u32 bytes, const char*)
{
    static const u8 zeros[256] = {};
    // Shorter text is padded with zeros to exactly `bytes`: five characters in a 64-byte field are
    // followed by 59 zeros. Text that fills the field goes out without a terminator, so the
    // reading side has to add one. Null text counts as empty.
    const size_t length = text ? strnlen(text, bytes) : 0;
    store_raw(text, u32(length));
    u32 failed = NxuOutputStream::error;
    for (u32 left = bytes - u32(length); left > 0;) {
        const u32 n = left < sizeof(zeros) ? left : u32(sizeof(zeros));
        store_raw(zeros, n);
        failed |= NxuOutputStream::error;
        left -= n;
    }
    NxuOutputStream::error = failed;
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeHeader(const NxuFormatHeader& header)
{
    storeByte(header.kind, "kind");
    u32 failed = NxuOutputStream::error;
    storeDword(header.size, "size");
    failed |= NxuOutputStream::error;
    storeCharBuffer(header.name, NxuFormatHeader::file_name_bytes, "name");
    NxuOutputStream::error |= failed;
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeVector(const px::vec3& value, const char*)
{
    store_elements(&value, 3, 4);
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeQuat(const px::quat& value, const char*)
{
    store_elements(&value, 4, 4);
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeMatrix(const nx_mat44& value, const char* name)
{
    // Packs the rotation columns without their fourth components, giving the layout that
    // readMatrix expects.
    float rotation[9];
    for (u32 column = 0; column < 3; ++column)
        std::memcpy(rotation + column * 3, value.column[column], 3 * sizeof(float));
    storeFloatBuffer(rotation, sizeof(rotation), name);
    const u32 failed = NxuOutputStream::error;
    storeVector({value.column[3][0], value.column[3][1], value.column[3][2]}, name);
    NxuOutputStream::error |= failed;
    return *this;
}

NxuOutputStream& NxuBinaryStream::storeParameter(const NxuParameterData& value, const char*)
{
    // The parameter has to fit in one byte, 0 to 255, to come back unchanged; the whole record
    // takes five bytes.
    storeByte(u8(value.parameter), "parameter");
    const u32 failed = NxuOutputStream::error;
    storeFloat(value.value, "value");
    NxuOutputStream::error |= failed;
    return *this;
}

// ---- cnxph_binary_stream ----

bool cnxph_binary_stream::openFile(const char* path, int for_writing, const ph_file_data* block)
{
    // setFilePointer is bypassed because it would take the byte order from the first byte; here
    // that byte only moves the position. m_from_path is therefore set by hand, so that closeFile
    // knows whether to detach a caller's block. A source that is too short still gives true, with
    // the error flag set.
    if (for_writing || (block && block->size > 0x7FFFFFFFu))
        return false;
    if (!open_reader(path, block))
        return false;
    m_from_path = block == nullptr;
    m_swap = 0;
    NxuInputStream::error = 0;
    u8 ignored = 0;
    readByte(ignored, "littleEndian");
    readDword(m_sdk_version, "sdkVersion");
    return true;
}

NxuOutputStream& cnxph_binary_stream::storeDoubleBuffer(const double*, u32, const char*)
{
    // The error flag keeps the value left by the store before it.
    return *this;
}
