# Included by launcher/windows/CMakeLists.txt in the main build: cross-compiles this folder as its own mingw-w64
# project into ${CMAKE_BINARY_DIR}/windows and registers the Wine checks. A missing cross compiler, Wine or Xvfb
# makes the checks skip (CTest exit code 77) with the reason, never pass.
include(ExternalProject)

get_filename_component(KV_REPO_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(KV_WINDOWS_BUILD_DIR ${CMAKE_BINARY_DIR}/windows)

find_program(KV_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(KV_MINGW_WINDRES x86_64-w64-mingw32-windres)
find_program(KV_WINE_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT KV_WINE_PYTHON)
    find_program(KV_WINE_PYTHON NAMES python3 REQUIRED)
endif()

set(KV_WINE_CHECKS ${KV_REPO_ROOT}/tests/launcher/windows/wine_checks.py --build ${KV_WINDOWS_BUILD_DIR})
if(KV_MINGW_CXX AND KV_MINGW_WINDRES)
    ExternalProject_Add(kestrivel_windows_launcher
        SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
        BINARY_DIR ${KV_WINDOWS_BUILD_DIR}
        CMAKE_ARGS
            -DCMAKE_TOOLCHAIN_FILE=${KV_REPO_ROOT}/cmake/mingw-w64.cmake
            -DCMAKE_BUILD_TYPE=Release
            -DPython3_EXECUTABLE=${KV_WINE_PYTHON}
        # The inner build decides what is out of date; without this, edits would not reach it.
        BUILD_ALWAYS ON
        INSTALL_COMMAND "")
else()
    message(STATUS "Windows launcher: x86_64-w64-mingw32-g++-posix or windres not found; its Wine checks will skip")
    list(APPEND KV_WINE_CHECKS --skip "the mingw-w64 cross compiler (x86_64-w64-mingw32-g++-posix) is not installed")
endif()

add_test(NAME windows_launcher_wine COMMAND ${KV_WINE_PYTHON} ${KV_WINE_CHECKS})
set_tests_properties(windows_launcher_wine PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 280 LABELS wine)
