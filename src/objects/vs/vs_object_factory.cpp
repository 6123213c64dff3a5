/*
 * Holds the single block registry, built on the first call to its accessor, and passes
 * registration and shut-down through to it.
 */
#include "objects/vs/vs_object_factory.h"

visual::object_factory<vs::block>& vs_object_factory()
{
    static visual::object_factory<vs::block> factory;
    return factory;
}

void vs_object_factory_destroy()
{
    vs_object_factory().destroy();
}

void vs_register_block(const char* type_name, const char* editor_path, vs_manager_maker make)
{
    // Typed names are never reclaimed: the node outlives this handle.
    const str_shared typed_name(type_name, str_shared::str_type(2));
    // The id hashes the same name with the same string type as the interned one.
    vs_object_factory().register_constructor(std::unique_ptr<visual::object_manager_i<vs::block>>(
        make(u_identifier_typed<2>(type_name).value(), editor_path ? str_shared(editor_path) : str_shared())));
}
