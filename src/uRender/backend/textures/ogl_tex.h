#pragma once
// urender::ogl_tex: a GPU texture with its staging copy in main memory.
//
// Sampled textures (2D, cube map, 3D) keep a staging copy of every level
// (tag "texture", 16-byte aligned): loaders write a level there, then ask
// for its upload (s_upload), which copies it to OpenGL directly on the
// thread that owns the context or at the next replay from any other thread.
// Render targets have no staging copy; a read-back target (format 16) has a
// pixel-pack buffer that lock_surface maps.
//
// Nothing is spent before it is needed: a texture is made with its OpenGL
// name and parameters only. Its staging copy is made by the first s_access
// (a loader about to write), zero-filled from pages the system hands out
// untouched, so only the levels written cost memory; the OpenGL storage of
// a level is made by its first upload. A texture that is never filled (a
// cache slot no texture has reached yet) costs a few words and a name. A
// render target's storage is made at its first use (the first name() call:
// bound as a target or a texture, or read), so a target the frames never
// draw or sample (a shadow map of a level without sun, a second history
// frame) costs no memory; the driver would zero it at once.
//
// Staging layouts: 2D, levels 0 to n-1 back to back; cube map, for each
// level its six faces (+X, -X, +Y, -Y, +Z, -Z); 3D, one level of depth
// slices. Level sizes follow level_size; every level side is at least 1.
//
// The last reference frees the staging copy and the read-back buffer and
// deletes the OpenGL texture (on the owner thread, else at the next replay).
// A texture whose loaders never read its copy back (the sky and environment
// cubes, the light map) can give it back sooner: once marked with
// drop_staging_when_uploaded, the copy goes as soon as every level written
// into it (through s_write) has been uploaded, and the next write makes a
// fresh one. A driver that keeps the bytes it was given (client storage)
// keeps the copy.
//
// Threads: staging writes are not locked (a loader writes a level, then asks
// for its upload); creation and owner-thread uploads hold backend_lock. A
// texture whose copy is dropped is written through s_write only: under
// m_staging_lock, s_write marks its level open before the bytes go in and
// s_upload closes it (and counts a deferred upload); the owner thread frees
// the copy, under that lock, only with no level open and no upload waiting.
// name() makes a render target's storage only on the thread that owns the
// context, under backend_lock (its pending mark is that thread's); on any
// other thread it only reads the name.

#include <atomic>
#include <bitset>

#include "core/threading/mutex.h"
#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/backend/device/ogl_resource.h"

namespace urender {

class ogl_tex;
using texture_ref = gtl::intrusive_ptr<ogl_tex>;

class ogl_tex final : public ogl_resource {
public:
    static constexpr u32 faces = 6;

    // Bytes of one level of w x h texels of `format`: DXT1 W x H / 2, DXT5
    // W x H (W, H at least 4), formats 2 and 3 four bytes a texel, 4 two,
    // 11 one; every other format 0.
    static u32 level_size(u32 format, u32 width, u32 height);
    // Levels of the full chain: halvings until both sides reach 1, plus 1.
    static u32 full_chain(u32 width, u32 height);

    // The makers; each holds backend_lock and returns null when memory is
    // short. levels 0 asks for the full chain.
    static texture_ref create_2d(u32 format, u32 width, u32 height, u32 levels);
    static texture_ref create_cube(u32 format, u32 size, u32 levels);
    static texture_ref create_3d(u32 format, u32 width, u32 height, u32 depth);
    // A render target; with depth above 1 a 3D texture, bound as a layered
    // target (a draw chooses the slice in its vertex shader).
    static texture_ref create_render_target(u32 format, u32 width, u32 height, u32 depth = 1);

    ~ogl_tex() override;

    // The OpenGL name; a render target's storage is made first when this is
    // its first use.
    u32 name() const
    {
        if (m_storage_pending.load(std::memory_order_acquire))
            make_target_storage();
        return m_name;
    }
    // Whether the OpenGL storage exists (a render target's first use made it).
    bool storage_made() const { return !m_storage_pending.load(std::memory_order_acquire); }
    u32 target() const { return m_target; }
    u32 format() const { return m_format; }
    u32 width() const { return m_width; }
    u32 height() const { return m_height; }
    // Levels; the depth for a 3D texture.
    u32 levels() const { return m_levels; }
    // The staging copy, null until the first s_access made it.
    u8* staging() const { return m_staging.load(std::memory_order_acquire); }
    u32 staging_size() const { return m_staging_size; }
    ogl_buffer* readback() const { return m_readback.get(); }
    u32 level_width(u32 level) const;
    u32 level_height(u32 level) const;

    // The staging address of (layer, level) and its byte size: for a cube
    // map face `layer` of that level, for a 3D texture the whole volume.
    // Null with size 0 outside the texture. The first call makes the staging
    // copy (any thread; null, with the size set, when memory is short).
    u8* s_access(u32 layer, u32 level, u32& size);
    // The byte size of (layer, level); 0 outside the texture.
    u32 level_bytes(u32 layer, u32 level) const;
    // Uploads one level from the staging copy (deferred off the owner thread).
    void s_upload(u32 layer, u32 level);
    // Copies `length` bytes at `offset` of (layer, level) into the staging
    // copy (made first if need be), as far as the level reaches; answers the
    // bytes copied (0 outside the texture or without memory). The level
    // stays open until its s_upload.
    u32 s_write(u32 layer, u32 level, u32 offset, const void* data, u32 length);
    // The staging copy goes once nothing written waits for an upload.
    void drop_staging_when_uploaded() { m_drop_staging.store(true, std::memory_order_relaxed); }
    // Whether s_write has ever been given bytes for this texture.
    bool written() const { return m_written.load(std::memory_order_acquire); }
    // The deferred upload of s_upload from another thread, on the owner
    // thread (the device's replay).
    void replay_upload(u32 layer, u32 level);

private:
    ogl_tex(u32 target, u32 format, u32 width, u32 height, u32 levels)
        : m_target(target), m_format(format), m_width(width), m_height(height), m_levels(levels)
    {
    }
    static texture_ref make(u32 target, u32 format, u32 width, u32 height, u32 levels, bool with_staging);
    // The staging copy's size; false when it cannot be addressed.
    bool size_staging();
    // Where (layer, level) lies in the staging copy; false outside.
    bool staging_range(u32 layer, u32 level, u64& offset, u32& size) const;
    u8* staging_copy();
    void make_gl_object();
    void make_target_storage() const;
    void make_target_object() const;
    void upload_now(u32 layer, u32 level);
    // On the owner thread: the GL object if need be, then the level.
    void upload_on_owner(u32 layer, u32 level);
    // On the owner thread: frees a copy marked to go when nothing waits.
    void drop_staging_if_idle();
    static u32 open_bit(u32 layer, u32 level) { return layer * max_levels + level; }

    // Mutable: a render target made off the owner thread is named at its
    // first use (name()).
    mutable u32 m_name = 0;
    u32 m_target;
    u32 m_format;
    u32 m_width;
    u32 m_height;
    u32 m_levels;
    std::atomic<u8*> m_staging{nullptr};
    u32 m_staging_size = 0;
    buffer_ref m_readback;
    // A render target whose storage its first use makes: set at creation,
    // cleared by the owner thread under backend_lock, read by any thread.
    mutable std::atomic<bool> m_storage_pending{false};
    // Dropping the copy (see the header's comment): the levels written and
    // not yet handed to s_upload, one bit per (layer, level), and the
    // uploads queued for the replay, under m_staging_lock.
    static constexpr u32 max_levels = 16;
    threading::spin_lock m_staging_lock;
    std::bitset<faces * max_levels> m_open;
    u32 m_queued = 0;
    std::atomic<bool> m_drop_staging{false};
    std::atomic<bool> m_written{false};
};

} // namespace urender
