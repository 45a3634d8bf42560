# Sourced by the CI scripts: ensure_packages NAME... installs each Debian
# package that is not installed yet, updating the package lists once;
# project_version prints the version of CMakeLists.txt's project();
# check_example_run compares a run on the example with example/expected/.
ci_lists_updated=no
ci_source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ensure_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$ci_lists_updated" = no ]; then
    apt-get update -q
    ci_lists_updated=yes
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

project_version() {
  local version
  version=$(sed -n 's/^project(conference-letters VERSION \([0-9.]*\).*/\1/p' \
    "$ci_source_dir/CMakeLists.txt")
  [ -n "$version" ] || { echo "no version in CMakeLists.txt's project()" >&2; return 1; }
  echo "$version"
}

# check_example_run DIR STDOUT [crlf]: DIR, where the program ran on the
# example, holds participants.txt and exactly the letters in
# example/expected/, and those letters and STDOUT, what it printed, are the
# bytes of the files there (stdout.txt for STDOUT); with crlf, the same
# bytes with every LF as CR LF.
check_example_run() {
  local dir=$1 out=$2 line_ends=${3:-lf} expected=$ci_source_dir/example/expected
  local wanted found name
  wanted=$( (cd "$expected" && ls && echo participants.txt) | grep -vx stdout.txt | LC_ALL=C sort)
  found=$(cd "$dir" && ls | LC_ALL=C sort)
  if [ "$found" != "$wanted" ]; then
    printf 'the run left:\n%s\ninstead of:\n%s\n' "$found" "$wanted"
    return 1
  fi
  for name in stdout.txt $(grep -vx participants.txt <<<"$wanted"); do
    if [ "$name" = stdout.txt ]; then found=$out; else found=$dir/$name; fi
    if [ "$line_ends" = crlf ]; then
      sed 's/$/\r/' "$expected/$name" | cmp - "$found"
    else
      cmp "$expected/$name" "$found"
    fi || { echo "$found is not example/expected/$name"; return 1; }
  done
}
