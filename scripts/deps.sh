#!/bin/sh
# Installs the Debian packages the build, the tests and the program need,
# when any of them is missing. Sourced by run.sh and test.sh.
KV_PACKAGES="cmake ninja-build g++ clang libclang-rt-dev qt6-base-dev qt6-base-dev-tools \
libqscintilla2-qt6-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev php-cli git"
kv_install_deps() {
    missing=""
    for p in $KV_PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    if [ -n "$missing" ]; then
        echo "Installing missing packages:$missing"
        SUDO=""
        [ "$(id -u)" -ne 0 ] && SUDO="sudo"
        $SUDO apt-get update -q
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q $missing
    fi
}
