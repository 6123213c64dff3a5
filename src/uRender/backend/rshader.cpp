/*
 * Finds a technique by linear search, where the first match wins; an empty name skips the search
 * and is logged.
 */
#include "uRender/backend/rshader.h"

#include "core/log/log.h"

u32 rshader::choose_technique(const str_shared* name) const
{
    if (!name)
        return 0;
    if (name->size() != 0)
        for (u32 i = 0; i < techniques.size(); ++i)
            if (techniques[i].name == *name)
                return i;
    rlog("!P [render] no technique '%s' in the shader: technique 0 instead", name->c_str());
    return 0;
}
