# Checks the package icons (sizes, and the ICO and ICNS indexes) and what `cmake --install` places.
# expect(<condition words separated by ";"> <message>): CMake splits a variable's value into arguments only
# at semicolons.
macro(expect condition message)
  set(_words "${condition}")
  if(NOT (${_words}))
    message(FATAL_ERROR "${message}")
  endif()
endmacro()

function(png_side file side)
  file(READ ${file} sig LIMIT 8 HEX)
  expect("sig;STREQUAL;89504e470d0a1a0a" "${file} is not a PNG")
  file(READ ${file} ihdr OFFSET 16 LIMIT 8 HEX)
  math(EXPR hex_side "${side}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${hex_side}" 2 -1 digits)
  string(LENGTH "${digits}" n)
  math(EXPR pad "8 - ${n}")
  string(REPEAT "0" ${pad} zeros)
  set(want "${zeros}${digits}${zeros}${digits}")
  expect("ihdr;STREQUAL;want" "${file} is not ${side} x ${side} (IHDR ${ihdr})")
endfunction()

png_side(${ICONS}/32x32.png 32)
png_side(${ICONS}/128x128.png 128)
png_side(${ICONS}/128x128@2x.png 256)

# ICO: reserved 0, type 1 (icon), six images; the last entry's image ends at the file's end.
file(READ ${ICONS}/icon.ico head LIMIT 6 HEX)
expect("head;STREQUAL;000001000600" "icon.ico has no icon header of six images: ${head}")
file(SIZE ${ICONS}/icon.ico ico_size)
file(READ ${ICONS}/icon.ico last OFFSET 86 LIMIT 16 HEX)
string(SUBSTRING "${last}" 16 8 size_le)
string(SUBSTRING "${last}" 24 8 offset_le)
foreach(v size_le offset_le)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" ${v} "${${v}}")
  math(EXPR ${v} "0x${${v}}")
endforeach()
math(EXPR ico_end "${size_le} + ${offset_le}")
expect("ico_end;EQUAL;ico_size" "icon.ico's last image does not end at the file's end")
file(READ ${ICONS}/icon.ico first_png OFFSET 102 LIMIT 4 HEX)
expect("first_png;STREQUAL;89504e47" "icon.ico does not hold PNG images")

# ICNS: "icns" and the whole length, then the first image's type and a PNG.
file(READ ${ICONS}/icon.icns head LIMIT 12 HEX)
file(SIZE ${ICONS}/icon.icns icns_size)
string(SUBSTRING "${head}" 8 8 length)
math(EXPR length "0x${length}")
expect("length;EQUAL;icns_size" "icon.icns gives the length ${length}, not ${icns_size}")
string(SUBSTRING "${head}" 0 8 magic)
string(SUBSTRING "${head}" 16 8 type)
expect("magic;STREQUAL;69636e73" "icon.icns does not start with icns")
expect("type;STREQUAL;69637034" "icon.icns does not start with its 16-pixel image")

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE rc OUTPUT_QUIET)
expect("rc;EQUAL;0" "cmake --install failed")
foreach(f
    bin/tessalind
    lib/tessalind/tessalind
    lib/tessalind/tessalind-typesetter
    lib/tessalind/resources/print/ornaments
    share/applications/com.kelvarin.tessalind.desktop
    share/icons/hicolor/32x32/apps/com.kelvarin.tessalind.png
    share/icons/hicolor/256x256/apps/com.kelvarin.tessalind.png
    share/icons/hicolor/scalable/apps/com.kelvarin.tessalind.svg)
  expect("EXISTS;${PREFIX}/${f}" "cmake --install did not place ${f}")
endforeach()
png_side(${PREFIX}/share/icons/hicolor/48x48/apps/com.kelvarin.tessalind.png 48)
file(READ ${PREFIX}/share/applications/com.kelvarin.tessalind.desktop entry)
if(NOT entry MATCHES "\nIcon=com.kelvarin.tessalind\n")
  message(FATAL_ERROR "the desktop entry does not name the icon")
endif()
if(NOT entry MATCHES "\nExec=tessalind\n")
  message(FATAL_ERROR "the desktop entry does not start the program")
endif()
file(REMOVE_RECURSE ${PREFIX})
