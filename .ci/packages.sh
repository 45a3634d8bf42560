# Sourced by the CI scripts: ensure_packages NAME... installs each Debian
# package that is not installed yet, updating the package lists once;
# project_version prints the version of CMakeLists.txt's project().
ci_lists_updated=no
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
  local file version
  file="$(dirname "${BASH_SOURCE[0]}")/../CMakeLists.txt"
  version=$(sed -n 's/^project(conference-letters VERSION \([0-9.]*\).*/\1/p' "$file")
  [ -n "$version" ] || { echo "no version in CMakeLists.txt's project()" >&2; return 1; }
  echo "$version"
}
