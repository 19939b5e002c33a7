# Shared build rules: warnings, sanitizers, one library per folder, one test per file.

function(wl_compile_options target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # Quiets one libstdc++ header for clang only (see the header).
        target_compile_options(${target} PRIVATE
            "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/ClangStdlibQuirks.h>")
    endif()
    # A QML module's library registers its types when it is loaded, and a program may use none
    # of its symbols directly: every library a target lists is loaded with it.
    target_link_options(${target} PRIVATE "LINKER:--no-as-needed")
    if(WL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(WL_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# wl_add_library(<name> [STATIC | SHARED OWN_INSTALL] [LIBS <public libs...>])
# Builds every .cpp of the calling folder (and its subfolders listed in SUBDIRS) into one target.
#
# Libraries are shared unless STATIC is given: the app and each of some two hundred test
# programs then hold only their own code, not a copy of every library they use (a sanitized
# debug build of statically linked tests would fill tens of gigabytes). Installed to lib/,
# where bin/ finds them through its run path; they find each other beside themselves.
# OWN_INSTALL: the calling folder places and installs the library itself.
function(wl_add_library name)
    cmake_parse_arguments(ARG "SHARED;STATIC;OWN_INSTALL" "" "LIBS;SUBDIRS" ${ARGN})
    set(patterns "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    foreach(sub IN LISTS ARG_SUBDIRS)
        list(APPEND patterns "${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h")
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
    set(kind SHARED)
    if(ARG_STATIC)
        set(kind STATIC)
    endif()
    list(FILTER sources INCLUDE REGEX "\\.(c|cpp)$")
    if(NOT sources)
        # A folder whose code has not landed yet: an interface target keeps the dependency graph whole.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE ${ARG_LIBS})
        return()
    endif()
    file(GLOB headers CONFIGURE_DEPENDS ${patterns})
    list(FILTER headers INCLUDE REGEX "\\.h$")
    add_library(${name} ${kind} ${sources} ${headers})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    wl_compile_options(${name})
    if(kind STREQUAL "SHARED" AND NOT ARG_OWN_INSTALL)
        set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
        install(TARGETS ${name} LIBRARY DESTINATION lib)
    endif()
endfunction()

# wl_add_tests(LIBS <libs...> [ENV <VAR=value...>] [COROUTINE <test names...>])
# Every tst_*.cpp of the calling folder becomes one QtTest executable and one ctest test.
#
# Tests of coroutine code carry the ctest label "coroutine": every test named after a
# ...Service or ...Store (the roles that own a serial executor) and the tests listed in
# COROUTINE (for example tst_MTPSession). A use-after-free inside Qt, such as a job closure
# destroyed twice, escapes the sanitizers, so with WL_MEMCHECK each of them runs a second
# time under valgrind memcheck as <target>_memcheck (label "memcheck"); any error fails it.
function(wl_add_tests)
    cmake_parse_arguments(ARG "" "" "LIBS;ENV;SOURCES;COROUTINE" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REPLACE "/" "_" prefix "${rel}")
    foreach(test_source IN LISTS tests)
        get_filename_component(test_name "${test_source}" NAME_WE)
        set(target "${prefix}_${test_name}")
        add_executable(${target} "${test_source}" ${ARG_SOURCES})
        target_link_libraries(${target} PRIVATE Qt6::Test wl_testsupport ${ARG_LIBS})
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
        wl_compile_options(${target})
        # A screen of 1920 x 1080 rather than the platform's 800 x 800, so that extra windows, which
        # open within the screen, open at their own sizes as on a rider's desktop.
        set(environment "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/fixtures/offscreen/screen.json;LC_ALL=C.UTF-8;TZ=UTC;WL_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;${ARG_ENV}")
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 300)
        if(test_name MATCHES "(Service|Store)$" OR test_name IN_LIST ARG_COROUTINE)
            set_tests_properties(${target} PROPERTIES LABELS coroutine)
            if(WL_MEMCHECK)
                add_test(NAME ${target}_memcheck
                         COMMAND ${WL_VALGRIND} --tool=memcheck --error-exitcode=99 --leak-check=no
                                 --num-callers=40 --gen-suppressions=all
                                 --suppressions=${PROJECT_SOURCE_DIR}/tests/valgrind.supp
                                 $<TARGET_FILE:${target}>)
                # The regular expression JIT reads whole 16-byte words past the end of its
                # subject (harmless, but memcheck cannot tell): the interpreter runs instead.
                set_tests_properties(${target}_memcheck PROPERTIES
                    ENVIRONMENT "${environment};QT_ENABLE_REGEXP_JIT=0" LABELS memcheck TIMEOUT 1500
                    # Started first, so that the short tests fill the time beside them.
                    COST 1000)
            endif()
        endif()
    endforeach()
endfunction()

# wl_add_drawn_tests(LIBS <libs...> [SOURCES <extra sources...>] [SCREEN <WxHxD>])
# Tests that check what is drawn: lines are scene-graph geometry that Qt Quick's software
# renderer (the offscreen platform) leaves out, so each tst_*.cpp of the calling folder runs
# on an X server of its own under Xvfb, where Mesa draws with OpenGL. Leak checking is off for
# them: Mesa's driver is unloaded before the leak check runs, so its own allocations show up
# without a name to suppress; the address and undefined-behaviour checks stay on. Qt's shader
# cache stays off: it would write into a home folder that a test has already removed. Screenshots
# go to <build>/screenshots.
function(wl_add_drawn_tests)
    cmake_parse_arguments(ARG "" "SCREEN" "LIBS;SOURCES" ${ARGN})
    if(NOT ARG_SCREEN)
        set(ARG_SCREEN "1280x1024x24")
    endif()
    find_package(Qt6 REQUIRED COMPONENTS QuickTest QuickControls2)
    find_program(WL_XVFB_RUN xvfb-run REQUIRED)
    file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REPLACE "/" "_" prefix "${rel}")
    foreach(test_source IN LISTS tests)
        get_filename_component(test_name "${test_source}" NAME_WE)
        set(target "${prefix}_${test_name}")
        add_executable(${target} "${test_source}" ${ARG_SOURCES})
        target_link_libraries(${target} PRIVATE Qt6::Test Qt6::QuickTest Qt6::QuickControls2 wl_testsupport ${ARG_LIBS})
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
        wl_compile_options(${target})
        # The simulated navigator opens the engine library at run time.
        add_dependencies(${target} dazudoda)
        add_test(NAME ${target} COMMAND ${WL_XVFB_RUN} -a -s "-screen 0 ${ARG_SCREEN}" $<TARGET_FILE:${target}>)
        set_tests_properties(${target} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_DISABLE_SHADER_DISK_CACHE=1;LC_ALL=C.UTF-8;TZ=UTC;WL_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;WL_SCREENSHOTS=${CMAKE_BINARY_DIR}/screenshots;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
            # Drawing in software under Xvfb is slow on a busy machine.
            TIMEOUT 900)
    endforeach()
endfunction()
