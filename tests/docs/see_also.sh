#!/usr/bin/env bash
# Every manual page's SEE ALSO names every other page of the project, so that a reader of any one finds
# the rest: the programs, the strip maker and the library.
# Usage: see_also.sh MAN_FOLDER
set -euo pipefail
folder=$1
failed=0
pages=("$folder"/*.[0-9])
[ "${#pages[@]}" -ge 2 ] || { echo "FAIL: no manual pages in $folder"; exit 1; }
for page in "${pages[@]}"; do
    # The section from ".SH SEE ALSO" to the next ".SH", with groff's escaped hyphens made plain.
    see_also=$(awk '/^\.SH / { on = ($0 ~ /^\.SH "?SEE ALSO"?$/); next } on' "$page" | sed 's/\\-/-/g')
    for other in "${pages[@]}"; do
        [ "$other" = "$page" ] && continue
        name=$(basename "$other")
        reference="${name%.*} (${name##*.})"
        if ! grep -qF -- "$reference" <<< "$see_also"; then
            echo "FAIL: $(basename "$page") does not name $reference in its SEE ALSO"
            failed=1
        fi
    done
done
exit "$failed"
