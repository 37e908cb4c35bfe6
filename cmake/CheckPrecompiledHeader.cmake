# cmake -DCOMPILER_SETTINGS=cmake/Compiler.cmake -DWORK=FOLDER -P CheckPrecompiledHeader.cmake
# Builds a small project with our compiler settings and clang, whose precompiled header holds a header of
# an include folder taken for the system's. That header is then given an older time with the same content,
# as an upgrade of the system's packages does, and a source that includes it again is changed: the build
# must go on.
find_program(CLANG clang++)
if(NOT CLANG)
    message(STATUS "No clang++, nothing to check")
    return()
endif()

file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/system/stable.h "#pragma once\ninline int stable() { return 1; }\n")
file(WRITE ${WORK}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(PrecompiledHeaderCheck LANGUAGES CXX)
include(${COMPILER_SETTINGS})
add_library(check OBJECT source.cpp)
target_include_directories(check SYSTEM PRIVATE \${PROJECT_SOURCE_DIR}/system)
target_precompile_headers(check PRIVATE <stable.h>)
")
# The check is of clang, not of the cache, which would otherwise hold its objects.
set(ENV{CCACHE_DISABLE} 1)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN}\n${output}")
    endif()
endfunction()

function(write_source value)
    file(WRITE ${WORK}/source.cpp "#include <stable.h>\nint value() { return stable() + ${value}; }\n")
endfunction()

write_source(1)
run(${CMAKE_COMMAND} -G Ninja -S ${WORK} -B ${WORK}/build -DCMAKE_CXX_COMPILER=${CLANG})
run(${CMAKE_COMMAND} --build ${WORK}/build)
run(touch -d 2020-01-01 ${WORK}/system/stable.h)
write_source(2)
run(${CMAKE_COMMAND} --build ${WORK}/build)
file(REMOVE_RECURSE ${WORK})
