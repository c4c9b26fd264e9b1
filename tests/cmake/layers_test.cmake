# The link-direction check (cmake/layers.cmake) against a throw-away project:
#   cmake -DMODULE=<layers.cmake> -DCASE=<case> [-DGENERATOR=…] [-DCXX_COMPILER=…] -P layers_test.cmake
# Each case adds a few links to three libraries in three layers (bottom <
# middle < top) and says which text the configuration must fail with, or
# that it must pass.

set(case_links_down_and_to_peers
  "library(korvane_mid_helper middle)
   korvane_layer(korvane_mid middle PEERS korvane_mid_helper)
   target_link_libraries(korvane_mid PUBLIC korvane_mid_helper INTERFACE korvane_low)
   target_link_libraries(korvane_high PUBLIC korvane_mid PRIVATE korvane_low)
   add_subdirectory(other)")
set(other_links_down_and_to_peers "target_link_libraries(korvane_high PRIVATE korvane_mid_helper)")
set(expected_links_down_and_to_peers "")

set(case_links_up "target_link_libraries(korvane_low PRIVATE korvane_high)")
set(expected_links_up "korvane_low (layer bottom) links korvane_high (layer top), but korvane_low may link none of our libraries.")

# Links made from another folder arrive wrapped in markers.
set(case_links_up_from_another_folder "add_subdirectory(other)")
set(other_links_up_from_another_folder "target_link_libraries(korvane_mid PUBLIC korvane_high)")
set(expected_links_up_from_another_folder "korvane_mid (layer middle) links korvane_high (layer top), but korvane_mid may link only libraries of the layers bottom.")

set(case_links_within_a_layer
  "library(korvane_mid_other middle)
   target_link_libraries(korvane_mid PRIVATE korvane_mid_other)")
set(expected_links_within_a_layer "To mend: name it in PEERS of korvane_layer(korvane_mid middle …) if the link is meant.")

set(case_peers_in_a_circle
  "library(korvane_mid_other middle)
   korvane_layer(korvane_mid middle PEERS korvane_mid_other)
   korvane_layer(korvane_mid_other middle PEERS korvane_mid)
   target_link_libraries(korvane_mid PRIVATE korvane_mid_other)
   target_link_libraries(korvane_mid_other PRIVATE korvane_mid)")
set(expected_peers_in_a_circle "korvane_mid links back to itself through korvane_mid_other")

set(case_library_without_a_layer "add_library(korvane_stray STATIC \${CMAKE_BINARY_DIR}/empty.cpp)")
set(expected_library_without_a_layer "korvane_stray has no layer: add korvane_layer(korvane_stray <layer>) beside its add_library (layers: bottom, middle, top).")

if(NOT DEFINED case_${CASE})
  message(FATAL_ERROR "no case named \"${CASE}\"")
endif()

if(DEFINED ENV{TMPDIR})
  set(temporary "$ENV{TMPDIR}")
else()
  set(temporary "/tmp")
endif()
string(RANDOM LENGTH 12 suffix)
set(project "${temporary}/korvane-layers-${CASE}-${suffix}")
file(REMOVE_RECURSE "${project}")
file(MAKE_DIRECTORY "${project}/other")
file(WRITE "${project}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(layers_check LANGUAGES CXX)
include(\"${MODULE}\")
korvane_define_layer(bottom)
korvane_define_layer(middle MAY_LINK bottom)
korvane_define_layer(top MAY_LINK bottom middle)
file(WRITE \${CMAKE_BINARY_DIR}/empty.cpp \"\")
function(library name layer)
  add_library(\${name} STATIC \${CMAKE_BINARY_DIR}/empty.cpp)
  korvane_layer(\${name} \${layer})
endfunction()
library(korvane_low bottom)
library(korvane_mid middle)
library(korvane_high top)
${case_${CASE}}
korvane_check_layers()
")
file(WRITE "${project}/other/CMakeLists.txt" "${other_${CASE}}\n")

set(arguments -S "${project}" -B "${project}/build")
if(GENERATOR)
  list(APPEND arguments -G "${GENERATOR}")
endif()
if(CXX_COMPILER)
  list(APPEND arguments "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" ${arguments}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(REMOVE_RECURSE "${project}")

set(expected "${expected_${CASE}}")
if(expected STREQUAL "")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the configuration should pass, and failed:\n${errors}")
  endif()
  return()
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "the configuration should fail with \"${expected}\", and passed:\n${output}")
endif()
# CMake wraps the message's first lines; compare with the spaces folded.
string(REGEX REPLACE "[ \t\r\n]+" " " folded "${errors}")
string(FIND "${folded}" "${expected}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "the configuration failed without \"${expected}\":\n${errors}")
endif()
