# Two precompiled headers shared by every target. The JSON value type and the standard library make up
# about nine tenths of each translation unit's preprocessed text, and GoogleTest most of the rest in tests;
# parsing them once per build instead of once per file halves a clean build.
#
# Targets reuse them by flags: every target is compiled with the same options (warnings, sanitizers,
# -pthread), so GCC accepts the shared header everywhere; -Winvalid-pch would name a target that drifts.

set(ZOL_PCH_HEADERS
  <algorithm> <atomic> <chrono> <condition_variable> <cstdint> <deque> <filesystem> <functional> <map>
  <memory> <mutex> <optional> <set> <string> <string_view> <thread> <unordered_map> <utility> <variant>
  <vector> <nlohmann/json.hpp>)

add_library(zol_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/anchor.cpp)
target_link_libraries(zol_pch PRIVATE nlohmann_json::nlohmann_json)
target_precompile_headers(zol_pch PRIVATE ${ZOL_PCH_HEADERS})

if(ZOL_BUILD_TESTS)
  add_library(zol_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/anchor.cpp)
  target_link_libraries(zol_test_pch PRIVATE nlohmann_json::nlohmann_json GTest::gtest GTest::gmock)
  target_precompile_headers(zol_test_pch PRIVATE ${ZOL_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
endif()

# Applies the shared headers to every C++ target below `directory` (call once, after all subdirectories).
function(zol_reuse_precompiled_headers directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(target MATCHES "^zol_(test_)?pch$" OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    if(own)
      continue()
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(TARGET zol_test_pch AND "GTest::gtest" IN_LIST libraries)
      target_precompile_headers(${target} REUSE_FROM zol_test_pch)
    else()
      target_precompile_headers(${target} REUSE_FROM zol_pch)
    endif()
  endforeach()
  get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(child ${children})
    zol_reuse_precompiled_headers(${child})
  endforeach()
endfunction()
