// Arbitrary bytes as the particles file, plain or tagged by its options
// byte: every definition kept is found by its name, every packed action
// list walks by its records' sizes to its terminator inside the list, and
// what the library saves loads back to the same counts. The domains of
// avoid and bounce lie inside their list behind their action, and their
// kernels run on a transformed copy. Every effect then plays ten
// synchronous steps over a few particles: each live particle's position
// stays finite and no buffer holds more than its capacity. Every system
// plays ten frames as the renderer's model of it, over the library's
// steps: its render list stays within its 64 models.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "archive_input.h"
#include "fuzz_check.h"
#include "formats/content_writers.h"
#include "fuzz_target.h"
#include "particles/collision_actions.h"
#include "particles/effect_def.h"
#include "particles/effect_inst.h"
#include "particles/particle_step.h"
#include "particles/particle_library.h"
#include "particles/system_def.h"
#include "uRender/front/crender.h"
#include "uRender/models/model_particles.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The domain of an avoid or bounce record at `at`: inside the list, of a
// known kind, its kernels callable on a moved copy.
void check_domain(const u8* list, const u8* at, const u8* end)
{
    u16 offset;
    std::memcpy(&offset, at + 4, sizeof(offset));
    const u8* record = list + offset;
    check(record > at && record + sizeof(upapi::pDomain) <= end);
    upapi::pDomain head;
    std::memcpy(&head, record, sizeof(head));
    const u32 size = upapi::domain_size(head.type);
    check(size != 0 && record + size <= end);
    alignas(16) unsigned int source[upapi::max_domain_words];
    std::memcpy(source, record, size);
    const upapi::pDomain& domain = *reinterpret_cast<const upapi::pDomain*>(source);
    unsigned int copy[upapi::max_domain_words];
    const upapi::domain_ops ops = domain.copy(copy);
    const _matrix turn = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    ops.xform(domain, turn);
    const upapi::pVec p = ops.Generate();
    (void)ops.Within(p);
}

void check_walks(const upapi::effect_base_def& def)
{
    check(def.actions != nullptr && def.actions_size >= 16 && def.actions_size % 16 == 0);
    const u8* at = reinterpret_cast<const u8*>(def.actions);
    const u8* end = at + def.actions_size;
    for (;;) {
        check(at + sizeof(upapi::PActionBase) <= end);
        upapi::PActionBase header;
        std::memcpy(&header, at, sizeof(header));
        if (header.size == 0)
            return;
        if (header.type == upapi::at_avoid || header.type == upapi::at_bounce)
            check_domain(reinterpret_cast<const u8*>(def.actions), at, end);
        at += header.size;
    }
}

template <class Def, class Find>
void check_found(const u_vector<Def*>& defs, Find find)
{
    for (Def* def : defs) {
        Def* found = find(def->name);
        check(found != nullptr && found->name == def->name);
    }
}

void play_every_effect(upapi::particle_library& library)
{
    constexpr u32 capacity = 8;
    std::vector<upapi::particle_t> buffers(library.effect_defs().size() * 2 * capacity);
    std::vector<upapi::effect_inst*> playing;
    upapi::particle_t* next = buffers.data();
    for (upapi::effect_def* def : library.effect_defs()) {
        upapi::effect_inst* inst = library.alloc_inst();
        if (!inst)
            break;
        inst->particles[0] = next;
        inst->particles[1] = next + capacity;
        next += 2 * capacity;
        inst->capacity = capacity;
        inst->def = def;
        inst->playing = true;
        inst->time = inst->start_time = library.time_global();
        for (u32 i = 0; i < 3; ++i)
            inst->particles[0][inst->count++].init({float(i), 1, 2}, {0, 0, 3}, {1, float(i), 0}, {0, 0, 9},
                                                    {0.5f, 1}, def->particle_max_size, {1, 1, 1, 1},
                                                    {1, 0.5f, 0, 1}, 0.5f, 500, u16(i), 1);
        playing.push_back(inst);
    }
    const frustum view{};
    for (u32 step = 0; step < 10; ++step) {
        library.update(view, {0, 0, 0, 1}, {0, 0, 1, 0}, 33, 33, 1);
        for (const upapi::effect_inst* inst : playing) {
            check(inst->count <= inst->capacity);
            for (u32 i = 0; i < inst->count; ++i)
                check(inst->particles[inst->current][i].pos.finite());
        }
    }
    // The buffers are the target's own, not the renderer's.
    for (upapi::effect_inst* inst : playing) {
        inst->particles[0] = inst->particles[1] = nullptr;
        library.free_inst(inst);
    }
    library.update_clear();
}

// The systems' models find their effects and instances through the
// manager: the library stands in for it while they play.
void play_every_system(upapi::particle_library& library)
{
    upapi::particle_manager* const previous = std::exchange(g_particles, &library);
    std::vector<gtl::intrusive_ptr<urender::model>> models;
    for (const upapi::system_def* def : library.system_defs()) {
        gtl::intrusive_ptr<urender::model> made = rimpl.model_create_particles(def->name);
        rparticles::effect* control = made ? made->p_control() : nullptr;
        if (!control)
            continue;
        control->play(m43f_identity, {0, 0, 0}, 0, 1);
        models.push_back(std::move(made));
    }
    const frustum view{};
    u32 frame = engine.frame() + 1;
    for (u32 step = 0; step < 10; ++step) {
        library.update(view, {0, 0, 0, 1}, {0, 0, 1, 0}, 33, 33, 1);
        ++frame;
        for (const gtl::intrusive_ptr<urender::model>& model : models) {
            auto* system = static_cast<urender::model_particle_system*>(model->dcast_model_base());
            system->update_in_frame(frame);
            check(system->child_count() <= urender::model_particle_system::max_drawn);
        }
    }
    for (const gtl::intrusive_ptr<urender::model>& model : models)
        model->p_control()->stop(0);
    models.clear();
    rimpl.meshes().destroy_all_dying();
    library.update_clear();
    g_particles = previous;
}

} // namespace

FUZZ_TARGET(particles_file)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    upapi::particle_library library;
    library.load_file(*input.archive);
    check_found(library.effect_defs(), [&](const str_shared& n) { return library.find_effect(n); });
    check_found(library.modif_defs(), [&](const str_shared& n) { return library.find_modif(n); });
    check_found(library.system_defs(), [&](const str_shared& n) { return library.find_system(n); });
    for (const upapi::effect_def* def : library.effect_defs())
        check_walks(*def);
    for (const upapi::modif_def* def : library.modif_defs())
        check_walks(*def);
    play_every_effect(library);
    play_every_system(library);

    const u8 options = archive_def::inline_sections | (input.archive->options() & archive_def::debug_info);
    const vfx::bytes saved = vfx::archive_bytes(options, [&](u_archive& out) { library.save_file(out); });
    archive_input again(saved.data(), saved.size());
    check(again.archive != nullptr);
    upapi::particle_library reloaded;
    reloaded.load_file(*again.archive);
    check(reloaded.effect_defs().size() == library.effect_defs().size());
    check(reloaded.modif_defs().size() == library.modif_defs().size());
    check(reloaded.system_defs().size() == library.system_defs().size());
    return 0;
}
