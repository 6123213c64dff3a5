#pragma once
// Physics collections: the streams every collection record reads and
// writes through.
//
// What it is for: a physics collection (the ".pbi33x" physics models, the
// ".nxcform33x" collision meshes) is read and written field by field. Each
// record calls one input interface, NxuInputStream, or one output
// interface, NxuOutputStream, once per field, passing the field's name. The
// binary encodings ignore the names; the text dump (NxuAsciiStream) prints
// them. The formats:
//   0, 1  binary in the machine's (little-endian) order;
//   2     binary, byte-swapped (big-endian) - NxuBinaryStream only;
//   3     text, output only (NxuAsciiStream).
//
// The streams (nxu_binary_stream.h, nxu_ascii_stream.h):
//   cnxph_binary_stream  our own reader of content files and file blocks;
//   NxuBinaryStream      either byte order, reading from a reader or a
//                        block, writing to any vfs::iwriter;
//   NxuAsciiStream       the text dump.
// The factories at the end of this header choose one for a format.
//
// Files come from outside: every read is bounded by the data really there.
// A read past the end yields zeros and sets the input error flag to 2,
// which the records test once per record; a read that ends exactly at the
// last byte is a good read.
//
// Who calls it: the collision meshes (physics/forms/cnx_mesh.h), and the physics
// model registry and collection readers as they land. Threads: a stream
// belongs to the one thread that reads or writes one collection with it.

#include <cstdio>

#include "core/types.h"
#include "physics/px/px_math.h"

// The enumeration a flags or enum field belongs to; the enum lookup of
// the collection format names its values. The binary forms do not store it.
enum NxuEnumType : u32;

// The format numbers of the factories.
enum FormatType : u32 {
    nxu_binary = 0,
    nxu_binary_native = 1,
    nxu_binary_swapped = 2,
    nxu_ascii = 3,
    // Tested by the collection readers; no factory makes a stream of it.
    nxu_other = 4,
};

// The feature mask written as "sdkVersion": bits tell which optional
// fields a file carries.
namespace nxu_sdk {
inline constexpr u32 current = 7135;
inline constexpr u32 skeletons = 0x1;
inline constexpr u32 ccd_motion_threshold = 0x2;
inline constexpr u32 sim_type = 0x4;
inline constexpr u32 thread_settings = 0x80;
inline constexpr u32 height_fields = 0x100;
inline constexpr u32 fluids = 0x400;
inline constexpr u32 cloths = 0x800;
inline constexpr u32 shape_mass = 0x1000;
inline constexpr u32 groups_mask = 0x2000;
inline constexpr u32 mesh_scale = 0x4000;
} // namespace nxu_sdk

// A 3x3 and a 4x4 matrix as the collection formats hold them: columns of
// three (or four) floats.
struct nx_mat33 {
    px::vec3 column[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};
struct nx_mat44 {
    float column[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// A section header: kind code, size word and name. Only the first 64
// name bytes go to and come from a binary file.
struct NxuFormatHeader {
    static constexpr u32 file_name_bytes = 64;
    static constexpr u32 binary_size = 1 + 4 + file_name_bytes;
    u8 kind = 0;
    u32 size = 0;
    char name[256] = {};
};

struct NxuParameterData {
    u32 parameter = 0;
    float value = 0;
};

// An in-memory file block; the caller owns the bytes and keeps them alive
// while a stream reads them.
struct ph_file_data {
    const void* data = nullptr;
    u32 size = 0;
};

// Index <-> reference translation for the records. A stream carries the
// collection being read or written and the model whose records are current
// (set by the collection readers and writers); records search the lists
// of those with these two rules.
struct nxu_lookup {
    void* collection = nullptr;
    void* model = nullptr;
    // Set by a collection reader that refuses what it reads; the readers
    // above it stop and give up the collection.
    u32 refused = 0;

    // The position of the first entry equal to `entry`; 0xFFFFFFFF for
    // null, an empty list or an entry not in it.
    template <class T>
    static u32 pointer_to_index(const T* entry, T* const* list, u32 count)
    {
        if (!entry)
            return 0xFFFFFFFF;
        for (u32 i = 0; i < count; ++i)
            if (list[i] == entry)
                return i;
        return 0xFFFFFFFF;
    }
    // The entry at `index`; null for an index not below the count.
    template <class T>
    static T* index_to_pointer(u32 index, T* const* list, u32 count)
    {
        return index < count ? list[index] : nullptr;
    }
};
struct NxuPointerLookup : nxu_lookup {};
struct NxuIndexLookup : nxu_lookup {};

// Input error flag value of a read past the end of the data.
inline constexpr u32 nxu_read_past_end = 2;

class NxuInputStream : public NxuPointerLookup {
public:
    virtual ~NxuInputStream() = default;
    virtual u32 getFormat() const = 0;
    virtual u32 getSDKVersion() const = 0;
    // A bool field: 1 when its byte is not 0.
    virtual NxuInputStream& readBool(s32& value, const char* name) = 0;
    virtual NxuInputStream& readByte(u8& value, const char* name) = 0;
    virtual NxuInputStream& readWord(u16& value, const char* name) = 0;
    virtual NxuInputStream& readDword(u32& value, const char* name) = 0;
    virtual NxuInputStream& readFloat(float& value, const char* name) = 0;
    virtual NxuInputStream& readDouble(double& value, const char* name) = 0;
    // Buffers: `bytes` is a byte count in every variant.
    virtual NxuInputStream& readByteBuffer(void* out, u32 bytes, const char* name) = 0;
    virtual NxuInputStream& readWordBuffer(u16* out, u32 bytes, const char* name) = 0;
    virtual NxuInputStream& readDwordBuffer(u32* out, u32 bytes, const char* name) = 0;
    virtual NxuInputStream& readFloatBuffer(float* out, u32 bytes, const char* name) = 0;
    virtual NxuInputStream& readDoubleBuffer(double* out, u32 bytes, const char* name) = 0;
    virtual NxuInputStream& readCharBuffer(char* out, u32 bytes, const char* name) = 0;
    virtual NxuInputStream& readHeader(NxuFormatHeader& header) = 0;
    virtual NxuInputStream& skip() = 0;
    // The base forms only convert the destination (maya_cdt).
    virtual NxuInputStream& readVector(px::vec3& value, const char* name);
    virtual NxuInputStream& readQuat(px::quat& value, const char* name);
    virtual NxuInputStream& readMatrix(nx_mat44& value, const char* name);
    virtual NxuInputStream& readParameter(NxuParameterData& value, const char* name) = 0;
    // The base forms read a dword and ignore the enum type.
    virtual NxuInputStream& readFlags(u32& value, NxuEnumType type, const char* name);
    virtual NxuInputStream& readEnum(u32& value, NxuEnumType type, const char* name);
    // The bytes after the position, for readers that check a count before
    // it sizes anything; unknown: 0xFFFFFFFF.
    virtual u32 bytes_left() const { return 0xFFFFFFFF; }

    u32 error = 0;
};

class NxuOutputStream : public NxuIndexLookup {
public:
    virtual ~NxuOutputStream() = default;
    virtual u32 getFormat() const = 0;
    virtual void flush() = 0;
    virtual void setSDKVersion(u32 version) = 0;
    virtual NxuOutputStream& storeBool(s32 value, const char* name) = 0;
    virtual NxuOutputStream& storeByte(u8 value, const char* name) = 0;
    virtual NxuOutputStream& storeWord(u16 value, const char* name) = 0;
    virtual NxuOutputStream& storeS16(s16 value, const char* name) = 0;
    virtual NxuOutputStream& storeDword(u32 value, const char* name) = 0;
    virtual NxuOutputStream& storeFloat(float value, const char* name) = 0;
    virtual NxuOutputStream& storeDouble(double value, const char* name) = 0;
    virtual NxuOutputStream& storeBuffer(const void* data, u32 bytes, const char* name) = 0;
    virtual NxuOutputStream& storeWordBuffer(const u16* data, u32 bytes, const char* name) = 0;
    virtual NxuOutputStream& storeDwordBuffer(const u32* data, u32 bytes, const char* name) = 0;
    virtual NxuOutputStream& storeFloatBuffer(const float* data, u32 bytes, const char* name) = 0;
    virtual NxuOutputStream& storeDoubleBuffer(const double* data, u32 bytes, const char* name) = 0;
    // Writes exactly `bytes` bytes: the text, then zeros after its end.
    virtual NxuOutputStream& storeCharBuffer(const char* text, u32 bytes, const char* name) = 0;
    virtual NxuOutputStream& storeHeader(const NxuFormatHeader& header) = 0;
    virtual NxuOutputStream& endSection() = 0;
    virtual NxuOutputStream& storeVector(const px::vec3& value, const char* name) = 0;
    virtual NxuOutputStream& storeQuat(const px::quat& value, const char* name) = 0;
    virtual NxuOutputStream& storeMatrix(const nx_mat44& value, const char* name) = 0;
    virtual NxuOutputStream& storeParameter(const NxuParameterData& value, const char* name) = 0;
    // The base forms store the value as a dword.
    virtual NxuOutputStream& storeFlags(u32 value, NxuEnumType type, const char* name);
    virtual NxuOutputStream& storeEnum(u32 value, NxuEnumType type, const char* name);

    u32 error = 0;
};

// The interface of the collection's plain records (nxu_collection.h):
// each returns its kind code, or 19 when the stream's error flag is set.
class nxu_record {
public:
    virtual ~nxu_record() = default;
    virtual u32 store(NxuOutputStream& stream, const char* name) = 0;
    virtual u32 read(NxuInputStream& stream, const char* name) = 0;
};

// The base of the file streams.
class NxuFileStream {
public:
    virtual bool openFile(const char* path, int for_writing, const ph_file_data* block) = 0;
    virtual void closeFile() = 0;
    virtual ~NxuFileStream() = default;
};

// ---- factories ----

// Format 0 or 1: a cnxph_binary_stream on the path or the block, its
// format the one asked; other formats: NxuStreamFactory's. Null when
// nothing opens.
NxuInputStream* get_input_stream(u32 format, const char* path, const ph_file_data* block);
// Format 0 or 1: a cnxph_binary_stream of that format, not opened and
// without a writer; other formats: NxuStreamFactory's.
NxuOutputStream* get_output_stream(u32 format, const char* path);
// ".pbi33x" when `flag` is not 0, else ".pbi_xbox".
const char* generate_pbi_ext(int flag);
// 1 for 0, else 0.
u32 get_output_binary_format(u32 format);

namespace NxuStreamFactory {
// Format 3: a text stream (which refuses reading: null); 0 to 2: an
// NxuBinaryStream on the path or block, format 2 when the file was
// byte-swapped, else 1; null otherwise or when opening fails.
NxuInputStream* getInputStream(u32 format, const char* path, int unused, const ph_file_data* block);
// Format 3: a text stream on the path; 0 to 2: an NxuBinaryStream with the
// byte-swap switch set for 2, which cannot open a path for writing (it
// writes through setFilePointer with a vfs::iwriter): null.
NxuOutputStream* getOutputStream(u32 format, const char* path);
// Format 3 only: a text stream on an open file the caller keeps.
NxuInputStream* getInputStream(u32 format, FILE* file, const ph_file_data* block);
NxuOutputStream* getOutputStream(u32 format, FILE* file);
// Destroys the stream; null is ignored.
void releaseStream(NxuInputStream* stream);
void releaseStream(NxuOutputStream* stream);
} // namespace NxuStreamFactory
