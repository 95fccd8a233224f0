# stage_pack against a stage whose effect compiles but nests its records one level deeper than
# the game's load check takes: the pack fails, names the file and the refusal, and writes no
# archive. The same stage one level shallower packs, so the refusal is the check's and not a
# failure to pack at all.
#   cmake -DTOOL=<stage_pack> -DWORK=<scratch folder> -P stage_pack_test.cmake
if(NOT TOOL OR NOT WORK)
  message(FATAL_ERROR "TOOL and WORK must be given")
endif()
file(REMOVE_RECURSE ${WORK})

# Runs the tool on a stage folder whose one effect nests `depth` sphere emitters.
function(pack_stage name depth)
  set(source ${WORK}/${name})
  set(output ${WORK}/${name}-out)
  file(MAKE_DIRECTORY ${source} ${output})
  foreach(script param obj run)
    file(WRITE ${source}/${script}.lua "-- ${script}\n")
  endforeach()
  file(WRITE ${source}/image.dds "DDS ")
  set(text "effect\n")
  foreach(i RANGE 1 ${depth})
    string(APPEND text "node sphere\n")
  endforeach()
  foreach(i RANGE 1 ${depth})
    string(APPEND text "end\n")
  endforeach()
  file(WRITE ${source}/nested.eme.txt "${text}")
  execute_process(
    COMMAND ${TOOL} ${output} ${source}/param.lua ${source}/obj.lua ${source}/run.lua
            ${source}/image.dds T01
    RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
  set(${name}_result "${result}" PARENT_SCOPE)
  set(${name}_error "${error}" PARENT_SCOPE)
  set(${name}_archive ${output}/STG_T01.emz PARENT_SCOPE)
endfunction()

pack_stage(accepted 16)
if(NOT accepted_result EQUAL 0 OR NOT EXISTS ${accepted_archive})
  message(FATAL_ERROR "16 nested records did not pack (${accepted_result}): ${accepted_error}")
endif()

pack_stage(refused 17)
if(refused_result EQUAL 0)
  message(FATAL_ERROR "17 nested records packed")
endif()
if(EXISTS ${refused_archive})
  message(FATAL_ERROR "the refused stage still wrote ${refused_archive}")
endif()
set(refusal "nested\\.eme\\.txt: the compiled effect is refused: ")
string(APPEND refusal "records nested too deep or looping")
if(NOT refused_error MATCHES "${refusal}")
  message(FATAL_ERROR "the refusal does not name the file and the check: ${refused_error}")
endif()
