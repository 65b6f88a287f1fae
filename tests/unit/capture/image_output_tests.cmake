# Capture payloads, clipboard output, automatic save and temporary capture files.
tarn_unit_test(capture_image_output_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/auto_save_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/capture_payload_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/image_output_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/temp_capture_test.cpp
  LIBS tarn_capture tarn_codecs tarn_test_fakes
)
