#!/usr/bin/env bash
# The tree's checks catch what they are for, each in a small tree of its own: check-includes.sh an include
# of a higher layer, one that climbs with "..", and one of no header; check-format.sh a changed line laid
# out against .clang-format, while it lets a badly laid out line that the change did not touch pass.
# Usage: check_scripts.sh SOURCE_TREE
set -euo pipefail
source_tree=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# A tree with the tree's checks and configuration, as its own git work tree.
new_tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/scripts" "$work/tree/effects" "$work/tree/scene"
    cp "$source_tree/scripts/check-includes.sh" "$source_tree/scripts/check-format.sh" "$work/tree/scripts/"
    cp "$source_tree/.clang-format" "$work/tree/"
    printf '#pragma once\nint Kind();\n' > "$work/tree/effects/Kind.h"
    printf '#pragma once\nint Scene();\n' > "$work/tree/scene/Scene.h"
    git -C "$work/tree" init -q -b main
    git -C "$work/tree" -c user.name=t -c user.email=t@t add -A
}

new_tree
printf '#include "Kind.h"\nint Kind() { return 1; }\n' > "$work/tree/effects/Kind.cpp"
(cd "$work/tree" && scripts/check-includes.sh > "$work/out") || fail "a layer including its own header is refused: $(cat "$work/out")"
for include in '"scene/Scene.h"' '"../scene/Scene.h"' '"Missing.h"'; do
    printf '#include %s\nint Kind() { return 1; }\n' "$include" > "$work/tree/effects/Kind.cpp"
    if (cd "$work/tree" && scripts/check-includes.sh > "$work/out"); then
        fail "effects/ including $include passes"
    elif ! grep -q "effects/Kind.cpp:1:" "$work/out"; then
        fail "the refusal of $include does not name its place: $(cat "$work/out")"
    fi
done

new_tree
# A line laid out badly, in the commit the change starts from: not the change's to fix.
printf 'int Kind() {\n    return   1;\n}\nint Other() { return 2; }\n' > "$work/tree/effects/Kind.cpp"
git -C "$work/tree" -c user.name=t -c user.email=t@t add -A
git -C "$work/tree" -c user.name=t -c user.email=t@t commit -q -m base
git -C "$work/tree" checkout -q -b change
sed -i 's/return 2;/return 3;/' "$work/tree/effects/Kind.cpp"
git -C "$work/tree" -c user.name=t -c user.email=t@t commit -q -am change
(cd "$work/tree" && scripts/check-format.sh > "$work/out") ||
    fail "a well laid out change is refused for a line it did not touch: $(cat "$work/out")"
sed -i 's/return 3;/return    3 ;/' "$work/tree/effects/Kind.cpp"
if (cd "$work/tree" && scripts/check-format.sh > "$work/out"); then
    fail "a changed line laid out against .clang-format passes"
fi
exit "$failed"
