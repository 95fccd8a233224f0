# One static library per source folder under src/, built from the folder's own .cpp files (not
# its subfolders', which are folders of their own) except tests; one test executable per folder
# from its *_test.cpp files. New files need no CMake edit (CONFIGURE_DEPENDS re-globs at build
# time); a new folder is added to PRELK_FOLDER_ORDER in src/CMakeLists.txt.

set(PRELK_LAYERS_BUILT "")
set(PRELK_TEST_FOLDERS "")

# prelk_folder(<folder> [LIBS <extra link items>...])
# Links the folder's library to every folder library declared before it, so declare folders
# bottom-up: a call into a folder declared later is a call that climbs.
function(prelk_folder folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  string(REPLACE "/" "_" name ${folder})
  set(dir ${CMAKE_SOURCE_DIR}/src/${folder})
  file(GLOB all_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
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
    # A folder with headers only, or with no code yet, still gets a target so that links hold.
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(prelk_${name} STATIC ${sources})
  target_include_directories(prelk_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(prelk_${name} PUBLIC ${PRELK_LAYERS_BUILT} ${ARG_LIBS} Threads::Threads)
  set(PRELK_LAYERS_BUILT ${PRELK_LAYERS_BUILT} prelk_${name} PARENT_SCOPE)
  if(tests)
    set(PRELK_TESTS_${name} ${tests} PARENT_SCOPE)
    set(PRELK_TEST_FOLDERS ${PRELK_TEST_FOLDERS} ${folder} PARENT_SCOPE)
  endif()
endfunction()

# prelk_folder_tests(<folder>): the folder's test executable. A test may drive the whole of its
# own layer (a fighter test runs a real battle through the battle system), so it links every
# folder library of the layer, not only those below its folder; it never links a layer above.
function(prelk_folder_tests folder)
  string(REPLACE "/" "_" name ${folder})
  string(REGEX REPLACE "/.*" "" layer ${folder})
  # The folder's library (which brings every folder below it) and the folders of its own layer
  # above it, the highest first so that static linking resolves downwards.
  set(link "")
  set(reached FALSE)
  foreach(lib ${PRELK_LAYERS_BUILT})
    if(lib STREQUAL "prelk_${name}")
      set(reached TRUE)
    endif()
    if(reached AND lib MATCHES "^prelk_${layer}(_|$)")
      list(PREPEND link ${lib})
    endif()
  endforeach()
  add_executable(prelk_${name}_tests ${PRELK_TESTS_${name}})
  target_link_libraries(prelk_${name}_tests PRIVATE ${link} prelk_testsupport GTest::gmock_main)
  gtest_discover_tests(prelk_${name}_tests DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "PRELK_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# prelk_folder_link_check(<folder>): links every object of the folder's library, and only the
# libraries below it, into a small program. A call from the folder into a folder above it has
# nothing to resolve against there, so the build stops with an undefined reference.
function(prelk_folder_link_check folder)
  string(REPLACE "/" "_" name ${folder})
  add_executable(prelk_${name}_link_check ${CMAKE_SOURCE_DIR}/cmake/link_check_main.cpp)
  target_link_libraries(prelk_${name}_link_check PRIVATE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,prelk_${name}>")
  set_target_properties(prelk_${name}_link_check PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link-check)
endfunction()
