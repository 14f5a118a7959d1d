#!/usr/bin/env bash
# The files that integrate the programs into a desktop and a shell, checked against the
# programs themselves, so that a new option, format or version cannot leave them behind:
# the desktop entry and the AppStream file pass their validators; the manual pages name every
# option of --help and carry the program's version; the bash completion offers the options,
# the presets of the configuration folder given on the line and the --format codes.
#   packaging_files_test.sh SOURCE_DIR BUILD_DIR
# A validator or bash-completion that is not installed skips its part.
set -euo pipefail
source=$1 build=$2
cli=$build/photerra-cli window=$build/photerra
packaging=$source/packaging
failed=0 skipped=()
fail() {
  echo "FAIL: $*"
  failed=1
}

version=$("$cli" --version | awk '{ print $NF; exit }')
for page in photerra photerra-cli; do
  grep -q "^\.TH .*\"Kelvane Photerra $version\"" "$packaging/$page.1" || fail "$page.1 is not of version $version"
done
grep -q "<release version=\"$version\"" "$packaging/org.example.photerra.metainfo.xml" ||
  fail "the AppStream file has no release $version"

# Every option --help lists, as the manual page writes it (dashes escaped).
options_of() { "$1" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u; }
for program in "$cli" "$window"; do
  page=$packaging/$(basename "$program").1
  for option in $(options_of "$program"); do
    grep -qF -- "${option//-/\\-}" "$page" || fail "$(basename "$page") does not describe $option"
  done
done

desktop=$build/packaging/photerra.desktop
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
else
  skipped+=(desktop-file-validate)
fi
mime=$(sed -n 's/^MimeType=//p' "$desktop")
for type in image/jpeg image/png image/tiff image/gif image/bmp image/x-tga image/jp2 application/dicom image/webp \
  image/heif image/avif image/jxl; do
  [[ ";$mime" == *";$type;"* ]] || fail "the desktop entry does not declare $type"
done
for type in application/vnd.visio video/x-msvideo; do
  [[ ";$mime" != *";$type;"* ]] || fail "the desktop entry declares $type"
done

if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$packaging/org.example.photerra.metainfo.xml" >/dev/null ||
    fail "appstreamcli refuses the AppStream file"
else
  skipped+=(appstreamcli)
fi

if [ -f /usr/share/bash-completion/bash_completion ]; then
  config=$(mktemp -d)
  trap 'rm -rf "$config"' EXIT
  mkdir -p "$config/Filters" "$config/home"
  : > "$config/Filters/Night Sky.filter"
  # The words completed after "photerra-cli ... WORD", one a line.
  complete_line() {
    # An empty data home: the window's configuration folder then has no presets of its own.
    XDG_DATA_HOME="$config/home" PATH="$build:$PATH" bash -c '
      source /usr/share/bash-completion/bash_completion
      source "$1"
      shift
      COMP_WORDS=(photerra-cli "$@")
      COMP_CWORD=$#
      COMP_LINE="${COMP_WORDS[*]}"
      COMP_POINT=${#COMP_LINE}
      _photerra_cli photerra-cli "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
      printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$packaging/photerra-cli.bash" "$@"
  }
  expect() {
    local want=$1 got
    shift
    got=$(complete_line "$@" | tr '\n' ' ')
    [ "$got" = "$want" ] || fail "completing \"$*\": \"$got\", not \"$want\""
  }
  expect "--list-formats --list-presets " --list-
  expect "--policy " --pol
  expect "ask overwrite skip " --policy ""
  expect "Default " --preset ""
  expect "Default Night\\ Sky " --config "$config" --preset ""
  expect "Night\\ Sky " "--config=$config" --preset Ni
  expect "j2k jp2 jpg jxl " --format j
  expect "pbm pcx pdf pgm png ppm psd pxm " --format P
  expect "gif,webp " --format gif,WE
  for option in $(options_of "$cli"); do
    [[ " $(complete_line "$option") " == *" $option "* ]] || fail "the completion does not offer $option"
  done
else
  skipped+=(bash-completion)
fi

[ ${#skipped[@]} -eq 0 ] || echo "not installed, not checked: ${skipped[*]}"
[ "$failed" -eq 0 ] || exit 1
echo "desktop entry, AppStream file, manual pages and completion agree with the programs"
