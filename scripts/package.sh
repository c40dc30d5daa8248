#!/usr/bin/env bash
# Builds the Debian package build/soundwright_<version>_amd64.deb: sets up and
# builds as scripts/setup.sh does, then packs the install tree (prefix /usr)
# with CPack. Depends are computed by dpkg-shlibdeps.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
"$here/scripts/setup.sh"
build="${BUILD_DIR:-build}"
cd "$build"
rm -f ./*.deb
cpack -G DEB
ls -1 "$PWD"/*.deb
