tarn_unit_test(tray_tests
  SOURCES tray_menu_test.cpp tray_icon_test.cpp
  LIBS tarn_app tarn_test_fakes)
target_include_directories(tray_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit)
