tarn_unit_test(xdg_autostart_tests
  SOURCES xdg_autostart_test.cpp
  LIBS tarn_platform_linux tarn_test_fakes)
