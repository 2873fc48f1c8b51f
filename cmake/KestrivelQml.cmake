# Every QML module of the tree is declared through qt_add_qml_module; this wrapper adds what each needs for the
# build: precompiled Qt headers (the C++ written for each QML file is mostly those headers), and no cache code in
# the sanitizer build.
function(qt_add_qml_module target)
    set(extra "")
    if(NOT KESTRIVEL_QML_CACHEGEN)
        set(extra NO_CACHEGEN)
    endif()
    qt6_add_qml_module(${ARGV} ${extra})
    kestrivel_precompile(${target} QML)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_TARGETS" "")
    if(arg_OUTPUT_TARGETS)
        set(${arg_OUTPUT_TARGETS} ${${arg_OUTPUT_TARGETS}} PARENT_SCOPE)
    endif()
endfunction()
