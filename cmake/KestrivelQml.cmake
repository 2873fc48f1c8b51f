# Every QML module of the tree is declared through qt_add_qml_module; this wrapper adds what each needs for the
# build: precompiled Qt headers (the C++ written for each QML file is mostly those headers), and no cache code in
# the sanitizer build. The cache holds bytecode only unless KESTRIVEL_QML_NATIVE is on: C++ compiled from the
# bindings costs three to four times the compile time of the bytecode.
# The QML modules share one header, compiled with the Qt libraries every one of them links (a compiler takes a
# header made with fewer macros than it is given, not more); a module that links less fails to build
# (-Werror=invalid-pch) rather than silently parsing every header again.
if(KESTRIVEL_PCH)
    kestrivel_shared_pch(kestrivel_pch_qml QML Qt6::Core Qt6::Gui Qt6::Qml)
endif()

option(KESTRIVEL_QML_NATIVE "Compile QML bindings to C++ ahead of time, not only to bytecode" OFF)
function(qt_add_qml_module target)
    set(extra "")
    if(NOT KESTRIVEL_QML_CACHEGEN)
        set(extra NO_CACHEGEN)
    endif()
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_TARGETS" "")
    set(out kestrivel_qml_output_targets)
    if(arg_OUTPUT_TARGETS)
        set(out ${arg_OUTPUT_TARGETS})
    else()
        list(APPEND extra OUTPUT_TARGETS ${out})
    endif()
    qt6_add_qml_module(${ARGV} ${extra})
    if(NOT KESTRIVEL_QML_NATIVE)
        set_property(TARGET ${target} APPEND PROPERTY QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
    endif()
    kestrivel_precompile(${target} QML)
    # Qt's own resource, cache-loader and plugin-init objects hold no Q_OBJECT: scanning and compiling an empty
    # moc file for each of them is a tenth of the build's steps.
    foreach(t IN LISTS ${out})
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "OBJECT_LIBRARY")
            set_target_properties(${t} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
        endif()
    endforeach()
    if(arg_OUTPUT_TARGETS)
        set(${arg_OUTPUT_TARGETS} ${${arg_OUTPUT_TARGETS}} PARENT_SCOPE)
    endif()
endfunction()
