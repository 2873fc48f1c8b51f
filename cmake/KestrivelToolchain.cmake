# Compile and link settings that decide how long a build takes; the program is the same with any of them.

# Line tables are what a backtrace or a sanitizer report needs; full debug information doubles the objects and
# the link time of every test. -DKESTRIVEL_FULL_DEBUG_INFO=ON for a debugging session.
option(KESTRIVEL_FULL_DEBUG_INFO "Full debug information instead of line tables" OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT KESTRIVEL_FULL_DEBUG_INFO)
    add_compile_options(-g1)
endif()

# Every test links the core and the QML modules statically: the linker is the longest single step of most test
# programs. mold, then lld, then the default.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT CMAKE_CROSSCOMPILING)
    find_program(KESTRIVEL_MOLD mold)
    find_program(KESTRIVEL_LLD NAMES ld.lld lld)
    if(KESTRIVEL_MOLD)
        add_link_options(-fuse-ld=mold)
    elseif(KESTRIVEL_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

# Precompiled Qt headers for the libraries with many sources: kestrivel_precompile(<target> CORE|QML|TEST).
# Parsing Qt's headers is most of the compile time of a small source and of the C++ written for each QML file.
option(KESTRIVEL_PCH "Precompiled Qt headers" ON)
set(KESTRIVEL_PCH_QTCORE
    <QObject> <QString> <QStringList> <QByteArray> <QList> <QHash> <QSet> <QVariant> <QVariantMap> <QPointer>
    <QTimer> <QUrl> <QUrlQuery> <QDateTime> <QDir> <QFile> <QFileInfo> <QJsonDocument> <QJsonObject> <QJsonArray>
    <QRegularExpression> <optional> <memory> <functional> <vector> <chrono> <algorithm> <utility> <cmath> <limits>
    <type_traits>)
# The application's core: Qt Core, Network and QCoro.
set(KESTRIVEL_PCH_CORE ${KESTRIVEL_PCH_QTCORE} <QNetworkAccessManager> <QNetworkReply> <QCoro/QCoroTask>
    <QCoro/QCoroTimer>)
# QML modules: what qmlcachegen's C++ includes (some modules link no more than Qt Qml).
set(KESTRIVEL_PCH_QML ${KESTRIVEL_PCH_QTCORE}
    <QtQml/qqmlprivate.h> <QtQml/qjsengine.h> <QtQml/qjsvalue.h> <QtQml/qjsprimitivevalue.h>
    <QtQml/qqmlcomponent.h> <QtQml/qqmlcontext.h> <QtQml/qqmlengine.h> <QtQml/qqmlregistration.h>)
set(KESTRIVEL_PCH_TEST ${KESTRIVEL_PCH_CORE} <QTest> <QSignalSpy> <QTemporaryDir> <QTcpServer>)
# The QML modules share one header (kestrivel_pch_qml, cmake/KestrivelQml.cmake).
# kestrivel_shared_pch(<target> <kind> <libs>...): an object library that carries one precompiled header for
# the targets that name it with REUSE_FROM; it links what they all link, so it is built with no macro they lack.
function(kestrivel_shared_pch target kind)
    set(source ${CMAKE_BINARY_DIR}/generated/${target}.cpp)
    if(NOT EXISTS ${source})
        file(WRITE ${source} "// Carries a precompiled header shared by several targets.\n")
    endif()
    add_library(${target} OBJECT ${source})
    target_link_libraries(${target} PRIVATE ${ARGN})
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
    target_precompile_headers(${target} PRIVATE ${KESTRIVEL_PCH_${kind}})
endfunction()
function(kestrivel_precompile target kind)
    if(NOT KESTRIVEL_PCH)
        return()
    endif()
    if(kind STREQUAL "QML")
        target_precompile_headers(${target} REUSE_FROM kestrivel_pch_qml)
        target_compile_options(${target} PRIVATE -Werror=invalid-pch)
    else()
        target_precompile_headers(${target} PRIVATE ${KESTRIVEL_PCH_${kind}})
    endif()
endfunction()
