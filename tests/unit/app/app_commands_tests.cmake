tarn_unit_test(app_commands_tests
  SOURCES app_commands_test.cpp launch_at_login_test.cpp
  LIBS tarn_app tarn_test_fakes)
target_include_directories(app_commands_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit)
