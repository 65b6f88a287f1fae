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

# The host's service table and the small services that work through the host interfaces.
target_sources(tarn_host_services PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/service_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/call_dispatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services/window_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services/event_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services/resource_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services/image_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services/app_service.cpp
)
target_sources(tarn_host_services PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/services/file_services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/asset_protocol.cpp
)
target_sources(tarn_host_services PRIVATE ${CMAKE_CURRENT_LIST_DIR}/services/dialog_service.cpp)
