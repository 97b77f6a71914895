#!/usr/bin/env bash
# The system's main job: a client view becomes a ".dozo" data file. The add-in shell that opens
# such a file in the analysis window is not built yet; until it is, this builds everything in
# Release, lays out the demo world (the client database stand-in with its sales, names and cache
# databases) and generates the data files of the demo sales database's views.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOZO_BUILD_TESTS=OFF > /dev/null
cmake --build build/release -j "$(nproc)"
DEMO=build/demo
if [ ! -d "$DEMO" ]; then
  build/release/tools/nsf-fixture "$DEMO" --demo
fi
echo "Built the libraries in build/release and the demo world in $DEMO."
OUT="$DEMO/generated"
mkdir -p "$OUT"
build/release/tools/dozo-generate "$DEMO" sales.nsf "All" "$OUT/sales-all.dozo"
build/release/tools/dozo-generate "$DEMO" sales.nsf "By Region" "$OUT/sales-by-region.dozo"
# --- issue-63: the generated file opens in the analysis frame's viewer ---
# With a display the viewer shows the window until it is closed; without one it opens the file
# offscreen, prints what the window shows (rows, columns, the first rows) and ends.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/release/tools/dozo-view "$OUT/sales-all.dozo"
else
  build/release/tools/dozo-view --summary "$OUT/sales-all.dozo"
fi
# --- end issue-63 ---
