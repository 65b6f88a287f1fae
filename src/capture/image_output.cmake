# Capture payloads and their JSON forms, clipboard output, automatic save and temporary capture
# files. Included from this folder's CMakeLists.txt, which defines tarn_capture.
target_sources(tarn_capture PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/auto_save.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture_payload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/temp_capture.cpp
)
target_link_libraries(tarn_capture PUBLIC tarn_codecs tarn_base)
