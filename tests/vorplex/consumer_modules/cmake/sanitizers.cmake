# The repository's own sanitizers module: it defines nothing the library knows.
