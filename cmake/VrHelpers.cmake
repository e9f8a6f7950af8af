# Helpers shared by every area's CMakeLists.txt.

# vr_add_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# A GoogleTest executable in build/tests/, its cases registered with ctest one by one.
function(vr_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    VR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VR_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}")
endfunction()

# vr_add_fuzzer(NAME name SOURCES ... LIBS ...)
# With VR_FUZZ (clang): a libFuzzer binary in build/fuzz/.  Otherwise the same
# LLVMFuzzerTestOneInput linked with a small driver that replays the seed corpus
# and a fixed number of random mutations, registered as an ordinary test.
function(vr_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${F_NAME})
  if(F_CORPUS)
    set_property(TARGET ${F_NAME} PROPERTY VR_CORPUS ${CMAKE_SOURCE_DIR}/${F_CORPUS})
  endif()
  if(VR_FUZZ)
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${F_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    set(corpus "")
    if(F_CORPUS)
      set(corpus ${CMAKE_SOURCE_DIR}/${F_CORPUS})
    endif()
    add_test(NAME fuzz_replay.${F_NAME} COMMAND ${F_NAME} --runs=3000 ${corpus})
    set_tests_properties(fuzz_replay.${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 300)
  endif()
endfunction()

# vr_compile_resources(TARGET target RC file.rc NAME symbol)
# Compiles a resource script with tools/vrrc into a C++ source defining
# `const win::res::ResourceTable <symbol>;` and adds it to the target.
function(vr_compile_resources)
  cmake_parse_arguments(R "" "TARGET;RC;NAME;PROGRAM" "" ${ARGN})
  get_filename_component(rc_abs ${R_RC} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${R_NAME}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND vrrc ${rc_abs} -o ${out} --name ${R_NAME} --program ${R_PROGRAM} --depfile ${out}.d
    DEPENDS vrrc ${rc_abs}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${R_RC}"
    VERBATIM)
  target_sources(${R_TARGET} PRIVATE ${out})
endfunction()

# vr_embed_files(TARGET target NAME symbol FILES ...)
# Embeds files that ship beside a program (help files) with tools/vrrc into a
# C++ source defining `const machine::ShippedFile <symbol>[]` and
# `const std::size_t <symbol>_count`, each file under its upper-cased DOS name.
function(vr_embed_files)
  cmake_parse_arguments(E "" "TARGET;NAME" "FILES" ${ARGN})
  set(files "")
  foreach(f ${E_FILES})
    get_filename_component(f_abs ${f} ABSOLUTE)
    list(APPEND files ${f_abs})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${E_NAME}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND vrrc --embed ${E_NAME} -o ${out} ${files}
    DEPENDS vrrc ${files}
    COMMENT "Embedding files for ${E_NAME}"
    VERBATIM)
  target_sources(${E_TARGET} PRIVATE ${out})
endfunction()
