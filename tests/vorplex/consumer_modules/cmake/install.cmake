# The repository's own install module: it defines nothing the library knows.
