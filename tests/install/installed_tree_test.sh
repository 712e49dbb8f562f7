#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An installed Vantrel: `cmake --install` of a build tree into a staging
# folder, and what the installed tree holds, runs and validates there; the
# service unit's sandbox; and the Debian packaging's lists and system files
# checked against that tree (the packages themselves are built and walked
# through install, upgrade, remove and purge by scripts/package-check,
# which takes too long for the suite).
#   installed_tree_test.sh BUILD_DIR VERSION WITH_DESKTOP DOCDIR CASE
# WITH_DESKTOP is 1 when the build has the desktop program (Qt); DOCDIR is
# the build's documentation folder under the prefix. Ends 0 when
# the case passes, 77 when this machine cannot run it (it says why);
# otherwise prints each fault on standard error.
set -uo pipefail

source=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
version=$2
desktop=$3
docdir=$4
case=$5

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
metainfo=$stage/share/metainfo/io.github.vantrel.vantrel.metainfo.xml

files_in_place() {
  local f
  for f in "${programs[@]}"; do
    [ -x "$stage/bin/$f" ] || fault "bin/$f is not installed"
    [ -s "$stage/share/man/man1/$f.1.gz" ] || fault "no manual page share/man/man1/$f.1.gz"
  done
  for f in share/vantrel/vantrel.html "$docdir/README.md" lib/systemd/system/vantrel-remote.service; do
    [ -s "$stage/$f" ] || fault "$f is not installed"
  done
  # The installed README sends nobody to the source tree.
  while read -r line; do
    fault "the installed README names a source file: README.md:$line"
  done < <(grep -nE 'scripts/|build/' "$stage/$docdir/README.md")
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
# installed under /usr as debian/rules installs it: the service unit in
# systemd's unit folder, which the lists name ${env:SYSTEMD_UNIT_DIR}, and
# the documents in the folder the rules give. The headless package holds
# nothing of the desktop.
debian_lists_cover_the_tree() {
  local root=$stage/root listed files pkg line unit_dir deb_docdir
  command -v pkg-config >/dev/null || { echo "SKIP: no pkg-config (Debian package pkgconf) to ask for systemd's unit folder" >&2; exit 77; }
  unit_dir=$(pkg-config --variable=systemdsystemunitdir systemd)
  [ -n "$unit_dir" ] || { echo "SKIP: pkg-config names no systemd unit folder (Debian package systemd)" >&2; exit 77; }
  deb_docdir=$(sed -n 's/.*-DCMAKE_INSTALL_DOCDIR=\([^ ]*\).*/\1/p' "$source/debian/rules")
  [ -n "$deb_docdir" ] || { fault "debian/rules gives no CMAKE_INSTALL_DOCDIR"; return; }
  DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null 2>&1 || { fault "cmake --install under /usr failed"; return; }
  if [ ! -e "$root$unit_dir/vantrel-remote.service" ] && [ -e "$root/usr/lib/systemd/system/vantrel-remote.service" ]; then
    mkdir -p "$root$unit_dir" && mv "$root/usr/lib/systemd/system/vantrel-remote.service" "$root$unit_dir/"
  fi
  if [ "$docdir" != "$deb_docdir" ]; then
    mkdir -p "$root/usr/$deb_docdir" && mv "$root/usr/$docdir"/* "$root/usr/$deb_docdir/"
  fi
  files=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
  listed=
  for pkg in "$source"/debian/*.install; do
    while read -r line; do
      [ -n "$line" ] || continue
      line=${line//'${env:SYSTEMD_UNIT_DIR}'/${unit_dir#/}}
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
  grep -q zarnsim "$source"/debian/vantrel.install "$source"/debian/vantrel-headless.install &&
    fault "the simulated keyer is not in a package of its own"
  grep -E 'bin/vantrel$|applications|icons|metainfo|share/vantrel' "$source"/debian/vantrel-headless.install |
    while read -r line; do fault "vantrel-headless takes a file of the desktop: $line"; done
}

# vantrel-headless, the program a box without a desktop installs, links
# none of the desktop's libraries (Qt, X11, OpenGL, fonts): the headless
# package's dependencies come from what it links.
headless_needs_no_desktop() {
  local needed
  command -v readelf >/dev/null || { echo "SKIP: no readelf (Debian package binutils)" >&2; exit 77; }
  needed=$(readelf -d "$stage/bin/vantrel-headless" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ -n "$needed" ] || { fault "readelf lists no library that vantrel-headless needs"; return; }
  while read -r lib; do
    fault "vantrel-headless links a desktop library: $lib"
  done < <(grep -Ei '^lib(qt|x11|xcb|gl|egl|opengl|fontconfig|freetype|wayland|xkb)' <<<"$needed")
  grep -q '^libgnutls' <<<"$needed" || fault "vantrel-headless does not link GnuTLS (the secure link): $needed"
}

# The service's user, as the package's postinst makes it (systemd-sysusers,
# in a root folder of its own): a system user at home in the state folder,
# in the group dialout.
service_user_is_made() {
  local sys=$stage/sys uid
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: systemd-sysusers needs root to make a user, even in a folder of its own" >&2; exit 77; }
  mkdir -p "$sys/etc"
  while read -r l; do fault "sysusers: $l"; done < <(systemd-sysusers --root="$sys" "$source/debian/vantrel-headless.sysusers" 2>&1 | grep -v '^Creating')
  uid=$(awk -F: '$1 == "vantrel" { print $3 }' "$sys/etc/passwd")
  [ -n "$uid" ] || { fault "sysusers made no user vantrel"; return; }
  [ "$uid" -lt 1000 ] || fault "vantrel is not a system user: uid $uid"
  [ "$(awk -F: '$1 == "vantrel" { print $6 }' "$sys/etc/passwd")" = /var/lib/vantrel ] || fault "vantrel's home is not /var/lib/vantrel"
  awk -F: '$1 == "dialout" { print $4 }' "$sys/etc/group" | grep -qw vantrel || fault "vantrel is not in the group dialout"
}

# The state folder has one owner, the user the service runs as: systemd
# hands it over at each start (StateDirectory=), and no tmpfiles line of
# the packaging or of the installed tree claims it back at boot.
service_folder_has_one_owner() {
  local f
  grep -qx 'StateDirectory=vantrel' "$unit" || fault "the unit does not make its state folder (StateDirectory=vantrel)"
  grep -qx 'StateDirectoryMode=0750' "$unit" || fault "the state folder's mode is not 0750"
  grep -qx 'User=vantrel' "$unit" || fault "the service does not run as vantrel"
  for f in "$source"/debian/*tmpfiles* $(find "$stage" -path '*/tmpfiles.d/*' -type f); do
    [ -e "$f" ] || continue
    grep -q '/var/lib/vantrel' "$f" && fault "$f sets /var/lib/vantrel's owner at every boot: $(grep /var/lib/vantrel "$f")"
  done
  return 0
}

# The service's sandbox rates no worse than 1.5 in systemd-analyze security
# (what it rates on Debian 12 with the system call deny list and PrivateIPC;
# below 4 is "OK"), and the rating counts the calls that need privilege and
# those that change the process's resources as refused.
service_unit_is_hardened() {
  local out score rated
  command -v systemd-analyze >/dev/null || { echo "SKIP: no systemd-analyze (Debian package systemd)" >&2; exit 77; }
  out=$(systemd-analyze security --offline=yes --no-pager "$unit" 2>&1)
  score=$(sed -n 's/^→ Overall exposure level for .*: \([0-9.]*\) .*/\1/p' <<<"$out")
  [ -n "$score" ] || { fault "systemd-analyze security gave no score: $out"; return; }
  awk -v s="$score" 'BEGIN { exit !(s <= 1.5) }' || fault "exposure $score is above 1.5: $(grep '✗' <<<"$out")"
  for rated in '~@privileged' '~@resources'; do
    grep -qE "^✓ SystemCallFilter=$rated " <<<"$out" || fault "SystemCallFilter=$rated is not rated as refused: $(grep -F "SystemCallFilter=$rated" <<<"$out")"
  done
  # systemd 252 does not rate PrivateIPC; the unit must have it all the same.
  grep -qx 'PrivateIPC=yes' "$unit" || fault "the service shares the host's System V IPC"
}

# README.Debian's address filter, added to the unit as its drop-in would
# add it, verifies, and systemd-analyze security counts it: the service has
# an address allow list, and the sandbox rates better for it.
address_filter_recipe_verifies() {
  local recipe filtered out before after
  recipe=$(sed -n 's/^ *\(IPAddress\(Allow\|Deny\)=.*\)$/\1/p' "$source/debian/vantrel-headless.README.Debian")
  grep -q '^IPAddressDeny=any$' <<<"$recipe" || { fault "README.Debian's recipe has no IPAddressDeny=any: $recipe"; return; }
  grep -q '^IPAddressAllow=' <<<"$recipe" || { fault "README.Debian's recipe allows no address: $recipe"; return; }
  filtered=$stage/filtered/vantrel-remote.service
  mkdir -p "$(dirname "$filtered")"
  awk -v recipe="$recipe" '{ print } /^\[Service\]$/ { print recipe }' "$unit" >"$filtered"
  out=$(MANPATH=$stage/share/man systemd-analyze verify "$filtered" 2>&1) || fault "systemd-analyze verify failed: $out"
  [ -z "$out" ] || fault "systemd-analyze verify: $out"
  out=$(systemd-analyze security --offline=yes --no-pager "$filtered" 2>&1)
  grep -E '^. IPAddressDeny=' <<<"$out" | grep -q 'defines IP address allow list' ||
    fault "the filter is not counted: $(grep IPAddressDeny <<<"$out")"
  before=$(systemd-analyze security --offline=yes --no-pager "$unit" 2>&1 | sed -n 's/^→ Overall exposure level for .*: \([0-9.]*\) .*/\1/p')
  after=$(sed -n 's/^→ Overall exposure level for .*: \([0-9.]*\) .*/\1/p' <<<"$out")
  awk -v a="$after" -v b="$before" 'BEGIN { exit !(a != "" && a < b) }' || fault "the filter rates $after, the unit alone $before"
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

# appstreamcli finds nothing to say of the AppStream metadata, at its most
# pedantic, alone and in the tree as a package installs it (under /usr, with
# the desktop entry and the icon it names); the file is named after its id,
# its newest release is this build's version, and what it launches and
# provides is installed.
appstream_metadata_validates() {
  local out root=$stage/root id newest launchable binary
  command -v appstreamcli >/dev/null ||
    { echo "SKIP: no appstreamcli (Debian package appstream, which scripts/install-deps installs)" >&2; exit 77; }
  [ -s "$metainfo" ] || { fault "no AppStream metadata at share/metainfo/$(basename "$metainfo")"; return; }
  out=$(appstreamcli validate --no-net --pedantic --explain "$metainfo" 2>&1) || fault "appstreamcli validate failed: $out"
  grep -qE '^ *[EWIP]: ' <<<"$out" && fault "appstreamcli validate: $out"
  DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null 2>&1 || { fault "cmake --install under /usr failed"; return; }
  out=$(appstreamcli validate-tree --no-net --pedantic --explain "$root" 2>&1) || fault "appstreamcli validate-tree failed: $out"
  grep -qE '^ *[EWIP]: ' <<<"$out" && fault "appstreamcli validate-tree: $out"
  id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo")
  [ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fault "the metadata's file is not named after its id $id"
  newest=$(sed -n 's|.*<release version="\([^"]*\)".*|\1|p' "$metainfo" | head -n 1)
  [ "$newest" = "$version" ] || fault "the newest release in the metadata is '$newest', the build's version $version"
  launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
  [ -n "$launchable" ] && [ -s "$stage/share/applications/$launchable" ] ||
    fault "the metadata launches '$launchable', which is not an installed desktop entry"
  for binary in $(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo"); do
    [ -x "$stage/bin/$binary" ] || fault "the metadata provides $binary, which is not installed"
  done
}

# The metadata's screenshot is one that the main window's QtTest draws
# (the test runs first: a CTest fixture), into screenshots/ of the build
# tree: a PNG image at least 624 pixels wide, the largest size that
# software centres show without scaling it up.
appstream_screenshot_is_drawn() {
  local name shot header width height
  name=$(sed -n 's|.*<image type="source">.*/\([^/]*\)</image>.*|\1|p' "$metainfo")
  [ -n "$name" ] || { fault "the metadata names no screenshot"; return; }
  QT_QPA_PLATFORM=offscreen "$build/bin/qt_mainwindow_test" -datatags 2>/dev/null | grep -qx "MainWindowQtTest screenshots ${name%.png}" ||
    fault "the main window's test draws no screenshot $name (qt_mainwindow_test -datatags)"
  shot=$build/screenshots/$name
  [ -s "$shot" ] || { fault "no screenshot $shot: qt_mainwindow_test.screenshots draws it"; return; }
  header=$(od -An -tx1 -N24 "$shot" | tr -d ' \n')
  [ "${header:0:16}" = 89504e470d0a1a0a ] || { fault "$shot is not a PNG image"; return; }
  width=$((16#${header:32:8}))
  height=$((16#${header:40:8}))
  [ "$width" -ge 624 ] || fault "the screenshot is $width x $height pixels, narrower than 624"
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

# The service tells systemd how it stands, from its main process alone,
# under a watchdog of at least five of its 2 s heartbeats.
service_reports_readiness() {
  local seconds
  grep -qx 'Type=notify' "$unit" || fault "the service does not report its readiness: $(grep '^Type=' "$unit")"
  grep -qx 'NotifyAccess=main' "$unit" || fault "the service's notifications are not its main process's alone"
  seconds=$(sed -n 's/^WatchdogSec=\([0-9]*\)s$/\1/p' "$unit")
  [ -n "$seconds" ] && [ "$seconds" -ge 10 ] || fault "no watchdog of 10 s or more: $(grep '^WatchdogSec=' "$unit")"
}

# The serial devices are allowed by the major numbers of their kinds, which
# hold whenever their drivers come: ttyS, ttyACM, ttyUSB, ttyAMA (with the
# Raspberry Pi's serial0) and rfcomm. A driver's name (char-ttyUSB) is
# resolved when the service starts and misses a driver that comes later.
service_devices_hold_at_any_boot_order() {
  local major
  grep -qx 'DevicePolicy=closed' "$unit" || fault "the service's devices are not closed to all but those allowed"
  for major in 4 166 188 204 216; do
    grep -qx "DeviceAllow=char-$major rw" "$unit" || fault "character devices of major $major are not allowed"
  done
  while read -r line; do fault "a device allowed by a name resolved at start: $line"; done < <(grep -E '^DeviceAllow=char-[^0-9]' "$unit")
}

case $case in
  FilesInPlace) files_in_place ;;
  InstalledProgramsRun) programs_run "$stage" ;;
  DebianListsCoverTheTree) debian_lists_cover_the_tree ;;
  HeadlessNeedsNoDesktop) headless_needs_no_desktop ;;
  AppStreamMetadataValidates) appstream_metadata_validates ;;
  AppStreamScreenshotIsDrawn) appstream_screenshot_is_drawn ;;
  ServiceUserIsMade) service_user_is_made ;;
  ServiceFolderHasOneOwner) service_folder_has_one_owner ;;
  ServiceUnitIsHardened) service_unit_is_hardened ;;
  AddressFilterRecipeVerifies) address_filter_recipe_verifies ;;
  ManualPagesCoverEveryOption) manual_pages_cover_every_option ;;
  ManualPagesNameTheSecureLinkAndEveryFile) manual_pages_name_the_secure_link_and_every_file ;;
  DesktopEntryValidates) desktop_entry_validates ;;
  ServiceUnitVerifies) service_unit_verifies ;;
  ServiceReportsReadiness) service_reports_readiness ;;
  ServiceDevicesHoldAtAnyBootOrder) service_devices_hold_at_any_boot_order ;;
  *) fault "no case $case" ;;
esac
[ "$faults" -eq 0 ]
