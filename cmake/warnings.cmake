# One warning list for every target of the project.
option(VORPLEX_WERROR "Treat compiler warnings as errors" OFF)

set(VORPLEX_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wformat=2 -Wshadow=local)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(VORPLEX_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wformat=2)
endif()
if(VORPLEX_WERROR)
  list(APPEND VORPLEX_WARNING_FLAGS -Werror)
endif()

function(vorplex_warnings target)
  target_compile_options(${target} PRIVATE ${VORPLEX_WARNING_FLAGS})
endfunction()
