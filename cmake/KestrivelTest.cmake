# The tests that open no window (unit tests) are built in every tree, unless KESTRIVEL_UNIT_TESTS is off: the
# test script turns them off in the g++ tree when the sanitizer tree runs them, so that no test is compiled twice.
option(KESTRIVEL_UNIT_TESTS "Build the tests that open no window" ON)

# The tests that link the core share one precompiled header: a test's own code is about half of its compile time,
# the Qt and QCoro headers the other half. Qt's test library defines each test's source folder as a macro that its
# headers read, which would make the header valid for one folder only; no test looks its data up by those
# folders (QFINDTESTDATA), so they are left undefined for these tests, the build folder set to one for all.
if(KESTRIVEL_PCH)
    kestrivel_shared_pch(kestrivel_pch_test TEST Qt6::Test kestrivel_core)
    set_target_properties(kestrivel_pch_test PROPERTIES QT_TESTCASE_BUILDDIR ${CMAKE_BINARY_DIR}/tests)
    # Some tests link GStreamer, which compiles with -pthread; a header is valid only with the same setting.
    target_compile_options(kestrivel_pch_test PRIVATE -UQT_TESTCASE_SOURCEDIR -pthread)
endif()

# kestrivel_add_test(<name> SOURCES ... [LIBS ...] [GUI] [SANITIZE] [KEYRING] [TIMEOUT s] [DEFINES ...] [ENV K=V ...] [LABELS ...])
# GUI: runs on the xcb platform on an Xvfb of its own (tests/support/own-display); otherwise offscreen.
# KEYRING: needs the unlocked keyring of the test script's session bus.
# LABELS: ctest labels, e.g. "screens" for the tests scripts/screens runs.
# SANITIZE: a GUI test that the sanitizer build runs too; the other GUI tests are not built there (their C++ is
# the controllers', which their own tests cover, drawn through Mesa, which is not ours to check).
function(kestrivel_add_test name)
    cmake_parse_arguments(T "GUI;KEYRING;SANITIZE" "TIMEOUT" "SOURCES;LIBS;DEFINES;ENV;LABELS" ${ARGN})
    if(KESTRIVEL_SANITIZE AND T_GUI AND NOT T_SANITIZE)
        return()
    endif()
    if(NOT KESTRIVEL_UNIT_TESTS AND NOT T_GUI)
        return()
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    target_compile_definitions(${name} PRIVATE ${T_DEFINES})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    if(KESTRIVEL_PCH AND ("kestrivel_core" IN_LIST T_LIBS OR "kestrivel_test_support" IN_LIST T_LIBS))
        target_precompile_headers(${name} REUSE_FROM kestrivel_pch_test)
        set_target_properties(${name} PROPERTIES QT_TESTCASE_BUILDDIR ${CMAKE_BINARY_DIR}/tests)
        target_compile_options(${name} PRIVATE -UQT_TESTCASE_SOURCEDIR -pthread -Werror=invalid-pch)
    endif()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        INSTALL_RPATH "${KESTRIVEL_BUNDLE_DIR};${KESTRIVEL_BUNDLE_DIR}/data")
    set(env "QT_QPA_PLATFORM=offscreen")
    if(T_GUI)
        # Each GUI test on an X server of its own, so they run in parallel without sharing input or clipboard.
        add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/own-display $<TARGET_FILE:${name}>)
        set(env "QT_QPA_PLATFORM=xcb")
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    list(APPEND env ${T_ENV})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
    set(labels ${T_LABELS})
    if(T_KEYRING)
        list(APPEND labels keyring)
    endif()
    if(labels)
        set_tests_properties(${name} PROPERTIES LABELS "${labels}")
    endif()
    if(KESTRIVEL_SANITIZE AND NOT KESTRIVEL_SANITIZE_ALL_LEAKS)
        kestrivel_leak_check_off(no_leak_check ${name} "${T_GUI}" ${T_LIBS})
        if(no_leak_check)
            set_tests_properties(${name} PROPERTIES
                ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=0")
        endif()
    endif()
endfunction()
