# Shared build rules. Every folder uses these, so flags and labels stay in one place.

set(DOZO_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# Debug information compressed in objects and executables: the sanitizer
# builds link a few hundred test executables and would otherwise need tens of
# gigabytes of disk.
option(DOZO_COMPRESS_DEBUG "Compress debug sections" ON)
if(DOZO_COMPRESS_DEBUG)
  add_compile_options(-gz)
  add_link_options(-gz -Wl,--compress-debug-sections=zlib)
endif()

# A debug level given in CMAKE_CXX_FLAGS ("-O1 -g1") holds: the build type's own "-g" comes after
# it on the command line and would raise it to full debug information (a quarter more compile
# time and twice the object size for nothing the sanitizers' reports use).
foreach(lang C CXX)
  if(CMAKE_${lang}_FLAGS MATCHES "(^| )-g[0-3]( |$)")
    string(REGEX REPLACE "(^| )-g( |$)" " " CMAKE_${lang}_FLAGS_DEBUG "${CMAKE_${lang}_FLAGS_DEBUG}")
  endif()
endforeach()

# Faster linking where lld is there (it links the few hundred test executables in a fraction of
# the time of the default linker).
option(DOZO_USE_LLD "Link with lld when the compiler accepts it" ON)
if(DOZO_USE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld DOZO_HAVE_LLD)
  if(DOZO_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

if(DOZO_SANITIZE)
  set(DOZO_SAN_FLAGS -fsanitize=${DOZO_SANITIZE} -fno-omit-frame-pointer)
  if(DOZO_SANITIZE MATCHES "undefined")
    list(APPEND DOZO_SAN_FLAGS -fno-sanitize-recover=all)
  endif()
  add_compile_options(${DOZO_SAN_FLAGS})
  add_link_options(${DOZO_SAN_FLAGS})
endif()

if(DOZO_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "DOZO_BUILD_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

add_custom_target(thread_tests)
add_custom_target(fuzzers)
set_property(GLOBAL PROPERTY DOZO_FUZZ_LIST "")

# The label of a folder's tests: its top-level folder, and for platform/<x> also "platform".
function(_dozo_labels out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" ";" parts "${rel}")
  list(GET parts 0 top)
  set(labels ${top})
  if(top STREQUAL "platform")
    list(LENGTH parts n)
    if(n GREATER 1)
      list(GET parts 1 sub)
      list(APPEND labels ${sub})
    endif()
  endif()
  set(${out} ${labels} PARENT_SCOPE)
endfunction()

# Unity builds: a library's sources are compiled in groups, each group one translation unit that
# includes its files one after the other, so the shared headers are parsed once per group instead
# of once per file. A file's group follows from its name alone, so a new file joins one group and
# leaves the others as they were. Files of a group share one scope: two of them with the same name
# in an anonymous namespace or as a static function, a macro one defines and another uses
# otherwise, or a "using namespace" that makes another's name ambiguous, do not compile together.
# Rename such a name when it is easy; otherwise add the file to DOZO_NO_UNITY (its path from the
# top folder) or set SKIP_UNITY_BUILD_INCLUSION on it, and it is compiled on its own.
option(DOZO_UNITY "Compile the libraries in unity groups" ON)
set(DOZO_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity group, on average")
set(DOZO_NO_UNITY
  addin/uDSAOrganizeSmartViewsDlg.cpp
  addin/uDSATMSToolBar.cpp
  addin/uDlgLinkOtherViews.cpp
  addin/uLnObaFrameDatabases.cpp
  addin/uLnObaFrameLinked.cpp
  addin/uLnObaFrameSmartViews.cpp
  addin/uSaveLayoutDlg.cpp
  controls/WizardDialog.cpp
  formula/OB_FunctionLogic.cpp
  frame/QELFF3.cpp
  grid/OB_GridHeaders.cpp
  notes/qelLNTable.cpp
  platform/crypto/CryptoPrimitives.cpp
  platform/gui/GuiRegion.cpp
  platform/gui/GuiText.cpp
  platform/rtl/RtlSystem.cpp
  platform/rtl/RtlTypInfo.cpp
  platform/ui/UiForms.cpp
  platform/ui/UiMenus.cpp
  platform/ui/UiRadioGroup.cpp
  platform/ui/UiRichLabel.cpp
  platform/ui/UiShell.cpp
  platform/ui/UiStdCtrls.cpp
  platform/ui/UiWindowHandles.cpp
  )
function(_dozo_unity target)
  if(NOT DOZO_UNITY)
    return()
  endif()
  set(srcs "")
  foreach(src IN LISTS ARGN)
    get_filename_component(abs ${src} ABSOLUTE)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
    get_source_file_property(skip ${abs} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT rel IN_LIST DOZO_NO_UNITY AND NOT skip AND abs MATCHES "\\.cpp$")
      list(APPEND srcs ${abs})
    endif()
  endforeach()
  list(LENGTH srcs n)
  if(n LESS 2)
    return()
  endif()
  # A power of two of groups, so that most added files change no other file's group.
  math(EXPR want "(${n} + ${DOZO_UNITY_BATCH_SIZE} - 1) / ${DOZO_UNITY_BATCH_SIZE}")
  set(groups 1)
  while(groups LESS want)
    math(EXPR groups "${groups} * 2")
  endwhile()
  # The group files are written here rather than by CMake's own unity build, whose files name the
  # sources by absolute path: these name them from the top folder, so their text is the same in
  # every clone and the compiler cache serves a clone in another folder.
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity)
  foreach(abs IN LISTS srcs)
    get_filename_component(base ${abs} NAME)
    string(MD5 h "${base}")
    string(SUBSTRING ${h} 0 6 h)
    math(EXPR g "0x${h} % ${groups}")
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
    string(APPEND group_${g} "#include \"${rel}\"\n")
    set_source_files_properties(${abs} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
  set(gens "")
  math(EXPR last "${groups} - 1")
  foreach(g RANGE ${last})
    if(NOT DEFINED group_${g})
      continue()
    endif()
    set(gen ${dir}/${target}_${g}.cpp)
    set(text "// Generated: one unity group of ${target}.\n${group_${g}}")
    set(old "")
    if(EXISTS ${gen})
      file(READ ${gen} old)
    endif()
    if(NOT old STREQUAL text)
      file(WRITE ${gen} "${text}")
    endif()
    list(APPEND gens ${gen})
  endforeach()
  target_sources(${target} PRIVATE ${gens})
  # The top folder holds no headers, so no other include finds a different file through it.
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# dozo_add_library(name SOURCES a.cpp ... DEPS lib ... [PUBLIC_INCLUDE dir])
# The folder itself is the include root, so headers are included as "Unit.h".
# With DOZO_SHARED_LIBS the folders' libraries are shared: a few hundred sanitizer-built test
# executables then hold only their own code instead of a copy of every layer below them.
option(DOZO_SHARED_LIBS "Build the folders' libraries as shared libraries" OFF)
if(DOZO_SHARED_LIBS)
  # A changed library needs no relinking of everything above it.
  set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
endif()
function(dozo_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(DOZO_SHARED_LIBS)
    add_library(${name} SHARED ${A_SOURCES})
  else()
    add_library(${name} STATIC ${A_SOURCES})
  endif()
  _dozo_unity(${name} ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${DOZO_WARNINGS})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# The tests' own code is compiled without optimisation in a Debug build: the code under test keeps
# the build's flags, while the sanitizers' instrumentation of the test bodies at -O1 would cost two
# to three times the compile time of the whole test executable.
set(DOZO_TEST_OPTIMIZE "" CACHE STRING "Optimisation flag of the tests' own code (empty: -O0 in Debug builds)")
function(_dozo_test_code target)
  set(opt "${DOZO_TEST_OPTIMIZE}")
  # The ThreadSanitizer build compiles only the few thread tests: they keep the build's flags.
  if(NOT opt AND CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT DOZO_SANITIZE MATCHES "thread")
    set(opt -O0)
  endif()
  if(opt)
    target_compile_options(${target} PRIVATE ${opt})
  endif()
endfunction()

option(DOZO_PCH "Precompile the headers the tests share" ON)

# The compiler cache takes a compile that uses a precompiled header only when told that the
# header's macros and its fresh time stamp do not matter; the launcher adds that to what the
# cache is configured with, for this project's compiles alone.
if(CCACHE_PROGRAM AND DOZO_PCH)
  execute_process(COMMAND ${CCACHE_PROGRAM} -k sloppiness OUTPUT_VARIABLE _dozo_sloppiness
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(DEFINED ENV{CCACHE_SLOPPINESS})
    set(_dozo_sloppiness "$ENV{CCACHE_SLOPPINESS}")
  endif()
  string(REPLACE " " "," _dozo_sloppiness "${_dozo_sloppiness}")
  string(REGEX REPLACE "^,+|,+$" "" _dozo_sloppiness "${_dozo_sloppiness}")
  set(_dozo_sloppiness "${_dozo_sloppiness},pch_defines,time_macros,include_file_mtime,include_file_ctime")
  string(REGEX REPLACE "^," "" _dozo_sloppiness "${_dozo_sloppiness}")
  find_program(DOZO_ENV_PROGRAM env REQUIRED)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${DOZO_ENV_PROGRAM} CCACHE_SLOPPINESS=${_dozo_sloppiness} ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${DOZO_ENV_PROGRAM} CCACHE_SLOPPINESS=${_dozo_sloppiness} ${CCACHE_PROGRAM})
endif()

# Precompiled headers for the tests (cmake/pch/DozoTestPch.h): the tests of one folder with the
# same libraries have the same flags, so one small executable per such group builds the headers
# and the group's tests reuse them. GCC refuses (-Winvalid-pch) a precompiled header built with
# other flags, so a group never spans tests with different libraries.
function(_dozo_test_pch target)
  if(NOT DOZO_PCH)
    return()
  endif()
  # From the folder's path below the top, so the name (and the cached compiles) are the same in
  # every clone.
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MD5 key "${rel};${ARGN}")
  string(SUBSTRING ${key} 0 8 key)
  set(owner dozo_testpch_${key})
  if(NOT TARGET ${owner})
    add_executable(${owner} EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/pch/DozoPchOwner.cpp)
    target_compile_options(${owner} PRIVATE ${DOZO_WARNINGS})
    target_link_libraries(${owner} PRIVATE ${ARGN} GTest::gtest GTest::gmock)
    _dozo_test_code(${owner})
    # Named through the include path: the generated wrapper then holds no absolute path, and a
    # clone in another folder finds its precompiled headers (and so its tests) in the cache.
    target_include_directories(${owner} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch)
    target_precompile_headers(${owner} PRIVATE [["DozoTestPch.h"]])
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch)
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# dozo_add_test(name SOURCES ... DEPS ... [THREAD] [LABELS extra ...] [ENV K=V ...])
# THREAD marks a test that must also pass under ThreadSanitizer.
function(dozo_add_test name)
  if(NOT DOZO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "THREAD" "" "SOURCES;DEPS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${DOZO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  _dozo_test_code(${name})
  _dozo_test_pch(${name} ${A_DEPS})
  _dozo_labels(labels)
  list(APPEND labels ${A_LABELS})
  if(A_THREAD)
    list(APPEND labels thread)
    add_dependencies(thread_tests ${name})
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # The tests see only the fonts scripts/setup.sh installs, so drawn text (and every golden
  # image) is the same on any machine.
  set(env "DOZO_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data" "QT_QPA_PLATFORM=offscreen"
      "FONTCONFIG_FILE=${PROJECT_SOURCE_DIR}/scripts/test-fonts.conf" ${A_ENV})
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()

# dozo_add_benchmark(name SOURCES ... DEPS ...): Google Benchmark, built only with DOZO_BUILD_BENCH.
function(dozo_add_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_property(GLOBAL APPEND PROPERTY DOZO_BENCH_LIST ${name})
endfunction()

# dozo_add_fuzzer(name SECONDS n [MAX_LEN bytes] SOURCES ... DEPS ...): libFuzzer target; CI runs
# it for n seconds with inputs up to MAX_LEN bytes (libFuzzer's default when not given; structured
# formats need far more to reach deep nesting and long values).
function(dozo_add_fuzzer name)
  cmake_parse_arguments(A "" "SECONDS;MAX_LEN" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SECONDS)
    set(A_SECONDS 20)
  endif()
  if(NOT A_MAX_LEN)
    set(A_MAX_LEN 0)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
  file(APPEND ${PROJECT_BINARY_DIR}/fuzzers.txt "${name} ${A_SECONDS} ${A_MAX_LEN}\n")
endfunction()

# dozo_folder_library(name DEPS ...): the folder's library from every *.cpp in it, and one test
# executable per tests/*Test.cpp linked against it (tests/*ThreadTest.cpp also run under TSan).
# Shared test helpers go in tests/support/*.cpp and are linked into every test of the folder.
function(dozo_folder_library name)
  cmake_parse_arguments(A "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    dozo_add_library(${name} SOURCES ${srcs} DEPS ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    if(A_DEPS)
      target_link_libraries(${name} INTERFACE ${A_DEPS})
    endif()
  endif()
  if(NOT DOZO_BUILD_TESTS)
    return()
  endif()
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  if(support)
    add_library(${name}_testsupport STATIC ${support})
    _dozo_unity(${name}_testsupport ${support})
    _dozo_test_code(${name}_testsupport)
    target_include_directories(${name}_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/support)
    target_link_libraries(${name}_testsupport PUBLIC ${name} ${A_TEST_DEPS} GTest::gtest GTest::gmock)
    set(support_lib ${name}_testsupport)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*Test.cpp)
  foreach(t IN LISTS tests)
    get_filename_component(base ${t} NAME_WE)
    string(REGEX REPLACE "Test$" "" base ${base})
    string(TOLOWER "${name}_${base}_test" tname)
    set(thread_flag "")
    if(t MATCHES "ThreadTest\\.cpp$")
      set(thread_flag THREAD)
    endif()
    dozo_add_test(${tname} SOURCES ${t} DEPS ${name} ${support_lib} ${A_TEST_DEPS} ${thread_flag})
  endforeach()
endfunction()
