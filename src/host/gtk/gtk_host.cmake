pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)

add_library(tarn_host_gtk STATIC
  gtk/gtk_host.cpp
  gtk/bridge_script.cpp
)
target_include_directories(tarn_host_gtk PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tarn_host_gtk PUBLIC tarn_base PkgConfig::GTK3 PkgConfig::WEBKIT)

# Clipboard and dialogs of the host.
target_sources(tarn_host_gtk PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gtk_clipboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gtk_dialogs.cpp
)

# Tray icon and menu of the host.
pkg_check_modules(AYATANA_APPINDICATOR REQUIRED IMPORTED_TARGET ayatana-appindicator3-0.1)
target_sources(tarn_host_gtk PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gtk_tray.cpp)
target_link_libraries(tarn_host_gtk PRIVATE PkgConfig::AYATANA_APPINDICATOR PUBLIC tarn_platform_linux)
