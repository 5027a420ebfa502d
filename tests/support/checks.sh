# Sourced by the shell tests: a scratch folder in $dir, removed at exit, and check(), which
# prints each case's outcome and counts the failures in $failures (the script's exit code).
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
failures=0
check() { # description, condition...
  local what="$1"; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
