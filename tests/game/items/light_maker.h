#pragma once
// A renderer double for the items' tests: it makes plain light records (and
// nothing else), so that a timer's light or a lighter's wick gets its light
// as it is made. Installed as g_render while it lives.

#include "uRender/front/server.h"
#include "uRender/lights/light_proxy.h"

namespace item_doubles {

class light_maker final : public urender::server {
public:
    light_maker() : m_previous(g_render) { g_render = this; }
    ~light_maker() override { g_render = m_previous; }
    light_maker(const light_maker&) = delete;
    light_maker& operator=(const light_maker&) = delete;
    gtl::intrusive_ptr<urender::light_proxy> create_light() override { return new urender::light_proxy; }

private:
    urender::server* m_previous;
};

} // namespace item_doubles
