# dds_make on the effects' puff picture: with --alpha every texel is white and the digit is its
# coverage, so the puff's corners are clear and its centre opaque (particles drawn with it show
# as soft shapes, not as the squares of their quads); without it the same picture is grey and
# opaque throughout.
#   cmake -DTOOL=<dds_make> -DPICTURE=<puff.txt> -DWORK=<scratch folder> -P dds_make_test.cmake
if(NOT TOOL OR NOT PICTURE OR NOT WORK)
  message(FATAL_ERROR "TOOL, PICTURE and WORK must be given")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# The texel (x, y) of a 16-texel-wide DDS as eight hexadecimal digits, B G R A.
function(texel out file x y)
  math(EXPR offset "128 + (${y} * 16 + ${x}) * 4")
  file(READ ${file} bytes OFFSET ${offset} LIMIT 4 HEX)
  set(${out} ${bytes} PARENT_SCOPE)
endfunction()

function(expect_texel file x y want)
  texel(got ${file} ${x} ${y})
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${file}: texel (${x}, ${y}) is ${got}, not ${want}")
  endif()
endfunction()

execute_process(COMMAND ${TOOL} --alpha ${PICTURE} ${WORK}/soft.dds RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dds_make --alpha failed: ${result}")
endif()
expect_texel(${WORK}/soft.dds 0 0 ffffff00)
expect_texel(${WORK}/soft.dds 15 15 ffffff00)
expect_texel(${WORK}/soft.dds 7 7 ffffffff)
texel(edge ${WORK}/soft.dds 4 7)
if(NOT edge MATCHES "^ffffff" OR edge STREQUAL "ffffff00" OR edge STREQUAL "ffffffff")
  message(FATAL_ERROR "the puff's flank is not part-covered white: ${edge}")
endif()

execute_process(COMMAND ${TOOL} ${PICTURE} ${WORK}/grey.dds RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dds_make failed: ${result}")
endif()
expect_texel(${WORK}/grey.dds 0 0 000000ff)
expect_texel(${WORK}/grey.dds 7 7 ffffffff)

# A drawn frame with a caption typeset over its rows: the frame's texels stay as drawn, the
# caption's strokes are white over the plate's grey, and words with no rows under them are
# refused.
set(border "FFFFFFFFFFFFFFFF")
set(inside "F44444444444444F")
set(plate "${border}\n")
foreach(row RANGE 1 14)
  string(APPEND plate "${inside}\n")
endforeach()
string(APPEND plate "${border}\n@text 1 1 14 14 14 F center dejavu/DejaVuSans-Bold.ttf H\n")
file(WRITE ${WORK}/plate.txt "${plate}")
execute_process(COMMAND ${TOOL} ${WORK}/plate.txt ${WORK}/plate.dds RESULT_VARIABLE result
                ERROR_VARIABLE why)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dds_make of a captioned frame failed: ${result} ${why}")
endif()
expect_texel(${WORK}/plate.dds 0 0 ffffffff)
expect_texel(${WORK}/plate.dds 15 8 ffffffff)
expect_texel(${WORK}/plate.dds 1 1 444444ff)
set(strokes 0)
foreach(y RANGE 2 13)
  foreach(x RANGE 2 13)
    texel(t ${WORK}/plate.dds ${x} ${y})
    if(t STREQUAL "ffffffff")
      math(EXPR strokes "${strokes} + 1")
    endif()
  endforeach()
endforeach()
if(strokes LESS 10)
  message(FATAL_ERROR "the caption left ${strokes} white texels inside the frame")
endif()
file(WRITE ${WORK}/words_alone.txt "@text 0 0 8 8 8 F center dejavu/DejaVuSans-Bold.ttf H\n")
execute_process(COMMAND ${TOOL} ${WORK}/words_alone.txt ${WORK}/words_alone.dds
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0)
  message(FATAL_ERROR "words without a picture under them were taken")
endif()
