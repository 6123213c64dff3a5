/*
 * Keeps a stack of free OpenGL query names and lends one to each query that begins. _construct
 * fills the stack through i_create, _alloc pops a name into the query's slot, and _get, _free and
 * the query's destructor push it back through release_slot. A slot of 0 means the query holds
 * nothing, so begin, end and free skip it and _get answers no_result. The OpenGL server supplies
 * the names and waits for results, running task pool jobs meanwhile.
 */
#include "uRender/backend/device/occlusion_query.h"

#include <SDL2/SDL.h>

#include "core/log/log.h"
#include "core/threading/thread.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "vEdiroz/engine/cengine.h"

using namespace gl;

namespace {

constexpr u64 result_wait_ms = 1000;

// One step of waiting: a queued job of the task pool, else the processor
// to other threads.
void help_while_waiting()
{
    threading::taskpool& pool = engine.pool();
    if (pool.queued())
        pool.execute_nrm();
    else if (pool.queued_separate())
        pool.execute_sep();
    else
        threading::yield(0);
}

} // namespace

_occlusion_query::~_occlusion_query()
{
    // The server pointer is tested because a query can be destroyed when the device has no server.
    if (slot)
        if (_occlusion_query_server* server = backend_OGL.query_server())
            server->_free(*this);
}

_occlusion_query_server::~_occlusion_query_server() = default;

void _occlusion_query_server::_construct()
{
    m_free.clear();
    // Room for the whole pool is reserved first, so the pushes below do not have to grow the list.
    if (!m_free.reserve(pool_size)) {
        rlog("! [render] no memory for the occlusion query pool");
        return;
    }
    for (u32 i = 0; i < pool_size; ++i)
        (void)m_free.push_back(i_create());
    // Taken from the back: the first name made is the first handed out.
    for (u32 i = 0, j = m_free.size() - 1; i < j; ++i, --j) {
        const u32 name = m_free[i];
        m_free[i] = m_free[j];
        m_free[j] = name;
    }
    m_initial = m_free.size();
    m_issued = 0;
}

void _occlusion_query_server::_destruct()
{
    m_free.clear(true);
}

void _occlusion_query_server::_alloc(_occlusion_query& query)
{
    if (m_free.empty())
        return;
    query.slot = m_free.back();
    m_free.pop_back();
    query.sequence = ++m_issued;
}

void _occlusion_query_server::_begin(_occlusion_query& query)
{
    _alloc(query);
    if (query.slot)
        i_begin(query.slot);
}

void _occlusion_query_server::_end(_occlusion_query& query)
{
    if (query.slot)
        i_end(query.slot);
}

u32 _occlusion_query_server::_get(_occlusion_query& query)
{
    if (!query.slot)
        return no_result;
    const u32 result = i_get(query.slot);
    release_slot(query);
    return result;
}

void _occlusion_query_server::_free(_occlusion_query& query)
{
    if (query.slot)
        release_slot(query);
}

void _occlusion_query_server::release_slot(_occlusion_query& query)
{
    (void)m_free.push_back(query.slot);
    query.slot = 0;
}

void _occlusion_query_server_ogl::_construct()
{
    // The names must exist before the base call, which fetches them one by one through i_create.
    glGenQueries(pool_size, m_names);
    m_next = 0;
    _occlusion_query_server::_construct();
}

void _occlusion_query_server_ogl::_destruct()
{
    glDeleteQueries(pool_size, m_names);
    _occlusion_query_server::_destruct();
}

u32 _occlusion_query_server_ogl::i_create()
{
    return m_next < pool_size ? m_names[m_next++] : 0;
}

u32 _occlusion_query_server_ogl::i_get(u32 slot)
{
    if (!backend_OGL.owns_context())
        return no_result;
    const u64 start = SDL_GetTicks64();
    for (;;) {
        GLint available = 0;
        glGetQueryObjectiv(slot, GL_QUERY_RESULT_AVAILABLE, &available);
        if (available == 1) {
            GLint samples = 0;
            glGetQueryObjectiv(slot, GL_QUERY_RESULT, &samples);
            return u32(samples);
        }
        // The time is checked only after a step of help, so availability is tested at least once,
        // and a long job can stretch the wait past the limit.
        help_while_waiting();
        if (SDL_GetTicks64() - start > result_wait_ms)
            return no_result;
    }
}

void _occlusion_query_server_ogl::i_begin(u32 slot)
{
    glBeginQuery(GL_SAMPLES_PASSED, slot);
}

void _occlusion_query_server_ogl::i_end(u32)
{
    // OpenGL ends the query active on the target, so the slot is not needed.
    glEndQuery(GL_SAMPLES_PASSED);
}
