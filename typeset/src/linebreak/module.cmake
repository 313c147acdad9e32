# Hyphenation: libhyphen, with the US English patterns compiled into the library so that nothing is read
# from /usr/share at run time.
find_path(HYPHEN_INCLUDE_DIR hyphen.h REQUIRED)
find_library(HYPHEN_LIBRARY hyphen REQUIRED)
set(TS_HYPHEN_PATTERNS /usr/share/hyphen/hyph_en_US.dic CACHE FILEPATH "US English hyphenation patterns")
if(NOT EXISTS ${TS_HYPHEN_PATTERNS})
  message(FATAL_ERROR "Hyphenation patterns not found at ${TS_HYPHEN_PATTERNS} (Debian package hyphen-en-us)")
endif()

set(TS_HYPHEN_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/generated/linebreak/english_patterns.cpp)
add_custom_command(
  OUTPUT ${TS_HYPHEN_GENERATED}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${TS_HYPHEN_PATTERNS} -DOUTPUT=${TS_HYPHEN_GENERATED}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed_patterns.cmake
  DEPENDS ${TS_HYPHEN_PATTERNS} ${CMAKE_CURRENT_LIST_DIR}/embed_patterns.cmake
  COMMENT "Embedding the hyphenation patterns"
  VERBATIM)
target_sources(typeset PRIVATE ${TS_HYPHEN_GENERATED})
target_include_directories(typeset PRIVATE ${HYPHEN_INCLUDE_DIR})
target_link_libraries(typeset PUBLIC ${HYPHEN_LIBRARY})
