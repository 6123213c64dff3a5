#pragma once
// rlight: the renderer's copy of a dynamic light (light.h tells the two
// sides apart). It is a spatial entity (type bit query_flag::light, the
// mark by which gathers find lights) carrying the committed record and what
// the renderer derives from it: the bounding sphere, the box transform that
// maps the unit volume mesh onto the light, the accumulation shader, the
// level of detail and the shadow-map square with its view-projection.
//
// The light server (light_server.h) creates an rlight at the first commit
// of a proxy and copies the proxy's record in with commit_state once per
// frame. The sun of the light server is an rlight of type 0 too: the scene
// constants read its direction.
//
// Threads: commit_state and shader_compile on the main thread; the level of
// detail on the gathering threads and as a task-pool job that a commit
// queues for a light moved in view (it writes only lod_frame and lod, and
// after a move the light's sector: the thread that takes the stale mark
// looks it up); everything else reads. The job computes from a copy made
// when it was queued, holds a reference to the light until it ends, and
// the light server's commit waits for the jobs of the one before.

#include <atomic>
#include <memory>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "spatial/spatial_entity.h"
#include "uRender/effects/ssa.h"
#include "uRender/front/shader.h"
#include "uRender/lights/light.h"
#include "uRender/lights/smapvis.h"

class gather_context;

namespace urender {

class light_server;
class sector_server;

// What the level of detail of a light depends on besides the light.
struct light_lod_view {
    _vec3<float> camera = {0, 0, 0};
    u32 frame = 0;
    // The level's sectors (null, or none loaded: the straight distance is
    // used) and the camera's sector among them; with sectors the distance
    // runs through the portals (the sound manager's virtual distance).
    const sector_server* sectors = nullptr;
    u16 camera_sector = 0xFFFF;
    // The light distances of the shadowed and of the other types with their
    // reciprocals, as the frame set them when the view was made: a job
    // computes from its copy while the main thread sets the next frame's.
    float limit_shadowed = rt_light_dist_shd;
    float inverse_shadowed = rt_light_dist_shd_inv;
    float limit_unshadowed = rt_light_dist_uns;
    float inverse_unshadowed = rt_light_dist_uns_inv;
};

// What the level of detail reads of the light itself.
struct light_lod_place {
    _vec3<float> position;
    float range;
    u32 type;
};

// Where the camera is and how its near plane lies, for contact_nearplane.
struct light_camera {
    _vec3<float> position = {0, 0, 0};
    // Vertical field angle, degrees.
    float fov = 90;
    float aspect = 1;
    float near_plane = 0.1f;
};

class rlight : public spatial_entity, public light {
public:
    static constexpr u32 smap_size_min = 32;
    static constexpr u32 smap_size_max = 682;

    // An entity of g_spatial_space (none while it is null: the light then
    // never enters a tree).
    rlight();
    ~rlight() override;

    // Copies a proxy's record in and clears its dirty_queued bit; moves,
    // registers or unregisters the entity and rebuilds the box transform;
    // an enabled light that moved in the camera's view gets its level of
    // detail from a job (queue_lod_job). Compares with the committed copy
    // only the fields `changes` (light_changes) marks. Returns whether the
    // light moved. Main thread.
    bool commit_state(light_data& source, u32 changes = light_changes::all);
    // The accumulation shader; a stale one is first queued for compilation
    // at the light server's next commit.
    const shader_ptr& shader_get();
    const shader_ptr& shader_alternative() const { return m_shader_alt; }
    // (Re)creates the shaders from the record and clears shader_stale.
    void shader_compile();
    // The accumulation shader's name and its texture string.
    static void shader_names(const light_data& data, u32 type, char* name, u32 name_size, char* textures,
                             u32 textures_size);

    // Cube face f (0..5) of an omni shadowed light: made at the first call,
    // given the parent's record turned to face f (a 90-degree light that is
    // never registered) and the parent's shader, or its omni_normal shader
    // when face f casts no shadow. Main thread or one gathering thread at a
    // time for a given light (the frame takes a light once).
    rlight* prepare_face(u32 f);

    // Starts this frame's shadow-caster gather of the light, seen from
    // `camera`, with `parent` as the entity whose sector it starts from
    // (the light itself, or the omni light a face belongs to); a previous
    // gather is destroyed first.
    void _gather(spatial_entity* parent, const _vec3<float>& camera);

    void spatial_move() override;
    _vector spatial_sector_point() const override;
    void* dcast_light() override { return static_cast<light*>(this); }

    // The level of detail (0..1), recomputed when its frame stamp is reached.
    float compute_lod(const light_lod_view& view);
    // The job: compute_lod from the copy of the view and of the light made
    // when it was queued.
    void compute_lod_mt();
    // Sets the next frame stamp and returns the level of detail now.
    float compute_lod_internal(const light_lod_view& view);
    // Whether a level-of-detail job of the light is queued or running.
    bool lod_job_pending() const { return m_lod_pending.load(std::memory_order_acquire); }
    // Shadow-map size and view-projection, seen from `camera`.
    void compute_rparams(const _vec3<float>& camera);
    // The colour used for drawing: animation, game scale, environment tint.
    _vector final_color() const;
    // The depth interval of the light volume on screen.
    void calc_depth_range(const _matrix& view_proj, float& zmin, float& zmax) const;
    // Whether the camera's near plane may cut the light volume.
    bool contact_nearplane(const light_camera& camera) const;

    // Engine frame in which the light server last took the light; views
    // gathered at once may offer a light together, and one takes it.
    std::atomic<u32> added_frame{0xFFFFFFFFu};
    u16 gather_id = 64;
    // Next engine frame at which the level of detail is recomputed, and the
    // cached value. A job and gatherers write them: each writer stores lod
    // before it releases lod_frame, so a reader that sees a stamp acquires
    // its value.
    std::atomic<u32> lod_frame{0};
    std::atomic<float> lod{1.0f};
    // Next engine frame at which the visibility is tested again.
    u32 vis_frame = 0;
    // Maps the unit volume mesh onto the light volume.
    matrix_43T xform = {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
    // The shadow-map camera.
    _matrix view_proj = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    u16 smap_size = 0;
    u16 smap_x = 0;
    u16 smap_y = 0;
    u16 smap_page = 0;
    // This frame's shadow-caster gather, or null.
    std::unique_ptr<gather_context> gather;
    // The occlusion probes of the light's shadow casters.
    smapvis vis;
    // The cube faces of an omni shadowed light, made on demand.
    gtl::intrusive_ptr<rlight> faces[6];

private:
    // The commit's last step for a light moved and enabled: a job when its
    // stamp is reached and the camera frustum meets its sphere, unless one
    // is pending.
    void queue_lod_job();
    float compute_lod(const light_lod_view& view, const light_lod_place& place);
    // The level of detail and the frame at which it is due again.
    float lod_of(const light_lod_view& view, const light_lod_place& place, u32& next_frame);
    // The distance from the camera to the light through the portals, up to
    // `reach`; the light's sector is looked up first when stale. Negative
    // in a level without sectors.
    float path_distance(const light_lod_view& view, const _vec3<float>& position, float reach);
    light_lod_place lod_place() const { return {data.position, data.range, data.type()}; }
    bool moved_by(const light_data& next) const;
    // Whether `next` changes what the box transform is built from.
    bool reshaped_by(const light_data& next) const;
    void build_xform();

    shader_ptr m_shader;
    shader_ptr m_shader_alt;
    // The queued job's inputs, written on the main thread before it is
    // queued and read by the job alone, and its reference to the light.
    light_lod_view m_lod_view;
    light_lod_place m_lod_place = {};
    light_server* m_lod_server = nullptr;
    gtl::intrusive_ptr<rlight> m_lod_hold;
    std::atomic<bool> m_lod_pending{false};
};

// The sun of the light server; null while none exists (the scene constants
// then keep the sun direction they recorded last).
rlight* sun_light();
void set_sun_light(rlight* light);

// The level of detail of a light `distance` metres from the camera (the
// steps after the frame stamp): `limit` and `inverse` are the light
// distance of its set and its reciprocal, `path_distance` the distance
// through the portals or negative without sectors. A distance that is not a
// number gives 0.
float light_lod_value(float distance, float range, float limit, float inverse, float path_distance);
// Frames added to the next level-of-detail stamp of a light `gap` metres
// outside its range (`random` from the engine's generator): lights far out
// are revisited less often. NaN and huge gaps are clamped before the
// conversion to an integer.
u32 light_lod_delay(float gap, u32 random);
// The shadow-map side for a raw size value: clamped to 32..682 before the
// conversion (NaN gives 32), then made even.
u16 light_smap_size(float size);

} // namespace urender
