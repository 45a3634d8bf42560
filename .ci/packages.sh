# Sourced by the CI scripts: ensure_packages NAME... installs each Debian
# package that is not installed yet, updating the package lists once.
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
