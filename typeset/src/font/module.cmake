# Print fonts: the static TrueType faces of the npm font packages in resources/print, copied into the
# build's resources folder under the names the engine asks for (family-weight-style.ttf), with the
# families' licence texts beside them.
set(PRINT_DIR ${CMAKE_SOURCE_DIR}/resources/print)
set(PRINT_PACKAGES ${PRINT_DIR}/node_modules/@expo-google-fonts)
set(PRINT_OUT ${CMAKE_BINARY_DIR}/resources/print)

if(NOT EXISTS ${PRINT_PACKAGES}/eb-garamond/package.json AND EXISTS ${PRINT_DIR}/package-lock.json)
  # scripts/setup normally installs them; a fresh worktree configured by hand gets them here.
  message(STATUS "print fonts: npm ci in resources/print")
  execute_process(COMMAND npm ci --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY ${PRINT_DIR} RESULT_VARIABLE npm_result)
  if(NOT npm_result EQUAL 0)
    message(FATAL_ERROR "print fonts: npm ci in resources/print failed; run scripts/setup")
  endif()
  file(TOUCH ${PRINT_DIR}/node_modules/.tessalind-installed)
endif()

# package folder | file stem | family in our file names | has italics
set(PRINT_FAMILIES
  "eb-garamond|EBGaramond|eb-garamond|1"
  "inter|Inter|inter|1"
  "crimson-pro|CrimsonPro|crimson-pro|1"
  "literata|Literata|literata|1"
  "libre-baskerville|LibreBaskerville|libre-baskerville|1"
  "cinzel|Cinzel|cinzel|0"
  "oswald|Oswald|oswald|0"
  "chakra-petch|ChakraPetch|chakra-petch|0")

set(PRINT_OUTPUTS)
set(PRINT_COMMANDS)
foreach(entry ${PRINT_FAMILIES})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 pkg)
  list(GET parts 1 stem)
  list(GET parts 2 family)
  list(GET parts 3 italics)
  set(variants "400|Regular|normal" "700|Bold|normal")
  if(italics)
    list(APPEND variants "400|Regular_Italic|italic" "700|Bold_Italic|italic")
  endif()
  foreach(v ${variants})
    string(REPLACE "|" ";" vp "${v}")
    list(GET vp 0 weight)
    list(GET vp 1 suffix)
    list(GET vp 2 slant)
    set(src ${PRINT_PACKAGES}/${pkg}/${weight}${suffix}/${stem}_${weight}${suffix}.ttf)
    set(dst ${PRINT_OUT}/fonts/${family}-${weight}-${slant}.ttf)
    list(APPEND PRINT_OUTPUTS ${dst})
    list(APPEND PRINT_COMMANDS COMMAND ${CMAKE_COMMAND} -E copy ${src} ${dst})
    list(APPEND PRINT_SOURCES ${src})
  endforeach()
  set(lic_src ${PRINT_PACKAGES}/${pkg}/LICENSE_FONT)
  set(lic_dst ${PRINT_OUT}/licenses/${family}-OFL.txt)
  list(APPEND PRINT_OUTPUTS ${lic_dst})
  list(APPEND PRINT_COMMANDS COMMAND ${CMAKE_COMMAND} -E copy ${lic_src} ${lic_dst})
  list(APPEND PRINT_SOURCES ${lic_src})
endforeach()
list(APPEND PRINT_OUTPUTS ${PRINT_OUT}/licenses/FONTS.md)
list(APPEND PRINT_COMMANDS COMMAND ${CMAKE_COMMAND} -E copy ${PRINT_DIR}/FONTS.md ${PRINT_OUT}/licenses/FONTS.md)

add_custom_command(OUTPUT ${PRINT_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PRINT_OUT}/fonts ${PRINT_OUT}/licenses
  ${PRINT_COMMANDS}
  DEPENDS ${PRINT_SOURCES} ${PRINT_DIR}/FONTS.md
  COMMENT "Copying the 26 print fonts and their licences"
  VERBATIM)
add_custom_target(print_fonts ALL DEPENDS ${PRINT_OUTPUTS})
add_dependencies(typeset print_fonts)
