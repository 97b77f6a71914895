#!/usr/bin/env bash
# The system's main job: a client view becomes a ".dozo" data file opened in the analysis
# window. This builds everything in Release, lays out the demo world (the client database
# stand-in with its sales, names and cache databases), generates the data files of the demo sales
# database's views, and runs the add-in on them through the stand-in client.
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
# With a display the viewer shows the window until it is closed; without one it opens the file
# offscreen, prints what the window shows (rows, columns, the first rows) and ends.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/release/tools/dozo-view "$OUT/sales-all.dozo"
else
  build/release/tools/dozo-view --summary "$OUT/sales-all.dozo"
fi
# With a display the client opens "By Region" of sales.nsf and the add-in shows it embedded in
# its window (the first run generates the data file under the first-launch splash and caches
# it, later runs open it from the cache) until the window is closed. Without a display the
# exported functions write "By Region" and "All" into build/demo/out as HTML, CSV, Excel, XML (its
# stylesheet beside it), PDF and RTF, one export with a NoteID list, and report packages; then
# the viewer's command line writes a data-only CSV and a PDF of "All" ("/EXPORTDATA",
# "/OUTPUT="). Each file is printed with its size and result and read back with an independent
# reader (xmllint, python's csv and xlrd, qpdf --check and pdftotext, unrtf), its row count and
# first rows compared with what the viewer shows of the view's data file. A kind is reported
# "skipped" only where no exporter exists for it (the picture kinds BMP, JPEG and TIFF);
# any other failure, a failed check included, fails the run.
HOST=build/release/tools/notes-host
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$HOST" "$DEMO" --open sales.nsf "By Region"
else
  OUTDIR="$DEMO/out"
  rm -rf "$OUTDIR"
  mkdir -p "$OUTDIR"
  OUTABS=$(cd "$OUTDIR" && pwd)
  failed=0
  VIEWER=build/release/tools/dozo-view
  # What the viewer shows of each view's data file: the rows and first rows the checks compare.
  env -u DISPLAY -u WAYLAND_DISPLAY "$VIEWER" --summary "$OUT/sales-by-region.dozo" > "$OUTDIR/by-region.summary"
  env -u DISPLAY -u WAYLAND_DISPLAY "$VIEWER" --summary "$OUT/sales-all.dozo" > "$OUTDIR/all.summary"
  # Reads the file back with the format's own reader and compares it with the view.
  check_file() {
    local label="$1" format="$2" file="$3" summary="$4"
    local verdict
    if verdict=$(/usr/bin/python3 scripts/check-export.py "$format" "$file" "$summary" 2>&1); then
      echo "$label: checked: $verdict"
    else
      echo "$label: FAILED check: $(echo "$verdict" | tail -n 1)"
      failed=1
    fi
  }
  # MAY_SKIP=1: the kind may have no exporter in this build (exit 3, reported skipped).
  # CHECK="format summary": the written file is checked.
  run_host() {
    local label="$1"
    shift
    set +e
    "$HOST" "$DEMO" "$@" 2> "$OUTDIR/$label.log" | grep -E '^(export|package):' | sed "s/^/$label: /"
    local rc=${PIPESTATUS[0]}
    set -e
    case "$rc" in
      0) if [ -n "${CHECK:-}" ]; then
           local target="${!#}"
           check_file "$label" "${CHECK%% *}" "$target" "${CHECK#* }"
         fi ;;
      3) if [ "${MAY_SKIP:-0}" != 1 ]; then echo "$label: FAILED (no exporter)"; failed=1; else echo "$label: skipped"; fi ;;
      *) echo "$label: FAILED (exit $rc, see $OUTDIR/$label.log)"; failed=1 ;;
    esac
  }
  for view in "By Region" "All"; do
    slug=$(echo "$view" | tr 'A-Z ' 'a-z-')
    summary="$OUTDIR/$slug.summary"
    CHECK="html $summary" run_host "$slug-html" --export "" sales.nsf "$view" 9 "$OUTABS/$slug.htm"
    CHECK="csv $summary" run_host "$slug-csv" --export "" sales.nsf "$view" 3 "$OUTABS/$slug.csv"
    CHECK="xls $summary" run_host "$slug-excel" --export "" sales.nsf "$view" 2 "$OUTABS/$slug.xls"
    CHECK="xml $summary" run_host "$slug-xml" --export "" sales.nsf "$view" 8 "$OUTABS/$slug.xml"
    CHECK="pdf $summary" run_host "$slug-pdf" --export "" sales.nsf "$view" 1 "$OUTABS/$slug.pdf"
    CHECK="rtf $summary" run_host "$slug-rtf" --export "" sales.nsf "$view" 4 "$OUTABS/$slug.rtf"
  done
  # The picture kinds have no exporter for grids.
  MAY_SKIP=1 run_host "by-region-bmp" --export "" sales.nsf "By Region" 6 "$OUTABS/by-region.bmp"
  MAY_SKIP=1 run_host "by-region-jpeg" --export "" sales.nsf "By Region" 5 "$OUTABS/by-region.jpg"
  MAY_SKIP=1 run_host "by-region-tiff" --export "" sales.nsf "By Region" 7 "$OUTABS/by-region.tif"
  # The viewer's command line: the request runs unattended once the file opened.
  run_viewer() {
    local label="$1" format="$2" file="$3"
    shift 3
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY "$VIEWER" "$OUT/sales-all.dozo" "$@" "/OUTPUT=$file" 2> "$OUTDIR/$label.log" | sed "s/^/$label: /"
    local rc=${PIPESTATUS[0]}
    set -e
    case "$rc" in
      0) check_file "$label" "$format" "$file" "$OUTDIR/all.summary" ;;
      3) echo "$label: skipped" ;;
      *) echo "$label: FAILED (exit $rc, see $OUTDIR/$label.log)"; failed=1 ;;
    esac
  }
  run_viewer "command-line-data-csv" csvdata "$OUTABS/all-data-only.csv" /EXPORTDATA
  run_viewer "command-line-pdf" pdf "$OUTABS/all-command-line.pdf"
  ids=$("$HOST" "$DEMO" --list-notes sales.nsf "All" 3 2> /dev/null || true)
  run_host "all-notes-csv" --export "" sales.nsf "All" 3 "$OUTABS/all-selected.csv" --notes "$ids"
  run_host "by-region-package" --package "" sales.nsf "By Region" "$OUTABS/by-region-package.dozo"
  # The smart view "Regions" packs the data file and its layout into "By Region.obwr"; the
  # linked view "Customers by Region" packs the joined data file with its "Link_" fields.
  package_and_check() {
    local label="$1" expect="$2" also="$3"
    shift 3
    set +e
    local out
    out=$("$HOST" "$DEMO" "$@" 2> "$OUTDIR/$label.log")
    local rc=$?
    set -e
    echo "$out" | grep -E '^package:' | sed "s/^/$label: /"
    if [ "$rc" -ne 0 ]; then
      echo "$label: FAILED (exit $rc, see $OUTDIR/$label.log)"
      failed=1
    elif ! echo "$out" | grep -qE "$expect" || { [ -n "$also" ] && ! echo "$out" | grep -qE "$also"; }; then
      echo "$label: FAILED (the package lacks what was expected: $expect)"
      failed=1
    fi
  }
  package_and_check "by-region-smart-view" 'entry __report__/gridquery\.dozo' 'entry __report__/layout\.obwl' \
    --package "" sales.nsf "By Region" "$OUTABS/By Region.obwr" --smart-view Regions
  package_and_check "customers-by-region" 'link fields: Link_' '' \
    --package "" sales.nsf "By Region" "$OUTABS/customers-by-region.dozo" --linked-view "Customers by Region"
  if [ "$failed" -ne 0 ]; then
    echo "Some of the add-in's calls failed."
    exit 1
  fi
  echo "The add-in's calls wrote their files into $OUTDIR."
fi
