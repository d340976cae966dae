# The repository's own warning list, under a name of its own.
function(repository_warnings target)
  target_compile_options(${target} PRIVATE -Wall)
endfunction()
