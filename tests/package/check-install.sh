#!/bin/bash
# check-install.sh MODE — one check of the installed files (see CMakeLists.txt).
# stage: install the build into $DV_STAGE (DESTDIR) under /usr.
# desktop-entry, metainfo, man-page: the validators on the staged files.
# layout: the staged files are those the package must hold, with the names they must have.
# install-uninstall: install into an empty prefix, uninstall, and nothing may be left.
set -euo pipefail
mode=$1
app_id=app.zavorido.DuruduzeVav
usr=$DV_STAGE/usr

need() {
  if ! command -v "$1" >/dev/null; then
    echo "SKIP: $1 is not installed (scripts/install-deps installs it)"
    exit 77
  fi
}

# Every file an install must produce, relative to the prefix (the window helper only once it is
# built).
expected_files() {
  cat <<LIST
bin/duruduze-vav
share/applications/$app_id.desktop
share/metainfo/$app_id.metainfo.xml
share/icons/hicolor/scalable/apps/$app_id.svg
share/icons/hicolor/scalable/apps/$app_id-panel-healthy.svg
share/icons/hicolor/scalable/apps/$app_id-panel-degraded.svg
share/icons/hicolor/scalable/apps/$app_id-panel-failing.svg
share/icons/hicolor/scalable/apps/$app_id-panel-unknown.svg
share/duruduze-vav/icons/menu-label.png
share/duruduze-vav/icons/menu-secondary.png
share/duruduze-vav/icons/menu-green.png
share/duruduze-vav/icons/menu-yellow.png
share/duruduze-vav/icons/menu-red.png
share/duruduze-vav/icons/panel-healthy.pixmaps
share/duruduze-vav/icons/panel-degraded.pixmaps
share/duruduze-vav/icons/panel-failing.pixmaps
share/duruduze-vav/icons/panel-unknown.pixmaps
share/man/man1/duruduze-vav.1.gz
share/locale/de/LC_MESSAGES/duruduze-vav.mo
share/doc/duruduze-vav/copyright
share/doc/duruduze-vav/changelog.gz
LIST
}

# names_shipped_tool PAGE SHARE: the man page PAGE (gzip'd) names SHARE/duruduze-vav/glimmet, in
# its roff spelling (backslash \e, quote \(dq, hyphen \-).
names_shipped_tool() {
  local spelled
  spelled=$(sed 's/\\/\\e/g; s/"/\\(dq/g; s/-/\\-/g' <<<"$2/duruduze-vav/glimmet")
  gzip -dc "$1" | grep -qF "\"$spelled\""
}

case $mode in
stage)
  rm -rf "$DV_STAGE"
  DESTDIR=$DV_STAGE "$DV_CMAKE" --install "$DV_BUILD_DIR" --prefix /usr --component Unspecified
  ;;
desktop-entry)
  need desktop-file-validate
  entry=$usr/share/applications/$app_id.desktop
  desktop-file-validate "$entry"
  # The output above must be empty too: desktop-file-validate exits 0 on mere hints.
  [ -z "$(desktop-file-validate "$entry")" ]
  grep -qx "Icon=$app_id" "$entry"
  grep -qx 'Exec="/usr/bin/duruduze-vav"' "$entry"
  ;;
metainfo)
  need appstreamcli
  appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml"
  version=$(sed -n 's/^project(duruduze-vav VERSION \([^ ]*\).*/\1/p' "$DV_SOURCE_DIR/CMakeLists.txt")
  grep -q "<release version=\"$version\"" "$usr/share/metainfo/$app_id.metainfo.xml"
  ;;
man-page)
  need groff
  page=$usr/share/man/man1/duruduze-vav.1.gz
  # Every groff warning counts; man-db's own check on top where it is installed.
  warnings=$(gzip -dc "$page" | groff -ww -z -man -Tutf8 2>&1)
  [ -z "$warnings" ] || { echo "$warnings"; exit 1; }
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$warnings"; exit 1; }
  fi
  # mandoc's stricter reading too (it is not in every distribution; groff above is).
  if command -v mandoc >/dev/null; then
    warnings=$(gzip -dc "$page" | mandoc -Tlint -W warning 2>&1) || true
    [ -z "$warnings" ] || { echo "$warnings"; exit 1; }
  fi
  text=$(gzip -dc "$page" | groff -man -Tutf8 -P-cbou 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS"; do
    grep -q "^$section" <<<"$text" || { echo "no $section section"; exit 1; }
  done
  # The shipped tool is named where this install put it, not where the build was configured for.
  names_shipped_tool "$page" /usr/share || { echo "the page does not name /usr/share/duruduze-vav/glimmet"; exit 1; }
  ;;
hardening)
  need hardening-check
  # PIE, stack protector, fortified calls and full RELRO, as scripts/check-hardening reads
  # hardening-check; control-flow protection by hand: the programs are compiled with it when
  # main begins with endbr64.
  status=0
  for program in bin/duruduze-vav libexec/duruduze-vav/duruduze-vav-windows; do
    "$DV_SOURCE_DIR/scripts/check-hardening" "$usr/$program" || status=1
    if [ "$(uname -m)" = x86_64 ] && command -v objdump >/dev/null; then
      # The whole listing is read (no early exit that would cut objdump's pipe).
      first=$(objdump -d --no-show-raw-insn --disassemble=main "$usr/$program" |
        awk 'found && !done { print; done = 1 } /<main>:/ { found = 1 }')
      grep -qw endbr64 <<<"$first" ||
        { echo "$program: main does not begin with endbr64 (no -fcf-protection): $first"; status=1; }
    fi
  done
  exit $status
  ;;
layout)
  missing=0
  while read -r file; do
    [ -f "$usr/$file" ] || { echo "missing: /usr/$file"; missing=1; }
  done < <(expected_files)
  [ -x "$usr/bin/duruduze-vav" ] || { echo "not executable: /usr/bin/duruduze-vav"; missing=1; }
  # Nothing beyond the list, but the window helper in libexec and a shipped glimmet.
  while read -r file; do
    rel=${file#"$DV_STAGE"/usr/}
    case $rel in
      libexec/duruduze-vav/duruduze-vav-windows | share/duruduze-vav/glimmet) continue ;;
    esac
    expected_files | grep -qxF "$rel" || { echo "unexpected: ${file#"$DV_STAGE"}"; missing=1; }
  done < <(find "$DV_STAGE" -mindepth 1 \( -type f -o -type l \))
  exit $missing
  ;;
install-uninstall)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  prefix="$work/prefix with space"
  # An existing directory of the prefix that the install writes into must survive uninstall.
  mkdir -p "$prefix/share/applications"
  "$DV_CMAKE" --install "$DV_BUILD_DIR" --prefix "$prefix" --component Unspecified >/dev/null
  while read -r file; do
    [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
  done < <(expected_files)
  grep -qxF "Exec=\"$prefix/bin/duruduze-vav\"" "$prefix/share/applications/$app_id.desktop"
  names_shipped_tool "$prefix/share/man/man1/duruduze-vav.1.gz" "$prefix/share" ||
    { echo "the man page does not name $prefix/share/duruduze-vav/glimmet"; exit 1; }
  "$DV_CMAKE" -DDV_MANIFEST="$DV_BUILD_DIR/install_manifest_Unspecified.txt" \
    -DDV_CREATED_DIRS="$DV_BUILD_DIR/install_created_dirs_Unspecified.txt" \
    -P "$DV_SOURCE_DIR/cmake/DvUninstall.cmake" >/dev/null
  left=$(cd "$prefix" && find . -mindepth 1 | sort)
  if [ "$left" != "./share
./share/applications" ]; then
    echo "left behind by uninstall:"; echo "$left"; exit 1
  fi
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac
