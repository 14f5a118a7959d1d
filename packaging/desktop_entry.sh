#!/usr/bin/env bash
# Writes the desktop entry: the template with @PHOTERRA_MIME_TYPES@ replaced by the MIME types
# of the extensions the readers take, as the shared MIME database's glob list names them.
#   desktop_entry.sh PHOTERRA_CLI GLOBS2 TEMPLATE OUTPUT
# An extension that also names a type outside image/ keeps only its image types (*.vst is a
# Targa picture and a Visio drawing), and film types are left out: the program takes a still
# from a film, which does not make it a film program.
set -euo pipefail
cli=$1 globs=$2 template=$3 output=$4

# The Read column of --list-formats: its columns are separated by two or more blanks.
extensions=$("$cli" --list-formats | awk -F '  +' 'NR > 1 && $2 != "-" { print $2 }' | tr ' ' '\n')
[ -n "$extensions" ] || { echo "desktop_entry.sh: $cli listed no extensions" >&2; exit 1; }

types=$(awk -F: '
  NR == FNR { wanted["*." $1] = 1; next }
  /^#/ || !($3 in wanted) { next }
  $2 ~ /^(video|audio)\// { next }
  { n = ++count[$3]; type[$3, n] = $2; if ($2 ~ /^image\//) image[$3] = 1 }
  END {
    for (glob in count)
      for (i = 1; i <= count[glob]; ++i)
        if (!(glob in image) || type[glob, i] ~ /^image\//) print type[glob, i]
  }' <(printf '%s\n' "$extensions") "$globs" | sort -u | tr '\n' ';')
[ -n "$types" ] || { echo "desktop_entry.sh: no MIME type in $globs matches the readers" >&2; exit 1; }

sed "s|@PHOTERRA_MIME_TYPES@|$types|" "$template" > "$output.tmp"
mv "$output.tmp" "$output"
