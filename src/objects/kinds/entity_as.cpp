/*
 * Drives an entity from its skeleton's scripted graph. Creating the model makes the scripted
 * player, and loading hands it graph_params, one number for each skeleton parameter, by address.
 * After that rcv_pad just writes into the list, while update_xform dispatches input, advances the
 * graph, applies its root movement and then corrects the height. Unloading gives up level control,
 * stops the graph and removes the queued level-begin call before the base class unloads.
 */
#include "objects/kinds/entity_as.h"

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/math/object_math.h"
#include "uRender/models/model.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The spawn-data names of the entity's fourteen names, in their order.
constexpr str_shared entity_as::* entity_as_names[entity_as::name_count] = {
    &entity_as::param_lx,  &entity_as::param_ly,   &entity_as::param_rx,  &entity_as::param_ry,
    &entity_as::param_lt,  &entity_as::param_rt,   &entity_as::dpad_up,   &entity_as::dpad_down,
    &entity_as::dpad_left, &entity_as::dpad_right, &entity_as::key_x,     &entity_as::key_y,
    &entity_as::key_a,     &entity_as::key_b,
};
// Index i here names the member at index i above, so both arrays and name_count change together; a
// missing entry would be a null pointer. The order is also that of reading and writing.
constexpr const char* entity_as_keys[entity_as::name_count] = {
    "param_lx", "param_ly",   "param_rx", "param_ry", "param_lt", "param_rt", "dpad_up",
    "dpad_down", "dpad_left", "dpad_right", "key_x",  "key_y",    "key_a",    "key_b",
};

const bool s_entity_as_registered = [] {
    serializable_calltarget_registry_instance().append("entity_as:on_gamebegin", &entity_as::gamebegin_call,
                                                       serializable_callback::kind_object);
    return true;
}();

const uskeleton::skeleton_value* definition_of(const uskeleton::skeleton* control)
{
    return control && control->model ? control->model->skeleton.get() : nullptr;
}

} // namespace

scripted_control* entity_as::scripted() const
{
    uskeleton::skeleton* control = skeleton();
    return control ? control->is_scripted() : nullptr;
}

// The target must be a uobject pointer, as gamebegin_callback passes it: with several base
// classes, an entity_as address need not equal that of its uobject part.
void entity_as::gamebegin_call(void* target)
{
    if (entity_as* entity = static_cast<uobject*>(target)->dcast_entity_as())
        entity->on_gamebegin();
}

// Built anew on each call. unload_dynamic finds the queued entry by an equal value, so the
// arguments must not differ between queueing and removal.
serializable_callback entity_as::gamebegin_callback()
{
    return serializable_callback(static_cast<uobject*>(this), serializable_callback::mark_object,
                                 &entity_as::gamebegin_call);
}

void entity_as::on_gamebegin()
{
    if (scripted_control* control = scripted()) {
        control->stop();
        control->start();
    }
}

void entity_as::load_dynamic(u_archive& in, u16 version)
{
    centity::load_dynamic(in, version);
    if (model) {
        // Emptied first so that a second load does not append. Entry i belongs to the skeleton's
        // parameter i, the index set_param uses.
        graph_params.clear();
        if (const uskeleton::skeleton_value* definition = definition_of(skeleton()))
            for (u32 i = 0; i < definition->params.size(); ++i)
                if (!grown(graph_params.push_back(uskeleton::variant_t<6>::number(0)), "entity_as graph parameters"))
                    break;
        if (scripted_control* control = scripted()) {
            control->init_params(&graph_params);
            control->start();
        }
    }
    for (int i = 0; i < name_count; ++i)
        this->*entity_as_names[i] = in.r_str(0, entity_as_keys[i]);
    active = in.r_bool(0, "active") ? 1 : 0;
    object_flags = model ? object_flags | object_flag::visible : object_flags & ~object_flag::visible;
    collidable(cform != nullptr);
    if (active && g_level)
        g_level->control_entity(this);
}

// Graph parameter values are not written; a load starts them at 0 again.
void entity_as::save_dynamic(u_archive& out)
{
    centity::save_dynamic(out);
    for (int i = 0; i < name_count; ++i)
        out.w_stringz(0, this->*entity_as_names[i]);
    out.w_bool(0, "active", "bool", active != 0);
}

void entity_as::unload_dynamic()
{
    // The level keeps a plain pointer to what it controls: give it back
    // first, with or without a model.
    if (g_level && g_level->controlled_entity() == this)
        g_level->control_entity(nullptr);
    if (scripted_control* control = scripted())
        control->stop();
    if (g_game)
        g_game->level_begin_callbacks.remove(gamebegin_callback());
    centity::unload_dynamic();
}

void entity_as::on_create_model()
{
    if (uskeleton::skeleton* control = skeleton()) {
        control->create_scripted(nullptr);
        if (scripted_control* graph = control->is_scripted())
            graph->init_callback(this, nullptr);
    }
    centity::on_create_model();
    if (model)
        reset_ik_info();
}

void entity_as::on_delete_model()
{
    // A model another holder keeps may outlive the entity: its graph must
    // not call a receiver that is gone.
    if (scripted_control* graph = scripted())
        graph->init_callback(nullptr, nullptr);
    centity::on_delete_model();
}

// The first parameter with this name takes the value; an unknown name changes nothing.
void entity_as::set_param(const str_shared& name, float value)
{
    const uskeleton::skeleton_value* definition = definition_of(skeleton());
    if (!definition)
        return;
    for (u32 i = 0; i < definition->params.size(); ++i)
        if (definition->params[i].name == name) {
            // A skeleton may name more parameters than the entity holds.
            if (i < graph_params.size())
                graph_params[i] = uskeleton::variant_t<6>::number(value);
            return;
        }
}

// Stick axes go from -1..1 to 0..1: a centred 0 gives 0.5 and -0.5 gives 0.25. Triggers pass
// unchanged, and nothing is clamped here.
bool entity_as::rcv_pad(float lx, float ly, float rx, float ry, float lt, float rt)
{
    set_param(param_lx, (lx + 1) * 0.5f);
    set_param(param_ly, (ly + 1) * 0.5f);
    set_param(param_rx, (rx + 1) * 0.5f);
    set_param(param_ry, (ry + 1) * 0.5f);
    set_param(param_lt, lt);
    set_param(param_rt, rt);
    return true;
}

void entity_as::update_xform(u32 dt, _matrix& xform)
{
    centity::update_xform(dt, xform);
    if (!active)
        return;
    // Comes before serial_update so that input delivered here already counts in this frame's graph
    // step.
    netinput_dispatch();
    uskeleton::skeleton* control = skeleton();
    scripted_control* player = control ? control->is_scripted() : nullptr;
    if (!player)
        return;
    // Taken before the root movement, so the ground correction starts from the height the entity
    // had before the graph moved it.
    float height = xform.c.y;
    control->serial_update("test: entity_as::update_xform");
    uskeleton::motion_key key;
    uskeleton::move_ideal ideal;
    int absolute = 0;
    if (player->movement(key, ideal, absolute)) {
        const _matrix moved = object_math::key_matrix(key.rotation, key.position);
        // An absolute key replaces the transform; any other is a step combined with the current
        // one.
        xform = absolute ? moved : object_math::product(moved, xform);
    }
    // update_height takes seconds, so 20 ms become 0.02. It is not called for an attached entity
    // or one with a root mover, and on success replaces y alone, keeping the graph's x and z.
    if (!alive_parent_attached() && !root_mover && update_height(float(dt) / 1000.0f, height))
        xform.c.y = height;
}
