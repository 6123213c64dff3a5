// The texture server's own device textures: the level's light map, the two
// sky cubes with their lighting coefficients, the environment cube and the
// colour-grading volume.
//
// Files are read piece by piece on the streaming threads straight into the
// device textures' storage. The colour-grade tables are different: the task
// that builds the volume reads them every frame, so a table is read into a
// buffer of its own and installed on the main thread by generate(), after
// the previous task has ended.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/fs/streaming.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/strings/sz.h"
#include "core/threading/thread.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/textures/cubemap_pieces.h"
#include "uRender/backend/textures/piece_fill.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"

namespace textures {

struct colorgrade_delivery {
    u32 load = 0;
    u32 bytes = 0;
    u8 table[server::colorgrade_bytes];
};

namespace {

constexpr const char* textures_folder = "content\\textures\\";
constexpr const char* colorgrade_folder = "content\\cc\\";

// The level's light map: the whole file is level 0 of the light-map texture.
class lmap_streamer final : public streaming::wi {
public:
    lmap_streamer(const str_shared& path, urender::ogl_tex* target) : wi(path), m_target(target) {}

    void _download() override
    {
        const u32 size = m_target ? m_target->level_bytes(0, 0) : 0;
        if (size == 0)
            return;
        m_fill = piece_fill(size);
        vfs::rbuffered(m_name.c_str(), vfs::block_callback::bind<&lmap_streamer::execute>(this));
    }
    void _decompress() override {}
    void commit() override
    {
        // Nothing delivered: a missing file, which leaves the map as it was.
        if ((!m_fill.whole() || m_fill.extra()) && (m_fill.written() || m_fill.extra()))
            rlog("! light map '%s': %u bytes of %u", m_name.c_str(), m_fill.written() + m_fill.extra(),
                 m_fill.capacity());
    }

private:
    bool execute(void*& piece, unsigned long length)
    {
        const piece_fill::place at = m_fill.next(length);
        if (at.length)
            backend_OGL.load_surface_partial(m_target.get(), 0, 0, piece, at.length, at.offset);
        return true;
    }

    urender::texture_ref m_target;
    piece_fill m_fill{0};
};

// A cube DDS file into a cube texture.
class cubemap_streamer final : public streaming::wi {
    static urender::cubemap_pieces::target shape_of(const urender::ogl_tex* cube)
    {
        if (!cube)
            return {};
        return {cube->width(), cube->format(), cube->levels()};
    }

public:
    cubemap_streamer(const str_shared& path, urender::ogl_tex* target)
        : wi(path), m_target(target), m_pieces(m_name.c_str(), shape_of(target))
    {
    }

    void _download() override
    {
        if (m_target)
            vfs::rbuffered(m_name.c_str(), vfs::block_callback::bind<&cubemap_streamer::execute>(this));
    }
    void _decompress() override {}

private:
    bool execute(void*& piece, unsigned long length)
    {
        const u32 bytes = u32(std::min<unsigned long>(length, 0xFFFFFFFFu));
        return m_pieces.feed(static_cast<const u8*>(piece), bytes,
                             urender::cubemap_pieces::sink::bind<&cubemap_streamer::write>(this));
    }
    void write(u32 face, u32 level, const u8* data, u32 length, u32 offset)
    {
        backend_OGL.load_surface_partial(m_target.get(), face, level, data, length, offset);
    }

    urender::texture_ref m_target;
    urender::cubemap_pieces m_pieces;
};

// A colour-grade table into a buffer of its own, handed to the server on
// commit. Only a whole table is installed.
class colorgrade_streamer final : public streaming::wi {
public:
    colorgrade_streamer(const str_shared& path, u32 load) : wi(path), m_delivery(new colorgrade_delivery)
    {
        m_delivery->load = load;
    }
    ~colorgrade_streamer() override { delete m_delivery; }

    void _download() override
    {
        vfs::rbuffered(m_name.c_str(), vfs::block_callback::bind<&colorgrade_streamer::execute>(this));
    }
    void _decompress() override {}
    void commit() override
    {
        if (m_fill.extra())
            rlog("! colour grade '%s': %u bytes past the table dropped", m_name.c_str(), m_fill.extra());
        if (m_fill.written() == 0)
            return;
        if (!m_fill.whole()) {
            rlog("! colour grade '%s': %u bytes of %u, not used", m_name.c_str(), m_fill.written(),
                 server::colorgrade_bytes);
            return;
        }
        m_delivery->bytes = m_fill.written();
        gres_texture()->deliver_colorgrade(m_delivery);
        m_delivery = nullptr;
    }

private:
    bool execute(void*& piece, unsigned long length)
    {
        m_fill.copy(m_delivery->table, piece, length);
        return true;
    }

    colorgrade_delivery* m_delivery;
    piece_fill m_fill{server::colorgrade_bytes};
};

void queue(streaming::wi* item)
{
    if (g_streamer)
        g_streamer->add(item);
    else
        delete item;
}

const urender::environment_state& environment_or_none()
{
    static const urender::environment_state none;
    const urender::environment_state* environment = urender::scene_environment();
    return environment ? *environment : none;
}

} // namespace

// ---- loads ---------------------------------------------------------------------------

bool read_sky_coefficients(vfs::ireader& file, server::sh_set& out)
{
    file.seek(0);
    if (u64(file.size()) < server::sh_file_bytes)
        return false;
    return file.r(&out, server::sh_file_bytes);
}

void server::load_lmap(const char* level_folder)
{
    char path[vfs::path_size];
    sz_printf(path, sizeof(path), "%slevel.lmap_pc", level_folder ? level_folder : "");
    queue(new lmap_streamer(str_shared(path), m_lmap.get()));
}

void server::load_skybox(const char* sky, const char* coefficients)
{
    const char* name = sky ? sky : "";
    rlog("* loading skybox + env + spec: %s%s", textures_folder, name);
    char path[vfs::path_size];
    sz_printf(path, sizeof(path), "%s%s.dds", textures_folder, name);
    const str_shared file(path);
    if (m_sky2 && m_sky2_file == file) {
        // Both handles show the one copy: the same pixels as a second
        // read of the file into the other cube, whose memory goes.
        m_sky = m_sky2;
        m_sky_file = file;
    } else {
        // A shared cube stays the previous sky; the new one needs a cube of
        // its own (the menu level keeps what it has, below).
        if (m_sky && m_sky == m_sky2 && !(m_menu_level && m_sky2->written())) {
            m_sky2 = sky_cube();
            m_sky2_file = str_shared::empty;
        } else {
            m_sky.swap(m_sky2);
            std::swap(m_sky_file, m_sky2_file);
        }
        // The menu level keeps the skies it has; a cube no sky has reached
        // yet (a start straight into the menu level) still takes this one,
        // or the sky would stay black.
        const bool cube_filled = m_sky2 && m_sky2->written();
        if (!m_menu_level || !cube_filled) {
            queue(new cubemap_streamer(file, m_sky2.get()));
            m_sky2_file = file;
        }
    }
    static_rebind();
    if (!m_sky)
        create_texture("$skybox")->set_device_texture(m_sky2.get(), nullptr);
    m_sh_current = {};
    {
        threading::scoped_lock<threading::spin_lock> hold(m_env_lock);
        m_sh_output = {};
    }

    sz_printf(path, sizeof(path), "%s%s.dc", textures_folder, coefficients ? coefficients : name);
    const str_shared interned(path);
    const sky_file* found = std::lower_bound(m_sky_files.begin(), m_sky_files.end(), interned,
                                             [](const sky_file& file, const str_shared& key) { return file.path < key; });
    if (found == m_sky_files.end() || !(found->path == interned) || !found->reader) {
        rlog("!!A Cannot find dc file [%s]. Open and save texture!", path);
        return;
    }
    if (!read_sky_coefficients(*found->reader, m_sh_current))
        rlog("!!A dc file [%s]: %u bytes of %u, coefficients left at 0", path, u32(found->reader->size()),
             sh_file_bytes);
}

void server::load_envmap(const char* name)
{
    if (!name || !*name) {
        rlog("!A Invalid or empty envmap assigned: '%s'", name ? name : "");
        return;
    }
    rlog("* loading envmap: %s%s", textures_folder, name);
    char path[vfs::path_size];
    sz_printf(path, sizeof(path), "%s%s.dds", textures_folder, name);
    queue(new cubemap_streamer(str_shared(path), m_env.get()));
    m_envmap_loaded = str_shared(name);
}

void server::set_envmap(const char* name, const float colour[4])
{
    str_shared wanted(name ? name : "");
    threading::scoped_lock<threading::spin_lock> hold(m_env_lock);
    std::swap(m_envmap_wanted, wanted);
    std::memcpy(m_env_color, colour, sizeof(m_env_color));
}

str_shared server::envmap_wanted() const
{
    threading::scoped_lock<threading::spin_lock> hold(m_env_lock);
    return m_envmap_wanted;
}

void server::env_color(float out[4]) const
{
    threading::scoped_lock<threading::spin_lock> hold(m_env_lock);
    std::memcpy(out, m_env_color, sizeof(m_env_color));
}

server::sh_set server::sh_output() const
{
    threading::scoped_lock<threading::spin_lock> hold(m_env_lock);
    return m_sh_output;
}

bool server::load_colorgrade(const char* name)
{
    const bool given = name && *name;
    const char* used = given ? name : "default";
    m_colorgrade_name = str_shared(used);
    rlog("* loading colorgrade: %s%s", colorgrade_folder, used);
    wait_generate();
    std::swap(m_work_buffers[1], m_work_buffers[2]);
    char path[vfs::path_size];
    sz_printf(path, sizeof(path), "%s%s.cc", colorgrade_folder, used);
    queue(new colorgrade_streamer(str_shared(path), ++m_colorgrade_load));
    return given;
}

void server::deliver_colorgrade(colorgrade_delivery* delivery)
{
    delete m_delivery;
    m_delivery = delivery;
}

void server::install_colorgrade()
{
    if (!m_delivery)
        return;
    if (m_delivery->load == m_colorgrade_load && m_work_buffers[2])
        std::memcpy(m_work_buffers[2], m_delivery->table, colorgrade_bytes);
    delete m_delivery;
    m_delivery = nullptr;
}

// ---- per frame -------------------------------------------------------------------------

void server::generate()
{
    if (engine.frame() == m_generated_frame)
        return;
    m_generated_frame = engine.frame();
    generate_frame();
}

void server::generate_frame()
{
    sph_update();
    wait_generate();
    if (m_grading_done) {
        // The volume of the last task goes up here, on the thread that owns
        // the context, before the next task writes the output again.
        m_grading_done = false;
        backend_OGL.load_surface_from_RAM(m_colorgrade.get(), 0, 0, m_work_buffers[0], colorgrade_bytes);
    }
    install_colorgrade();
    if (g_render->is_video_playing() || !m_work_buffers[0] || !m_colorgrade)
        return;
    const urender::camera_state& camera = urender::scene_camera();
    const float stereo = 1.0f;
    grading_inputs& in = m_grading_inputs;
    in.previous = m_work_buffers[1];
    in.current = m_work_buffers[2];
    in.blend = environment_or_none().colorgrade_blend;
    for (u32 i = 0; i < 3; ++i) {
        in.grey_weights[i] = camera.grey_weights[i];
        in.multiplier[i] = camera.color_multiplier[i] * stereo;
        in.offset[i] = camera.color_offset[i];
    }
    in.grey_amount = camera.grey_amount;
    m_grading.store(true, std::memory_order_release);
    engine.pool().add(threading::taskpool::job::bind<&server::generate_textures_task>(this));
}

void server::wait_generate()
{
    while (m_grading.load(std::memory_order_acquire))
        if (!engine.pool().help())
            threading::yield(0);
}

void server::generate_textures_task()
{
    grade(m_grading_inputs, m_work_buffers[0]);
    m_grading_done = true;
    m_grading.store(false, std::memory_order_release);
}

// The camera's vectors act with red and blue exchanged: red on byte 2.
void server::grade(const grading_inputs& in, u8* out)
{
    const float weights[4] = {in.grey_weights[2], in.grey_weights[1], in.grey_weights[0], 0};
    const float multiplier[4] = {in.multiplier[2], in.multiplier[1], in.multiplier[0], 1};
    const float offset[4] = {in.offset[2], in.offset[1], in.offset[0], 0};
    for (u32 z = 0; z < 16; ++z)
        for (u32 y = 0; y < 16; ++y)
            for (u32 x = 0; x < 16; ++x) {
                const u32 at = 4 * (x + 16 * y + 256 * z);
                const float identity[4] = {(float(x) + 0.5f) / 16, (float(y) + 0.5f) / 16,
                                           (float(z) + 0.5f) / 16, 0};
                float v[4];
                for (u32 b = 0; b < 4; ++b) {
                    const float previous = in.previous[at + b];
                    const float mixed = previous + (float(in.current[at + b]) - previous) * in.blend;
                    v[b] = mixed * 2 / 255 - 1 + identity[b];
                }
                const float grey = v[0] * weights[0] + v[1] * weights[1] + v[2] * weights[2];
                for (u32 b = 0; b < 4; ++b) {
                    v[b] += (grey - v[b]) * in.grey_amount;
                    v[b] = v[b] * multiplier[b] + offset[b];
                    const float byte = (v[b] - identity[b]) * 127 + 127;
                    out[at + b] = u8(std::clamp(byte, 0.0f, 255.0f));
                }
            }
}

// The band-1 terms of both coefficient sets turn with the camera and the
// sky's rotation; the output blends the two by the environment's factor.
void server::sph_update()
{
    const urender::environment_state& e = environment_or_none();
    const _matrix& view = urender::scene_camera().view;
    const float c = std::cos(e.sky_rotation), s = std::sin(e.sky_rotation);
    const _vector& r0 = view.i;
    const _vector& r2 = view.k;
    const float axes[3][3] = {{c * r0.x - s * r2.x, c * r0.y - s * r2.y, c * r0.z - s * r2.z},
                              {view.j.x, view.j.y, view.j.z},
                              {s * r0.x + c * r2.x, s * r0.y + c * r2.y, s * r0.z + c * r2.z}};
    auto rotate = [&axes](const float* k, float* r) {
        const float d[3] = {k[3], k[1], k[2]};
        for (u32 i = 0; i < 3; ++i)
            r[i] = d[0] * axes[0][i] + d[1] * axes[1][i] + d[2] * axes[2][i];
    };
    const float* hemi = e.override_active ? e.override_hemi : e.hemi_color;
    sh_set output = {};
    for (u32 k = 0; k < 3; ++k) {
        float previous[4], current[4], r[3];
        previous[0] = m_sh_previous.channel[k][0];
        current[0] = m_sh_current.channel[k][0];
        rotate(m_sh_previous.channel[k], r);
        previous[1] = r[1], previous[2] = r[2], previous[3] = r[0];
        rotate(m_sh_current.channel[k], r);
        current[1] = r[1], current[2] = r[2], current[3] = r[0];
        const float scale = (hemi[k] + 0.00001f) * r_lumscale_ao;
        for (u32 j = 0; j < 4; ++j)
            output.channel[k][j] = (previous[j] + (current[j] - previous[j]) * e.environment_blend) * scale;
    }
    {
        threading::scoped_lock<threading::spin_lock> hold(m_env_lock);
        m_sh_output = output;
    }
    m_sky_level = e.hemi_spec;
}

} // namespace textures
