#pragma once
// The one "content\config.bin" of this binary (the engine keeps the file
// open for the process): every table the tests here read.

#include "formats/content_writers.h"
#include "formats/package_writer.h"

// The level's tables, added to the configuration file.
void add_level_table_chunks(vfx::chunk_file& config);
// The whole configuration file.
vfx::content_file level_tables_config_file();
