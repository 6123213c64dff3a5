// The working physics world: creation and destruction, the console
// variables and the command-line option, the error report and the base
// materials.

#include "physics/world/nx_world.h"

#include <SDL_timer.h>

#include <cstdlib>
#include <cstring>

#include "core/log/log.h"
#include "core/u_core.h"
#include "physics/forms/cform_nxmesh_static.h"
#include "physics/world/nx_desc.h"
#include "vEdiroz/console/variables.h"

// The step rate and subdivision count hold only until cnxph_world::create, which sets them to 60
// and 2.
float ph_step_fps = 30;
s32 ph_step_maxsubdiv = 1;
float ph_max_step_per_frame = 1;
s32 ph_advanced_physX = 0;
s32 ph_split_serial = 0;
// The SDK is given this object's address in create, so it must outlive the SDK; static storage
// sees to that.
nx_error error_report;

namespace {

constexpr u8 world_var_flags = uconsole::command::flag_enabled | uconsole::command::flag_lower_case;

s32 s_step_variable = 0;
float s_sleep_lvel = 0.2f;
float s_sleep_avel = 3;
s32 s_dump_stats = 0;
// The switch advanced_physX_enabled answers: the console value, copied
// only while no scene exists.
s32 s_advanced_active = 0;

// Set before the world's create() runs and cleared before its destructor does; null means there is
// no working world.
cnxph_world* nxph_world = nullptr;

// The advanced switch: stored as every integer is; it takes effect only
// while there is no scene.
class ph_advanced_physX_var final : public uconsole::cmd_integer {
public:
    ph_advanced_physX_var()
        : cmd_integer("ph_advanced_physX", world_var_flags | uconsole::command::flag_saved, &ph_advanced_physX, 0, 1)
    {
    }
    void execute(const char* arguments) override
    {
        cmd_integer::execute(arguments);
        // With a scene present the new value is stored but s_advanced_active keeps the old one.
        // Nothing else writes it, so dropping the scene does not apply the value by itself; the
        // command has to run again.
        if (!nxph_world || !nxph_world->main_scene())
            s_advanced_active = ph_advanced_physX;
    }
};

uconsole::cmd_float s_step_fps_var("ph_step_fps", world_var_flags, &ph_step_fps, 5, 500);
uconsole::cmd_integer s_step_variable_var("ph_step_variable", world_var_flags, &s_step_variable, 0, 1);
uconsole::cmd_integer s_maxsubdiv_var("ph_step_maxsubdiv", world_var_flags, &ph_step_maxsubdiv, 1, 16);
ph_advanced_physX_var s_advanced_var;
uconsole::cmd_float s_max_step_var("ph_max_step_per_frame", world_var_flags, &ph_max_step_per_frame, 0.05f, 2);
uconsole::cmd_float s_sleep_lvel_var("ph_defaul_sleep_lvel", world_var_flags, &s_sleep_lvel, 0.15f, 100);
uconsole::cmd_float s_sleep_avel_var("ph_defaul_sleep_avel", world_var_flags, &s_sleep_avel, 0.14f, 100);
uconsole::cmd_integer s_dump_stats_var("ph_dump_stats", world_var_flags, &s_dump_stats, 0, 1);
uconsole::cmd_integer s_split_serial_var("ph_split_serial", world_var_flags, &ph_split_serial, 0, 1);

bool warning_is_muted(const char* message)
{
    // Matches the text anywhere in the message; a null message is not muted.
    return message && std::strstr(message, "Static actor moved");
}

px::material* preset_material(px::scene& scene, const px::material& base, float restitution,
                              px::combine_mode combine)
{
    // Takes frictions and flags from the base and uses one combine mode for friction and
    // restitution alike. Equal presets come back as the same material.
    NX_MTRL_DESC desc;
    desc.dynamic_friction = base.dynamic_friction;
    desc.static_friction = base.static_friction;
    desc.flags = base.flags;
    desc.restitution = restitution;
    desc.friction_combine = combine;
    desc.restitution_combine = combine;
    return create_nx_material(scene, desc);
}

} // namespace

// Finds the word after -force_physx, so "-a -force_physx 1 -b" gives "1". Returns null when the
// option is absent or is the last word. Only the first occurrence counts, and the result points
// into `value`, which the caller must keep alive.
const char* force_physx_argument(const char* params, char (&value)[4096])
{
    const char* cursor = params;
    char token[4096];
    auto next_token = [&](char (&out)[4096]) {
        while (*cursor == ' ')
            ++cursor;
        size_t length = 0;
        while (cursor[length] && cursor[length] != ' ')
            ++length;
        // An overlong word is cut to 4,095 characters, but the cursor still moves past all of it,
        // so its tail is not taken for another word.
        const size_t kept = length < sizeof(out) - 1 ? length : sizeof(out) - 1;
        std::memcpy(out, cursor, kept);
        out[kept] = 0;
        cursor += length;
        return length != 0;
    };
    while (next_token(token)) {
        // Options quoted as a group leave the opening quote on the word, hence the second
        // spelling. A closing quote stays in the value.
        if (std::strcmp(token, "-force_physx") != 0 && std::strcmp(token, "\"-force_physx") != 0)
            continue;
        return next_token(value) ? value : nullptr;
    }
    return nullptr;
}

void nx_error::report_error(u32 code, const char* message, const char* file, int line) const
{
    // Muting applies to the two warning codes only; the same text under another code still goes
    // through the tests below.
    const bool warning = code == debug_warning || code == perf_warning;
    if (warning && warning_is_muted(message))
        return;
    if (code == debug_warning)
        rlog("!P: PhysX GENERAL warning: %s\n %s,%d ", message, file, line);
    else if (code == perf_warning)
        rlog("!P: PhysX PERF warning: %s\n %s,%d ", message, file, line);
    else if (code == debug_info)
        rlog("PhysX info: %s\n %s,%d ", message, file, line);
    else if (report_errors)
        rlog("!PhysX error (MUTED!!!): %s\n %s,%d ", message, file, line);
}

cnxph_world::cnxph_world() = default;

cnxph_world::~cnxph_world()
{
    // destroy() has usually stopped the simulator already, so stopping it twice must do no harm.
    simulator_stop();
    ffs_release();
}

void cnxph_world::apply_command_line()
{
    char value[4096];
    // Going through the variable's execute treats the option like a typed command, including the
    // rule that it takes effect only without a scene.
    if (const char* text = force_physx_argument(core.params(), value))
        s_advanced_var.execute(text);
}

cphysics_shell* cnxph_world::create_shell(const shell_create_params& params, u_archive* in, u16 version)
{
    return cphysics_shell::create_mt_safe_ex(nullptr, params, nullptr, in, version);
}

bool cnxph_world::create()
{
    // Overwrites whatever the console set earlier, each time a world is created.
    ph_step_fps = 60;
    ph_step_maxsubdiv = 2;
    rlog("* [PhysX] initialization started");
    apply_command_line();
    const u64 started = SDL_GetPerformanceCounter();
    m_sdk = new px::physics(&error_report);
    rlog("* [PhysX] %f sec: create physx SDK",
         double(SDL_GetPerformanceCounter() - started) / double(SDL_GetPerformanceFrequency()));
    simulator_start();
    enable_nxdbgr(0);
    return true;
}

void cnxph_world::destroy()
{
    // The scene goes first, while the simulator and the SDK still exist to serve its release. The
    // SDK goes last, after the meshes and models have been cleared.
    if (m_scene)
        cleanup_cur_scene(true, false);
    on_frame_unregister(true);
    simulator_stop();
    m_super_static = nullptr;
    m_meshes.destroy();
    m_ph_models.clear();
    // Leaves m_sdk null, which the material functions below test before using it.
    delete std::exchange(m_sdk, nullptr);
}

s32 cnxph_world::advanced_physX_enabled()
{
    return s_advanced_active;
}

void cnxph_world::setup_base_materials()
{
    if (!m_sdk || !m_scene)
        return;
    // The SDK's first material is the base of the presets, so an empty SDK gets one first.
    if (m_sdk->material_count() == 0)
        m_sdk->create_material(1000, 1000, 0.6f);
    px::material* base = nullptr;
    m_sdk->materials(&base, 1);
    // With friction 1000 and mode min, the other surface decides: against 0.5 the pair gets 0.5.
    // The third preset uses max, so there the 1000 wins.
    m_materials[0] = preset_material(*m_scene, *base, 0.1f, px::combine_mode::min);
    m_materials[1] = preset_material(*m_scene, *base, 0, px::combine_mode::min);
    m_materials[2] = preset_material(*m_scene, *base, 0.3f, px::combine_mode::max);
    NX_MTRL_DESC rough;
    // The largest float, averaged by default: paired with 0.5 it still gives about 1.7e38, so
    // contacts practically do not slide.
    rough.static_friction = 3.4028235e38f;
    rough.dynamic_friction = 3.4028235e38f;
    m_materials[3] = create_nx_material(*m_scene, rough);
}

void cnxph_world::release_extra_materials()
{
    // Releases from the end and keeps entry 0, the base that setup_base_materials reads. The loop
    // relies on release() shrinking the count. m_materials is not touched, so its entries must not
    // be used until that setup has run again.
    while (m_sdk && m_sdk->material_count() > 1) {
        px::material* last = nullptr;
        m_sdk->materials(&last, 1, m_sdk->material_count() - 1);
        last->release();
    }
}

// ---- entry points ----

cnxph_world* physics_world()
{
    return nxph_world;
}

cnxph_world* get_nxphworld()
{
    return nxph_world;
}

void physics_world_create()
{
    // Static, so the pointer installed below stays valid across worlds.
    static cnx_cform_server_nx forms;
    g_nx_cform_creator = &forms;
    // The pointers are installed before create() because code it runs looks the world up: the
    // command-line option's execute reads nxph_world. An earlier world must have been destroyed
    // first, or its pointer is lost here.
    nxph_world = new cnxph_world;
    g_physics_world = nxph_world;
    urender::install_world_queries(nxph_world);
    nxph_world->create();
}

void physics_world_destroy()
{
    // The world stays installed while it tears its scene down: the static
    // collision it releases then hands its actors back through it.
    if (nxph_world) {
        nxph_world->destroy();
        delete std::exchange(nxph_world, nullptr);
    }
    g_physics_world = g_no_physics_world;
    urender::install_world_queries(nullptr);
    g_nx_cform_creator = g_no_cform_creator;
}

void physics_world_cleanup(bool full)
{
    g_physics_world->cleanup_cur_scene(full, true);
}

void physics_world_load_cur_scene()
{
    g_physics_world->load_cur_scene(true);
}

void physics_world_set_static_callback(physics_static_callback callback)
{
    g_physics_world->set_static_callback(callback);
}

void physics_world_flush_queues()
{
    g_physics_world->flush_queues();
}
