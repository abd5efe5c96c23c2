#!/usr/bin/env bash
# Takes the documentation's screenshots under a virtual X server: the main window on the demo
# database (docs/manual/main-window.png), the task dialog, the recurrence wizard, the filter bar,
# the search result and two style sheets (docs/screenshots/).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)" --target qeltasks-cli qeltasks qeltasks-screenshots \
  qeltasks-window-screenshots

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The program's per-user files (its start-at-log-in entry among them) stay in the private folder.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
# Due dates spread around today, as on the user's own desk; seed 2 puts a task with a formatted note
# first, so the note panel shows it.
build/release/cli/qeltasks-cli demo "$work/demo.qeldb" --tasks 300 --seed 2 >/dev/null
mkdir -p docs/manual "$work/app/Dsk"
# The task list grouped by category, groups open, as a user would leave it.
cat >"$work/app/Dsk/Storeqeltasks.dsk" <<'INI'
[TaskGrid]
Group=gridTaskViewColumnTaskGroupImage
Sort=gridTaskViewColumnTasksdue_date
AlwaysExpand=Y
INI
# A private application folder, so that the user's settings and layout stay out of the picture.
QEL_APP_DIR="$work/app" xvfb-run -a -s "-screen 0 1440x900x24" \
  build/release/app/qeltasks "$work/demo.qeldb" --screenshot docs/manual/main-window.png
echo "docs/manual/main-window.png"
# The team: the resource grid with the assignment bar.
mkdir -p docs/screenshots
QEL_APP_DIR="$work/app" xvfb-run -a -s "-screen 0 1440x900x24" \
  build/release/app/qeltasks "$work/demo.qeldb" --resources --screenshot docs/screenshots/resource-view.png
echo "docs/screenshots/resource-view.png"
mkdir -p docs/screenshots
xvfb-run -a -s "-screen 0 1440x900x24" build/release/app/qeltasks-screenshots docs/screenshots
# The window at work: the filter bar with a preset, the search result, two style sheets.
xvfb-run -a -s "-screen 0 1440x900x24" build/release/app/qeltasks-window-screenshots docs/screenshots
