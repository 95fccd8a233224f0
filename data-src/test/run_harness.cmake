# Runs the game headless on a copy of the sample data and compares its exit code (and, when
# given, a line of its harness logs) with the expected ones.
#   cmake -DGAME=<xkvviird> -DDATA=<sample data> [-DEXTRA=<folder of extra .lua suites>]
#         -DKEY=<public key file> -DARGS="<game arguments>" -DEXPECT=<exit code>
#         [-DLOG=<text a log line must contain>] [-DOVERLAY=<folder copied over the data>]
#         -DWORK=<scratch folder> -P run_harness.cmake
# The run gets its own copy of the data (so its logs and extra suites stay out of the sample
# data), its own home (settings) and runtime folder (single-instance lock), so that it neither
# touches the user's files nor meets another game started by the tests. No frame limit is
# given: every run must end by itself, and one that does not is stopped by the time-out.
file(READ ${KEY} key)
string(STRIP "${key}" key)
set(ENV{PRELK_ASSET_PUBLIC_KEY} "${key}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home ${WORK}/runtime)
file(COPY ${DATA}/ DESTINATION ${WORK}/data PATTERN "*.log" EXCLUDE)
if(OVERLAY)
  # File by file: a folder copy skips a file whose time stamp matches the one it would replace,
  # and the overlay is often written within the same second as the data.
  file(GLOB_RECURSE overlay_files RELATIVE ${OVERLAY} ${OVERLAY}/*)
  foreach(overlay_file ${overlay_files})
    if(NOT overlay_file MATCHES "\\.stamp$")
      get_filename_component(overlay_dir ${WORK}/data/${overlay_file} DIRECTORY)
      file(MAKE_DIRECTORY ${overlay_dir})
      file(COPY_FILE ${OVERLAY}/${overlay_file} ${WORK}/data/${overlay_file})
    endif()
  endforeach()
endif()
if(EXTRA)
  file(GLOB extra_scripts ${EXTRA}/*.lua)
  file(COPY ${extra_scripts} DESTINATION ${WORK}/data/test/config)
endif()
set(ENV{HOME} ${WORK}/home)
set(ENV{XDG_RUNTIME_DIR} ${WORK}/runtime)
separate_arguments(game_args UNIX_COMMAND "${ARGS}")
execute_process(
  COMMAND ${GAME} ${game_args} --unthrottled
  WORKING_DIRECTORY ${WORK}/data
  TIMEOUT 60
  RESULT_VARIABLE result)
if(NOT "${result}" STREQUAL "${EXPECT}")
  message(FATAL_ERROR "${ARGS}: exit code ${result}, expected ${EXPECT}")
endif()
if(LOG)
  file(GLOB logs ${WORK}/data/test/*.log)
  set(text "")
  foreach(log ${logs})
    file(READ ${log} content)
    string(APPEND text "${content}")
  endforeach()
  string(FIND "${text}" "${LOG}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${ARGS}: no log line contains \"${LOG}\"")
  endif()
endif()
