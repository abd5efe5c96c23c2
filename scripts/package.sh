#!/usr/bin/env bash
# Builds the Debian package of Qeltasks (build/package/qeltasks_VERSION_ARCH.deb) and checks it
# with lintian.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF
cmake --build build/package -j "$(nproc)"
(cd build/package && cpack -G DEB)

package="$(ls -t build/package/qeltasks_*.deb | head -n 1)"
echo "Package: $package"
dpkg-deb --info "$package"
# lintian reports what Debian's policy would want otherwise; its findings are shown, not fatal.
lintian --info "$package" || true
