# Process tests: every folder tests/<part>/cases/<concern>/<case>/ is one CTest test, run by
# tests/run_case.py. Folders are discovered by glob, so a new case needs no list to be edited.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VORPLEX_CASE_RUNNER ${PROJECT_SOURCE_DIR}/tests/run_case.py)

# The programs built a second time from the single-file library (tests/export builds them into
# this folder). Every case of one of them runs against both builds, as single/<part>/..., so the
# two forms must give byte-identical results.
set(VORPLEX_SINGLE_BIN_DIR ${PROJECT_BINARY_DIR}/bin-single)
set(VORPLEX_SINGLE_FILE_PROGRAMS checker validator gen)

# The program a case runs: its own `program` file, or its concern's.
function(vorplex_case_program case_dir out)
  set(program "")
  foreach(folder ${case_dir} ${case_dir}/..)
    if(EXISTS ${folder}/program)
      file(STRINGS ${folder}/program program LIMIT_COUNT 1)
      break()
    endif()
  endforeach()
  string(STRIP "${program}" program)
  set(${out} "${program}" PARENT_SCOPE)
endfunction()

# vorplex_add_cases(<part> [BIN <folder>]): register the cases below ${CMAKE_CURRENT_SOURCE_DIR}/cases,
# whose programs are found in the programs folder, or in BIN (a script kept in the source tree).
function(vorplex_add_cases part)
  cmake_parse_arguments(arg "" "BIN" "" ${ARGN})
  set(bin_dir ${VORPLEX_BIN_DIR})
  if(arg_BIN)
    set(bin_dir ${arg_BIN})
  endif()
  file(GLOB concerns LIST_DIRECTORIES true CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/cases/*)
  foreach(concern_dir IN LISTS concerns)
    if(NOT IS_DIRECTORY ${concern_dir})
      continue()
    endif()
    get_filename_component(concern ${concern_dir} NAME)
    file(GLOB cases LIST_DIRECTORIES true CONFIGURE_DEPENDS ${concern_dir}/*)
    foreach(case_dir IN LISTS cases)
      if(NOT IS_DIRECTORY ${case_dir})
        continue()
      endif()
      get_filename_component(case ${case_dir} NAME)
      add_test(NAME ${part}/${concern}/${case}
               COMMAND ${Python3_EXECUTABLE} ${VORPLEX_CASE_RUNNER}
                       --bin ${bin_dir} ${case_dir})
      set_tests_properties(${part}/${concern}/${case} PROPERTIES LABELS "case;${part}" TIMEOUT 60)
      vorplex_case_program(${case_dir} program)
      if(program IN_LIST VORPLEX_SINGLE_FILE_PROGRAMS)
        add_test(NAME single/${part}/${concern}/${case}
                 COMMAND ${Python3_EXECUTABLE} ${VORPLEX_CASE_RUNNER}
                         --bin ${VORPLEX_SINGLE_BIN_DIR} ${case_dir})
        set_tests_properties(single/${part}/${concern}/${case} PROPERTIES LABELS "case;single;${part}" TIMEOUT 60)
      endif()
    endforeach()
  endforeach()
endfunction()
