# The fuzz targets of the two file readers, each built from the core library
# the program uses, so they always build what the program builds.
#   CORVALE_FUZZ (clang): fuzz_analysisfile and fuzz_planeimport under
#     libFuzzer, for scripts/fuzz.
#   CORVALE_TESTS: the same targets driven by a plain main (fuzz/replay.cpp)
#     over the committed seeds in fuzz/seeds/, run as tests.
set(CORVALE_FUZZ_TARGETS analysisfile:analysis planeimport:import)

function(corvale_fuzz_target name)
  target_link_libraries(${name} PRIVATE corvale_core)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
endfunction()

foreach(entry ${CORVALE_FUZZ_TARGETS})
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 reader)
  list(GET parts 1 seeds)
  if(CORVALE_FUZZ)
    add_executable(fuzz_${reader} ${CMAKE_SOURCE_DIR}/fuzz/fuzz_${reader}.cpp)
    corvale_fuzz_target(fuzz_${reader})
    target_link_options(fuzz_${reader} PRIVATE -fsanitize=fuzzer)
  endif()
  if(CORVALE_TESTS)
    add_executable(fuzz_${reader}_replay ${CMAKE_SOURCE_DIR}/fuzz/fuzz_${reader}.cpp ${CMAKE_SOURCE_DIR}/fuzz/replay.cpp)
    corvale_fuzz_target(fuzz_${reader}_replay)
    add_test(NAME fuzz_${reader}_seeds COMMAND fuzz_${reader}_replay ${CMAKE_SOURCE_DIR}/fuzz/seeds/${seeds})
    set_tests_properties(fuzz_${reader}_seeds PROPERTIES TIMEOUT 120)
  endif()
endforeach()
