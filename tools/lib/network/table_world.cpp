/*
 * Keeps the test bodies in a map from id to owning pointer and answers the network core's
 * questions from it. add_body fills the map, find_entity hands out weak pointers into it, and
 * entity_id trusts an object only after alive has found it there. free_udp_port stands apart and
 * asks the kernel through a short-lived socket.
 */
#include "network/table_world.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "objects/spawning/uobject_t.h"

namespace vfx::net {

namespace {

using body = uobject_t<uobject, 1, 25>;

} // namespace

table_world::table_world() = default;
table_world::~table_world() = default;

void table_world::add_body(u16 id)
{
    gtl::intrusive_ptr<uobject> made(new body);
    made->id = id;
    m_bodies[id] = made;
}

u16 table_world::entity_id(const gtl::weak_ptr<uobject>& object) const
{
    return alive(object) ? object.get()->id : no_entity;
}

gtl::weak_ptr<uobject> table_world::find_entity(u16 id) const
{
    const auto found = m_bodies.find(id);
    return found == m_bodies.end() ? gtl::weak_ptr<uobject>() : gtl::weak_ptr<uobject>(found->second.get());
}

bool table_world::alive(const gtl::weak_ptr<uobject>& object) const
{
    const uobject* found = object.get();
    // The address must match as well as the id: add_body on a used id replaces the entry, and an
    // older body still held elsewhere carries the same id.
    return found && m_bodies.count(found->id) && m_bodies.at(found->id).get() == found;
}

bool table_world::show_chat(const str_shared& sender, const char* text)
{
    // Building a std::string from a null pointer is undefined, so a null sender text becomes an
    // empty one.
    chat.push_back(std::string(sender.c_str() ? sender.c_str() : "") + ": " + text);
    return true;
}

gtl::weak_ptr<uobject> table_world::level_player() const
{
    return {};
}

bool table_world::prop_persistent(u32 id, s32& default_value) const
{
    default_value = 0;
    return id == score_property;
}

u16 free_udp_port()
{
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    u16 port = 0;
    // The port is still 0 here, which makes bind choose one; getsockname then reads the choice
    // back.
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(probe);
    return port;
}

} // namespace vfx::net
