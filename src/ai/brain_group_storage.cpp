#include "ai/brain_group_storage.h"

brain_group_storage& group_storage()
{
    static brain_group_storage storage;
    return storage;
}
