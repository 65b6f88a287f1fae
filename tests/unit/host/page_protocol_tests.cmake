# Included from tests/unit/host/CMakeLists.txt. The brotli encoder builds the hand-made asset
# tables; libsodium checks the generated script digests.
tarn_unit_test(page_protocol_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/page_protocol_test.cpp
  LIBS tarn_page_protocol PkgConfig::TARN_BROTLIENC PkgConfig::TARN_SODIUM)
