#!/bin/sh
# startTest on a file that is a full device: the test lost on its way to the file must end the run
# with exit code 3 and a report on standard error, not with success.
driver=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
ln -s /dev/full 5
errors=$("$driver" 5 2>&1 >/dev/null)
status=$?
[ "$status" -eq 3 ] || { echo "exit status $status, expected 3"; exit 1; }
[ "$errors" = 'FAIL Can not write the test file "5"' ] || { echo "standard error: $errors"; exit 1; }
# The same when the lost file is followed by another test.
errors=$("$driver" 5 6 2>&1 >/dev/null)
status=$?
[ "$status" -eq 3 ] || { echo "exit status $status with a later test, expected 3"; exit 1; }
[ "$errors" = 'FAIL Can not write the test file "5"' ] || { echo "standard error: $errors"; exit 1; }
[ ! -e 6 ] || { echo "test file 6 was written after test 5 was lost"; exit 1; }
