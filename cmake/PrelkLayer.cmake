# One static library per layer folder under src/, built from every .cpp in the folder tree
# except tests; one test executable per layer from its *_test.cpp files. New files are picked
# up without editing CMake (CONFIGURE_DEPENDS re-globs at build time).

set(PRELK_LAYERS_BUILT "")

# prelk_layer(<folder> [LIBS <extra link items>...])
# Links the layer to every layer built before it, so declare layers bottom-up.
function(prelk_layer folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  string(REPLACE "/" "_" name ${folder})
  set(dir ${CMAKE_SOURCE_DIR}/src/${folder})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(sources "")
  set(tests "")
  foreach(f ${all_sources})
    if(f MATCHES "_test\\.cpp$")
      list(APPEND tests ${f})
    elseif(NOT f MATCHES "/main\\.cpp$")
      list(APPEND sources ${f})
    endif()
  endforeach()
  if(NOT sources)
    # A layer with headers only, or with no code yet, still gets a target so that links hold.
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(prelk_${name} STATIC ${sources})
  target_include_directories(prelk_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(prelk_${name} PUBLIC ${PRELK_LAYERS_BUILT} ${ARG_LIBS} Threads::Threads)
  set(PRELK_LAYERS_BUILT ${PRELK_LAYERS_BUILT} prelk_${name} PARENT_SCOPE)
  if(PRELK_TESTS AND tests)
    add_executable(prelk_${name}_tests ${tests})
    target_link_libraries(prelk_${name}_tests PRIVATE prelk_${name} prelk_testsupport GTest::gmock_main)
    gtest_discover_tests(prelk_${name}_tests DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "PRELK_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()
endfunction()
