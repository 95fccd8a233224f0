# Runs the game headless on a copy of the sample data and compares its exit code (and, when
# given, a line of its harness logs) with the expected ones.
#   cmake -DGAME=<xkvviird> -DDATA=<sample data> [-DEXTRA=<folder of extra .lua suites>]
#         -DKEY=<public key file> -DARGS="<game arguments>" -DEXPECT=<exit code>
#         [-DLOG=<text a log line must contain>] [-DOVERLAY=<folder copied over the data>]
#         [-DCONSOLE=<file of patterns>] [-DREMOVE=<data file>] [-DNODATA=ON] [-DAS_GIVEN=ON]
#         [-DAGAIN="<game arguments of a second run>"]
#         [-DNOKEY=ON] [-DHOME_FOLDER=<folder made below the run's home>]
#         [-DSEED=<home folder copied in as the run's home>]
#         [-DSETTINGS=<file copied in as the run's settings file>]
#         [-DSHOT=<PNG file in the data folder>:<width>x<height>]
#         -DWORK=<scratch folder> [-DLIMIT=<seconds the run may take, 60 by default>]
#         -P run_harness.cmake
# CONSOLE names a file of regular expressions, one a line, that lines of the game's console
# output (standard output and error together) must match in that order; a verdict line's log
# must exist. REMOVE deletes a file from the copy of the data; NODATA runs the game in an empty
# folder; AS_GIVEN passes the arguments without adding --unthrottled. AGAIN starts the game a
# second time once the first run passed, on the same data and home (what the first run saved is
# there), and expects the same exit code; the log text may come from either run. NOKEY runs
# without the asset public key (the built-in one is used); HOME_FOLDER makes a folder below the
# run's home first (where the settings file goes, for instance); SEED starts the run on a copy of
# a home that tools/save_make wrote (save data the run loads); SETTINGS is the settings file the
# run starts with (config.ini in the home's documents folder). SHOT names a PNG the run must
# have written in its working folder, of that width and height.
# The run gets its own copy of the data (so its logs and extra suites stay out of the sample
# data), its own home (settings) and runtime folder (single-instance lock), so that it neither
# touches the user's files nor meets another game started by the tests. No frame limit is
# given: every run must end by itself, and one that does not is stopped by the time-out.
if(NOT LIMIT)
  set(LIMIT 60)
endif()
file(READ ${KEY} key)
string(STRIP "${key}" key)
if(NOKEY)
  unset(ENV{PRELK_ASSET_PUBLIC_KEY})
else()
  set(ENV{PRELK_ASSET_PUBLIC_KEY} "${key}")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home ${WORK}/runtime)
if(SEED)
  file(COPY ${SEED}/ DESTINATION ${WORK}/home)
endif()
if(HOME_FOLDER)
  file(MAKE_DIRECTORY ${WORK}/home/${HOME_FOLDER})
endif()
if(SETTINGS)
  file(MAKE_DIRECTORY ${WORK}/home/Documents/TARSIL/XKOVRAIVII)
  file(COPY_FILE ${SETTINGS} ${WORK}/home/Documents/TARSIL/XKOVRAIVII/config.ini)
endif()
file(COPY ${DATA}/ DESTINATION ${WORK}/data PATTERN "*.log" EXCLUDE)
if(REMOVE)
  file(REMOVE ${WORK}/data/${REMOVE})
endif()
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
# The game's data and documents folders follow HOME, never a folder of the user's.
set(ENV{XDG_DATA_HOME} ${WORK}/home/.local/share)
unset(ENV{XDG_DOCUMENTS_DIR})
set(ENV{XDG_RUNTIME_DIR} ${WORK}/runtime)
# A run whose computer opponents must repeat seeds the game's shared generator.
if(DEFINED RANDOM_SEED)
  set(ENV{PRELK_RANDOM_SEED} ${RANDOM_SEED})
endif()
set(folder ${WORK}/data)
if(NODATA)
  set(folder ${WORK}/empty)
  file(MAKE_DIRECTORY ${folder})
endif()
# One start of the game; its console is left in `console`.
function(run_game args)
  separate_arguments(game_args UNIX_COMMAND "${args}")
  if(NOT AS_GIVEN)
    list(APPEND game_args --unthrottled)
  endif()
  execute_process(
    COMMAND ${GAME} ${game_args}
    WORKING_DIRECTORY ${folder}
    TIMEOUT ${LIMIT}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    RESULT_VARIABLE result)
  # The console goes on to CTest's output, where a failing run is read.
  message("${output}")
  if(NOT "${result}" STREQUAL "${EXPECT}")
    message(FATAL_ERROR "${args}: exit code ${result}, expected ${EXPECT}")
  endif()
  set(console "${output}" PARENT_SCOPE)
endfunction()
run_game("${ARGS}")
if(AGAIN)
  run_game("${AGAIN}")
endif()
if(CONSOLE)
  # Line by line with string positions: console lines are no CMake list (they hold ';', '[').
  file(STRINGS ${CONSOLE} patterns)
  set(rest "${console}")
  foreach(pattern ${patterns})
    set(found OFF)
    while(NOT "${rest}" STREQUAL "")
      string(FIND "${rest}" "\n" end)
      if(end EQUAL -1)
        set(line "${rest}")
        set(rest "")
      else()
        string(SUBSTRING "${rest}" 0 ${end} line)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${rest}" ${end} -1 rest)
      endif()
      if("${line}" MATCHES "${pattern}")
        set(found ON)
        break()
      endif()
    endwhile()
    if(NOT found)
      message(FATAL_ERROR "${ARGS}: no console line after the ones before matches \"${pattern}\"")
    endif()
    # Nested: the arguments of one if() are expanded before its MATCHES sets CMAKE_MATCH_1.
    if("${line}" MATCHES ", log (.+)$")
      if(NOT EXISTS "${CMAKE_MATCH_1}")
        message(FATAL_ERROR "${ARGS}: the log ${CMAKE_MATCH_1} the console names does not exist")
      endif()
    endif()
  endforeach()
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
if(SHOT)
  string(REGEX MATCH "^(.+):([0-9]+)x([0-9]+)$" shot_parts "${SHOT}")
  set(shot_file ${folder}/${CMAKE_MATCH_1})
  set(shot_width ${CMAKE_MATCH_2})
  set(shot_height ${CMAKE_MATCH_3})
  if(NOT EXISTS ${shot_file})
    message(FATAL_ERROR "${ARGS}: no screenshot ${shot_file}")
  endif()
  # The PNG signature, then the IHDR chunk: its length and name, width and height big-endian.
  file(READ ${shot_file} shot_head LIMIT 24 HEX)
  string(SUBSTRING "${shot_head}" 0 16 shot_signature)
  string(SUBSTRING "${shot_head}" 24 8 shot_chunk)
  if(NOT shot_signature STREQUAL "89504e470d0a1a0a" OR NOT shot_chunk STREQUAL "49484452")
    message(FATAL_ERROR "${ARGS}: ${shot_file} is no PNG (it starts ${shot_head})")
  endif()
  string(SUBSTRING "${shot_head}" 32 8 shot_w)
  string(SUBSTRING "${shot_head}" 40 8 shot_h)
  math(EXPR shot_w "0x${shot_w}")
  math(EXPR shot_h "0x${shot_h}")
  if(NOT shot_w EQUAL shot_width OR NOT shot_h EQUAL shot_height)
    message(FATAL_ERROR
      "${ARGS}: ${shot_file} is ${shot_w}x${shot_h}, the window ${shot_width}x${shot_height}")
  endif()
endif()
# A run that passed keeps its home and its logs but not its copy of the data: a build folder holds
# a copy per test, and several build folders on one machine would fill its disk. A failed run
# stops above and keeps everything for a look.
file(GLOB passed_logs ${WORK}/data/test/*.log)
if(passed_logs)
  file(COPY ${passed_logs} DESTINATION ${WORK}/logs)
endif()
# The pictures a suite wrote (dev.screenshot), beside the data or beside its logs, stay with the
# logs, for a look.
file(GLOB passed_pictures ${WORK}/data/*.png ${WORK}/data/test/*.png)
if(passed_pictures)
  file(COPY ${passed_pictures} DESTINATION ${WORK}/logs)
endif()
file(REMOVE_RECURSE ${WORK}/data)
