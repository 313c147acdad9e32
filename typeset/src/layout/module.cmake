# Page geometry: the trim sizes and gutter bands come from the table the print setup imports.
set(TS_PAGE_TABLE ${PROJECT_SOURCE_DIR}/resources/print/page-sizes.json)
set(TS_PAGE_TABLE_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/generated/layout/page_table.inc)
add_custom_command(
  OUTPUT ${TS_PAGE_TABLE_GENERATED}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${TS_PAGE_TABLE} -DOUTPUT=${TS_PAGE_TABLE_GENERATED}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed_page_table.cmake
  DEPENDS ${TS_PAGE_TABLE} ${CMAKE_CURRENT_LIST_DIR}/embed_page_table.cmake
  COMMENT "Embedding the trim sizes and gutter bands"
  VERBATIM)
target_sources(typeset PRIVATE ${TS_PAGE_TABLE_GENERATED})
