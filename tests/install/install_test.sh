#!/usr/bin/env bash
# Installs the build into a scratch folder (as it would go to /usr) and checks what the desktop
# reads from it: the desktop entry, the AppStream metainfo, the MIME package, the icons, the man
# pages and the companion program, which must run from there.
#   install_test.sh BUILD_DIR
set -euo pipefail

build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }
root="$scratch/root/usr"

for f in bin/qeltasks-cli share/applications/org.brenmoor.Qeltasks.desktop \
    share/metainfo/org.brenmoor.Qeltasks.metainfo.xml share/mime/packages/qeltasks.xml \
    share/icons/hicolor/scalable/apps/qeltasks.svg share/man/man1/qeltasks.1.gz \
    share/man/man1/qeltasks-cli.1.gz share/bash-completion/completions/qeltasks-cli \
    share/doc/qeltasks/Qeltasks.html share/qeltasks/Help/Qeltasks.html share/qeltasks/Help/tips.txt; do
    [ -f "$root/$f" ] || fail "$f is not installed"
done
# The GUI program is built with the Qt layers only.
if grep -q '^QEL_BUILD_GUI:BOOL=ON' "$build/CMakeCache.txt"; then
    [ -x "$root/bin/qeltasks" ] || fail "bin/qeltasks is not installed"
fi

desktop-file-validate "$root/share/applications/org.brenmoor.Qeltasks.desktop" || fail "desktop entry"
grep -qx 'StartupWMClass=qeltasks' "$root/share/applications/org.brenmoor.Qeltasks.desktop" ||
    fail "StartupWMClass"
appstreamcli validate --no-net "$root/share/metainfo/org.brenmoor.Qeltasks.metainfo.xml" >"$scratch/as.log" 2>&1 ||
    { cat "$scratch/as.log" >&2; fail "AppStream metainfo"; }
xmllint --noout "$root/share/mime/packages/qeltasks.xml" || fail "MIME package"
grep -q 'type="application/x-qeltasks-database"' "$root/share/mime/packages/qeltasks.xml" || fail "MIME type"
grep -q 'pattern="\*.qeldb"' "$root/share/mime/packages/qeltasks.xml" || fail "MIME glob"
xmllint --noout "$root/share/icons/hicolor/scalable/apps/qeltasks.svg" || fail "SVG icon"

# Each PNG is the size its folder says.
for size in 16 24 32 48 64 128 256; do
    png="$root/share/icons/hicolor/${size}x${size}/apps/qeltasks.png"
    if [ ! -f "$png" ]; then
        fail "icon ${size}x${size} is missing"
        continue
    fi
    dims="$(/usr/bin/python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")"
    [ "$dims" = "${size}x${size}" ] || fail "icon ${size}x${size} is $dims"
done

# The man pages render without a warning.
for page in qeltasks qeltasks-cli; do
    warnings="$(MANWIDTH=80 man --warnings -l "$root/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "man page $page: $warnings"
    MANWIDTH=80 man -l "$root/share/man/man1/$page.1.gz" 2>/dev/null | grep -q "^NAME" || fail "man page $page"
done

# Every command of the companion is in its man page and its completion.
for command in info dump list done convert export-xml demo rules sample-rules export-csv import-csv \
    report-html export-view send-todo publish; do
    MANWIDTH=80 man -l "$root/share/man/man1/qeltasks-cli.1.gz" 2>/dev/null | grep -qE "^ +$command( |$)" ||
        fail "man page lacks $command"
    grep -qw -- "$command" "$root/share/bash-completion/completions/qeltasks-cli" || fail "completion lacks $command"
done
bash -n "$root/share/bash-completion/completions/qeltasks-cli" || fail "completion syntax"

# The installed companion runs from the prefix.
cli="$root/bin/qeltasks-cli"
version="$("$cli" --version)" || fail "--version exit status"
[[ "$version" =~ ^qeltasks-cli\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed '$version'"
"$cli" --help | grep -q '^usage: qeltasks-cli' || fail "--help"
"$cli" --now "2026-03-02 09:00" demo "$scratch/demo.qeldb" --tasks 20 --seed 7 >/dev/null || fail "demo"
info="$("$cli" info "$scratch/demo.qeldb")" || fail "info"
grep -q '"formatVersion": 22' <<<"$info" || fail "info printed: $info"
if [ -x "$root/bin/qeltasks" ]; then
    "$root/bin/qeltasks" --version | grep -qE '^qeltasks [0-9]+\.[0-9]+\.[0-9]+$' || fail "qeltasks --version"
    "$root/bin/qeltasks" --help | grep -q '^Usage: qeltasks' || fail "qeltasks --help"
fi

# Started as the menu starts it: the desktop entry's Exec line, with the prefix's bin on the PATH, on
# a virtual X server. With --screenshot the program saves a picture of its window and ends.
if [ -x "$root/bin/qeltasks" ] && command -v xvfb-run >/dev/null; then
    exec_line="$(sed -n 's/^Exec=//p' "$root/share/applications/org.brenmoor.Qeltasks.desktop")"
    read -r -a started <<<"${exec_line//%f/}"
    PATH="$root/bin:$PATH" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" HOME="$scratch" \
        timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" "${started[@]}" "$scratch/demo.qeldb" \
        --screenshot "$scratch/menu-start.png" >/dev/null 2>&1 || fail "the desktop entry's command did not run"
    [ -s "$scratch/menu-start.png" ] || fail "the program started from the desktop entry showed no window"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install: all checks passed"
