# dxfview --serve: a web page of the drawing, tiles drawn from the list, served by cpp-httplib.
if(PkgConfig_FOUND)
  pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
endif()
if(NOT HTTPLIB_FOUND)
  message(STATUS "dxfview: cpp-httplib not found (libcpp-httplib-dev); built without --serve")
  return()
endif()
find_package(Threads REQUIRED)
set(DXFVIEW_LEAFLET_DIR /usr/share/javascript/leaflet CACHE PATH "Leaflet's installed files")
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/serve/page.html DXFVIEW_PAGE)
configure_file(serve/page.cc.in ${CMAKE_CURRENT_BINARY_DIR}/serve/page.cc @ONLY)
add_library(dxfview_serve STATIC serve/server.cc serve/routes.cc serve/tiles.cc serve/access.cc
                                 serve/tile_index.cc serve/level0_tile.cc
                                 serve/spatial_order.cc ${CMAKE_CURRENT_BINARY_DIR}/serve/page.cc)
target_link_libraries(dxfview_serve PUBLIC dxfview_core PkgConfig::HTTPLIB Threads::Threads)
target_compile_definitions(dxfview_serve PRIVATE DXFVIEW_LEAFLET_DIR="${DXFVIEW_LEAFLET_DIR}")
target_link_libraries(dxfview PRIVATE dxfview_serve)
target_compile_definitions(dxfview PRIVATE DXFVIEW_SERVE=1)
