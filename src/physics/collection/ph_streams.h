#pragma once
// Byte-stream adapters, physics file names and the modelling tool's
// coordinate conversion.
//
// Adapters: the small streams the physics code reads cooked data from and
// cooking writes to. Each is both a reader (read, readByte .. readBuffer)
// and a writer (storeByte .. storeS16, write), values in the machine's
// order; a reader's stores do nothing and a writer's reads give 0:
//   MemoryWriteBuffer    a growing block it owns (each growth leaves 4,096
//                        spare bytes);
//   MemoryReadBuffer     a cursor over a caller's block of known size: a
//                        read past the end gives zeros and sets `error`;
//   SteamReadBuffer      reads through a collection input stream;
//   UserStream           a standard file opened by path.
// The Import twins behave exactly like their plain forms.
//
// Names: ph_model_fname builds "content\meshes\<name><ext>" in a bounded
// buffer; a name that does not fit gives the empty name.
//
// Conversion: while conv_from_maya() is on, maya_cdt mirrors the
// modelling tool's frame into the engine's (z negated). The collection
// readers apply it to every vector, rotation and matrix they read. The
// switch is a process-wide setting read by the reading thread.

#include "core/types.h"
#include "physics/collection/nxu_stream.h"

class NxStream {
public:
    virtual u32 read(void* out, u32 bytes) = 0;
    virtual ~NxStream() = default;
    virtual u8 readByte() = 0;
    virtual u16 readWord() = 0;
    virtual u32 readDword() = 0;
    virtual float readFloat() = 0;
    virtual double readDouble() = 0;
    virtual void readBuffer(void* out, u32 bytes) = 0;
    virtual NxStream& storeByte(u8 value) = 0;
    virtual NxStream& storeWord(u16 value) = 0;
    virtual NxStream& storeDword(u32 value) = 0;
    virtual NxStream& storeFloat(float value) = 0;
    virtual NxStream& storeDouble(double value) = 0;
    virtual NxStream& storeBuffer(const void* data, u32 bytes) = 0;
    virtual u32 write(const void* data, u32 bytes) = 0;
    virtual NxStream& storeS16(s16 value) = 0;
};

// The shared do-nothing halves.
class nx_read_only_stream : public NxStream {
public:
    NxStream& storeByte(u8) override { return *this; }
    NxStream& storeWord(u16) override { return *this; }
    NxStream& storeDword(u32) override { return *this; }
    NxStream& storeFloat(float) override { return *this; }
    NxStream& storeDouble(double) override { return *this; }
    NxStream& storeBuffer(const void*, u32) override { return *this; }
    u32 write(const void*, u32) override { return 0; }
    NxStream& storeS16(s16) override { return *this; }
};

// The shared store forms of the writers: each value through storeBuffer.
class nx_buffer_writer : public NxStream {
public:
    NxStream& storeByte(u8 value) override { return storeBuffer(&value, 1); }
    NxStream& storeWord(u16 value) override { return storeBuffer(&value, 2); }
    NxStream& storeDword(u32 value) override { return storeBuffer(&value, 4); }
    NxStream& storeFloat(float value) override { return storeBuffer(&value, 4); }
    NxStream& storeDouble(double value) override { return storeBuffer(&value, 8); }
    NxStream& storeS16(s16 value) override { return storeBuffer(&value, 2); }
};

class MemoryWriteBuffer : public nx_buffer_writer {
public:
    MemoryWriteBuffer() = default;
    ~MemoryWriteBuffer() override;
    MemoryWriteBuffer(const MemoryWriteBuffer&) = delete;
    MemoryWriteBuffer& operator=(const MemoryWriteBuffer&) = delete;

    u32 read(void*, u32) override { return 0; }
    u8 readByte() override { return 0; }
    u16 readWord() override { return 0; }
    u32 readDword() override { return 0; }
    float readFloat() override { return 0; }
    double readDouble() override { return 0; }
    void readBuffer(void*, u32) override {}
    // Appends; a block too small is replaced by one of size + n + 4,096
    // bytes. A size beyond 32 bits (or a failed allocation) stores nothing
    // and sets `error`.
    NxStream& storeBuffer(const void* data, u32 bytes) override;
    u32 write(const void* data, u32 bytes) override;

    // Empties the buffer and keeps its block.
    void clear() { m_size = 0; }
    u32 size() const { return m_size; }
    u32 capacity() const { return m_capacity; }
    const u8* data() const { return m_data; }

    u32 error = 0;

private:
    u32 m_size = 0;
    u32 m_capacity = 0;
    u8* m_data = nullptr;
};

class ImportMemoryWriteBuffer final : public MemoryWriteBuffer {};

class MemoryReadBuffer : public nx_read_only_stream {
public:
    MemoryReadBuffer(const u8* data, u32 size) : m_data(data), m_size(size) {}

    // Copies what is there; answers the bytes delivered.
    u32 read(void* out, u32 bytes) override;
    u8 readByte() override { return value<u8>(); }
    u16 readWord() override { return value<u16>(); }
    u32 readDword() override { return value<u32>(); }
    float readFloat() override { return value<float>(); }
    double readDouble() override { return value<double>(); }
    void readBuffer(void* out, u32 bytes) override { (void)read(out, bytes); }

    u32 tell() const { return m_position; }
    // Set to 2 by a read past the end (its missing bytes read as zeros).
    u32 error = 0;

private:
    template <class T>
    T value()
    {
        T v;
        read(&v, sizeof(T));
        return v;
    }

    const u8* m_data;
    u32 m_size;
    u32 m_position = 0;
};

class ImportMemoryReadBuffer final : public MemoryReadBuffer {
public:
    using MemoryReadBuffer::MemoryReadBuffer;
};

class SteamReadBuffer final : public nx_read_only_stream {
public:
    explicit SteamReadBuffer(NxuInputStream* stream) : m_stream(*stream) {}

    u32 read(void* out, u32 bytes) override;
    u8 readByte() override { return value<u8>(&NxuInputStream::readByte); }
    u16 readWord() override { return value<u16>(&NxuInputStream::readWord); }
    u32 readDword() override { return value<u32>(&NxuInputStream::readDword); }
    float readFloat() override { return value<float>(&NxuInputStream::readFloat); }
    double readDouble() override { return value<double>(&NxuInputStream::readDouble); }
    void readBuffer(void* out, u32 bytes) override { (void)read(out, bytes); }

private:
    template <class T>
    T value(NxuInputStream& (NxuInputStream::*read_one)(T&, const char*))
    {
        T v = 0;
        (m_stream.*read_one)(v, "");
        return v;
    }

    NxuInputStream& m_stream;
};

class UserStream final : public nx_buffer_writer {
public:
    // Opens "rb" when loading, else "wb"; a failed open leaves no file, and
    // every read then gives zeros and every store nothing.
    UserStream(const char* path, bool load);
    ~UserStream() override;
    UserStream(const UserStream&) = delete;
    UserStream& operator=(const UserStream&) = delete;

    bool is_open() const { return m_file != nullptr; }
    // Not provided for files: 0.
    u32 read(void*, u32) override { return 0; }
    u8 readByte() override { return value<u8>(); }
    u16 readWord() override { return value<u16>(); }
    u32 readDword() override { return value<u32>(); }
    float readFloat() override { return value<float>(); }
    double readDouble() override { return value<double>(); }
    void readBuffer(void* out, u32 bytes) override { (void)read_block(out, bytes); }
    // The whole blocks read: 1, or 0 (the buffer then holds zeros).
    u32 read_block(void* out, u32 bytes);
    NxStream& storeBuffer(const void* data, u32 bytes) override;
    u32 write(const void*, u32) override { return 0; }

private:
    template <class T>
    T value()
    {
        T v;
        read_block(&v, sizeof(T));
        return v;
    }

    FILE* m_file = nullptr;
};

// ---- physics file names ----

inline constexpr u32 ph_path_size = 260;
// "content\meshes\" + the name without its extension (from its last dot)
// + ext; the empty name when that does not fit.
char* ph_model_fname(const char* name, char (&out)[ph_path_size], const char* ext);
// The first of ".pml2", ".dae" and ".pml" whose file exists; the ".pml"
// path when none does.
char* ph_model_fname_any(const char* name, char (&out)[ph_path_size]);

// The collection importer (nxu_collection.h).
class NxuPhysicsImport;

// ".pml2" and ".dae" sources are not parsed here: true without reading.
// Otherwise opens a stream of the format on the block or the path (false
// when none opens), lets the importer parse it and answers true.
bool parse_ph_data(const char* path, NxuPhysicsImport& import, int format, const ph_file_data* block);

// ---- coordinate conversion ----

void conv_from_maya(int on);
int conv_from_maya();
// In place, while the switch is on: z negated; matrices become S M S.
void maya_cdt(px::vec3& v);
void maya_cdt(nx_mat33& m);
void maya_cdt(nx_mat44& m);
void maya_cdt(px::quat& q);
