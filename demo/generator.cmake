# The demo-region generator: a static library (tests make fixture program folders with it) and a
# tool; the build runs the tool to lay the region into the program folder whenever the tool or
# the kit it writes through changed.
set(KALDO_DEMO_NAMES
  ${CMAKE_CURRENT_SOURCE_DIR}/names/towns.txt
  ${CMAKE_CURRENT_SOURCE_DIR}/names/villages.txt
  ${CMAKE_CURRENT_SOURCE_DIR}/names/rivers.txt)
add_library(kaldo_demo STATIC
  generator.h generator.cpp region.h region.cpp writers.h classifier.cpp maps.cpp databases.cpp files.cpp metafiles.cpp auxmaps.cpp deployment.cpp
  names.qrc)
target_include_directories(kaldo_demo PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kaldo_demo PUBLIC gisacces Qt6::Core Qt6::Gui Qt6::Sql PRIVATE kaldo_warnings GDAL::GDAL)
set_source_files_properties(names.qrc PROPERTIES OBJECT_DEPENDS "${KALDO_DEMO_NAMES}")

add_executable(kaldo_demogen main.cpp)
target_link_libraries(kaldo_demogen PRIVATE kaldo_demo kaldo_warnings)
# The demo's RTF texts come from the platform's one RTF writer.
target_link_libraries(kaldo_demo PRIVATE kaldoplatform)
set_target_properties(kaldo_demogen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/demo)

set(KALDO_DEMO_STAMP ${CMAKE_CURRENT_BINARY_DIR}/region.stamp)
add_custom_command(OUTPUT ${KALDO_DEMO_STAMP}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:kaldo_demogen> ${KALDO_PROGRAM_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${KALDO_DEMO_STAMP}
  DEPENDS kaldo_demogen ${KALDO_DEMO_NAMES}
  COMMENT "Laying the demo region into the program folder"
  VERBATIM)
add_custom_target(demo_region ALL DEPENDS ${KALDO_DEMO_STAMP})
