#pragma once
// The textures room (uRender/backend/textures): every texture the renderer
// draws with, from its files to the device. It holds the texture server
// (this header) and the render textures it owns (rtexture.h), the device
// textures (ogl_tex.h), the streaming cache and its slot files, the file
// readers (".dds" and its cube pieces, the crunch decoder in crn/, ".ani"
// sequences, "level.textures") and the texture descriptions (handle_def.h).
// The shader manager and the models ask the server by name on the main
// thread; the streaming threads fill staging copies that the main thread
// commits.
//
// The texture server: the one owner of every render texture.
//
// It turns a name into the shared rtexture of that name (made on the first
// request), resolves aliases ("content\scripts\texture_aliases.bin"),
// finds descriptions, keeps the textures loaded whole at start-up
// ("render_static_textures" of the engine configuration) and the four
// streaming placeholders, owns the device textures of the light map, sky,
// environment and colour grading, and holds the two streaming caches
// (texture_cache.h). The render server forwards its create-texture calls
// here; the device calls hw_initialize once it exists and the reset pair
// around a device reset.
//
// gres_texture() makes the server on first call (destroyed at exit).
//
// What start-up costs: hw_initialize makes every cache slot's device
// texture and the light map, sky, environment and grading textures bare;
// their memory (staging copies, OpenGL storage) is spent when they are first
// filled (ogl_tex.h), so a larger layer or another special texture adds a
// name per slot to start-up, not its size. bench_startup shows the figures.
//
// Threads: everything runs on the main thread; every operation on the
// texture list, the caches or the streaming layers holds
// global_shading_mutex (recursive: create_texture of "invalid" re-enters
// it). The streaming threads never touch the server's lists; their
// results are committed on the main thread.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/fs/reader.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/mutex.h"
#include "uRender/backend/textures/handle_def.h"
#include "uRender/backend/textures/rtexture.h"
#include "uRender/backend/textures/texture_cache.h"

// Around every server operation on its lists, caches and streaming layers.
// Taken before backend_lock, never inside it: the shader manager links
// effects holding both in that order.
extern threading::mutex global_shading_mutex;
// While set, textures that do not stream may be loaded whole from their DDS
// files (start-up and reloads only).
extern u8 g_allow_unstreamed;

namespace textures {

// A colour-grade table on its way from the streaming thread.
struct colorgrade_delivery;

struct alias {
    str_shared source;
    str_shared destination;
};

// The readers of the server's two script files, apart from the server so
// that any bytes can be tried on them. Each keeps the records read whole up
// to the first damaged one (logged with the file's name).
// "texture_aliases": the aliases, sorted by source name.
void read_aliases(u_archive& archive, u_vector<alias>& out);
// "render_static_textures": the surface names, in file order.
void read_static_texture_names(u_archive& archive, u_vector<str_shared>& out);

class server {
public:
    server();
    ~server();
    server(const server&) = delete;
    server& operator=(const server&) = delete;

    // The texture of the name, made on first request; never null. The name
    // is cut at the first '/', at its last '.', after its first '=' and at
    // its first '*'; a null or empty name means "invalid".
    rtexture_ref create_texture(const char* name);
    // The description of a name (aliases applied), or a null handle.
    const handle_def::ptr& get_handle(const str_shared& name);
    const str_shared& get_alias_name(const str_shared& name);
    void set_alias_name(const str_shared& source, const str_shared& destination);
    // The placeholder that stands in for a texture of its type and format.
    rtexture* get_placeholder(const rtexture& texture);

    void hw_initialize();
    void hw_destroy();
    // The externally bound textures of the server's own device textures.
    void static_rebind();
    void reset_begin();
    void reset_end();
    // Drops the textures only the server still holds.
    void cleanup();
    void reload_handles();
    // Reloads every texture, then tells the renderer (the sky forgets its
    // cubes, so that its next update loads them again).
    void reload_textures();
    using reload_listener = fastdelegate::FastDelegate<void()>;
    // Set by the renderer above the backend; empty to stop.
    void on_reload(const reload_listener& listener) { m_reload_listener = listener; }

    // ---- streaming (texture_cache.cpp) ----
    void bind2cache(rtexture* texture);
    // Per rendered frame, main thread.
    void update();
    // One promotion attempt; whether the target is busy afterwards.
    bool update_layer(layer& source, layer& target, float threshold);
    // Reads the level's "level.textures" (called at level load).
    void prefetch(const char* level_folder);

    // ---- light map, sky, environment, colour grading (texture_special.cpp) ----
    // Sky lighting coefficients: nine floats per colour channel (red, green,
    // blue), as the ".dc" files store them.
    struct sh_set {
        float channel[3][9];
    };
    static constexpr u32 colorgrade_bytes = 16384;
    // The bytes of one colour-grade table and of one ".dc" file.
    static constexpr u32 sh_file_bytes = sizeof(sh_set);

    // Streams "<folder>level.lmap_pc" into the light map.
    void load_lmap(const char* level_folder);
    // The sky cubes change places and the new sky streams into "$skybox2";
    // the coefficients come from "<coefficients or sky>.dc" at once. The
    // sky "$skybox2" holds already (a blend between two environments of
    // one sky) is not read a second time: "$skybox" shows that cube too,
    // and the other cube is given back until a different sky needs it.
    void load_skybox(const char* sky, const char* coefficients);
    void load_envmap(const char* name);
    // Streams "content\cc\<name>.cc" (empty or null: "default") as the
    // current table; false when "default" replaced the name. The bytes land
    // in a buffer of their own and are installed by the next generate().
    bool load_colorgrade(const char* name);
    // Once per engine frame (main thread): sky lighting, the upload of the
    // volume graded last, the colour tables that arrived, then the grading
    // task (not during a video).
    void generate();
    // What generate() does, whatever the frame number.
    void generate_frame();
    void sph_update();
    // Waits for the grading task queued by generate().
    void wait_generate();
    // The grading of one volume, without the server (tests, the task).
    struct grading_inputs {
        const u8* previous;
        const u8* current;
        float blend;
        float grey_weights[3];
        float grey_amount;
        float multiplier[3];
        float offset[3];
    };
    static void grade(const grading_inputs& inputs, u8* out);

    // A colour-grade table that arrived (main thread, from the load's commit).
    void deliver_colorgrade(colorgrade_delivery* delivery);
    // The level being loaded is the menu level: its sky cubes are not
    // reloaded (a cube still empty is filled).
    void set_menu_level(bool menu) { m_menu_level = menu; }

    // The wanted environment map and its colour (the render front's). A
    // level sets them on the secondary thread while the main thread draws
    // loading frames with the colour: both copy them under m_env_lock. The
    // lighting coefficients too: the main thread's frame updates them while
    // the video thread's frames read them.
    void set_envmap(const char* name, const float colour[4]);
    str_shared envmap_wanted() const;
    void env_color(float out[4]) const;

    const sh_set& sh_previous() const { return m_sh_previous; }
    sh_set& sh_previous() { return m_sh_previous; }
    const sh_set& sh_current() const { return m_sh_current; }
    sh_set sh_output() const;
    float sky_level() const { return m_sky_level; }
    const str_shared& colorgrade_name() const { return m_colorgrade_name; }
    // The tables in use: 0 the graded output, 1 the previous, 2 the current.
    const u8* work_buffer(u32 index) const { return m_work_buffers[index]; }
    urender::ogl_tex* sky_texture() const { return m_sky.get(); }
    urender::ogl_tex* sky2_texture() const { return m_sky2.get(); }
    urender::ogl_tex* lmap_texture() const { return m_lmap.get(); }
    urender::ogl_tex* env_texture() const { return m_env.get(); }
    urender::ogl_tex* colorgrade_texture() const { return m_colorgrade.get(); }

    cache& dxt1() { return m_dxt1; }
    cache& dxt5() { return m_dxt5; }
    u32 texture_count() const { return m_textures.size(); }
    rtexture* texture(u32 index) const { return m_textures[index].get(); }
    u32 static_count() const { return m_static.size(); }
    rtexture* static_texture(u32 index) const { return m_static[index].get(); }

    // A whole-file load was queued / has ended (texture_streamer).
    void unstreamed_queued() { ++m_unstreamed_pending; }
    void unstreamed_ended() { --m_unstreamed_pending; }

private:
    reload_listener m_reload_listener;
    void load_static_textures();
    void wait_for_static_textures();
    void report_static_sizes();
    void open_sky_coefficients();
    void create_device_textures();
    // The grading tables and volume, neutral when new, and the volume up.
    void allocate_grading_buffers();
    // An empty sky cube (1024, one level): its staging copy and storage
    // come with the first sky streamed into it.
    static urender::texture_ref sky_cube();
    void fill_first_level(rtexture& texture, cslot& slot, const handle_def& description);

    cache m_dxt1;
    cache m_dxt5;
    u_vector<rtexture_ref> m_textures;
    u_vector<alias> m_aliases;
    urender::texture_ref m_lmap;
    urender::texture_ref m_env;
    urender::texture_ref m_sky;
    urender::texture_ref m_sky2;
    // The ".dds" file each sky cube holds or is streaming (empty: none).
    str_shared m_sky_file;
    str_shared m_sky2_file;
    struct sky_file {
        str_shared path;
        gtl::intrusive_ptr<vfs::ireader> reader;
    };
    u_vector<sky_file> m_sky_files;
    urender::texture_ref m_colorgrade;
    u8* m_work_buffers[3] = {};
    u_vector<rtexture_ref> m_static;
    rtexture_ref m_placeholders[4];
    str_shared m_colorgrade_name;
    str_shared m_envmap_loaded;
    // Held only to copy the two below: a leaf lock.
    mutable threading::spin_lock m_env_lock;
    str_shared m_envmap_wanted;
    float m_env_color[4] = {};
    // The next prefetched 64 x 64 image and its format, or null.
    const u8* m_prefetch = nullptr;
    bool m_prefetch_alpha = false;
    u32 m_unstreamed_pending = 0;

    void generate_textures_task();
    void install_colorgrade();
    sh_set m_sh_previous = {};
    sh_set m_sh_current = {};
    sh_set m_sh_output = {};
    float m_sky_level = 0;
    u32 m_generated_frame = 0xFFFFFFFF;
    // Set while the grading task runs; the tables change only while clear.
    std::atomic<bool> m_grading{false};
    // A graded volume waits for its upload (written by the task before it
    // clears m_grading, read by the main thread after).
    bool m_grading_done = false;
    grading_inputs m_grading_inputs = {};
    // The table a colour-grade load delivered and the load it belongs to
    // (streaming thread to main thread).
    colorgrade_delivery* m_delivery = nullptr;
    u32 m_colorgrade_load = 0;
    bool m_menu_level = false;
};

// The sky's lighting coefficients of a ".dc" file: its first sh_file_bytes
// bytes (what follows is not read). False, `out` untouched, when the file
// is shorter.
bool read_sky_coefficients(vfs::ireader& file, server::sh_set& out);

} // namespace textures

textures::server* gres_texture();
