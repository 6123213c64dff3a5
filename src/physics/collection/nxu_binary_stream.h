#pragma once
// The binary collection streams (see nxu_stream.h for the family).
//
// NxuBinaryStream reads a file (through vfs::ropen), a caller's block or
// any vfs::ireader, and writes to any vfs::iwriter, in either byte order.
// Every value goes without tags, alignment or padding; with the byte-swap
// switch set every multi-byte value is stored most significant byte first
// (doubles: all eight bytes reversed). The file starts with the byte
// "littleEndian" (1: machine order; anything else: swapped) and the dword
// "sdkVersion".
//
// cnxph_binary_stream is the reader of our own content: the same encoding
// in machine order only (its first byte is read and ignored), no
// sections (skip does nothing) and no double buffers on output.
//
// Reads are bounded: one that passes the end of the data fills its
// destination with zeros, leaves the position at the end and sets the
// input error flag to 2; every read clears the flag first, so a record
// tests it after its last field. A store that the writer refuses sets the
// output error flag to 2.

#include "core/memory/intrusive_ptr.h"
#include "physics/collection/nxu_stream.h"

namespace vfs {
class ireader;
class iwriter;
} // namespace vfs

class NxuBinaryStream : public NxuFileStream, public NxuInputStream, public NxuOutputStream {
public:
    NxuBinaryStream();
    ~NxuBinaryStream() override;

    // Reading only: a block (never freed by the stream) or the path.
    bool openFile(const char* path, int for_writing, const ph_file_data* block) override;
    void closeFile() override;
    // Reads the prefix from the reader; false for a null reader.
    bool setFilePointer(gtl::intrusive_ptr<vfs::ireader> reader, bool from_path);
    // Writes the prefix to the writer; false for a null writer.
    bool setFilePointer(gtl::intrusive_ptr<vfs::iwriter> writer);

    // The writer's position when there is a writer, else the reader's.
    u32 tell() const;
    void seek(u32 offset);
    // Bytes the reader has after its position (0 without a reader).
    u32 bytes_left() const override;
    bool byte_swapped() const { return m_swap != 0; }
    void set_byte_swap(bool on) { m_swap = on; }
    void set_format(u32 format) { m_format = format; }
    u32 section_counter() const { return m_section; }

    // ---- input ----
    u32 getFormat() const override { return m_format; }
    u32 getSDKVersion() const override { return m_sdk_version; }
    NxuInputStream& readBool(s32& value, const char* name) override;
    NxuInputStream& readByte(u8& value, const char* name) override;
    NxuInputStream& readWord(u16& value, const char* name) override;
    NxuInputStream& readDword(u32& value, const char* name) override;
    NxuInputStream& readFloat(float& value, const char* name) override;
    NxuInputStream& readDouble(double& value, const char* name) override;
    NxuInputStream& readByteBuffer(void* out, u32 bytes, const char* name) override;
    NxuInputStream& readWordBuffer(u16* out, u32 bytes, const char* name) override;
    NxuInputStream& readDwordBuffer(u32* out, u32 bytes, const char* name) override;
    NxuInputStream& readFloatBuffer(float* out, u32 bytes, const char* name) override;
    NxuInputStream& readDoubleBuffer(double* out, u32 bytes, const char* name) override;
    NxuInputStream& readCharBuffer(char* out, u32 bytes, const char* name) override;
    // The header's name is always NUL-terminated after its 64 file bytes.
    // Sets the section counter to the header's size word.
    NxuInputStream& readHeader(NxuFormatHeader& header) override;
    // The position becomes the section counter, the counter 0.
    NxuInputStream& skip() override;
    NxuInputStream& readVector(px::vec3& value, const char* name) override;
    NxuInputStream& readQuat(px::quat& value, const char* name) override;
    NxuInputStream& readMatrix(nx_mat44& value, const char* name) override;
    NxuInputStream& readParameter(NxuParameterData& value, const char* name) override;

    // ---- output ----
    void flush() override {}
    void setSDKVersion(u32 version) override { m_sdk_version = version; }
    NxuOutputStream& storeBool(s32 value, const char* name) override;
    NxuOutputStream& storeByte(u8 value, const char* name) override;
    NxuOutputStream& storeWord(u16 value, const char* name) override;
    NxuOutputStream& storeS16(s16 value, const char* name) override;
    NxuOutputStream& storeDword(u32 value, const char* name) override;
    NxuOutputStream& storeFloat(float value, const char* name) override;
    NxuOutputStream& storeDouble(double value, const char* name) override;
    NxuOutputStream& storeBuffer(const void* data, u32 bytes, const char* name) override;
    NxuOutputStream& storeWordBuffer(const u16* data, u32 bytes, const char* name) override;
    NxuOutputStream& storeDwordBuffer(const u32* data, u32 bytes, const char* name) override;
    NxuOutputStream& storeFloatBuffer(const float* data, u32 bytes, const char* name) override;
    NxuOutputStream& storeDoubleBuffer(const double* data, u32 bytes, const char* name) override;
    NxuOutputStream& storeCharBuffer(const char* text, u32 bytes, const char* name) override;
    NxuOutputStream& storeHeader(const NxuFormatHeader& header) override;
    NxuOutputStream& endSection() override { return *this; }
    NxuOutputStream& storeVector(const px::vec3& value, const char* name) override;
    NxuOutputStream& storeQuat(const px::quat& value, const char* name) override;
    NxuOutputStream& storeMatrix(const nx_mat44& value, const char* name) override;
    NxuOutputStream& storeParameter(const NxuParameterData& value, const char* name) override;

protected:
    // Takes the reader at position 0: a block's own, or the path's.
    bool open_reader(const char* path, const ph_file_data* block);
    void read_raw(void* out, u32 bytes);
    void store_raw(const void* data, u32 bytes);
    // `count` elements of `size` bytes, each reversed when swapping.
    void read_elements(void* out, u32 count, u32 size);
    void store_elements(const void* data, u32 count, u32 size);

    gtl::intrusive_ptr<vfs::ireader> m_reader;
    u32 m_from_path = 1;
    gtl::intrusive_ptr<vfs::iwriter> m_writer;
    char m_path[1024] = {};
    u32 m_mode = 0;
    u32 m_section = 0;
    u32 m_sdk_version = nxu_sdk::current;
    u32 m_format = nxu_binary_native;
    u32 m_swap = 0;
};

class cnxph_binary_stream final : public NxuBinaryStream {
public:
    // Reading only: the first byte is read and ignored, then the
    // "sdkVersion" in machine order.
    bool openFile(const char* path, int for_writing, const ph_file_data* block) override;
    // Nothing: our content has no skippable sections.
    NxuInputStream& skip() override { return *this; }
    // Writes nothing.
    NxuOutputStream& storeDoubleBuffer(const double* data, u32 bytes, const char* name) override;
};
