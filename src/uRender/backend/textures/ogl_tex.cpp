/*
 * Builds OpenGL textures and moves pixel bytes from main memory into them. The makers of sampled
 * textures go through make, which sizes the staging copy; s_write or s_access gives loaders that
 * memory, and s_upload sends a level at once on the thread that owns the context or queues it for
 * replay_upload. Render targets take another path: they have no staging copy and get zeroed
 * storage from make_target_storage. Offsets come from staging_range, which has to agree with the
 * total of size_staging. The OpenGL calls here run under backend_lock, while m_staging_lock guards
 * the open marks and the queue count.
 */
#include "uRender/backend/textures/ogl_tex.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/stream/backend_replay.h"

using namespace gl;

namespace urender {

namespace {

u32 at_least(u32 value, u32 least)
{
    return value > least ? value : least;
}

// Halves a side once per level and stops at 1: a side of 5 gives 5, 2, 1, 1. A shift by 32 or more
// is undefined for a 32-bit value, so those levels are answered without one.
u32 side(u32 size, u32 level)
{
    return level < 32 ? at_least(size >> level, 1) : 1;
}

// The pixel format of an uncompressed upload.
u32 upload_layout(u32 format)
{
    switch (format) {
    case pformat::r8:
        return GL_RED;
    case pformat::rg8:
        return GL_RG;
    default:
        return GL_BGRA;
    }
}

// The type of the bytes staged for an uncompressed format: the signed
// format's bytes are two's complement (read as unsigned they would all
// land in 0..1).
u32 upload_type(u32 format)
{
    return format == pformat::rgba8_snorm ? GL_BYTE : GL_UNSIGNED_BYTE;
}

struct target_storage {
    u32 internal_format;
    u32 pixel_format;
    u32 pixel_type;
};

// The storage can differ from the format asked for: the signed 8-bit format is widened to half
// floats, and a square depth24_stencil8 target gets depth without stencil, while a 1280 x 720 one
// keeps its stencil. make_target_storage counts 8 bytes a texel for half floats and 4 for the
// rest, so a new case must fit that rule or change it there.
target_storage render_target_storage(u32 format, u32 width, u32 height)
{
    switch (format) {
    case pformat::rgba8_snorm:
        return {GL_RGBA16F, GL_BGRA, GL_HALF_FLOAT};
    case pformat::depth32f:
        return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT};
    case pformat::depth24_stencil8:
        if (width == height)
            return {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
        return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
    default:
        return {pformat::translate(format), GL_BGRA, GL_UNSIGNED_BYTE};
    }
}

void set_wrap(u32 target, u32 mode, bool with_r)
{
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(mode));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(mode));
    if (with_r)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, GLint(mode));
}

void set_filters(u32 target, u32 min_filter)
{
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(min_filter));
}

} // namespace

u32 ogl_tex::level_size(u32 format, u32 width, u32 height)
{
    // The product is taken in 64 bits because 65,536 x 65,536 texels of four bytes are 2^34, which
    // would wrap to 0 or a small number in 32. A size beyond 32 bits is answered as 0, the same as
    // an unknown format.
    const u64 w = width, h = height;
    u64 size;
    switch (format) {
    case pformat::dxt1:
    case pformat::dxt5:
        size = pformat::block_level_size(format, width, height);
        break;
    case pformat::rgba8:
    case pformat::rgba8_snorm:
        size = w * h * 4;
        break;
    case pformat::rg8:
        size = w * h * 2;
        break;
    case pformat::r8:
        size = w * h;
        break;
    default:
        size = 0;
    }
    return size > 0xFFFFFFFFu ? 0 : u32(size);
}

u32 ogl_tex::full_chain(u32 width, u32 height)
{
    u32 levels = 1;
    // The longer side decides: 8 x 2 goes to 4 x 1, 2 x 0 and 1 x 0, which makes 4 levels. The
    // short side may fall to 0 here; level_width and level_height bring it back to 1.
    while (width > 1 || height > 1) {
        width >>= 1;
        height >>= 1;
        ++levels;
    }
    return levels;
}

u32 ogl_tex::level_width(u32 level) const
{
    return side(m_width, level);
}

u32 ogl_tex::level_height(u32 level) const
{
    return side(m_height, level);
}

texture_ref ogl_tex::make(u32 target, u32 format, u32 width, u32 height, u32 levels, bool with_staging)
{
    ogl_tex* texture = new (std::nothrow) ogl_tex(target, format, width, height, levels);
    // The reference is built before the checks, so the early return below also releases the
    // object. If the allocation failed, it is simply null.
    texture_ref reference(texture);
    if (texture && with_staging && !texture->size_staging())
        return nullptr;
    // Off the owner thread the name stays 0 here, and upload_on_owner makes it before the first
    // upload.
    if (texture && with_staging && backend_OGL.owns_context()) {
        threading::scoped_lock<threading::mutex> hold(backend_lock);
        texture->make_gl_object();
    }
    return reference;
}

bool ogl_tex::size_staging()
{
    u64 total = 0;
    if (m_target == GL_TEXTURE_3D) {
        // A 3D texture keeps its depth in m_levels, so this is slices times slice size, not a mip
        // chain.
        total = u64(level_size(m_format, m_width, m_height)) * m_levels;
    } else {
        const u32 copies = m_target == GL_TEXTURE_CUBE_MAP ? faces : 1;
        for (u32 level = 0; level < m_levels; ++level)
            total += u64(level_size(m_format, level_width(level), level_height(level))) * copies;
    }
    // Rounds up to a multiple of 16: a 4 x 4 rgba8 texture with 3 levels needs 64 + 16 + 4 = 84
    // bytes and gets 96. The limit below keeps the rounded total, and with it every offset inside
    // the copy, within 32 bits.
    total = (total + 15) & ~u64(15);
    if (total > 0xFFFFFFF0u)
        return false;
    m_staging_size = u32(total);
    return true;
}

u8* ogl_tex::staging_copy()
{
    u8* copy = m_staging.load(std::memory_order_acquire);
    if (copy || m_staging_size == 0)
        return copy;
    // Two first writers on two threads: one copy wins, the other is freed.
    u8* made = static_cast<u8*>(memory().main_zeroed(m_staging_size, "texture", true));
    // When another thread was first, the exchange fails and loads that thread's pointer into copy,
    // which is why copy is returned after the spare block is freed.
    if (!made || m_staging.compare_exchange_strong(copy, made, std::memory_order_acq_rel))
        return made;
    memory().main_realloc(made, 0, 16, "texture");
    return copy;
}

void ogl_tex::make_gl_object()
{
    // The bind below replaces the texture of the active unit, hence the dirty mark.
    backend_OGL.raise_dirty(cbackend_OGL::dirty_textures);
    glGenTextures(1, &m_name);
    glBindTexture(m_target, m_name);
    switch (m_target) {
    case GL_TEXTURE_2D:
        // Only a single-level texture that is not square is clamped: 1280 x 720 with one level
        // clamps, while 256 x 256 with one level, or 512 x 256 with a chain, repeats.
        set_wrap(m_target, m_width == m_height || m_levels != 1 ? GL_REPEAT : GL_CLAMP_TO_EDGE, false);
        set_filters(m_target, m_levels == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
        if (m_levels == 1)
            glTexParameteri(m_target, GL_TEXTURE_BASE_LEVEL, 0);
        // OpenGL's default maximum level is 1000; with a mipmap filter, a texture whose chain
        // stops before 1 x 1 would count as incomplete unless the limit is set.
        glTexParameteri(m_target, GL_TEXTURE_MAX_LEVEL, GLint(m_levels - 1));
        break;
    case GL_TEXTURE_CUBE_MAP:
        set_wrap(m_target, GL_CLAMP_TO_EDGE, true);
        set_filters(m_target, GL_LINEAR);
        glTexParameteri(m_target, GL_TEXTURE_MAX_LEVEL, GLint(m_levels - 1));
        break;
    default:
        set_wrap(m_target, GL_CLAMP_TO_EDGE, true);
        set_filters(m_target, GL_LINEAR);
    }
}

texture_ref ogl_tex::create_2d(u32 format, u32 width, u32 height, u32 levels)
{
    width = at_least(width, 1);
    height = at_least(height, 1);
    return make(GL_TEXTURE_2D, format, width, height, levels ? levels : full_chain(width, height), true);
}

texture_ref ogl_tex::create_cube(u32 format, u32 size, u32 levels)
{
    size = at_least(size, 1);
    return make(GL_TEXTURE_CUBE_MAP, format, size, size, levels ? levels : full_chain(size, size), true);
}

texture_ref ogl_tex::create_3d(u32 format, u32 width, u32 height, u32 depth)
{
    // The depth travels in the levels parameter, where the rest of the class expects it for 3D
    // textures.
    return make(GL_TEXTURE_3D, format, at_least(width, 1), at_least(height, 1), at_least(depth, 1), true);
}

texture_ref ogl_tex::create_render_target(u32 format, u32 width, u32 height, u32 depth)
{
    width = at_least(width, 1);
    height = at_least(height, 1);
    depth = at_least(depth, 1);
    const u32 target = depth > 1 ? GL_TEXTURE_3D : GL_TEXTURE_2D;
    texture_ref texture = make(target, format, width, height, depth > 1 ? depth : 1, false);
    if (!texture)
        return texture;
    if (format == pformat::readback_r32f) {
        texture->m_readback = ogl_buffer::create(GL_PIXEL_PACK_BUFFER, width * height * 4, false);
        if (!texture->m_readback)
            return nullptr;
    }
    // Made elsewhere (a start-up step on a loader thread), the target gets
    // its OpenGL name with its storage at its first use on the thread that
    // owns the context: a name asked for without that context is 0, and
    // a target of name 0 never draws.
    texture->m_storage_pending.store(true, std::memory_order_release);
    if (!backend_OGL.owns_context())
        return texture;
    threading::scoped_lock<threading::mutex> hold(backend_lock);
    backend_OGL.raise_dirty(cbackend_OGL::dirty_textures);
    // Only the name and its sampling state are made now; the pending mark stays set, so the
    // storage still waits for the first name() call.
    texture->make_target_object();
    return texture;
}

// On the owner thread, under backend_lock: the name, bound, with its
// sampling state (square depth targets are shadow maps and compare).
void ogl_tex::make_target_object() const
{
    glGenTextures(1, &m_name);
    glBindTexture(m_target, m_name);
    set_filters(m_target, GL_LINEAR);
    glTexParameteri(m_target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(m_target, GL_TEXTURE_MAX_LEVEL, 0);
    set_wrap(m_target, GL_CLAMP_TO_EDGE, m_target == GL_TEXTURE_3D);
    // This test matches the square case in render_target_storage, which chooses depth without
    // stencil; change the two together.
    if (m_format == pformat::depth24_stencil8 && m_width == m_height) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
}

// Storage made at the first use holds zeros, as the storage made at start-up
// did (the frames sample some targets before they draw them: a history
// frame, the exposure). A driver's new storage holds whatever its allocator
// hands out, zeroed pages only while the heap is young, so zeros are
// uploaded: a read-only anonymous mapping, whose pages all read as the
// system's one zero page and cost no memory (calloc would clear heap
// memory of the target's size). Only on the thread that owns the context:
// elsewhere (a loader in the link context) the use stays pending.
void ogl_tex::make_target_storage() const
{
    if (!backend_OGL.owns_context())
        return;
    threading::scoped_lock<threading::mutex> hold(backend_lock);
    // name() tested the mark without the lock, so it is tested again here in case the storage was
    // made in between.
    if (!m_storage_pending.load(std::memory_order_relaxed))
        return;
    const target_storage storage = render_target_storage(m_format, m_width, m_height);
    // A volume keeps its depth as its level count (it has one level).
    const u32 depth = m_target == GL_TEXTURE_3D ? m_levels : 1;
    // A 1920 x 1080 half-float target needs 2,073,600 x 8 = 16,588,800 bytes of zeros.
    const u64 bytes = u64(m_width) * m_height * depth * (storage.pixel_type == GL_HALF_FLOAT ? 8 : 4);
    void* zeros = mmap(nullptr, size_t(bytes), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // The mark stays set on failure, so the next name() call tries again.
    if (zeros == MAP_FAILED) {
        rlog("! render target %ux%u: no memory for its first use", m_width, m_height);
        return;
    }
    // Made from inside the device's binding of textures and targets: the
    // active unit keeps the texture it had.
    GLint bound = 0;
    glGetIntegerv(m_target == GL_TEXTURE_3D ? GL_TEXTURE_BINDING_3D : GL_TEXTURE_BINDING_2D, &bound);
    if (m_name == 0)
        make_target_object();
    glBindTexture(m_target, m_name);
    if (m_target == GL_TEXTURE_3D)
        glTexImage3D(m_target, 0, GLint(storage.internal_format), GLsizei(m_width), GLsizei(m_height),
                     GLsizei(depth), 0, storage.pixel_format, storage.pixel_type, zeros);
    else
        glTexImage2D(m_target, 0, GLint(storage.internal_format), GLsizei(m_width), GLsizei(m_height), 0,
                     storage.pixel_format, storage.pixel_type, zeros);
    glBindTexture(m_target, GLuint(bound));
    // Set after m_name and the storage exist: the release pairs with the acquire in name(), so a
    // thread that sees the mark cleared also sees the finished name.
    m_storage_pending.store(false, std::memory_order_release);
    // The mapping can go at once, since glTexImage has read the pixels by the time it returns.
    munmap(zeros, size_t(bytes));
}

ogl_tex::~ogl_tex()
{
    memory().main_realloc(m_staging.load(std::memory_order_relaxed), 0, 16, "texture");
    m_readback.reset();
    // A target that was never used on the owner thread may still have name 0, and then there is
    // nothing to delete.
    if (m_name)
        backend_OGL.release_gl_object(cbackend_OGL::delete_texture, m_name);
}

bool ogl_tex::staging_range(u32 layer, u32 level, u64& offset, u32& size) const
{
    offset = 0;
    size = 0;
    // A volume is one piece, so layer and level are ignored and the offset stays 0.
    if (m_target == GL_TEXTURE_3D) {
        size = level_size(m_format, m_width, m_height) * m_levels;
        return true;
    }
    const u32 copies = m_target == GL_TEXTURE_CUBE_MAP ? faces : 1;
    if (level >= m_levels || layer >= copies)
        return false;
    // Skips the earlier levels with all their faces, then the earlier faces of this level. In a 4
    // x 4 rgba8 cube, face 2 of level 1 lies at 6 x 64 + 2 x 16 = 416 and is 16 bytes long.
    for (u32 l = 0; l < level; ++l)
        offset += u64(level_size(m_format, level_width(l), level_height(l))) * copies;
    const u32 bytes = level_size(m_format, level_width(level), level_height(level));
    offset += u64(bytes) * layer;
    size = bytes;
    return true;
}

// Sets no open mark, so drop_staging_if_idle cannot tell that the returned pointer is in use.
u8* ogl_tex::s_access(u32 layer, u32 level, u32& size)
{
    u64 offset = 0;
    if (!staging_range(layer, level, offset, size))
        return nullptr;
    u8* copy = staging_copy();
    return copy ? copy + offset : nullptr;
}

u32 ogl_tex::s_write(u32 layer, u32 level, u32 offset, const void* data, u32 length)
{
    u64 at = 0;
    u32 size = 0;
    if (!data || !staging_range(layer, level, at, size) || offset >= size)
        return 0;
    u8* copy = nullptr;
    {
        // Fetching the copy and marking the level open happen under one lock; otherwise the owner
        // thread could free the copy between the two steps. The bytes are copied after the lock is
        // released, with the open mark keeping the copy alive.
        threading::scoped_lock<threading::spin_lock> hold(m_staging_lock);
        copy = staging_copy();
        if (!copy)
            return 0;
        // Levels from 16 up have no open bit, so writing one turns dropping off until
        // drop_staging_when_uploaded is called again.
        if (level < max_levels)
            m_open.set(open_bit(layer, level));
        else
            m_drop_staging.store(false, std::memory_order_relaxed);
    }
    // The write is cut at the end of the level: 10 bytes at offset 12 of a 16-byte level copy 4.
    // After a drop the new copy starts as zeros, so a partial write followed by an upload sends
    // zeros for the rest of the level.
    const u32 copied = length < size - offset ? length : size - offset;
    std::memcpy(copy + at + offset, data, copied);
    m_written.store(true, std::memory_order_release);
    return copied;
}

void ogl_tex::s_upload(u32 layer, u32 level)
{
    // Three cases follow: the owner thread uploads at once, another thread with a context queues
    // the upload, and a thread without one only closes the level.
    const bool deferred = !backend_OGL.owns_context();
    const bool queued = deferred && backend_OGL.has_context();
    {
        threading::scoped_lock<threading::spin_lock> hold(m_staging_lock);
        if (level < max_levels && layer < faces)
            m_open.reset(open_bit(layer, level));
        // Counted in the same locked step that closes the level, and before the upload is queued.
        // The owner thread therefore never finds the level closed with its upload uncounted, and
        // the replay cannot count down first.
        m_queued += queued ? 1 : 0;
    }
    if (deferred) {
        if (queued)
            backend_OGL.delayed_upload(this, cbackend_OGL::upload_texture, layer, level, nullptr);
        return;
    }
    upload_on_owner(layer, level);
    drop_staging_if_idle();
}

// Leaves the open marks alone: a writer may have opened the level again
// since this upload was queued.
void ogl_tex::replay_upload(u32 layer, u32 level)
{
    upload_on_owner(layer, level);
    {
        threading::scoped_lock<threading::spin_lock> hold(m_staging_lock);
        // Counted down after the upload, so the copy stays while upload_now reads it. The test
        // keeps the unsigned count from wrapping below 0.
        m_queued -= m_queued ? 1 : 0;
    }
    drop_staging_if_idle();
}

void ogl_tex::upload_on_owner(u32 layer, u32 level)
{
    backend_OGL.raise_dirty(cbackend_OGL::dirty_textures);
    threading::scoped_lock<threading::mutex> hold(backend_lock);
    if (!m_name)
        make_gl_object();
    upload_now(layer, level);
}

u32 ogl_tex::level_bytes(u32 layer, u32 level) const
{
    u64 offset = 0;
    u32 size = 0;
    return staging_range(layer, level, offset, size) ? size : 0;
}

void ogl_tex::drop_staging_if_idle()
{
    // With client storage the driver may go on reading these bytes after the upload, so the copy
    // has to stay.
    if (!m_drop_staging.load(std::memory_order_relaxed) || has_client_storage)
        return;
    u8* copy = nullptr;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_staging_lock);
        // An open level may be in the middle of a write and a queued upload still has to read the
        // copy; whichever finishes later leads to another call here.
        if (m_queued != 0 || m_open.any())
            return;
        // The pointer is taken out under the lock, so the next s_write finds null and makes a new
        // copy; the memory itself is freed after the lock is released.
        copy = m_staging.exchange(nullptr, std::memory_order_acq_rel);
    }
    memory().main_realloc(copy, 0, 16, "texture");
}

void ogl_tex::upload_now(u32 layer, u32 level)
{
    // A level never written has no staging bytes to send: its storage is
    // made with undefined contents.
    u64 offset = 0;
    u32 size = 0;
    staging_range(layer, level, offset, size);
    const u8* copy = staging();
    const u8* data = copy && size != 0 ? copy + offset : nullptr;
    const u32 internal_format = pformat::translate(m_format);
    const bool is_compressed = pformat::compressed(m_format);
    const u32 layout = upload_layout(m_format);
    glBindTexture(m_target, m_name);
    // Pixel-store state applies to later uploads too, so it is switched off again at the end;
    // otherwise the driver could hold on to memory that other callers soon free.
    if (has_client_storage)
        glPixelStorei(GL_UNPACK_CLIENT_STORAGE_APPLE, 1);
    // Any layer and level send the whole volume again, with m_levels as its depth.
    if (m_target == GL_TEXTURE_3D) {
        if (is_compressed)
            glCompressedTexImage3D(m_target, 0, internal_format, GLsizei(m_width), GLsizei(m_height),
                                   GLsizei(m_levels), 0, GLsizei(size), data);
        else
            glTexImage3D(m_target, 0, GLint(internal_format), GLsizei(m_width), GLsizei(m_height),
                         GLsizei(m_levels), 0, layout, upload_type(m_format), data);
    } else if (m_target == GL_TEXTURE_2D || m_target == GL_TEXTURE_CUBE_MAP) {
        // The six face targets are consecutive values in the order +X, -X, +Y, -Y, +Z, -Z, the
        // order of the staging layout, so layer 3 is -Y.
        const u32 target = m_target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer : m_target;
        const GLsizei width = GLsizei(level_width(level));
        const GLsizei height = GLsizei(level_height(level));
        if (is_compressed)
            glCompressedTexImage2D(target, GLint(level), internal_format, width, height, 0, GLsizei(size), data);
        else
            glTexImage2D(target, GLint(level), GLint(internal_format), width, height, 0, layout,
                         upload_type(m_format), data);
    }
    if (has_client_storage)
        glPixelStorei(GL_UNPACK_CLIENT_STORAGE_APPLE, 0);
}

} // namespace urender
