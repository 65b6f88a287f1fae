# Global shortcuts on X11: key grabs on a connection and thread of their own.
pkg_check_modules(TARN_X11_KEYS REQUIRED IMPORTED_TARGET x11)
add_library(tarn_host_x11 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/x11_global_shortcuts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_key_grab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_keysyms.cpp
)
target_include_directories(tarn_host_x11 PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tarn_host_x11 PUBLIC tarn_host_core tarn_platform_x11 PkgConfig::TARN_X11_KEYS
  Threads::Threads)
