# One precompiled header for code without widgets, one for code with them, one for the tests.
function(korvane_precompile name)
    cmake_parse_arguments(ARG "" "" "HEADERS;LIBRARIES" ${ARGN})
    add_library(pch_${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/Precompiled.cpp)
    target_link_libraries(pch_${name} PRIVATE ${ARG_LIBRARIES})
    target_precompile_headers(pch_${name} PRIVATE ${ARG_HEADERS})
endfunction()

set(plain <algorithm> <atomic> <functional> <map> <memory> <mutex> <optional> <span> <thread> <vector>
          <QObject> <QString> <QVariant>)
set(widgets <QAction> <QApplication> <QBoxLayout> <QDialog> <QLabel> <QMenu> <QMouseEvent> <QPainter> <QTimer>)
korvane_precompile(plain HEADERS ${plain} LIBRARIES Qt6::Core)
korvane_precompile(widgets HEADERS ${plain} ${widgets} LIBRARIES Qt6::Widgets)
korvane_precompile(tests HEADERS ${plain} ${widgets} <gmock/gmock.h> LIBRARIES Qt6::Widgets GTest::gmock)

# korvane_folder(<folder> <OBJECT|STATIC|MODULE> [WIDGETS] [USES <folder>...] [LIBRARIES <target>...])
#
# Makes a target of the sources below src/<folder>, named after it (framework/core is framework_core).
# USES names the folders whose headers it may include; the test "Layers" holds it to that.
function(korvane_folder folder kind)
    cmake_parse_arguments(ARG "WIDGETS" "" "USES;LIBRARIES" ${ARGN})
    string(REPLACE "/" "_" target ${folder})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)

    add_library(${target} ${kind} ${sources} ${PROJECT_SOURCE_DIR}/cmake/Precompiled.cpp)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOGEN_ORIGIN_DEPENDS OFF DEFINE_SYMBOL "")
    # Without this, moc would not notice a header that joins the folder.
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC Qt6::Core ${ARG_LIBRARIES})

    if(ARG_WIDGETS)
        target_link_libraries(${target} PUBLIC Qt6::Widgets)
        target_precompile_headers(${target} REUSE_FROM pch_widgets)
    else()
        target_precompile_headers(${target} REUSE_FROM pch_plain)
    endif()

    foreach(used IN LISTS ARG_USES)
        string(REPLACE "/" "_" used ${used})
        target_link_libraries(${target} PUBLIC ${used})
    endforeach()

    string(JOIN "," uses ${folder} ${ARG_USES})
    set_property(GLOBAL APPEND PROPERTY KORVANE_LAYERS ${uses})
endfunction()
