#!/usr/bin/env bash
# Fails, naming the lines, when a folder includes a header of a folder above it (the layer
# rule in the README's Layout section). A file's folder is its top folder, or that folder's
# ui/ for the windows; output/codecs/ belongs to output.
set -euo pipefail
cd "$(dirname "$0")/.."

# What each folder may include besides itself.
core="base imageops imagelist filters app output"
declare -A may=(
  [base]=""
  [imageops]="base"
  [imagelist]="base"
  [app]="base"
  [filters]="base imageops"
  [output]="base imageops filters app"
  [cli]="$core"
  [base/ui]="$core"
  [preview/ui]="$core base/ui"
  [filters/ui]="$core base/ui preview/ui"
  [imagelist/ui]="$core base/ui preview/ui"
  [output/ui]="$core base/ui preview/ui"
  [app/ui]="$core base/ui preview/ui filters/ui imagelist/ui output/ui app/ui"
)

folder_of() {  # base/ui/prompt.h -> base/ui, output/codecs/png.h -> output
  local top=${1%%/*} rest=${1#*/}
  if [ "${rest%%/*}" = ui ]; then echo "$top/ui"; else echo "$top"; fi
}

faults=0
while IFS= read -r -d '' file; do
  from=$(folder_of "$file")
  [ -n "${may[$from]+set}" ] || continue
  while IFS=: read -r line header; do
    to=$(folder_of "$header")
    [ -n "${may[$to]+set}" ] || continue  # a header outside the layered folders
    [ "$to" = "$from" ] && continue
    case " ${may[$from]} " in *" $to "*) continue ;; esac
    echo "$file:$line: $from may not include $header" >&2
    faults=1
  done < <(grep -noE '^#include "[^"]+"' "$file" | sed -E 's/^([0-9]+):#include "([^"]+)"/\1:\2/')
done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
exit $faults
