# The embedded pages (ui/dist, compressed into the program) and the protocol that serves them.
# Included from src/host/CMakeLists.txt.

set(TARN_UI_DIST ${PROJECT_SOURCE_DIR}/ui/dist)
if(NOT IS_DIRECTORY ${TARN_UI_DIST})
  message(FATAL_ERROR "ui/dist is missing. Build the pages first: (cd ui && npm run build)")
endif()

# GLOBAL so tests elsewhere in the tree can link them too.
pkg_check_modules(TARN_BROTLIENC REQUIRED IMPORTED_TARGET GLOBAL libbrotlienc)
pkg_check_modules(TARN_BROTLIDEC REQUIRED IMPORTED_TARGET GLOBAL libbrotlidec)
pkg_check_modules(TARN_SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium)

# Build-time generator, run on this machine.
add_executable(tarn_embed_assets ${PROJECT_SOURCE_DIR}/tools/embed_assets.cpp)
target_link_libraries(tarn_embed_assets PRIVATE PkgConfig::TARN_BROTLIENC PkgConfig::TARN_SODIUM)

# CONFIGURE_DEPENDS: a page build that adds or removes files re-runs the glob at build time.
file(GLOB_RECURSE TARN_UI_DIST_FILES CONFIGURE_DEPENDS LIST_DIRECTORIES false ${TARN_UI_DIST}/*)
if(NOT TARN_UI_DIST_FILES)
  message(FATAL_ERROR "ui/dist is empty. Build the pages first: (cd ui && npm run build)")
endif()

set(TARN_EMBEDDED_ASSETS_CPP ${CMAKE_CURRENT_BINARY_DIR}/embedded_assets.cpp)
add_custom_command(
  OUTPUT ${TARN_EMBEDDED_ASSETS_CPP}
  COMMAND tarn_embed_assets ${TARN_UI_DIST} ${TARN_EMBEDDED_ASSETS_CPP}
  DEPENDS tarn_embed_assets ${TARN_UI_DIST_FILES}
  COMMENT "Embedding the pages of ui/dist"
  VERBATIM
)

add_library(tarn_page_protocol STATIC page_protocol.cpp ${TARN_EMBEDDED_ASSETS_CPP})
target_include_directories(tarn_page_protocol PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tarn_page_protocol PUBLIC tarn_base PRIVATE PkgConfig::TARN_BROTLIDEC)
