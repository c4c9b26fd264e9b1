# In-process half of the SQL benchmark; bench/sql_bench.py drives it.
add_executable(sql_bench ${CMAKE_CURRENT_LIST_DIR}/sql_bench.cpp)
target_link_libraries(sql_bench PRIVATE korvane_service_sql)
