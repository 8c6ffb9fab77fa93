# zol_add_test(NAME SOURCES a.cpp b.cpp LIBS lib... [LABELS web])
# One test binary per call, registered with CTest. Label "web" marks tests that need a display.
function(zol_add_test name)
  if(NOT ZOL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set(timeout 300)
  if(ARG_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} LABELS "${ARG_LABELS}"
    ENVIRONMENT "ZOL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# zol_add_zolhost_test(NAME ...): a zol_add_test that runs the built zolhost (its path
# in ZOLHOST_PATH); nothing when zolhost is not built.
function(zol_add_zolhost_test name)
  if(NOT TARGET zolhost)
    return()
  endif()
  zol_add_test(${name} ${ARGN})
  if(TARGET ${name})
    target_compile_definitions(${name} PRIVATE ZOLHOST_PATH="$<TARGET_FILE:zolhost>")
    add_dependencies(${name} zolhost)
  endif()
endfunction()

# Links a library whose translation units self-register at load time, keeping every object.
function(zol_link_whole target visibility)
  foreach(lib ${ARGN})
    target_link_libraries(${target} ${visibility} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
endfunction()
