# Shared by scripts/run and scripts/test: installs the Debian packages that
# are missing. Source it, then call `ensure_packages NAME...`.

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
                qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libburn-dev libisofs-dev libudev-dev
                libssl-dev libmimalloc-dev)
# What scripts/package needs to make and check a Debian package.
PACKAGE_PACKAGES=(dpkg-dev file fakeroot)
# Independent readers the tests check written images with, and a display server
# for the GUI tests that need one.
TEST_PACKAGES=(xorriso cdrskin 7zip udftools libudfread-dev udfclient libudf-dev libcdio-dev genisoimage
               python3 gcc xvfb xauth desktop-file-utils appstream man-db lintian
               "${PACKAGE_PACKAGES[@]}")
