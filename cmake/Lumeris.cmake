# Build-wide flags and the one-line helpers that register libraries and tests.

set(LUMERIS_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND LUMERIS_WARNINGS -Wshadow=local)
endif()
if(LUMERIS_WERROR)
    list(APPEND LUMERIS_WARNINGS -Werror)
endif()

if(LUMERIS_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# lumeris_warnings(target): our own targets compile warning-free.
function(lumeris_warnings target)
    target_compile_options(${target} PRIVATE ${LUMERIS_WARNINGS})
endfunction()

# lumeris_library(name SOURCES ... LIBS ...): a static library of one layer;
# headers are included as "layer/Header.h" from the source root.
function(lumeris_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    lumeris_warnings(${name})
endfunction()

# lumeris_gtest(layer Topic [SOURCES extra...] LIBS ...): tests/<layer>/test_<Topic>.cpp
# as a GoogleTest executable, registered with CTest under "<layer>.<Topic>".
function(lumeris_gtest layer topic)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    set(target test_${layer}_${topic})
    add_executable(${target} test_${topic}.cpp ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    lumeris_warnings(${target})
    add_test(NAME ${layer}.${topic} COMMAND ${target})
    set_tests_properties(${layer}.${topic} PROPERTIES LABELS ${layer}
        ENVIRONMENT "LUMERIS_CORPUS=${LUMERIS_CORPUS_DIR};LUMERIS_SOURCE=${PROJECT_SOURCE_DIR}")
endfunction()

# lumeris_qtest(layer Topic [SOURCES extra...] LIBS ...): a Qt Test executable run offscreen.
function(lumeris_qtest layer topic)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    set(target test_${layer}_${topic})
    add_executable(${target} test_${topic}.cpp ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} Qt6::Test)
    lumeris_warnings(${target})
    add_test(NAME ${layer}.${topic} COMMAND ${target})
    set_tests_properties(${layer}.${topic} PROPERTIES LABELS ${layer}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox;LUMERIS_SOURCE=${PROJECT_SOURCE_DIR}")
endfunction()

# The ZIP files of other readers' test suites; read in place, never copied.
# Beside the checkout, or one level further up from a worktree in wt/.
set(_lumeris_corpus "${PROJECT_SOURCE_DIR}/../shared/zip-corpus")
if(NOT EXISTS "${_lumeris_corpus}" AND EXISTS "${PROJECT_SOURCE_DIR}/../../shared/zip-corpus")
    set(_lumeris_corpus "${PROJECT_SOURCE_DIR}/../../shared/zip-corpus")
endif()
set(LUMERIS_CORPUS_DIR "${_lumeris_corpus}" CACHE PATH "ZIP corpus for robustness tests")
