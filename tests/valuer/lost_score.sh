#!/bin/sh
# valuer with its standard output on a full device: the score is lost, so the exit status must
# say so (1) and standard error must carry exactly the one line about it.
valuer=$1
records() {
  echo 17
  i=0
  while [ $i -lt 17 ]; do echo "0 0 0"; i=$((i + 1)); done
}
errors=$(records | "$valuer" 2>&1 >/dev/full)
status=$?
[ "$status" -eq 1 ] || { echo "exit status $status, expected 1"; exit 1; }
[ "$errors" = "! the total score could not be written" ] || { echo "standard error: $errors"; exit 1; }
