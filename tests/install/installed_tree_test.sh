#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An installed Vantrel: `cmake --install` of a build tree into a staging
# folder, and what the installed tree holds, runs and validates there; the
# service unit's sandbox; and the Debian packaging's lists and system files
# checked against that tree (the packages themselves are built and walked
# through install, upgrade, remove and purge by scripts/package-check,
# which takes too long for the suite).
#   installed_tree_test.sh BUILD_DIR VERSION WITH_DESKTOP CASE
# WITH_DESKTOP is 1 when the build has the desktop program (Qt). Ends 0 when
# the case passes, 77 when this machine cannot run it (it says why);
# otherwise prints each fault on standard error.
set -uo pipefail

source=$(cd "$(dirname "$0")/../.." && pwd)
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
  for f in share/vantrel/vantrel.html share/doc/vantrel/README.md lib/systemd/system/vantrel-remote.service; do
    [ -s "$stage/$f" ] || fault "$f is not installed"
  done
  # The installed README sends nobody to the source tree.
  while read -r line; do
    fault "the installed README names a source file: README.md:$line"
  done < <(grep -nE 'scripts/|build/' "$stage/share/doc/vantrel/README.md")
  if [ "$desktop" = 1 ]; then
    [ -s "$entry" ] || fault "the desktop entry is not installed"
  fi
}

# programs_run PREFIX: the programs installed under PREFIX run from there,
# and the station finds its help page in the installed tree.
programs_run() {
  local prefix=$1 out
  out=$("$prefix/bin/vantrel-headless" --version) || fault "vantrel-headless --version failed"
  [ "$(head -n1 <<<"$out")" = "vantrel-headless $version" ] || fault "vantrel-headless --version printed '$out'"
  "$prefix/bin/zarnsim" --help >/dev/null || fault "zarnsim --help failed"
  out=$(printf 'click 4086\nclose\n' | "$prefix/bin/vantrel-headless" --config-dir "$stage/config")
  grep -qxF "help $prefix/share/vantrel/vantrel.html" <<<"$out" ||
    fault "Help does not open the installed page; the station printed: $(grep '^help' <<<"$out")"
  [ -s "$prefix/share/vantrel/vantrel.html" ] || fault "no help page at $prefix/share/vantrel"
}

# Every file of the installed tree goes into exactly one Debian package
# (debian/*.install), and every line there takes something. The tree is
# installed under /usr; Debian's unit folder is /lib/systemd/system.
debian_lists_cover_the_tree() {
  local root=$stage/root listed files pkg line
  DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null 2>&1 || { fault "cmake --install under /usr failed"; return; }
  [ -d "$root/usr/lib/systemd" ] && mkdir -p "$root/lib" && mv "$root/usr/lib/systemd" "$root/lib/"
  files=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
  listed=
  for pkg in "$source"/debian/*.install; do
    while read -r line; do
      [ -n "$line" ] || continue
      local taken
      taken=$(cd "$root" && find $line -type f 2>/dev/null | sort)
      [ -n "$taken" ] || fault "$(basename "$pkg"): '$line' takes no installed file"
      listed+=$taken$'\n'
    done <"$pkg"
  done
  listed=$(sed '/^$/d' <<<"$listed" | sort)
  if [ "$desktop" = 1 ]; then
    while read -r f; do fault "no package takes $f"; done < <(comm -23 <(echo "$files") <(sort -u <<<"$listed"))
  fi
  while read -r f; do fault "two packages take $f"; done < <(uniq -d <<<"$listed")
  grep -q zarnsim <(cat "$source"/debian/vantrel.install) && fault "the main package holds the simulated keyer"
}

# The service's user exists before its state folder is made, which it owns
# (systemd-sysusers, then systemd-tmpfiles, as the package's postinst runs
# them), in a root folder of its own.
service_user_owns_its_folder() {
  local sys=$stage/sys uid
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: systemd-tmpfiles needs root to hand the folder to the service's user" >&2; exit 77; }
  mkdir -p "$sys/etc"
  while read -r l; do fault "sysusers: $l"; done < <(systemd-sysusers --root="$sys" "$source/debian/vantrel.sysusers" 2>&1 | grep -v '^Creating')
  uid=$(awk -F: '$1 == "vantrel" { print $3 }' "$sys/etc/passwd")
  [ -n "$uid" ] || { fault "sysusers made no user vantrel"; return; }
  awk -F: '$1 == "dialout" { print $4 }' "$sys/etc/group" | grep -qw vantrel || fault "vantrel is not in the group dialout"
  systemd-tmpfiles --root="$sys" --create "$source/debian/vantrel.tmpfiles" || fault "systemd-tmpfiles failed"
  [ "$(stat -c '%u %a' "$sys/var/lib/vantrel" 2>/dev/null)" = "$uid 750" ] ||
    fault "/var/lib/vantrel is not the user's, mode 750: $(stat -c '%u %a' "$sys/var/lib/vantrel" 2>&1)"
}

# The service's sandbox rates below 4 ("OK") in systemd-analyze security.
service_unit_is_hardened() {
  local out score
  command -v systemd-analyze >/dev/null || { echo "SKIP: no systemd-analyze (Debian package systemd)" >&2; exit 77; }
  out=$(systemd-analyze security --offline=yes --no-pager "$unit" 2>&1)
  score=$(sed -n 's/^→ Overall exposure level for .*: \([0-9.]*\) .*/\1/p' <<<"$out")
  [ -n "$score" ] || { fault "systemd-analyze security gave no score: $out"; return; }
  awk -v s="$score" 'BEGIN { exit !(s < 4) }' || fault "exposure $score is not below 4: $(grep '✗' <<<"$out")"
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

# The section of a rendered manual page under the heading NAME.
page_section() {
  awk -v h="$2" '$0 == h { on = 1; next } on && /^[A-Z][A-Z ]*$/ { exit } on' <<<"$1"
}

# The station programs' pages say what the secure link is (TLS with the
# keys of link.keys), and list every file of the station's folder.
manual_pages_name_the_secure_link_and_every_file() {
  local p text f
  for p in "${programs[@]}"; do
    [ "$p" = zarnsim ] && continue
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$stage/share/man/man1/$p.1.gz" 2>/dev/null | col -b)
    grep -qF "neither encrypted nor authenticated" <<<"$text" && fault "$p.1 says the link is neither encrypted nor authenticated"
    for f in "TLS 1.3" link.keys; do
      grep -qF -- "$f" <<<"$(page_section "$text" SECURITY)" || fault "$p.1's SECURITY does not name $f"
    done
    for f in vantrel.cfg comN allow link.keys console.conf keyed.log; do
      grep -qF -- "$f" <<<"$(page_section "$text" FILES)" || fault "$p.1's FILES does not name $f"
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
  grep -qx "ReadWritePaths=%S/vantrel" "$unit" || fault "the state folder is not writable under ProtectSystem=strict"
}

case $case in
  FilesInPlace) files_in_place ;;
  InstalledProgramsRun) programs_run "$stage" ;;
  DebianListsCoverTheTree) debian_lists_cover_the_tree ;;
  ServiceUserOwnsItsFolder) service_user_owns_its_folder ;;
  ServiceUnitIsHardened) service_unit_is_hardened ;;
  ManualPagesCoverEveryOption) manual_pages_cover_every_option ;;
  ManualPagesNameTheSecureLinkAndEveryFile) manual_pages_name_the_secure_link_and_every_file ;;
  DesktopEntryValidates) desktop_entry_validates ;;
  ServiceUnitVerifies) service_unit_verifies ;;
  *) fault "no case $case" ;;
esac
[ "$faults" -eq 0 ]
