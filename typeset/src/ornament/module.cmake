# The built-in ornament drawings are installed with the program's print resources.
set(TS_ORNAMENT_SOURCE_DIR ${CMAKE_SOURCE_DIR}/resources/print/ornaments)
set(TS_ORNAMENT_DEST_DIR ${CMAKE_BINARY_DIR}/resources/print/ornaments)
file(GLOB TS_ORNAMENT_FILES CONFIGURE_DEPENDS ${TS_ORNAMENT_SOURCE_DIR}/*.svg)
set(TS_ORNAMENT_OUTPUTS)
foreach(svg ${TS_ORNAMENT_FILES})
  get_filename_component(svg_name ${svg} NAME)
  add_custom_command(
    OUTPUT ${TS_ORNAMENT_DEST_DIR}/${svg_name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TS_ORNAMENT_DEST_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${svg} ${TS_ORNAMENT_DEST_DIR}/${svg_name}
    DEPENDS ${svg}
    COMMENT "Installing ornament ${svg_name}")
  list(APPEND TS_ORNAMENT_OUTPUTS ${TS_ORNAMENT_DEST_DIR}/${svg_name})
endforeach()
add_custom_target(typeset_ornaments ALL DEPENDS ${TS_ORNAMENT_OUTPUTS})
add_dependencies(typeset typeset_ornaments)
