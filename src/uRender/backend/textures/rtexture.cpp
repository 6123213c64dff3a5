/*
 * Keeps one texture's surface, m_device and m_render_target, in step with what its name asks for.
 * A bind runs the m_apply delegate, which starts at apply_load and moves on to apply_normal or,
 * when there are frames, to apply_seq; unload points it back at apply_load. Loading hands plain
 * textures to the server's bind2cache and reads frame lists for animated ones, while copy_surface
 * turns any other texture into a single frame. m_flags holds the state bits together with the
 * frame period and the loaded size.
 */
#include "uRender/backend/textures/rtexture.h"

#include <cstring>

#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/strings/sz.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/textures/texture_cache.h"
#include "uRender/backend/textures/texture_sequence.h"
#include "uRender/backend/textures/texture_server.h"
#include "vEdiroz/engine/cengine.h"

u32 rtexture::corder = 0;

u32 texture_real_ms() { return engine.timing().real_ms(); }
u32 texture_game_ms() { return engine.timing().engine_time(); }

namespace {

// The size a render target is made at: a height of 1 makes the width a code
// of a screen-relative size.
void render_target_size(u32& width, u32& height)
{
    if (height != 1)
        return;
    // The code is not the divisor: on a 1920 x 1080 screen code 2 gives a quarter, 480 x 270, and
    // code 4 an eighth, 240 x 135. Code 64 does not follow the screen, and an unlisted code leaves
    // the width as it is and the height at 1.
    const u32 sw = engine.render_width, sh = engine.render_height;
    switch (width) {
    case 1: width = sw, height = sh; break;
    case 2: width = sw >> 2, height = sh >> 2; break;
    case 4: width = sw >> 3, height = sh >> 3; break;
    case 8: width = sw >> 4, height = sh >> 4; break;
    case 16: width = sw >> 5, height = sh >> 5; break;
    case 32: width = sw >> 6, height = sh >> 6; break;
    case 64: width = height = 2048; break;
    default: break;
    }
}

} // namespace

rtexture::rtexture(const str_shared& name) : m_surface_name(name)
{
    // The description has to be attached first, since animated() below reads it.
    init_handle(m_surface_name);
    m_flags &= ~flag_unstreamed;
    m_priority_time = texture_real_ms();
    set_hook(&rtexture::apply_load);
    // Animated textures do not wait for a bind: their frame list is read here, with priority 0.
    if (m_handle->animated())
        apply_load(0);
}

rtexture::~rtexture()
{
    leave_slot();
}

void rtexture::set_hook(void (rtexture::*hook)(float))
{
    if (hook == &rtexture::apply_load)
        m_apply = apply_hook::bind<&rtexture::apply_load>(this);
    else if (hook == &rtexture::apply_seq)
        m_apply = apply_hook::bind<&rtexture::apply_seq>(this);
    else
        m_apply = apply_hook::bind<&rtexture::apply_normal>(this);
}

void rtexture::init_handle(const str_shared& name)
{
    m_handle = gres_texture()->get_handle(name);
    m_flags &= ~flag_no_description;
    if (!m_handle) {
        m_flags |= flag_no_description;
        g_texture_manager->create(m_handle);
        m_handle->displacement_height = 0.005f;
        m_handle->name = name;
    }
    const bool detail = m_handle->detail_name.size() != 0;
    const bool bump = m_handle->bump_name.size() != 0;
    if (!detail && !bump) {
        m_flags &= ~flag_companions;
        return;
    }
    m_flags |= flag_companions;
    using textures::handle_def;
    if (detail) {
        // The fields count sixteenths, so 16 is a scale of 1 and 128 a scale of 8. The intensity
        // field's 63 becomes 1.5.
        m_detail_u_scale = float(m_handle->get(handle_def::det_u_field)) * 0.0625f;
        m_detail_v_scale = float(m_handle->get(handle_def::det_v_field)) * 0.0625f;
        m_detail_intensity = float(m_handle->get(handle_def::det_intensity_field)) / 63.0f * 1.5f;
    }
    if (bump) {
        const handle_def::ptr& companion = gres_texture()->get_handle(m_handle->bump_name);
        if (companion) {
            const u32 code = companion->get(handle_def::bump_height_field);
            // The parallax comes from the bump texture's description, not from this one's. A code
            // of 128 gives 0.0095 and smaller codes give more; 0 counts as 1 so that nothing is
            // divided by zero.
            m_parallax_scale = 0.0095f / (float(code ? code : 1) * 0.0078125f);
            m_displacement_height = companion->displacement_height;
        } else {
            m_parallax_scale = 0;
            m_displacement_height = 0;
            rlog("!A texture without metadata '%s' assigned as bump", m_handle->bump_name.c_str());
        }
    }
}

void rtexture::load()
{
    if (m_flags & flag_loaded)
        return;
    // Marked loaded before any work, so a load that finds nothing is not tried again until
    // something clears the flag.
    m_flags = (m_flags | flag_loaded) & ~flag_bound_externally;
    if (m_handle->name.c_str()[0] == '$') {
        m_flags |= flag_loaded | flag_bound_externally;
        return;
    }
    // A surface that was put in directly, by allocate for example, is kept and not streamed over.
    if (m_device || m_render_target)
        return;
    m_flags &= ~(flag_bound_externally | kb_mask);
    if (!m_handle->animated()) {
        gres_texture()->bind2cache(this);
        return;
    }
    load_sequence();
}

void rtexture::load_sequence()
{
    char path[vfs::path_size];
    // The list is looked up by the texture's own name; the description's name can differ when an
    // alias applies.
    sz_printf(path, sizeof(path), "content\\textures\\%s.ani", m_surface_name.c_str());
    m_flags &= ~flag_cycled;
    gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen(path);
    if (!file)
        return;
    textures::sequence_def sequence;
    textures::read_sequence(*file, path, sequence);
    if (sequence.cycled)
        m_flags |= flag_cycled;
    set_period(sequence.period);
    for (const str_shared& frame : sequence.frames) {
        urender::texture_ptr handle;
        urender::create_as_file(handle, frame.c_str());
        // A frame that fails ends the list, and the shorter sequence is what plays.
        if (!handle || !grown(m_frames.push_back(handle), "texture frames"))
            break;
    }
}

void rtexture::apply_load(float p)
{
    load();
    // Chosen after load(), which may have added frames, then called at once so that this bind's
    // priority counts too.
    set_hook(m_frames.size() ? &rtexture::apply_seq : &rtexture::apply_normal);
    m_apply(p);
}

void rtexture::apply_normal(float p)
{
    const u32 now = texture_real_ms();
    // The decayed value is stored with a new time, so decay compounds between binds: 8 becomes 4
    // after one second and 2 after another, where a single bind after two seconds would give 2.67.
    const float decayed = m_priority / (float(now - m_priority_time) / 1000.0f + 1.0f);
    m_priority = decayed > p ? decayed : p;
    m_priority_time = now;
}

void rtexture::apply_seq(float p)
{
    // A frame may be a sequence or an alias itself, and content can make a
    // cycle of them (a texture showing itself): the frame is applied
    // outside this texture's lock, and a chain deeper than any real one
    // stops there.
    constexpr int deepest_chain = 4;
    // Shared by all textures on the thread; the fifth nested call returns at once.
    static thread_local int depth = 0;
    if (depth >= deepest_chain)
        return;
    // Holds the frame after the lock is gone, when a copy_surface elsewhere may already have
    // cleared m_frames.
    urender::texture_ptr shown;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_sequence_lock);
        const u32 n = m_frames.size();
        if (n == 0)
            return;
        // A period of 0 cannot be stored (see texture_sequence.h); guard anyway.
        const u32 k = texture_game_ms() / (period() ? period() : 2);
        u32 index = k % n;
        if (m_flags & flag_cycled) {
            // A cycled sequence runs forward and back, showing each end twice in a row. With 4
            // frames, a period of 100 and a time of 650, k is 6: cycled play shows frame 1, plain
            // play frame 2.
            const u32 m = k % (2 * n);
            index = m < n ? m : 2 * n - 1 - m;
        }
        shown = m_frames[index];
    }
    rtexture* frame = static_cast<rtexture*>(shown.get());
    ++depth;
    frame->apply(p);
    --depth;
    // Copied after the frame's apply, which may have just loaded or changed its surface.
    if (frame != this)
        gpu_resources_copy(*frame);
}

void rtexture::unload()
{
    if (!(m_flags & flag_loaded) || (m_flags & flag_bound_externally))
        return;
    m_flags &= ~flag_loaded;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_sequence_lock);
        m_frames.clear();
        // The kept surface goes with the frames, so an unloaded alias comes back as its own
        // content.
        m_own = {};
    }
    // load() stops early while a surface is held, so both handles must go for the next bind to
    // load anything.
    gpu_resources_release();
    set_hook(&rtexture::apply_load);
    leave_slot();
}

void rtexture::leave_slot()
{
    if (m_slot)
        m_slot->drop(this);
}

void rtexture::reload()
{
    if (!(m_flags & flag_loaded) || (m_flags & flag_bound_externally) || m_rt_number || m_render_target)
        return;
    if (std::strstr(m_surface_name.c_str(), "_streamer"))
        return;
    unload();
}

void rtexture::get_bounds(u32& width, u32& height, u32& resident)
{
    if (m_rt_number) {
        width = m_rt_width;
        height = m_rt_height;
        resident = m_device ? width : 0;
        return;
    }
    width = m_handle->width();
    height = m_handle->height();
    // A 2048 texture still in a 64 slot reports 2048 as its width and 64 as resident.
    resident = m_slot ? m_slot->size() : m_device ? width : 0;
}

void rtexture::copy_surface(urender::texture* other)
{
    if (!other)
        return;
    if (other == this) {
        show_own_surface();
        return;
    }
    threading::scoped_lock<threading::spin_lock> hold(m_sequence_lock);
    // Must come before the clear: keep_own_surface takes an empty frame list to mean that the
    // texture still shows itself.
    keep_own_surface();
    m_frames.clear();
    // Without room for the frame the texture keeps the surface it has.
    if (!grown(m_frames.push_back(urender::texture_ptr(other)), "texture frames"))
        return;
    set_hook(&rtexture::apply_seq);
    // One frame is index 0 at any period; 2 is the smallest value that is not stored as 0.
    set_period(2);
}

// What a loaded texture showed of its own before it first became an alias,
// so that it can show it again (the frames' copies replace the device
// texture). Under the sequence lock.
void rtexture::keep_own_surface()
{
    if (!m_frames.empty() || m_own.kept || !(m_flags & flag_loaded))
        return;
    m_own = {m_device, m_render_target, true};
}

// A texture made to show itself would be a cycle that shows nothing: it
// shows its own surface again instead, the one it kept, or loads it at the
// next bind when it had none.
void rtexture::show_own_surface()
{
    if (m_flags & flag_bound_externally)
        return;
    own_surface own;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_sequence_lock);
        if (m_frames.empty())
            return;
        m_frames.clear();
        // Moved out under the lock and put back after it, leaving m_own empty for the next alias.
        own = static_cast<own_surface&&>(m_own);
        m_own = {};
    }
    if (own.kept) {
        m_device = own.device;
        m_render_target = own.target;
        set_hook(&rtexture::apply_normal);
        return;
    }
    m_flags &= ~flag_loaded;
    gpu_resources_release();
    leave_slot();
    set_hook(&rtexture::apply_load);
}

void rtexture::gpu_resources_copy(const rtexture& other)
{
    // Shares the other texture's handles; no pixels are copied and m_slot stays as it was.
    m_device = other.m_device;
    m_render_target = other.m_render_target;
}

void rtexture::gpu_resources_release()
{
    m_device.reset();
    m_render_target.reset();
}

void rtexture::set_loaded_kb(u32 kb)
{
    // Sizes above 16383 KB are stored as 16383, since a larger number would spill into the flag
    // bits above the field.
    m_flags = (m_flags & ~kb_mask) | ((kb > 0x3FFF ? 0x3FFF : kb) << kb_shift);
}

void rtexture::allocate(u32 format, u32 width, u32 height, u32 depth, const void* data)
{
    urender::texture_dims dims;
    dims.width = width;
    dims.height = height;
    dims.depth_or_kind = s32(depth);
    m_device = backend_OGL.create_mutable_texture(format, dims, data);
}

void rtexture::allocate_rt(u32 format, u32 width, u32 height, u32 depth)
{
    // A second call changes nothing until reset_begin has released the target.
    if (m_render_target)
        return;
    // The request is kept as asked (a size code stays a code), so that a
    // reset makes the target again at the new screen's size.
    m_rt_request = {format, width, height, depth};
    render_target_size(width, height);
    using textures::handle_def;
    m_handle->set(handle_def::format_field, format);
    m_flags |= flag_loaded;
    // Each creation takes a new number, a reset included, so corder is not a count of live
    // targets.
    m_rt_number = ++corder;
    m_rt_width = width;
    m_rt_height = height;
    rlog("* [render] RT create: [%X, %dx%dx%d]", format, width, height, depth);
    urender::texture_dims dims;
    dims.width = width;
    dims.height = height;
    dims.depth_or_kind = s32(depth);
    urender::render_target_pair pair = backend_OGL.create_renderable_tex(format, dims);
    m_device = pair.texture;
    m_render_target = pair.target;
}

void rtexture::reset_begin()
{
    if (!m_render_target)
        return;
    // The number and the request survive, and reset_end makes the target again from them.
    gpu_resources_release();
    m_flags &= ~flag_loaded;
}

void rtexture::reset_end()
{
    if (!m_rt_number)
        return;
    allocate_rt(m_rt_request.format, m_rt_request.width, m_rt_request.height, m_rt_request.depth);
}
