/*
 * Moves raw bytes between memory, collection streams and files, builds mesh file names, runs a
 * collection import and mirrors vectors, rotations and matrices. Typed stores, and the typed reads
 * of the memory and file readers, go through one block routine per stream, so the edge cases are
 * settled there. The mirror switch is one process-wide atomic that each maya_cdt call reads
 * afresh, so it has to keep its value while a collection is being read.
 */
#include "physics/collection/ph_streams.h"

#include <atomic>
#include <cstring>

#include "core/fs/package_registry.h"
#include "core/memory/u_memory.h"
#include "physics/collection/nxu_collection.h"

// ---- MemoryWriteBuffer ----

namespace {
constexpr const char* buffer_tag = "ph stream";
constexpr u32 spare_bytes = 4096;
} // namespace

MemoryWriteBuffer::~MemoryWriteBuffer()
{
    // A size of 0 is how this code gives a block back.
    if (m_data)
        memory().main_realloc(m_data, 0, 16, buffer_tag);
}

NxStream& MemoryWriteBuffer::storeBuffer(const void* data, u32 bytes)
{
    // Added in 64 bits so that the sum cannot wrap: 0xFFFFFFF0 stored bytes plus 0x20 give
    // 0x100000010, which fails the limit below instead of passing as 16.
    const u64 need = u64(m_size) + bytes;
    if (need > m_capacity) {
        // A first store of 100 bytes allocates 4,196, so the next 4,096 bytes fit without another
        // allocation.
        const u64 grown = need + spare_bytes;
        u8* block = grown <= 0xFFFFFFFFu ? static_cast<u8*>(memory().main_realloc(nullptr, grown, 16, buffer_tag))
                                         : nullptr;
        if (!block) {
            error = nxu_read_past_end;
            return *this;
        }
        if (m_size)
            std::memcpy(block, m_data, m_size);
        // The old block is kept until the new one exists, so a failed allocation loses nothing. It
        // is released before `data` is copied, so `data` must not point into this buffer.
        if (m_data)
            memory().main_realloc(m_data, 0, 16, buffer_tag);
        m_data = block;
        m_capacity = u32(grown);
    }
    if (bytes)
        std::memcpy(m_data + m_size, data, bytes);
    m_size += bytes;
    return *this;
}

u32 MemoryWriteBuffer::write(const void* data, u32 bytes)
{
    // storeBuffer reports no count, so the growth in size gives it: `bytes` on success, 0 on
    // failure.
    const u32 before = m_size;
    storeBuffer(data, bytes);
    return m_size - before;
}

// ---- MemoryReadBuffer ----

u32 MemoryReadBuffer::read(void* out, u32 bytes)
{
    // The position never passes the size, so this cannot wrap. With 3 bytes left, a 4-byte read
    // copies 3, zeroes the fourth, sets `error` and answers 3.
    const u32 left = m_size - m_position;
    const u32 taken = bytes <= left ? bytes : left;
    if (taken)
        std::memcpy(out, m_data + m_position, taken);
    if (taken < bytes) {
        std::memset(static_cast<u8*>(out) + taken, 0, bytes - taken);
        error = nxu_read_past_end;
    }
    m_position += taken;
    return taken;
}

// ---- SteamReadBuffer ----

u32 SteamReadBuffer::read(void* out, u32 bytes)
{
    // The answer is the count asked for, so a short read shows only in the wrapped stream's error
    // flag.
    m_stream.readByteBuffer(out, bytes, "");
    return bytes;
}

// ---- UserStream ----

UserStream::UserStream(const char* path, bool load) : m_file(path ? std::fopen(path, load ? "rb" : "wb") : nullptr) {}

UserStream::~UserStream()
{
    if (m_file)
        std::fclose(m_file);
}

u32 UserStream::read_block(void* out, u32 bytes)
{
    // Reading one item of `bytes` size makes this all or nothing: after a partial read the bytes
    // that did arrive are zeroed too.
    if (m_file && std::fread(out, bytes, 1, m_file) == 1)
        return 1;
    std::memset(out, 0, bytes);
    return 0;
}

NxStream& UserStream::storeBuffer(const void* data, u32 bytes)
{
    if (m_file && bytes)
        (void)std::fwrite(data, bytes, 1, m_file);
    return *this;
}

// ---- names ----

namespace {

constexpr const char* meshes_folder = "content\\meshes\\";

// The length of the name without its extension (from its last dot).
size_t stem_length(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot ? size_t(dot - name) : std::strlen(name);
}

} // namespace

char* ph_model_fname(const char* name, char (&out)[ph_path_size], const char* ext)
{
    const size_t folder = std::strlen(meshes_folder);
    const size_t stem = stem_length(name);
    const size_t tail = std::strlen(ext);
    // The `>=` keeps room for the terminator: the folder takes 15 characters, so stem and
    // extension may have 244 together.
    if (folder + stem + tail >= ph_path_size) {
        out[0] = 0;
        return out;
    }
    std::memcpy(out, meshes_folder, folder);
    std::memcpy(out + folder, name, stem);
    std::memcpy(out + folder + stem, ext, tail + 1);
    return out;
}

char* ph_model_fname_any(const char* name, char (&out)[ph_path_size])
{
    // A name that does not fit is skipped, not final: a stem of 240 characters is one too long
    // with ".pml2" but fits with ".dae".
    for (const char* ext : {".pml2", ".dae"})
        if (*ph_model_fname(name, out, ext) && vfs::exists(out))
            return out;
    return ph_model_fname(name, out, ".pml");
}

bool parse_ph_data(const char* path, NxuPhysicsImport& import, int format, const ph_file_data* block)
{
    const char* dot = std::strrchr(path, '.');
    if (dot && (std::strcmp(dot, ".pml2") == 0 || std::strcmp(dot, ".dae") == 0))
        return true;
    NxuInputStream* stream = get_input_stream(u32(format), path, block);
    if (!stream)
        return false;
    (void)import.parse(*stream);
    NxuStreamFactory::releaseStream(stream);
    return true;
}

// ---- conversion ----

namespace {
std::atomic<int> maya_switch{0};

// The sign S M S gives element (row, column): minus when exactly one of
// them is the z axis.
float mirror_sign(u32 row, u32 column)
{
    return (row == 2) != (column == 2) ? -1.0f : 1.0f;
}
} // namespace

void conv_from_maya(int on)
{
    // Relaxed order covers the switch alone; it does not make other data written by the setting
    // thread visible to a reader.
    maya_switch.store(on, std::memory_order_relaxed);
}

int conv_from_maya()
{
    return maya_switch.load(std::memory_order_relaxed);
}

void maya_cdt(px::vec3& v)
{
    if (conv_from_maya())
        v.z = -v.z;
}

void maya_cdt(nx_mat33& m)
{
    if (!conv_from_maya())
        return;
    for (u32 column = 0; column < 3; ++column) {
        // Column 0 (x, y, z) becomes (x, y, -z), while column 2 becomes (-x, -y, z).
        px::vec3& c = m.column[column];
        c = {c.x * mirror_sign(0, column), c.y * mirror_sign(1, column), c.z * mirror_sign(2, column)};
    }
}

void maya_cdt(nx_mat44& m)
{
    if (!conv_from_maya())
        return;
    // Column 3 takes part as well: its z entry changes sign, as in the vector form, and its last
    // entry keeps its sign.
    for (u32 column = 0; column < 4; ++column)
        for (u32 row = 0; row < 4; ++row)
            m.column[column][row] *= mirror_sign(row, column);
}

// The rotation S R S of a unit quaternion (x, y, z, w) is (-x, -y, z, w):
// the same rotation the matrix round trip gives, without its rounding.
void maya_cdt(px::quat& q)
{
    if (!conv_from_maya())
        return;
    q.x = -q.x;
    q.y = -q.y;
}
