# The system: shell/ (map workspace), objinfo/ (information forms), thematic/ (thematic mapping),
# forms/ (the windows' form descriptions). One static library; the information forms and the
# thematic tools reach the main window through its door (interfaces/door.h). The form headers generated
# from forms/ are the library's own: nothing outside it includes them.
file(GLOB_RECURSE KALDO_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/interfaces/*.cpp ${CMAKE_SOURCE_DIR}/interfaces/*.h
  ${CMAKE_SOURCE_DIR}/shell/*.cpp ${CMAKE_SOURCE_DIR}/shell/*.h
  ${CMAKE_SOURCE_DIR}/objinfo/*.cpp ${CMAKE_SOURCE_DIR}/objinfo/*.h
  ${CMAKE_SOURCE_DIR}/thematic/*.cpp ${CMAKE_SOURCE_DIR}/thematic/*.h
  ${CMAKE_SOURCE_DIR}/forms/*.ui ${CMAKE_SOURCE_DIR}/forms/*.qrc)
add_library(kaldo STATIC ${KALDO_SOURCES})
target_include_directories(kaldo PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kaldo
  PUBLIC gisacces kaldoplatform Qt6::Widgets Qt6::PrintSupport Qt6::Charts Qt6::Sql
  PRIVATE kaldo_warnings Qt6::Svg PkgConfig::LIBWMF ${EMF2SVG_LIBRARY})
target_include_directories(kaldo PRIVATE ${EMF2SVG_INCLUDE_DIR})
