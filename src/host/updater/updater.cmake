# The updater: feed, package download, minisign verification and the program's replacement.
# Included from src/host/CMakeLists.txt. GLOBAL so tests elsewhere in the tree can link them too.
pkg_check_modules(TARN_UPDATER_SOUP REQUIRED IMPORTED_TARGET GLOBAL libsoup-3.0)
pkg_check_modules(TARN_UPDATER_SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium)

add_library(tarn_updater STATIC
  ${CMAKE_CURRENT_LIST_DIR}/version.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_policy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/manifest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/minisign.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_limits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staged_package.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soup_http_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/updater.cpp
  ${CMAKE_CURRENT_LIST_DIR}/updater_service.cpp
)
target_include_directories(tarn_updater PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tarn_updater
  PUBLIC tarn_base tarn_host_core tarn_host_services PkgConfig::TARN_UPDATER_SODIUM
  PRIVATE PkgConfig::TARN_UPDATER_SOUP)

# Key and signature making: the release-signing tool and tests. Not linked into the program.
add_library(tarn_minisign_signer STATIC ${CMAKE_CURRENT_LIST_DIR}/minisign_signer.cpp)
target_link_libraries(tarn_minisign_signer PUBLIC tarn_updater)

add_executable(tarn_sign_release ${PROJECT_SOURCE_DIR}/tools/sign_release.cpp)
target_link_libraries(tarn_sign_release PRIVATE tarn_minisign_signer)
