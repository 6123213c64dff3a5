#pragma once
// The result of one job of the level's parallel object save: the job's
// dynamic and active chunks, each in a memory storage of its own. A saved
// game keeps one per job, in job order, until it packs them.

#include "core/fs/storage.h"
#include "core/memory/intrusive_ptr.h"

struct task_result {
    gtl::intrusive_ptr<vfs::istorage> dynamic;
    gtl::intrusive_ptr<vfs::istorage> active;
};
