set(KORVANE_SANITIZERS "" CACHE STRING "Sanitizers to build with, as -fsanitize takes them")

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
set(CMAKE_CXX_FLAGS_DEBUG "-Og -g1")

# Designated initializers leave fields out on purpose.
add_compile_options(-Wall -Wextra -Woverloaded-virtual -Werror -Wno-missing-field-initializers
                    -pthread -fno-math-errno -fno-trapping-math -fno-semantic-interposition)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(CMAKE_CXX_FLAGS_RELEASE "-O2 -fvect-cost-model=dynamic -DNDEBUG")
    # g++ 12 reports -Wrestrict inside std::string.
    add_compile_options(-Wno-restrict)
else()
    # Only the fuzzers are built with clang; these warnings have no g++ counterpart to keep us honest.
    add_compile_options(-Wno-unused-private-field -Wno-unused-lambda-capture -Wno-unknown-pragmas)
    # clang's precompiled header records the time of every header in it, and refuses to serve a source
    # that includes one whose time has changed. An upgrade of the system's packages gives headers older
    # times, which Ninja does not take for a change, so the header would never be built again. Without
    # the times clang still compares sizes; the cache compares contents.
    list(APPEND CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH -Xclang -fno-pch-timestamp)
endif()
add_link_options(-pthread -fuse-ld=mold -Wl,--as-needed)

if(KORVANE_SANITIZERS)
    add_compile_options(-fsanitize=${KORVANE_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wno-maybe-uninitialized)
    endif()
    add_link_options(-fsanitize=${KORVANE_SANITIZERS})
endif()

# With these settings the cache serves precompiled headers, and any checkout of the project.
find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE})
endif()
