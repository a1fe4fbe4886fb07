# Shared by the tools/ scripts: installs the Debian packages a step needs,
# only those that are missing, and builds the project.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

# install_missing PACKAGE... : apt-get install the packages not yet installed.
install_missing() {
  local missing=()
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run as root to install: ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

BUILD_PACKAGES=(cmake make g++ libexpat1-dev libssl-dev openssl libxml2-dev libxslt1-dev
                nlohmann-json3-dev)
# python3-jsonschema validates the records (--json) against their schema.
TEST_PACKAGES=(googletest libgtest-dev time coreutils chromium python3 python3-jsonschema)
# The Debian package's build and its checks (tools/package).
PACKAGE_PACKAGES=(dpkg-dev debhelper lintian binutils desktop-file-utils bash-completion
                  zsh fish man-db groff-base autopkgtest python3 python3-jsonschema)

# build DIR [CMAKE ARGS...] : configure and build into DIR.
build() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}
