# page_make on small page sources: a page is a 1024 x 1440 picture of light paper with its words,
# rules and boxes in darker greys; a language name in a script the sans face lacks is still
# drawn; and sources that do not read, name a value not given, leave a figure or run below the
# page's last line are refused.
#   cmake -DTOOL=<page_make> -DWORK=<scratch folder> -P page_make_test.cmake
if(NOT TOOL OR NOT WORK)
  message(FATAL_ERROR "TOOL and WORK must be given")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# The texel (x, y) of the 1024-texel-wide page as eight hexadecimal digits, B G R A.
function(texel out file x y)
  math(EXPR offset "128 + (${y} * 1024 + ${x}) * 4")
  file(READ ${file} bytes OFFSET ${offset} LIMIT 4 HEX)
  set(${out} ${bytes} PARENT_SCOPE)
endfunction()
function(expect_texel file x y want)
  texel(got ${file} ${x} ${y})
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${file}: texel (${x}, ${y}) is ${got}, not ${want}")
  endif()
endfunction()
# Whether any texel of row y from x0 to x1 differs from the paper.
function(row_has_ink out file y x0 x1)
  math(EXPR offset "128 + (${y} * 1024 + ${x0}) * 4")
  math(EXPR length "(${x1} - ${x0}) * 4")
  file(READ ${file} bytes OFFSET ${offset} LIMIT ${length} HEX)
  string(REGEX REPLACE "eeeeeeff" "" rest "${bytes}")
  if(rest STREQUAL "")
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()
function(band_has_ink out file y0 y1 x0 x1)
  foreach(y RANGE ${y0} ${y1})
    row_has_ink(ink ${file} ${y} ${x0} ${x1})
    if(ink)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

file(WRITE ${WORK}/page.txt "# a note\nheading Controls\ntext One short paragraph.\nfigure 300\nbox 100 50 300 200 D-pad\ncaption Figure 1: the pad.\n")
execute_process(COMMAND ${TOOL} ${WORK}/page.txt ${WORK}/page.dds --folio "2 / 6"
                RESULT_VARIABLE result ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "page_make failed: ${err}")
endif()
file(SIZE ${WORK}/page.dds size)
if(NOT size EQUAL 5898368)
  message(FATAL_ERROR "the page is ${size} bytes, not a 1024 x 1440 picture's 5898368")
endif()
file(READ ${WORK}/page.dds header OFFSET 12 LIMIT 8 HEX)
if(NOT header STREQUAL "a005000000040000")
  message(FATAL_ERROR "the header gives ${header}, not 1440 rows of 1024")
endif()
expect_texel(${WORK}/page.dds 5 5 eeeeeeff)        # the paper
expect_texel(${WORK}/page.dds 500 173 222222ff)    # the heading's rule
# The figure starts under the paragraph (one line from 210, then a gap: 276), the box 50 below
# that at 180 across: its frame, its dark inside, and its label white on it.
band_has_ink(heading ${WORK}/page.dds 90 150 80 400)
band_has_ink(folio ${WORK}/page.dds 1380 1400 480 544)
band_has_ink(below ${WORK}/page.dds 1200 1300 0 1024)
if(NOT heading OR NOT folio OR below)
  message(FATAL_ERROR "heading ${heading}, folio ${folio}, ink below the figure ${below}")
endif()
texel(frame ${WORK}/page.dds 181 327)
texel(inside ${WORK}/page.dds 200 340)
if(NOT frame STREQUAL "222222ff" OR NOT inside STREQUAL "555555ff")
  message(FATAL_ERROR "the box's frame ${frame} and inside ${inside}")
endif()
set(white FALSE)
foreach(y RANGE 405 445)
  math(EXPR offset "128 + (${y} * 1024 + 250) * 4")
  file(READ ${WORK}/page.dds bytes OFFSET ${offset} LIMIT 400 HEX)
  if(bytes MATCHES "ffffffff")
    set(white TRUE)
  endif()
endforeach()
if(NOT white)
  message(FATAL_ERROR "the box's label is not set in white")
endif()

# The cover's language name in the folder's own script.
file(WRITE ${WORK}/cover.txt "space 300\ncenter 80 @LANGUAGE@\n")
execute_process(COMMAND ${TOOL} ${WORK}/cover.txt ${WORK}/cover.dds --set LANGUAGE=한국어
                RESULT_VARIABLE result ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "page_make on the cover failed: ${err}")
endif()
band_has_ink(name ${WORK}/cover.dds 440 500 300 724)
if(NOT name)
  message(FATAL_ERROR "the cover's language name drew nothing")
endif()

# Refused sources: name, source, what the message says.
set(cases
  "unknown|heading Fine\nwave hello\n|does not read"
  "unset|center 40 @LANGUAGE@\n|no value for @LANGUAGE@"
  "outside|box 0 0 100 100 X\n|outside a figure"
  "leaves|figure 100\nbox 0 0 100 300 Tall\n|leaves its figure"
  "wide|figure 100\nbox 800 0 100 50 Wide\n|leaves its figure"
  "long|space 1250\ntext One line too many.\ntext And another.\n|runs below"
  "keys|keys 0 3\n|README's key table has no column")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 source)
  list(GET parts 2 want)
  string(REPLACE "\\n" "\n" source "${source}")
  file(WRITE ${WORK}/${name}.txt "${source}")
  file(WRITE ${WORK}/readme.md "| a | b |\n|---|---|\n| c | d |\n")
  execute_process(COMMAND ${TOOL} ${WORK}/${name}.txt ${WORK}/${name}.dds --readme ${WORK}/readme.md
                  RESULT_VARIABLE result ERROR_VARIABLE err)
  if(result EQUAL 0)
    message(FATAL_ERROR "the ${name} source was drawn, not refused")
  endif()
  string(FIND "${err}" "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the ${name} source was refused with '${err}', not '${want}'")
  endif()
endforeach()
