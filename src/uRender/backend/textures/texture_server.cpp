/*
 * Maps texture names to shared rtextures and carries them through device start-up, reset, reload
 * and teardown. A request passes through normalise and the alias table before the list is
 * searched, so spellings that reduce to one name share one object. hw_initialize builds what later
 * calls rely on, and hw_destroy restarts the streamer before it lets go of the slots and textures.
 * Lookups and cleanup both reorder m_textures, so an index into it holds only until the next such
 * call.
 */
#include "uRender/backend/textures/texture_server.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/archive/u_archive.h"
#include "core/containers/shell_sort.h"
#include "core/fs/file_list.h"
#include "core/fs/streaming.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "core/strings/sz.h"
#include "core/threading/thread.h"
#include "uRender/backend/device/backend_OGL.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"

threading::mutex global_shading_mutex("shading");
u8 g_allow_unstreamed = 0;

namespace {

using shading_lock = threading::scoped_lock<threading::mutex>;

s32 s_dvd = 1;
s32 s_dbg_texture_usage = 0;
uconsole::cmd_integer s_dvd_var("r_dvd", 3, &s_dvd, 0, 1);
uconsole::cmd_integer s_dbg_texture_usage_var("r_dbg_texture_usage", 3, &s_dbg_texture_usage, 0, 1);

// The order is fixed by get_placeholder, which picks by index: 0 and 1 for the diffuse pair, 2 for
// type 1, 3 for types 5 and 8.
constexpr const char* placeholder_names[4] = {"_streamer\\diffuse", "_streamer\\diffusea", "_streamer\\mul2x",
                                              "_streamer\\bump"};
// Has to stay at least server::colorgrade_bytes, since allocate_grading_buffers uploads that many
// bytes from a buffer of this size.
constexpr u32 work_buffer_size = 16384;
constexpr const char* texgen_tag = "texgen";

urender::texture_ref device_texture(u32 format, u32 width, u32 height, s32 depth_or_kind, bool mipmapped)
{
    urender::texture_dims dims;
    dims.width = width;
    dims.height = height;
    dims.depth_or_kind = depth_or_kind;
    dims.mipmapped = mipmapped;
    return backend_OGL.create_mutable_texture(format, dims, nullptr);
}

// The name as textures are kept under: cut at the first '/', at the last
// '.', after the first '=' and at the first '*', in that order.
void normalise(const char* name, char* out, u32 size)
{
    sz_printf(out, size, "%s", name);
    if (char* slash = std::strchr(out, '/'))
        *slash = 0;
    // The last dot is sought only after the cut at '/', so "a.b/c.d" becomes "a.b" and then "a".
    // In the same way "x=foo*bar.tga" goes through "x=foo*bar" and "foo*bar" to "foo".
    if (char* dot = std::strrchr(out, '.'))
        *dot = 0;
    // The two ranges overlap, hence memmove; the extra byte carries the terminator along.
    if (char* equals = std::strchr(out, '='))
        std::memmove(out, equals + 1, std::strlen(equals + 1) + 1);
    if (char* star = std::strchr(out, '*'))
        *star = 0;
}

// Binary search of the aliases by source identity: the index of the source
// or of the place it would go.
u32 alias_position(const u_vector<textures::alias>& aliases, const str_shared& source, bool& found)
{
    // Relies on the list being sorted by the same < on source. Inserting at the returned position
    // keeps it so, which is how set_alias_name adds an entry without sorting again.
    const textures::alias* first = aliases.begin();
    const textures::alias* at = std::lower_bound(
        first, first + aliases.size(), source,
        [](const textures::alias& alias, const str_shared& key) { return alias.source < key; });
    const u32 position = u32(at - first);
    found = position < aliases.size() && at->source == source;
    return position;
}

} // namespace

namespace textures {

server::server() : m_dxt1(false), m_dxt5(true) {}

server::~server()
{
    // The grading task has to end before the buffers it works on are released below.
    wait_generate();
    deliver_colorgrade(nullptr);
    cleanup();
    for (u8*& buffer : m_work_buffers)
        buffer = static_cast<u8*>(memory().main_realloc(buffer, 0, 16, texgen_tag));
}

rtexture_ref server::create_texture(const char* name)
{
    shading_lock hold(global_shading_mutex);
    char cut[vfs::path_size];
    normalise(name && *name ? name : "invalid", cut, sizeof(cut));
    // One alias step only: a destination that is itself a source is not followed further. The copy
    // into a local matters, as get_alias_name may return a reference to the temporary passed to
    // it.
    const str_shared wanted = get_alias_name(str_shared(cut));
    for (u32 i = 0; i < m_textures.size(); ++i) {
        if (m_textures[i]->surface_name() == wanted) {
            // A hit moves one place forward, so names asked for often drift to the front of this
            // linear search. Found at index 5, the texture trades places with the one at 4 and is
            // returned from there.
            if (i > 0) {
                m_textures[i].swap(m_textures[i - 1]);
                return m_textures[i - 1];
            }
            return m_textures[i];
        }
    }
    rtexture_ref made(new rtexture(wanted));
    // With a full list the caller still gets a working texture, but the next request for the name
    // makes another one.
    if (!m_textures.push_back(made))
        rlog("! textures: the list is full, '%s' is not kept", cut);
    return made;
}

const handle_def::ptr& server::get_handle(const str_shared& name)
{
    return g_texture_manager->find(get_alias_name(name));
}

// The result refers either into m_aliases or to the argument itself. It must be copied before the
// aliases change or a temporary argument dies.
const str_shared& server::get_alias_name(const str_shared& name)
{
    bool found = false;
    const u32 at = alias_position(m_aliases, name, found);
    return found ? m_aliases[at].destination : name;
}

void server::set_alias_name(const str_shared& source, const str_shared& destination)
{
    bool found = false;
    const u32 at = alias_position(m_aliases, source, found);
    if (found)
        m_aliases[at].destination = destination;
    else
        grown(m_aliases.insert(at, alias{source, destination}), "texture aliases");
}

rtexture* server::get_placeholder(const rtexture& texture)
{
    const handle_def& description = *texture.description();
    switch (description.type()) {
    case 0:
    case 4:
    case 6: return m_placeholders[description.format() == 0 ? 0 : 1].get();
    case 1: return m_placeholders[2].get();
    case 5:
    case 8: return m_placeholders[3].get();
    case 7: return m_placeholders[1].get();
    default: return nullptr;
    }
}

// Makes the special names show the server's own device textures. It has to run again whenever
// those are recreated, as the rtextures are handed plain pointers. The flag keeps cleanup from
// dropping a name nobody else holds, since one made anew by create_texture would lack this
// binding.
void server::static_rebind()
{
    const std::pair<const char*, urender::ogl_tex*> bound[] = {
        {"lmap", m_lmap.get()},     {"$skybox", m_sky.get()},       {"$skybox2", m_sky2.get()},
        {"$env", m_env.get()},      {"$grd", m_colorgrade.get()},
    };
    for (const auto& [name, device] : bound) {
        const rtexture_ref texture = create_texture(name);
        texture->set_device_texture(device, nullptr);
        texture->set_flags(texture->flags() | rtexture::flag_bound_externally);
    }
}

// Opens the coefficient files ahead of use and keeps their readers in a list sorted by path. Paths
// already listed are skipped, so a second hw_initialize adds only new files and reuses the readers
// it has.
void server::open_sky_coefficients()
{
    u_vector<vfs::file> files;
    vfs::file_list(files, "content\\textures\\", "*.dc", 1, 0, 0, 0, {});
    for (const vfs::file& file : files) {
        char path[vfs::path_size];
        sz_printf(path, sizeof(path), "content\\textures\\%s", file.name.c_str());
        const str_shared interned(path);
        u32 at = 0;
        while (at < m_sky_files.size() && m_sky_files[at].path < interned)
            ++at;
        if (at < m_sky_files.size() && m_sky_files[at].path == interned)
            continue;
        if (!grown(m_sky_files.insert(at, sky_file{interned, vfs::ropen(path)}), "sky coefficient files"))
            return;
    }
}

namespace {

// The streamers fill these from their files and never read the bytes back:
// the staging copy goes once its levels are uploaded.
urender::texture_ref streamed_texture(urender::texture_ref texture)
{
    if (texture)
        texture->drop_staging_when_uploaded();
    return texture;
}

} // namespace

urender::texture_ref server::sky_cube()
{
    return streamed_texture(device_texture(1, 1024, 1024, urender::texture_dims::cube, false));
}

void server::create_device_textures()
{
    m_lmap = streamed_texture(device_texture(11, 4096, 4096, 1, false));
    m_sky = sky_cube();
    m_sky2 = sky_cube();
    // The new cubes are empty, so the old file names must go too: a name left here would claim
    // that its sky is already loaded.
    m_sky_file = m_sky2_file = str_shared::empty;
    m_env = streamed_texture(device_texture(0, 512, 512, urender::texture_dims::cube, true));
    // 16 x 16 x 16 is 4096 texels, which at the 16384 bytes of colorgrade_bytes makes 4 bytes
    // each. Unlike the streamed textures, this one is refilled from a work buffer in memory and
    // keeps its staging copy.
    m_colorgrade = device_texture(2, 16, 16, 16, false);
}

// Until the first table arrives the grade changes nothing: both tables hold
// 128 (no offset) and the volume 127, what grading them gives. Buffers kept
// over a device reset keep their tables, and the volume graded last goes up
// again.
void server::allocate_grading_buffers()
{
    for (u32 i = 0; i < 3; ++i) {
        if (m_work_buffers[i])
            continue;
        m_work_buffers[i] = static_cast<u8*>(memory().main_realloc(nullptr, work_buffer_size, 16, texgen_tag));
        if (m_work_buffers[i])
            std::memset(m_work_buffers[i], i == 0 ? 127 : 128, work_buffer_size);
    }
    if (m_colorgrade && m_work_buffers[0])
        backend_OGL.load_surface_from_RAM(m_colorgrade.get(), 0, 0, m_work_buffers[0], colorgrade_bytes);
}

// The order matters. Descriptions and aliases come before the first create_texture, which resolves
// its name through them. The device textures come before allocate_grading_buffers, which uploads
// into m_colorgrade, and before static_rebind, which hands out their pointers.
void server::hw_initialize()
{
    g_texture_manager->load_all();
    open_sky_coefficients();
    reload_handles();
    create_device_textures();
    allocate_grading_buffers();
    static_rebind();
    for (u32 index : {0u, 1u, 2u}) {
        m_dxt5[index].allocate();
        m_dxt1[index].allocate();
    }
    load_static_textures();
    wait_for_static_textures();
    for (u32 i = 0; i < 4; ++i)
        m_placeholders[i] = create_texture(placeholder_names[i]);
    report_static_sizes();
    m_dxt5[3].allocate();
    m_dxt1[3].allocate();
}

void read_static_texture_names(u_archive& archive, u_vector<str_shared>& out)
{
    auto rows = archive.r_array(0, "render_static_textures", "rec_%04d");
    if (!rows)
        return;
    for (auto* row = rows->next(); *row; row = rows->next()) {
        const str_shared name = (**row).r_str(0, "name");
        if ((**row).failed()) {
            rlog("! 'render_static_textures' is damaged after %u textures", out.size());
            return;
        }
        if (!grown(out.push_back(name), "static textures"))
            return;
    }
}

// Queues the loads only; wait_for_static_textures collects the results. A missing configuration
// file leaves the name list empty, and start-up goes on without static textures.
void server::load_static_textures()
{
    char path[] = "content\\scripts\\render_static_textures.bin";
    u_vector<str_shared> names;
    if (gtl::intrusive_ptr<vfs::ireader> file = engine.load_config(path))
        if (u_archive_ptr archive = create_u_archive_stream(file))
            read_static_texture_names(*archive, names);
    g_allow_unstreamed = 1;
    for (const str_shared& name : names) {
        const rtexture_ref texture = create_texture(name.c_str());
        texture->load();
        // On failure the loop is left by break, so that g_allow_unstreamed is still cleared below.
        if (!grown(m_static.push_back(texture), "static textures"))
            break;
    }
    g_allow_unstreamed = 0;
}

// Commits streamed work until every static texture has its device texture
// or its load has ended without data; the latter are named once.
void server::wait_for_static_textures()
{
    auto all_arrived = [this] {
        for (const rtexture_ref& texture : m_static)
            if (!texture->device_texture())
                return false;
        return true;
    };
    // The pending count is what ends the wait for a file that never yields a texture: once no
    // whole-file load is outstanding, nothing more can arrive. Committing here is needed because
    // the streaming threads only prepare the data and the main thread installs it.
    while (g_streamer && !all_arrived() && m_unstreamed_pending) {
        threading::yield(1);
        g_streamer->commit(100);
    }
    for (const rtexture_ref& texture : m_static)
        if (!texture->device_texture())
            rlog("not-found: %s", texture->surface_name().c_str());
}

void server::report_static_sizes()
{
    u32 total = 0;
    for (const rtexture_ref& texture : m_static)
        total += texture->loaded_kb();
    // The sum is in kilobytes, and 6144 is 6 x 1024, the 6 MB of the message.
    if (total >= 6144)
        rlog("! static textures use more than 6 MB !!! (%d Kb)", total);
    else
        rlog("** static textures (%d) = %dKb", m_static.size(), total);
    memory().log_usage(false);
}

void server::hw_destroy()
{
    // Goes first because queued work items hold plain pointers to the cache layers, whose device
    // textures are released below. The initialize call leaves the streamer ready for a later
    // hw_initialize.
    if (g_streamer) {
        g_streamer->destroy();
        g_streamer->initialize();
    }
    m_colorgrade.reset();
    m_lmap.reset();
    m_sky.reset();
    m_sky2.reset();
    m_sky_file = m_sky2_file = str_shared::empty;
    for (rtexture_ref& placeholder : m_placeholders)
        placeholder.reset();
    m_static.clear();
    for (cache* c : {&m_dxt1, &m_dxt5})
        for (u32 i = 0; i < cache::layer_count; ++i)
            (*c)[i].deallocate();
    g_texture_manager->clear();
    // Without descriptions each texture falls back to a private one of its
    // name (a texture's description is never null).
    for (const rtexture_ref& texture : m_textures) {
        const str_shared name = texture->handle_name();
        texture->init_handle(name);
    }
}

void server::reset_begin()
{
    for (const rtexture_ref& texture : m_textures)
        texture->reset_begin();
    cleanup();
}

void server::reset_end()
{
    for (const rtexture_ref& texture : m_textures)
        texture->reset_end();
    // Comes after the textures' own reset_end, so that the special names end up with the server's
    // device textures whatever that call did to them.
    static_rebind();
}

void server::cleanup()
{
    shading_lock hold(global_shading_mutex);
    for (u32 i = 0; i < m_textures.size();) {
        rtexture& texture = *m_textures[i];
        // A count of 1 is the list's own reference. Static textures and placeholders are held a
        // second time by m_static and m_placeholders and so stay.
        if (texture.ref_count() == 1 && !(texture.flags() & rtexture::flag_bound_externally))
            m_textures.erase_fast(i);
        else
            ++i;
    }
}

// Reads only the aliases again; the descriptions stay as g_texture_manager has them. Aliases added
// through set_alias_name are lost here unless the file lists them too, and without the file the
// table stays empty.
void server::reload_handles()
{
    const auto start = std::chrono::steady_clock::now();
    m_aliases.clear();
    if (gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen("content\\scripts\\texture_aliases.bin"))
        if (u_archive_ptr archive = create_u_archive_stream(file))
            read_aliases(*archive, m_aliases);
    rlog("* textures-metadata: %f sec",
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void read_aliases(u_archive& archive, u_vector<alias>& out)
{
    auto rows = archive.r_array(0, "texture_aliases", "");
    if (!rows)
        return;
    // Rows are kept as they read whole: the stored count sizes nothing.
    for (auto* row = rows->next(); *row; row = rows->next()) {
        alias read{(**row).r_str(0, "src"), (**row).r_str(0, "dst")};
        if ((**row).failed()) {
            rlog("! 'texture_aliases' is damaged after %u aliases", out.size());
            // Break rather than return, so that the rows kept before the damage still get sorted.
            break;
        }
        if (!grown(out.push_back(read), "texture aliases"))
            break;
    }
    // alias_position searches by halves and would miss entries in an unsorted list. Two rows with
    // the same source both stay, and a lookup takes whichever the sort puts first.
    _shell_sort(out.begin(), out.size(), [](const alias& a, const alias& b) { return a.source < b.source; });
}

void server::reload_textures()
{
    rlog("~ reloading stale textures...");
    // Restarting the streamer first keeps loads queued for the old state from being committed over
    // the reloaded textures.
    if (g_streamer) {
        g_streamer->destroy();
        g_streamer->initialize();
    }
    reload_handles();
    for (const rtexture_ref& texture : m_textures) {
        if (texture->flags() & rtexture::flag_no_description)
            continue;
        const str_shared name = texture->handle_name();
        texture->init_handle(name);
        texture->reload();
    }
    // Static textures need the flag to be loaded whole, as at start-up. It is raised only after
    // the loop above, so the general reload runs with it clear.
    g_allow_unstreamed = 1;
    for (const rtexture_ref& texture : m_static)
        texture->load();
    g_allow_unstreamed = 0;
    // Told last, when the aliases and descriptions are already renewed, so a listener that asks
    // for textures gets the new ones.
    if (m_reload_listener)
        m_reload_listener();
}

} // namespace textures

textures::server* gres_texture()
{
    // The language builds a local static once, even when two threads make the first call together.
    static textures::server the_server;
    return &the_server;
}
