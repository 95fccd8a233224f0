# save_make against seeds that do not read: each fails, names the file, the line and the reason,
# and leaves no save data; a seed that reads writes the home's save files.
#   cmake -DTOOL=<save_make> -DWORK=<scratch folder> -P save_make_test.cmake
if(NOT TOOL OR NOT WORK)
  message(FATAL_ERROR "TOOL and WORK must be given")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# line text|what the tool must say
set(bad_cases
  "item|\"item\" takes one number"
  "item 6000|item 6000 is outside 0..5999"
  "item 598 599|\"item\" takes one number"
  "word 44 5 100|fighter 44 is outside the roster"
  "word 0 131 100|word 131 is outside a fighter's record"
  "word 0 5|\"word\" takes a fighter, a word index and a value"
  "unlock 598|unknown key \"unlock\""
  "owned|\"owned\" takes a title and, for a run, the last one"
  "owned 4000 4001 4002|\"owned\" takes a title and, for a run, the last one"
  "owned 3999 4000|owned titles 3999..4000 are not a run inside 4000..5999"
  "owned 4010 4000|owned titles 4010..4000 are not a run inside 4000..5999"
  "ranked 3 0 100 1|match kind 3 is outside 0..2"
  "ranked 2 0 100|\"ranked\" takes a match kind, a fighter, points and a grade"
  "ranked 2 0 100 10|points or grade out of range")
set(n 0)
foreach(case ${bad_cases})
  math(EXPR n "${n} + 1")
  string(FIND "${case}" "|" cut)
  string(SUBSTRING "${case}" 0 ${cut} line)
  math(EXPR rest "${cut} + 1")
  string(SUBSTRING "${case}" ${rest} -1 said)
  file(WRITE ${WORK}/bad${n}.txt "# a seed\nitem 598\n${line}\n")
  execute_process(COMMAND ${TOOL} ${WORK}/home${n} ${WORK}/bad${n}.txt
                  RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
  if(result EQUAL 0)
    message(FATAL_ERROR "\"${line}\" was taken")
  endif()
  string(FIND "${error}" "bad${n}.txt:3: ${said}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "\"${line}\": the tool said \"${error}\"")
  endif()
  if(EXISTS ${WORK}/home${n})
    message(FATAL_ERROR "\"${line}\": a home was written")
  endif()
endforeach()

file(WRITE ${WORK}/good.txt
     "# both bonus stages\nitem 598\n\nitem 599 # and a best\nword 0 5 1234\nowned 4000 4036\nowned 4100\n")
execute_process(COMMAND ${TOOL} ${WORK}/home ${WORK}/good.txt RESULT_VARIABLE result
                ERROR_VARIABLE error OUTPUT_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a good seed failed (${result}): ${error}")
endif()
string(FIND "${output}" "2 item(s), 1 word(s), 38 owned title(s)" counted)
if(counted EQUAL -1)
  message(FATAL_ERROR "the good seed was not read whole: ${output}")
endif()
file(GLOB_RECURSE saves ${WORK}/home/*/save.dat)
if(NOT saves)
  message(FATAL_ERROR "no save.dat below the home: ${output}")
endif()
