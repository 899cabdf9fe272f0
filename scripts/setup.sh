# Installs what building and testing need, from the distribution's packages, when it is missing.
# Sourced by ./run and ./test. Debian 12 or Ubuntu; apt-get through sudo when not root.

tervik_packages=(cmake ninja-build g++ qt6-base-dev libgtest-dev libbenchmark-dev fonts-dejavu-core
  libcli11-dev nlohmann-json3-dev zlib1g-dev libpng-dev libcsv-dev librsvg2-bin dpkg-dev desktop-file-utils
  appstream lintian xvfb xauth xdotool
  clang-format git)

tervik_missing_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  echo "${missing[@]:-}"
}

tervik_install() {
  local missing
  missing=$(tervik_missing_packages "$@")
  [ -z "$missing" ] && return 0
  echo "Installing: $missing"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  # shellcheck disable=SC2086
  "${sudo[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends $missing
}

tervik_install "${tervik_packages[@]}"

# The fuzz build's clang and libFuzzer (its runtime is a package of its own on Debian 12, part of
# clang's on others): installed where the distribution has them; the fuzz step says when not.
tervik_fuzz_packages=()
for package in clang libclang-rt-dev; do
  apt-cache show "$package" >/dev/null 2>&1 && tervik_fuzz_packages+=("$package")
done
[ ${#tervik_fuzz_packages[@]} -gt 0 ] && tervik_install "${tervik_fuzz_packages[@]}"
