# Runs the game headless on one harness suite and compares its exit code with the expected one.
#   cmake -DGAME=<xkvviird> -DDATA=<folder> -DKEY=<public key file> -DSUITE=<name>
#         -DEXPECT=<exit code> -DWORK=<scratch folder> -P run_harness.cmake
# The run gets its own home (settings, logs) and runtime folder (single-instance lock), so that
# it neither touches the user's files nor meets another game started by the tests.
file(READ ${KEY} key)
string(STRIP "${key}" key)
set(ENV{PRELK_ASSET_PUBLIC_KEY} "${key}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home ${WORK}/runtime)
set(ENV{HOME} ${WORK}/home)
set(ENV{XDG_RUNTIME_DIR} ${WORK}/runtime)
execute_process(
  COMMAND ${GAME} -runsuite ${SUITE} --unthrottled --frames 3000
  WORKING_DIRECTORY ${DATA}
  RESULT_VARIABLE result)
if(NOT "${result}" STREQUAL "${EXPECT}")
  message(FATAL_ERROR "suite ${SUITE}: exit code ${result}, expected ${EXPECT}")
endif()
