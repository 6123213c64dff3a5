#pragma once
// crt_server: the shaders and textures the screen passes share, embedded in
// the render-target server (rtx_server_pc.h) and built and destroyed with
// it.
//
// It owns the combiner, the shader that merges the geometry buffer, the
// light accumulation, the ambient occlusion and the bloom into the image,
// in one variant per presentation mode and gas-mask state. A variant is an
// effect of the shader cache named "combine" plus its defines
// ("combine/use_gasmask=1/pm_final=1/nogi=1"); recompile_combiner makes the
// right one current every frame at the cost of one name comparison, finds
// a variant seen before in its cache, and compiles only an unseen one (a
// variant the cache lacks is kept as a null shader, so it is not asked for
// again). It also owns the bloom, occlusion-query, sun-accumulation and
// ambient-occlusion shaders, the 2048 x 2048 shadow and reflective-shadow
// targets, and two textures of random values ("$rnd3", "$aovec"), and it
// records the texture-sampling mode of material passes. It owns the
// global-illumination solver (gi_solver.h), initialised when the combiner
// is picked while "r_gi" is on and destroyed last.
//
// Threads: main thread ("vEdiroz :: Primary") only: construction inside
// the renderer's start-up, everything else while the frame records.

#include "core/containers/u_vector.h"
#include "core/math/urandom.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/textures/rtexture.h"
#include "uRender/lights/gi_solver.h"

namespace urender {

// The backend's pixel formats of the targets.
constexpr u32 format_rgba8_snorm = 3;
constexpr u32 format_depth_stencil = 6;
constexpr u32 format_r32f = 8;
constexpr u32 format_rgba16f = 9;
constexpr u32 format_rgba8 = 13;
constexpr u32 format_readback_r32f = 16;

// "r_gi": global illumination on (1) or off (0, the default).
extern s32 r_gi;

// The combiner's name for a presentation mode and gas-mask state: "combine"
// and its defines, as the shader cache names the variant. `gi` is whether
// global illumination is on and the sun is needed (mode 0 only).
constexpr u32 combiner_name_size = 64;
void combiner_name(char (&out)[combiner_name_size], s32 presentation_mode, bool gas_mask, bool gi);

// The contents of "$rnd3": 32 x 32 x 32 texels of four bytes drawn from
// `generator`, slice by slice, row by row.
void fill_random_volume(urandom::simple& generator, u32* texels);
// The contents of "$aovec": 16 x 16 random unit vectors in the xy plane,
// packed as signed bytes (x bits 16-23, y 8-15, z 0-7), from a generator
// whose state starts at 1.
void fill_ao_vectors(u32* texels);

class crt_server {
public:
    static constexpr u32 rnd3_side = 32;
    static constexpr u32 aovec_side = 16;

    // Builds the targets, the random textures and "bloom", and compiles the
    // start-up combiner (logged with its time).
    crt_server();
    ~crt_server();
    crt_server(const crt_server&) = delete;
    crt_server& operator=(const crt_server&) = delete;

    // Makes the combiner of the current presentation mode and gas-mask
    // state current. The argument is not used.
    void recompile_combiner(bool unused);
    void recompile_combiner_internal(bool unused, bool gas_mask, bool unused2);
    // Mode 0's variant without gas mask and the "ssao" shader, at start-up.
    void recompile_combiner_prefetch();
    // Records the sampling of material textures: anisotropic (16, or 4
    // without the anisotropy option) while on, else plain (1), with the
    // mip bias plus "r_texmipbias".
    void u_tsample_mode(bool on, float bias);
    // The motion-blur constants of the post-process and the light motion
    // blur: this frame's projection, the reprojection to the previous frame
    // and the blur scale.
    void u_setup_mblur();

    rshader* combiner() const { return m_combiner.get(); }
    rshader* bloom() const { return m_bloom.get(); }
    rshader* occq() const { return m_occq.get(); }
    rshader* ssao() const { return m_ssao.get(); }
    // "sun_accum", made on its first use.
    rshader* sun_accum();
    // The variants compiled so far (never shrinks).
    u32 combiner_count() const { return m_cache.size(); }

    rtexture* smd() const { return m_smd.get(); }
    rtexture* rsmf() const { return m_rsmf.get(); }
    rtexture* rsmn() const { return m_rsmn.get(); }
    rtexture* rnd3() const { return m_rnd3.get(); }
    rtexture* aovec() const { return m_aovec.get(); }
    gi_solver& gi() { return m_gi; }

    // The engine frame of the last clear of "$acc".
    u32 frame_stamp = 0;

private:
    struct combiner_entry {
        str_shared name;
        rshader_ref shader;
    };

    void create_random_textures();

    // First, so that it is destroyed after everything else.
    gi_solver m_gi;
    rshader_ref m_bloom;
    rshader_ref m_occq;
    rshader_ref m_combiner;
    str_shared m_combiner_name;
    u_vector<combiner_entry> m_cache;
    rshader_ref m_sun_accum;
    rshader_ref m_ssao;
    rtexture_ref m_rsmf;
    rtexture_ref m_rsmn;
    rtexture_ref m_smd;
    rtexture_ref m_rnd3;
    rtexture_ref m_aovec;
};

// Shaders and targets of the screen passes are made through these two, so
// that a target or shader the backend cannot make stays a null handle.
rshader_ref screen_shader(const char* name, const char* textures);
rtexture_ref screen_target(const char* name, u32 format, u32 size_code);

} // namespace urender
