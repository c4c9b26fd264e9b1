# Compares execute_request through the dispatcher with a bare libcurl loop.
add_executable(execute_request_bench ${CMAKE_CURRENT_LIST_DIR}/execute_request.cpp)
target_link_libraries(execute_request_bench PRIVATE korvane_commands korvane_http PkgConfig::CURL)
set_target_properties(execute_request_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
