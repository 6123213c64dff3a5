/*
 * Loads, saves and edits a waypoint's weighted links and draws the next point from them. Links
 * arrive as ids and are resolved when used: live() tries the link and then asks whether the object
 * lives, so a dead point is passed over in a draw and add_link can reuse its place.
 */
#include "objects/kinds/uobject_aipoint.h"

#include <string>

#include "core/archive/archive_stream.h"
#include "core/archive/u_archive.h"
#include "core/math/urandom.h"
#include "objects/scheduler/entity_scheduler.h"
#include "vEdiroz/engine/cengine.h"

namespace {

std::string link_section(int index)
{
    return "link_" + std::to_string(index);
}

bool live(u_link& link)
{
    if (!link.try_link())
        return false;
    const uobject* object = link.object_nolink().get();
    return object && object->is_alive();
}

} // namespace

void uobject_aipoint::update_state(u32 time)
{
    uobject::update_state(time);
    spatial_unregister(0);
    still_count(7);
    g_entity_scheduler.unregister_(object_ref(this));
}

void uobject_aipoint::load_dynamic(u_archive& in, u16 version)
{
    uobject::load_dynamic(in, version);
    for (int i = 0; i < link_count; ++i) {
        // A missing section ends the list; later links keep the values they had.
        const auto section = in.do_r_section(0, link_section(i).c_str());
        if (!section)
            break;
        const archive_link read = section->r_entity_link(0, "object");
        links[i].object = u_link(read.id);
        links[i].weight = section->r_fp32(0, "weight");
    }
    // The value is read and dropped; save_dynamic writes 0 in its place.
    in.r_bool8(0, "ai_map");
}

void uobject_aipoint::save_dynamic(u_archive& out)
{
    uobject::save_dynamic(out);
    for (int i = 0; i < link_count; ++i) {
        const std::string caption = "AI point link " + std::to_string(i);
        const auto section = out.do_w_section(0, link_section(i).c_str(), caption.c_str());
        u_link& link = links[i].object;
        link.try_link();
        section->w_entity_link(0, "object", "entity_link", link.valid_link() ? link.id() : u_link::no_id);
        section->w_fp32(0, "weight", "fp32", links[i].weight);
    }
    out.w_bool8_bits(0, "ai_map", "bool8", 0);
}

uobject::object_ref uobject_aipoint::select_next()
{
    link* result = nullptr;
    float sum = 0.0f;
    for (link& each : links) {
        if (!live(each.object))
            continue;
        // A forced link wins even after another has been drawn; with several, the first in the
        // array is taken.
        if (each.weight == 0.0f)
            return each.object.object_nolink();
        // One-pass weighted draw: the first live link is taken without a random number, and a
        // later one replaces the choice with chance weight / sum so far. Weights 1 and 3 give sums
        // 1 and 4, so the second wins three times in four.
        sum += each.weight;
        if (!result || !live(result->object) || each.weight >= urandom::game.unit() * sum)
            result = &each;
    }
    return result ? result->object.object_nolink() : object_ref();
}

bool uobject_aipoint::add_link(const object_ref& point, float weight)
{
    const uobject* target = point.get();
    if (!target || !target->is_alive())
        return false;
    // Existing links are searched first: taking a free place at once could list the same point
    // twice and raise its odds.
    for (link& each : links)
        if (each.object.try_link() && each.object.object_nolink().get() == target) {
            each.weight = weight;
            return true;
        }
    for (link& each : links)
        if (!live(each.object)) {
            each.object = point;
            each.weight = weight;
            return true;
        }
    return false;
}
