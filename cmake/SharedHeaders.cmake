# Precompiled headers for the test programs, shared: the GoogleTest executables reuse the headers
# one of them compiles, and so do the Qt Test programs of the windows. Parsing GoogleTest or the
# Qt headers costs seconds per batch of sources, a good part of a test program's compile, and the
# tests are built twice in CI (ordinary and sanitizer build). A new test executable joins its group by
# what it links, with no change here. A header that does not match the reusing target's flags is
# simply parsed again, so a mismatch costs time, never a wrong build. A header set pays only when
# many batches share it: writing one costs three batches' parsing (measured for the windows'
# library alone: no gain).

set(QUILLORY_GTEST_HEADERS
  <gtest/gtest.h> <algorithm> <cstdint> <cstdlib> <filesystem> <fstream> <map> <optional> <sstream>
  <string> <vector>)
set(QUILLORY_QT_TEST_HEADERS
  <QTest> <QApplication> <QComboBox> <QDir> <QFile> <QLabel> <QListWidget> <QObject> <QProgressBar>
  <QString> <QTimer> <QWidget>)

function(quillory_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    quillory_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(quillory_share_headers)
  if(CMAKE_VERSION VERSION_LESS 3.16 OR NOT EXISTS ${PROJECT_SOURCE_DIR}/tests)
    return()
  endif()
  quillory_targets_below(${PROJECT_SOURCE_DIR}/tests targets)
  set(gtest_origin "")
  set(qt_origin "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT type STREQUAL "EXECUTABLE" OR NOT links)
      continue()
    endif()
    if("GTest::gtest_main" IN_LIST links OR "quillory_test_support" IN_LIST links)
      set(group gtest)
      set(headers ${QUILLORY_GTEST_HEADERS})
    elseif("Qt6::Test" IN_LIST links AND "quillory_shell" IN_LIST links)
      set(group qt)
      set(headers ${QUILLORY_QT_TEST_HEADERS})
    else()
      continue()
    endif()
    if(${group}_origin)
      target_precompile_headers(${target} REUSE_FROM ${${group}_origin})
    else()
      target_precompile_headers(${target} PRIVATE ${headers})
      set(${group}_origin ${target})
    endif()
  endforeach()
endfunction()

# Programs beside the tests that no test runs (they show windows or take screenshots): a build
# for the tests alone (the sanitizer preset) leaves them out; `cmake --build` names them when
# wanted.
function(quillory_leave_out_tools)
  foreach(tool skin_gallery help_screens)
    if(TARGET ${tool})
      set_target_properties(${tool} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
endfunction()
