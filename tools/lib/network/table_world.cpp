#include "network/table_world.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vfx::net {

gtl::weak_ptr<uobject> table_world::find_entity(u16) const
{
    return {};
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
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(probe);
    return port;
}

} // namespace vfx::net
