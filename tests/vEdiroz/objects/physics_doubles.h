#pragma once
// Physics doubles for gameplay entities: a shell that records what the
// entity asks of it and keeps its saved state as one u32 "shell_state"
// (what the entity-list writer puts there), a physics world that makes such
// shells and records their creation arguments, and a collision-form server
// that makes plain forms.

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "physics/cform.h"
#include "physics/physics_shell.h"
#include "physics/physics_world.h"
#include "u_character/commander.h"
#include "vEdiroz/objects/hit_info.h"

namespace physics_test {

inline std::vector<std::string>& shell_journal()
{
    static std::vector<std::string> calls;
    return calls;
}

class test_shell final : public cphysics_shell {
public:
    ~test_shell() override { shell_journal().push_back("destroyed"); }
    void kinematic(bool on) override
    {
        shell_journal().push_back(on ? "kinematic" : "dynamic");
        cphysics_shell::kinematic(on);
    }
    void wake_up() override
    {
        shell_journal().push_back("wake");
        cphysics_shell::wake_up();
    }
    void hit(const hit_info& h) override { pushes.push_back(h.impulse); }
    void block_breaking(bool block) override { shell_journal().push_back(block ? "block" : "unblock"); }
    void save_dynamic(u_archive& out) override { out.w_u32(0, "shell_state", "u32", state); }

    u32 state = 0;
    std::vector<float> pushes;
};

class test_world final : public cnxph_world {
public:
    commander::commander* commander() override { return &queue; }
    cphysics_shell* create_shell(const shell_create_params& params, u_archive* in, u16) override
    {
        made.push_back(params);
        if (refuse)
            return nullptr;
        test_shell* shell = new test_shell;
        shell->collision_group = params.collision_group;
        if (params.has_saved && in) {
            const u32 saved = in->r_u32(0, "shell_state");
            if (params.use_saved)
                shell->state = saved;
        }
        return shell;
    }

    std::vector<shell_create_params> made;
    bool refuse = false;
    commander::commander queue;
};

class test_forms final : public cnx_cform_server {
public:
    gtl::intrusive_ptr<icform> create_skeleton_form(uobject&) override
    {
        ++skeleton_forms;
        return new icform;
    }
    gtl::intrusive_ptr<icform> create_shell_form(uobject&) override
    {
        ++shell_forms;
        return new icform;
    }
    int skeleton_forms = 0;
    int shell_forms = 0;
};

// Installs the doubles for the life of the value.
class installed {
public:
    installed() : m_world(g_physics_world), m_forms(g_nx_cform_creator)
    {
        g_physics_world = &world;
        g_nx_cform_creator = &forms;
        shell_journal().clear();
    }
    ~installed()
    {
        g_physics_world = m_world;
        g_nx_cform_creator = m_forms;
    }
    installed(const installed&) = delete;
    installed& operator=(const installed&) = delete;

    test_world world;
    test_forms forms;

private:
    cnxph_world* m_world;
    cnx_cform_server* m_forms;
};

} // namespace physics_test
