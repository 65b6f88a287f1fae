# The permission record, the file and URL scopes, and the host services that need no GTK.
add_library(tarn_host_services STATIC
  ${CMAKE_CURRENT_LIST_DIR}/permissions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_scope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_scope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services/fs_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services/path_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services/service_args.cpp
)
target_include_directories(tarn_host_services PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tarn_host_services PUBLIC tarn_base)
