#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
lg_install_packages
lg_build "$@"
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" --timeout 300
