# Shared by run.sh and test.sh: installs the Debian packages that are missing.
# shellcheck shell=bash

LUMERIS_PACKAGES=(
    build-essential cmake ninja-build clang libclang-rt-14-dev pkg-config
    zlib1g-dev libtinyxml-dev libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-webengine-dev qt6-svg-dev libgl-dev qt6-gtk-platformtheme
    xvfb xauth fonts-dejavu-core libarchive-tools zip python3 xdg-utils
)

lumeris_install_packages() {
    local missing=()
    local pkg
    for pkg in "${LUMERIS_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

lumeris_jobs() {
    nproc 2>/dev/null || echo 2
}
