#!/usr/bin/env bash
# Checks the layers' includes: every #include "..." of a layer's files names a header of that layer or of
# one below it (CONTRIBUTING.md has the table), and none climbs out of its folder with "..". The build
# keeps the rule too, with an include root for each layer; this catches what a relative path would get
# past it, and a header that nothing compiles.
# Usage: scripts/check-includes.sh      (lists every include that breaks the rule, and fails if any does)
set -euo pipefail
cd "$(dirname "$0")/.."

# The folders a layer may include, its own first. tests/, bench/, fuzz/ and examples/ may include any.
declare -A allowed=(
    [platform/surfaces]="platform/surfaces"
    [platform/widgets]="platform/widgets platform/surfaces"
    [effects]="effects platform/surfaces"
    [glyphs]="glyphs platform/surfaces"
    [scene]="scene effects glyphs platform/surfaces"
    [app]="app scene effects glyphs platform/widgets platform/surfaces"
    [tools]="tools scene effects glyphs platform/surfaces"
    [tools/render]="tools/render tools scene effects glyphs platform/surfaces"
    [tools/fontstrip]="tools/fontstrip tools glyphs platform/surfaces"
    [library]="library include scene effects glyphs platform/surfaces"
    [include]="include"
    [web]="web include glyphs platform/surfaces"
)

# The layer a path of the tree belongs to: the longest folder of the table it lies in.
layer_of() {
    local path=$1 best=""
    for layer in "${!allowed[@]}"; do
        if [[ "$path" == "$layer"/* && ${#layer} -gt ${#best} ]]; then best=$layer; fi
    done
    echo "$best"
}

failed=0
while IFS= read -r file; do
    layer=$(layer_of "$file")
    [ -n "$layer" ] || continue
    folder=$(dirname "$file")
    while IFS=: read -r line name; do
        # What the compiler finds: beside the including file first, else from the tree's root or include/.
        if [[ "$name" == *..* ]]; then
            target=""
            problem="climbs out of its folder with \"..\""
        elif [ -f "$folder/$name" ]; then
            target=$(realpath -m --relative-to=. "$folder/$name")
        elif [ -f "$name" ]; then
            target=$name
        elif [ -f "include/$name" ]; then
            target=include/$name
        else
            target=""
            problem="names no header of the tree"
        fi
        if [ -n "$target" ]; then
            to=$(layer_of "$target")
            problem="reaches $to/, which $layer/ may not include"
            for may in ${allowed[$layer]}; do [ "$to" = "$may" ] && problem=""; done
        fi
        if [ -n "$problem" ]; then
            echo "$file:$line: #include \"$name\" $problem"
            failed=1
        fi
    done < <(grep -n -o '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' "$file" |
             sed 's/^\([0-9]*\):.*"\(.*\)"$/\1:\2/')
done < <(git ls-files -co --exclude-standard -- '*.c' '*.cpp' '*.h' '*.hpp' 2>/dev/null ||
         find . -name '*.[ch]' -o -name '*.[ch]pp' | sed 's|^\./||')
[ "$failed" -eq 0 ] && echo "check-includes: every layer includes only itself and the layers below it"
exit "$failed"
