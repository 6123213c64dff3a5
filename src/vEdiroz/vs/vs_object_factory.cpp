/*
 * Holds the one block factory, which is constructed when first asked for.
 */
#include "vEdiroz/vs/vs_object_factory.h"

visual::object_factory<vs::block>& vs_object_factory()
{
    static visual::object_factory<vs::block> factory;
    return factory;
}

void vs_object_factory_destroy()
{
    vs_object_factory().destroy();
}
