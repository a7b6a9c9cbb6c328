#!/usr/bin/env bash
# Installs what is missing, builds, and starts Velnor 32 from the build folder.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
velnor_install_missing
velnor_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cd build
if [ -x ./velnor32 ]; then
    exec ./velnor32 "$@"
fi
echo "The velnor32 window is not built yet."
