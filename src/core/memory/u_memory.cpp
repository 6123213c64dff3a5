#include "core/memory/u_memory.h"

#include <cstdlib>
#include <malloc.h>

void* u_memory::main_realloc(void* pointer, size_t size, u32, const char*, bool)
{
    if (size == 0) {
        std::free(pointer);
        return nullptr;
    }
    return pointer ? std::realloc(pointer, size) : std::malloc(size);
}

size_t u_memory::mblock_size(const void* pointer, u32) const
{
    return pointer ? malloc_usable_size(const_cast<void*>(pointer)) : 0;
}

u_memory& memory()
{
    static u_memory manager;
    return manager;
}
