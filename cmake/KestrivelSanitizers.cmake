# KESTRIVEL_SANITIZE: the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer (a build folder of its
# own, see scripts/test). With clang the code is also instrumented for libFuzzer, so the same folder builds the
# fuzz targets of tests/fuzz (scripts/fuzz); with another compiler those targets only replay their corpus.
option(KESTRIVEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(KESTRIVEL_LIBFUZZER OFF)
if(KESTRIVEL_SANITIZE)
    # Checks that do not stop the program are still failures: the test environment sets halt_on_error, and
    # the suppressions file (for third-party code only) needs them recoverable.
    set(_kestrivel_sanitize -fsanitize=address,undefined -fno-omit-frame-pointer)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # clang 14 cannot emit the function-type check in coroutine frames ("cannot represent a difference
        # across sections"); the remaining checks stay on.
        list(APPEND _kestrivel_sanitize -fno-sanitize=function)
        set(KESTRIVEL_LIBFUZZER ON)
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
    # Line tables are all a sanitizer report needs.
    add_compile_options(${_kestrivel_sanitize} -gline-tables-only)
    add_link_options(${_kestrivel_sanitize})
endif()

# Under the sanitizers every test and fuzz target runs with leak detection, except where the GL stack or
# GStreamer keep caches of their own for the life of the process, and the tests named below. Their memory errors
# and undefined behaviour are checked all the same. -DKESTRIVEL_SANITIZE_ALL_LEAKS=ON checks leaks everywhere.
option(KESTRIVEL_SANITIZE_ALL_LEAKS "Leak detection in every test of the sanitizer build" OFF)
set(KESTRIVEL_NO_LEAK_CHECK
    # Still to be made clean: plugin instances that the registry holds only by weak pointer, and request and
    # loop tasks (event stream, relay, call bridge, list loads) still suspended on objects that are gone when
    # the test ends.
    call_signals call_lifecycle wa_call sse_stream app_state app_state_devservice app_state_store
    app_state_realtime account_replies account_service navigation navigation_deep_links
    send_text_file send_message_actions send_statuses send_unsent state_signals
    login_form link_login wa_connect chat_pane_controller_test family_signals
)

# Sets `out` when the test `name` (GUI flag, linked libraries) runs without leak detection.
function(kestrivel_leak_check_off out name gui)
    set(off OFF)
    if(gui OR name IN_LIST KESTRIVEL_NO_LEAK_CHECK)
        set(off ON) # every GUI test draws with Mesa under Xvfb
    endif()
    foreach(lib kestrivel_realtime_media kestrivel_audio_playback kestrivel_audio_recording)
        if(lib IN_LIST ARGN)
            set(off ON) # GStreamer
        endif()
    endforeach()
    set(${out} ${off} PARENT_SCOPE)
endfunction()

# The sanitizers check the C++ of the tree; the C++ that qmlcachegen writes for each QML file is Qt's own output
# and half of the build's compile time, so the sanitizer build loads its QML from source (cmake/KestrivelQml.cmake).
set(KESTRIVEL_QML_CACHEGEN ON)
if(KESTRIVEL_SANITIZE)
    set(KESTRIVEL_QML_CACHEGEN OFF)
    # The usual optimisation of sanitizer builds: quicker to compile than -O2, reports as exact.
    add_compile_options(-O1)
endif()
