# Unity batches: the sources of one folder are compiled VEDIROZ_UNITY_BATCH
# at a time, through generated files that include them. A batch never mixes
# folders, so names with internal linkage (static functions, anonymous
# namespaces) need only be unique within their folder, and a file added to
# one folder leaves every other folder's batches as they were.
#
# CMake's own unity build includes sources by absolute path, which makes
# every clone's batch text differ; these batches include them by a path
# relative to the batch file, so a clone in another folder compiles the same
# text and ccache (its base directory set to the clone) reuses what any
# other clone compiled.
#
# A source that cannot share a batch gets the source property VEDIROZ_ALONE
# and is compiled on its own.
function(vediroz_sources target)
  set(sources ${ARGN})
  if(NOT VEDIROZ_UNITY)
    target_sources(${target} PRIVATE ${sources})
    return()
  endif()
  list(SORT sources)
  set(folders)
  foreach(src ${sources})
    get_filename_component(folder ${src} DIRECTORY)
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  foreach(folder ${folders})
    # Batch files are named after their folder, so that they stay the same
    # when other folders change.
    file(RELATIVE_PATH prefix ${PROJECT_SOURCE_DIR} ${folder})
    string(REPLACE "/" "_" prefix "${prefix}")
    set(batch 0)
    set(count 0)
    set(text "")
    foreach(src ${sources})
      get_filename_component(src_folder ${src} DIRECTORY)
      if(NOT src_folder STREQUAL folder)
        continue()
      endif()
      get_source_file_property(alone ${src} VEDIROZ_ALONE)
      if(alone)
        target_sources(${target} PRIVATE ${src})
        continue()
      endif()
      file(RELATIVE_PATH rel ${dir} ${src})
      string(APPEND text "#include \"${rel}\"\n")
      math(EXPR count "${count} + 1")
      if(count EQUAL VEDIROZ_UNITY_BATCH)
        vediroz_write_batch()
      endif()
    endforeach()
    if(count GREATER 0)
      vediroz_write_batch()
    endif()
  endforeach()
endfunction()

# Part of vediroz_sources: writes the batch (only when its text changed, so
# that a reconfigure rebuilds nothing) and adds it to the target.
macro(vediroz_write_batch)
  set(file ${dir}/${prefix}_${batch}.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}")
  # GCC warns of a class with a base or member of internal linkage unless
  # the class is in the file being compiled. In a batch every source is an
  # included file, so each test fixture in an anonymous namespace would draw
  # the warning that the same source compiled on its own does not.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  target_sources(${target} PRIVATE ${file})
  math(EXPR batch "${batch} + 1")
  set(count 0)
  set(text "")
endmacro()

# Every top-level folder of src/ is one object library; its sources are
# found by glob so that adding a file needs no edit here.
function(vediroz_module name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(vediroz_${name} OBJECT)
  vediroz_sources(vediroz_${name} ${sources})
  target_include_directories(vediroz_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vediroz_${name} PUBLIC vediroz_deps)
  vediroz_engine_headers(vediroz_${name})
  target_sources(vediroz_engine PRIVATE $<TARGET_OBJECTS:vediroz_${name}>)
endfunction()

# Part of vediroz_module: every module shares one precompiled header of the
# standard headers the engine includes most: at -O1 with the sanitizers
# they were an eighth of a batch's compile, <atomic> half of that, and GCC's
# release build of the engine takes 14 % less processor time with it. The
# code is the same: in the release build 99 of 123 objects disassemble to
# the same instructions, the others place their constants in another order.
macro(vediroz_engine_headers module)
  vediroz_shared_headers(${module} engine
    <algorithm> <atomic> <cmath> <cstdio> <cstring> <limits> <memory> <utility> <vector>)
endmacro()

# Every folder below tests/ that holds .cpp files becomes one GoogleTest
# binary, named after its path (tests/core/memory -> test_core_memory).
function(vediroz_test_binaries root)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${root}/*.cpp)
  set(dirs)
  foreach(f ${all})
    get_filename_component(d ${f} DIRECTORY)
    list(APPEND dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(d ${dirs})
    file(RELATIVE_PATH rel ${root} ${d})
    string(REPLACE "/" "_" suffix ${rel})
    file(GLOB sources CONFIGURE_DEPENDS ${d}/*.cpp)
    add_executable(test_${suffix})
    vediroz_sources(test_${suffix} ${sources})
    target_link_libraries(test_${suffix} PRIVATE vediroz_engine vediroz_tools GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(test_${suffix} PRIVATE ${root})
    vediroz_test_headers(test_${suffix})
    vediroz_test_unoptimised(test_${suffix})
    vediroz_add_test(test_${suffix})
  endforeach()
endfunction()

# Part of vediroz_test_binaries: the headers nearly every test batch parses
# (GoogleTest, GoogleMock, the standard headers the tests include most, and
# the engine's and the test support's headers that most test files include:
# these take a tenth off a test batch's compile, the engine's headers still
# compiled with their warnings in the engine's own batches).
macro(vediroz_test_headers binary)
  vediroz_shared_headers(${binary} tests
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <atomic> <cmath> <cstdio> <cstring> <limits> <memory> <string> <thread> <vector>
    <support/log_capture.h> <vEdiroz/engine/cengine.h> <core/archive/u_archive.h> <support/level_doubles.h>
    <vEdiroz/level/igame_level.h> <formats/content_writers.h> <objects/base/cplayer.h> <vEdiroz/console/console.h>
    <objects/base/uobject.h> <support/test_clock.h> <objects/spawning/uobject_t.h> <vEdiroz/game/igame.h>
    <vEdiroz/engine/engine_timing.h> <core/u_core.h> <support/engine_frames.h> <support/packed_demo_content.h>
    <core/fs/storage.h> <objects/entities/entities_core.h> <objects/spawning/clsid.h>)
endmacro()

# vediroz_shared_headers(<binary> <kind> <headers...>): the headers are
# precompiled once, by the first binary of its kind (the engine's modules,
# tests, benchmarks, fuzz targets), and every other one reuses that file
# (their flags are the same). Only headers of libraries: the project's own
# headers stay included where they are used, so that a source still names
# what it needs (scripts/check_alone.sh compiles without these header sets).
function(vediroz_shared_headers binary kind)
  if(NOT VEDIROZ_PCH)
    return()
  endif()
  # ccache hashes a precompiled header by its contents only when clang
  # leaves the build time out of it (and scripts/lib.sh sets ccache's
  # sloppiness for precompiled headers).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${binary} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  get_property(owner GLOBAL PROPERTY vediroz_pch_owner_${kind})
  if(owner)
    target_precompile_headers(${binary} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${binary} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY vediroz_pch_owner_${kind} ${binary})
  endif()
endfunction()

# Part of vediroz_test_binaries: in the sanitized build the tests' own
# sources are compiled unoptimised and without libFuzzer's coverage (which
# only the fuzz targets' readers need), with both sanitizers still on: that
# more than halves their compile, some three fifths of the build. The engine
# keeps -O1 and its coverage (the tools their own options), so a test's
# run, most of it in the engine's code, changes little. The
# precompiled header is compiled with the same options (they are the
# binary's), so every test binary still reuses it.
macro(vediroz_test_unoptimised binary)
  if(VEDIROZ_SANITIZE AND VEDIROZ_CLANG)
    target_compile_options(${binary} PRIVATE -O0 -fno-sanitize=fuzzer-no-link)
  endif()
endmacro()

# One ctest test per binary, not one per test case: every process of the
# sanitized build pays for the sanitizers' start-up and LeakSanitizer's
# exit scan, about half a second of processor time, which a thousand
# single-case processes paid a thousand times. A binary whose cases must
# not share a process is a test folder of its own. A binary is not split
# into shards either: each shard would start the OpenGL device or the
# engine again; a long binary shares its set-up instead (tests/support/).
function(vediroz_add_test binary)
  add_test(NAME ${binary} COMMAND ${binary})
  set_tests_properties(${binary} PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endfunction()
