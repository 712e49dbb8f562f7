#!/usr/bin/env bash
# An installed Vantrel: `cmake --install` of a build tree into a staging
# folder, and what the installed tree holds, runs and validates there; and
# the Debian package CPack makes of the same tree, unpacked.
#   installed_tree_test.sh BUILD_DIR VERSION WITH_DESKTOP CASE
# WITH_DESKTOP is 1 when the build has the desktop program (Qt). Ends 0 when
# the case passes; otherwise prints each fault on standard error.
set -uo pipefail

build=$1
version=$2
desktop=$3
case=$4

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
faults=0
fault() {
  echo "FAULT: $*" >&2
  faults=$((faults + 1))
}

if ! cmake --install "$build" --prefix "$stage" >"$stage.log" 2>&1; then
  cat "$stage.log" >&2
  rm -f "$stage.log"
  echo "FAULT: cmake --install failed" >&2
  exit 1
fi
rm -f "$stage.log"

programs=(vantrel-headless zarnsim)
[ "$desktop" = 1 ] && programs+=(vantrel)
unit=$stage/lib/systemd/system/vantrel-remote.service
entry=$stage/share/applications/vantrel.desktop

files_in_place() {
  local f
  for f in "${programs[@]}"; do
    [ -x "$stage/bin/$f" ] || fault "bin/$f is not installed"
    [ -s "$stage/share/man/man1/$f.1.gz" ] || fault "no manual page share/man/man1/$f.1.gz"
  done
  for f in share/vantrel/vantrel.html share/doc/vantrel/copyright share/doc/vantrel/changelog.gz \
    lib/systemd/system/vantrel-remote.service; do
    [ -s "$stage/$f" ] || fault "$f is not installed"
  done
  if [ "$desktop" = 1 ]; then
    [ -s "$entry" ] || fault "the desktop entry is not installed"
  fi
}

# programs_run PREFIX: the programs installed under PREFIX run from there,
# and the station finds its help page in the installed tree.
programs_run() {
  local prefix=$1 out
  out=$("$prefix/bin/vantrel-headless" --version) || fault "vantrel-headless --version failed"
  [ "$out" = "vantrel-headless $version" ] || fault "vantrel-headless --version printed '$out'"
  "$prefix/bin/zarnsim" --help >/dev/null || fault "zarnsim --help failed"
  out=$(printf 'click 4086\nclose\n' | "$prefix/bin/vantrel-headless" --config-dir "$stage/config")
  grep -qxF "help $prefix/share/vantrel/vantrel.html" <<<"$out" ||
    fault "Help does not open the installed page; the station printed: $(grep '^help' <<<"$out")"
  [ -s "$prefix/share/vantrel/vantrel.html" ] || fault "no help page at $prefix/share/vantrel"
}

# The Debian package: made by CPack from this tree, its dependencies read
# off the programs, its maintainer scripts sound, and its programs run when
# unpacked.
debian_package_runs() {
  local deb depends script
  cpack -G DEB -B "$stage/pkg" --config "$build/CPackConfig.cmake" >"$stage/cpack.log" 2>&1 ||
    { cat "$stage/cpack.log" >&2; fault "cpack failed"; return; }
  deb=$(ls "$stage"/pkg/vantrel_*.deb 2>/dev/null)
  [ -f "$deb" ] || { fault "cpack made no package"; return; }
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libc6 libstdc++6 adduser; do
    grep -qw "$lib" <<<"$depends" || fault "Depends lacks $lib: $depends"
  done
  if [ "$desktop" = 1 ]; then
    grep -qw libqt6widgets6 <<<"$depends" || fault "Depends lacks libqt6widgets6: $depends"
  fi
  dpkg-deb -e "$deb" "$stage/control"
  for script in postinst prerm postrm; do
    [ -x "$stage/control/$script" ] || fault "no $script"
    sh -n "$stage/control/$script" || fault "$script is not a sound shell script"
  done
  dpkg-deb -x "$deb" "$stage/root"
  [ -s "$stage/root/usr/lib/systemd/system/vantrel-remote.service" ] || fault "the package has no service unit"
  programs_run "$stage/root/usr"
}

# Each manual page renders without a warning and names every option its
# program's --help lists.
manual_pages_cover_every_option() {
  local p page warnings text opt
  for p in "${programs[@]}"; do
    page=$stage/share/man/man1/$p.1.gz
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fault "$p.1: $warnings"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null | col -b)
    for opt in $("$stage/bin/$p" --help | grep -oE '^ +--[a-z-]+' | tr -d ' '); do
      grep -qF -- "$opt" <<<"$text" || fault "$p.1 does not mention $opt"
    done
  done
}

# desktop-file-validate passes, the entry starts an installed program, and
# its icon is in the hicolor theme.
desktop_entry_validates() {
  local out exec icon
  out=$(desktop-file-validate "$entry" 2>&1) || fault "desktop-file-validate: $out"
  [ -z "$out" ] || fault "desktop-file-validate: $out"
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$stage/bin/$exec" ] || fault "Exec=$exec is not an installed program"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  compgen -G "$stage/share/icons/hicolor/*/apps/$icon.png" >/dev/null || fault "Icon=$icon is not in the hicolor theme"
}

# systemd-analyze verify finds nothing to say (it returns 0 on some faults,
# so any output counts), the program it starts is the installed one in
# service mode, and its manual page is found.
service_unit_verifies() {
  local out
  out=$(MANPATH=$stage/share/man systemd-analyze verify "$unit" 2>&1) || fault "systemd-analyze verify failed: $out"
  [ -z "$out" ] || fault "systemd-analyze verify: $out"
  grep -qxF "ExecStart=$stage/bin/vantrel-headless --serve --config-dir %S/vantrel" "$unit" ||
    fault "ExecStart is not the installed vantrel-headless --serve: $(grep ExecStart "$unit")"
  grep -qx "SupplementaryGroups=dialout" "$unit" || fault "the service cannot open serial ports"
}

case $case in
  FilesInPlace) files_in_place ;;
  InstalledProgramsRun) programs_run "$stage" ;;
  DebianPackageRuns) debian_package_runs ;;
  ManualPagesCoverEveryOption) manual_pages_cover_every_option ;;
  DesktopEntryValidates) desktop_entry_validates ;;
  ServiceUnitVerifies) service_unit_verifies ;;
  *) fault "no case $case" ;;
esac
[ "$faults" -eq 0 ]
