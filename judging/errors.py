"""The ways a judging run can fail to be carried out; each ends it with exit code 2."""


class SetupError(Exception):
    """The run cannot be carried out: a build failed, a program or folder is missing or foreign."""


class PackageError(SetupError):
    """The package breaks the format's rules; every problem found is listed, one per line."""

    def __init__(self, problems):
        super().__init__("the package cannot be judged:\n" + "\n".join("  " + p for p in problems))
        self.problems = list(problems)


class JudgeFault(SetupError):
    """The judge could not do its own part (a program it could not start): whatever the package
    holds, no verdict can be given."""
