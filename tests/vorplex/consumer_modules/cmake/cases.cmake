# The repository's own cases module: it defines nothing the library knows.
