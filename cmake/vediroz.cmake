# Every top-level folder of src/ is one object library; its sources are
# found by glob so that adding a file needs no edit here.
function(vediroz_module name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(vediroz_${name} OBJECT ${sources})
  target_include_directories(vediroz_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vediroz_${name} PUBLIC vediroz_deps)
  target_sources(vediroz_engine PRIVATE $<TARGET_OBJECTS:vediroz_${name}>)
endfunction()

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
    add_executable(test_${suffix} ${sources})
    target_link_libraries(test_${suffix} PRIVATE vediroz_engine vediroz_tools GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(test_${suffix} PRIVATE ${root})
    gtest_discover_tests(test_${suffix} NO_PRETTY_TYPES DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
  endforeach()
endfunction()
