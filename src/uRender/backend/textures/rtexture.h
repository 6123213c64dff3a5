#pragma once
// rtexture: the render side of every texture the renderer draws with.
//
// Only the texture server (texture_server.h) makes them, always by name. A
// texture attaches the description of its name (handle_def.h; a private
// 1 x 1 one when there is none) and stays cheap until it is first bound:
// then it loads itself lazily, into the streaming cache (texture_cache.h),
// or whole from its DDS file, or, for names beginning with "$", by taking
// the device texture its owner puts into it. It can also be an animated
// sequence of other textures (".ani" files), an alias of another texture
// (copy_surface) or a render target whose size follows the screen.
//
// Each bind for a draw calls apply(p) with the draw's streaming priority:
// the first call loads and switches the hook to apply_normal (a decaying
// maximum of the priorities: halved after one second, a third after two)
// or apply_seq (shows the frame of the moment and passes the priority on).
//
// Threads: made, loaded, bound and unloaded on the main thread (the command
// replay runs there); the sequence lock guards the frames against a
// concurrent copy_surface. Counts are atomic because handles are released
// on the streaming threads too.

#include "core/containers/u_vector.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/mutex.h"
#include "uRender/backend/textures/handle_def.h"
#include "uRender/backend/textures/ogl_tex.h"
#include "uRender/front/texture.h"

namespace textures {
class cslot;
class server;
} // namespace textures

class rtexture;
using rtexture_ref = gtl::intrusive_ptr<rtexture>;

class rtexture final : public urender::texture {
public:
    using apply_hook = fastdelegate::FastDelegate<void(float)>;

    // Bits of flags().
    static constexpr u32 flag_loaded = 1u << 0;
    static constexpr u32 flag_bound_externally = 1u << 1;
    static constexpr u32 flag_companions = 1u << 2;  // a bump or detail name
    static constexpr u32 flag_cycled = 1u << 3;
    static constexpr u32 flag_unstreamed = 1u << 4;
    static constexpr u32 flag_no_description = 1u << 31;
    static constexpr u32 period_shift = 5;
    static constexpr u32 period_mask = 0x7Fu << period_shift;
    static constexpr u32 kb_shift = 12;
    static constexpr u32 kb_mask = 0x3FFFu << kb_shift;

    explicit rtexture(const str_shared& name);
    ~rtexture() override;

    // ---- urender::texture ----
    const str_shared& surface_name() const override { return m_surface_name; }
    const str_shared& handle_name() const override { return m_handle->name; }
    void get_bounds(u32& width, u32& height, u32& resident) override;
    // Itself: shows its own surface again (see show_own_surface).
    void copy_surface(urender::texture* other) override;
    bool described() const override { return (m_flags & flag_no_description) == 0; }
    u32 average_color() const override { return m_handle->average_color; }
    void force_priority(float p) override { apply_load(p); }

    // The device's bind: one indirect call.
    void apply(float p) { m_apply(p); }
    void apply_load(float p);
    void apply_seq(float p);
    void apply_normal(float p);

    // Attaches the description of the name (aliases apply) and fills the
    // detail and bump values from it.
    void init_handle(const str_shared& name);
    void load();
    // Releases what the texture shows (not for externally bound textures);
    // the next bind loads it again.
    void unload();
    // unload() for ordinary textures; placeholders and render targets stay.
    void reload();

    void gpu_resources_copy(const rtexture& other);
    void gpu_resources_release();
    // The device texture made directly from data (no mip chain).
    void allocate(u32 format, u32 width, u32 height, u32 depth, const void* data);
    // Makes the texture a render target; a height of 1 makes the width a
    // code of a size relative to the screen.
    void allocate_rt(u32 format, u32 width, u32 height, u32 depth);
    void reset_begin();
    void reset_end();

    u32 flags() const { return m_flags; }
    // The frame period in milliseconds.
    u32 period() const { return (m_flags >> 4) & 0xFE; }
    float priority() const { return m_priority; }
    u32 priority_time() const { return m_priority_time; }
    void set_priority(float p, u32 time)
    {
        m_priority = p;
        m_priority_time = time;
    }
    const textures::handle_def::ptr& description() const { return m_handle; }
    urender::ogl_tex* device_texture() const { return m_device.get(); }
    urender::ogl_tex* render_target() const { return m_render_target.get(); }
    textures::cslot* slot() const { return m_slot; }
    u32 rt_number() const { return m_rt_number; }
    u32 frame_count() const { return m_frames.size(); }
    float detail_u_scale() const { return m_detail_u_scale; }
    float detail_v_scale() const { return m_detail_v_scale; }
    float detail_intensity() const { return m_detail_intensity; }
    float parallax_scale() const { return m_parallax_scale; }
    float displacement_height() const { return m_displacement_height; }

    // ---- for the texture server and its cache ----
    void set_flags(u32 flags) { m_flags = flags; }
    // Takes a device texture (a cache slot's, a whole DDS file's, one of
    // the server's own) and the slot it lives in (null outside the cache).
    void set_device_texture(urender::ogl_tex* texture, textures::cslot* slot)
    {
        m_device = texture;
        m_slot = slot;
    }
    // The loaded file's size in KB, kept in 14 bits.
    void set_loaded_kb(u32 kb);
    u32 loaded_kb() const { return (m_flags & kb_mask) >> kb_shift; }

    // The render-target ordinals handed out so far.
    static u32 corder;

private:
    void set_hook(void (rtexture::*)(float));
    void load_sequence();
    void keep_own_surface();
    void show_own_surface();
    void set_period(u32 milliseconds) { m_flags = (m_flags & ~period_mask) | ((milliseconds >> 1) << period_shift); }
    void leave_slot();

    textures::handle_def::ptr m_handle;
    textures::cslot* m_slot = nullptr;
    urender::texture_ref m_device;
    urender::texture_ref m_render_target;
    apply_hook m_apply;
    float m_priority = 0;
    u32 m_priority_time = 0;
    u32 m_flags = 0;
    str_shared m_surface_name;
    float m_detail_u_scale = 8.0f;
    float m_detail_v_scale = 8.0f;
    float m_parallax_scale = 0.1f;
    float m_detail_intensity = 1.0f;
    float m_displacement_height = 0;
    u_vector<urender::texture_ptr> m_frames;
    // The texture's own surface while it shows another (copy_surface).
    struct own_surface {
        urender::texture_ref device;
        urender::texture_ref target;
        bool kept = false;
    } m_own;
    u32 m_rt_number = 0;
    // A render target's request as asked (its width may be a size code) and
    // the size it was made at.
    struct rt_request {
        u32 format = 0, width = 0, height = 0, depth = 0;
    } m_rt_request;
    u32 m_rt_width = 0;
    u32 m_rt_height = 0;
    threading::spin_lock m_sequence_lock;
};

// The engine's clocks as the textures read them: real time for priorities,
// game time for sequences (milliseconds).
u32 texture_real_ms();
u32 texture_game_ms();
