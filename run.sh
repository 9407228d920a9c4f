#!/usr/bin/env bash
# Installs what is missing, builds, makes the empty tables and starts Zendra II.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec build/bin/ZendraII "$@"
