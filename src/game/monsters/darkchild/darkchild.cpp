/*
 * Keeps idle_mode and the skeleton's "mode" parameter in step: wherever the style is drawn or read
 * from a save, the parameter is written right after. The index used for that is looked up in
 * load_dynamic, so it must run before load_active or a signal can show the style.
 */
#include "game/monsters/darkchild/darkchild.h"

#include <memory>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "game/monsters/darkchild/darkchild_brain_unit.h"

iconstructable* darkchild::_construct()
{
    woman_brain_unit* held = woman_brain();
    if (!held || !held->is_darkchild_brains()) {
        if (brain_link())
            rlog("!G darkchild: the brain set before is not a dark child's: a dark child's is made in its place");
        brain(std::make_unique<darkchild_brain_unit>());
    }
    return woman::_construct();
}

void darkchild::draw_idle_mode()
{
    // A draw of 6 has lowest bit 0 and gives idle_mode true, shown as 0; a draw of 7 gives false,
    // shown as 1.
    idle_mode = idle_mode_of(urandom::game.draw());
    anim_param(mode_param, idle_mode ? 0.0f : 1.0f);
}

void darkchild::load_dynamic(u_archive& in, u16 version)
{
    woman::load_dynamic(in, version);
    static const str_shared mode("mode");
    mode_param = anim_param_index(mode);
    draw_idle_mode();
}

void darkchild::load_active(u_archive& in, u16 version)
{
    woman::load_active(in, version);
    // Replaces the style that load_dynamic drew.
    idle_mode = in.r_bool(0, "_idle_mode");
    anim_param(mode_param, idle_mode ? 0.0f : 1.0f);
}

void darkchild::save_active(u_archive& out)
{
    woman::save_active(out);
    out.w_bool(0, "_idle_mode", "bool", idle_mode);
}

void darkchild::on_signal(const str_shared& signal)
{
    static const str_shared idle2walk("idle2walk");
    if (signal == idle2walk)
        draw_idle_mode();
    woman::on_signal(signal);
}
