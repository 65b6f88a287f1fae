tarn_unit_test(host_services_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/permissions_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_scope_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/url_scope_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fs_service_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/path_service_test.cpp
  LIBS tarn_host_services
)
