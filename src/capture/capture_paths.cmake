# Rectangle, monitor, full-screen and window capture with their fall-backs, and the monitor and
# window lists. The logic sees the platform only through platform/screen*.h.
add_library(tarn_capture STATIC
  ${CMAKE_CURRENT_LIST_DIR}/capture_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fullscreen_capture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/monitor_capture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/monitor_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/native_capture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rect_capture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rgba_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/triangle_resize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_capture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_list.cpp
)
target_include_directories(tarn_capture PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tarn_capture PUBLIC tarn_base)
