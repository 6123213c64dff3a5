/*
 * Replaces the renderer and the particle manager behind g_render and g_particles for as long as a
 * particle_services object lives. The server answers a request by name with a model that carries
 * its own recording effect, set up from the server's limit, radius and forced values at that
 * moment. Game code then plays, moves and stops the effect through the normal interface, and tests
 * read the recorded calls through effect_of. No clock runs here: an effect plays until it is
 * stopped without keep or a test clears running. Registering the object kinds is a separate step
 * that lasts for the whole process.
 */
#pragma once
// Test doubles of the particle system: a running effect that records what
// the game asks of it and plays until the test ends it, the particle model
// that carries it, a render server that makes such models, and a particle
// manager that knows every modifier but "missing".

#include <string>
#include <vector>

#include "objects/effects/u_object_effect_mleaf.h"
#include "objects/effects/uobject_particles.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "particles/particle_effect.h"
#include "particles/particle_manager.h"
#include "support/level_doubles.h"
#include "uRender/front/server.h"
#include "uRender/models/model.h"

namespace particle_test {

class test_effect final : public rparticles::effect {
public:
    // Shared by move and play. A play has no scale, so its entry uses that field for the local
    // flag.
    struct placed {
        matrix_43T transform;
        _vec3<float> velocity;
        _vec3<float> scale;
    };
    struct modifier_call {
        // True for an added modifier and false for a removed one, so one list keeps both in call
        // order.
        bool append;
        upapi::modif_def* definition;
        // Taken from a weak pointer without holding the object, so it is fit for comparing but not
        // for use once the object may be gone.
        uobject* object;
        std::string name;
    };

    void move(const matrix_43T& transform, const _vec3<float>& velocity, const _vec3<float>& scale) override
    {
        moves.push_back({transform, velocity, scale});
    }
    void update(int detached) override { updates.push_back(detached); }
    void play(const matrix_43T& transform, const _vec3<float>& velocity, int local, int) override
    {
        // The flag goes into scale.x: a local play is stored as {1, 0, 0} and any other as {0, 0,
        // 0}.
        plays.push_back({transform, velocity, {float(local), 0, 0}});
        running = true;
    }
    void rewind() override {}
    // With keep the effect is stopping but still playing, the state of particles that are dying
    // out. Without keep it also ends at once. Both kinds are recorded, so a test can tell {0} from
    // {1}.
    void stop(int keep) override
    {
        stops.push_back(keep);
        stopped = true;
        if (!keep)
            running = false;
    }
    bool playing() const override { return running; }
    bool stopping() const override { return stopped; }
    bool looped() const override { return false; }
    bool forced_bb() const override { return forced; }
    u32 time_limit() const override { return limit; }
    void compile(upapi::effect_def*) override {}
    void compile(upapi::system_def*, upapi::system_def*) override {}
    void append_modifier(upapi::modif_def* definition, const gtl::weak_ptr<uobject>& object, const str_shared& name,
                         const _matrix&) override
    {
        modifiers.push_back({true, definition, object.get(), name.c_str()});
    }
    void update_modifier(const _matrix&) override {}
    void remove_modifier(upapi::modif_def* definition, const gtl::weak_ptr<uobject>& object) override
    {
        // A removal is given no name, so the entry has an empty one.
        modifiers.push_back({false, definition, object.get(), ""});
    }
    void parent_color(const _vec4<float>& color) override { colors.push_back(color); }
    void parent_ca(const coloranim*, u32) override {}

    // Public so that a test can end the effect by setting it to false.
    bool running = false;
    bool stopped = false;
    bool forced = false;
    u32 limit = 0;
    std::vector<placed> moves;
    std::vector<placed> plays;
    std::vector<int> updates;
    std::vector<int> stops;
    std::vector<modifier_call> modifiers;
    std::vector<_vec4<float>> colors;
};

class particle_model final : public urender::model {
public:
    explicit particle_model(const char* name, float radius = 1.0f) : m_name(name)
    {
        bounding_sphere = {{0, 0, 0}, radius};
        // The positive corner comes first. A radius of 7 gives a box from -7 to 7 on each axis
        // around the origin, matching the sphere above.
        bounding_box = {{radius, radius, radius, 0}, {-radius, -radius, -radius, 0}};
    }
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return nullptr; }
    rparticles::effect* p_control() const override { return &effect; }

    // Mutable because p_control is const and yet hands out a pointer through which the effect is
    // changed.
    mutable test_effect effect;

private:
    str_shared m_name;
};

// The cast is unchecked, so the model must be non-null and come from particle_server; another
// model double would be read as the wrong type. The reference is valid only while the model lives.
inline test_effect& effect_of(const gtl::intrusive_ptr<urender::model>& model)
{
    return static_cast<particle_model&>(*model).effect;
}

// Makes particle models for every name but "missing"; effects last
// `limit` ms.
class particle_server final : public urender::server {
public:
    gtl::intrusive_ptr<urender::model> model_create_particles(const str_shared& name) override
    {
        // Noted before the name is checked, so refused requests are counted too.
        made.push_back(name.c_str());
        if (name == str_shared("missing"))
            return nullptr;
        // The settings are copied now. Changing them on the server later affects only models made
        // after that.
        auto* model = new particle_model(name.c_str(), radius);
        model->effect.limit = limit;
        model->effect.forced = forced;
        return model;
    }

    std::vector<std::string> made;
    u32 limit = 0;
    float radius = 1.0f;
    bool forced = false;
};

// Every known name yields the same definition, so a test can compare a recorded one with
// definition() but cannot tell two names apart by it.
class modifier_manager final : public upapi::particle_manager {
public:
    upapi::modif_def* find_modif(const str_shared& name) override
    {
        // The address of token serves only as a distinct non-null handle. No modif_def exists
        // there, so it must never be dereferenced.
        return name == str_shared("missing") ? nullptr : reinterpret_cast<upapi::modif_def*>(&token);
    }
    upapi::modif_def* definition() { return reinterpret_cast<upapi::modif_def*>(&token); }

private:
    int token = 0;
};

// Installs the doubles in g_render and g_particles while it lives.
class particle_services {
public:
    // The old pointers are saved in the initialiser list, before the body overwrites the globals.
    particle_services() : m_render(g_render), m_particles(g_particles)
    {
        g_render = &render;
        g_particles = &manager;
    }
    // Puts back what was found at construction, so nested instances have to end in reverse order
    // of their creation.
    ~particle_services()
    {
        g_render = m_render;
        g_particles = m_particles;
    }
    // A copy would restore the globals a second time when it is destroyed, and the globals point
    // into this very object.
    particle_services(const particle_services&) = delete;
    particle_services& operator=(const particle_services&) = delete;

    particle_server render;
    modifier_manager manager;

private:
    // Borrowed pointers, kept only to be put back.
    urender::server* m_render;
    upapi::particle_manager* m_particles;
};

inline constexpr u32 particles_class = class_id_of("PARTICLES");
inline constexpr u32 effect_class = class_id_of("EFFECT");
inline constexpr u32 mleaf_class = class_id_of("EFFECTM");

// Registers particle objects, effects and multi-leaf effects with the class
// registry, once per process (a registry that knows a class already keeps
// its manager).
inline void install_particle_kinds()
{
    // The lambda runs on the first call alone, and later calls check its stored result again.
    static const bool installed = [] {
        obj_factory().register_constructor(new object_manager_dynamic<uobject_particles>(particles_class));
        obj_factory().register_constructor(
            new support::shared_record_manager<uobject_t<uobject_effect, 1, 25>>(effect_class));
        obj_factory().register_constructor(
            new support::shared_record_manager<uobject_t<u_object_effect_mleaf, 1, 25>>(mleaf_class));
        // Looks the classes up instead of relying on the calls above, so a class that was
        // registered earlier counts as installed.
        return obj_factory().find(particles_class) && obj_factory().find(effect_class) &&
               obj_factory().find(mleaf_class);
    }();
    ASSERT_TRUE(installed);
}

} // namespace particle_test
