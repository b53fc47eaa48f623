#!/usr/bin/env bash
# Installs the VST 2.4 reverbs bench/compare-peers.sh measures the plug-in against: Debian's
# dragonfly-reverb-vst (room, hall, plate) and dpf-plugins-vst (MVerb, Gigaverb). Only the
# side-by-side benchmark needs them; the build and the tests do not.
set -euo pipefail
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends \
    dragonfly-reverb-vst dpf-plugins-vst
