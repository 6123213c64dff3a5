#include "vEdiroz/vs/vs_object_factory.h"

u_vector<vs_factory_entry*>& vs_object_factory()
{
    static u_vector<vs_factory_entry*> factory;
    return factory;
}

void vs_object_factory_destroy()
{
    u_vector<vs_factory_entry*>& factory = vs_object_factory();
    for (vs_factory_entry*& entry : factory) {
        vs_factory_entry* doomed = entry;
        entry = nullptr;
        delete doomed;
    }
    factory.release();
}
