#!/usr/bin/env bash
# Checks that the lines a change touched are laid out as .clang-format says; lines it did not touch are
# left as they are, so that a change never has to reformat its neighbours'. The change is what HEAD and
# the work tree hold beyond BASE: the first argument, else $KELVRA_FORMAT_BASE, else the merge base with
# main on a branch, else the last commit (on main, the branch a merge brought in).
# Usage: scripts/check-format.sh [BASE]      (prints the layout wanted and fails if it differs)
set -euo pipefail
cd "$(dirname "$0")/.."

if ! git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    echo "check-format: not a git work tree, nothing to compare: skipped"
    exit 0
fi
base=${1:-${KELVRA_FORMAT_BASE:-}}
if [ -z "$base" ]; then
    if git rev-parse -q --verify main > /dev/null && [ "$(git rev-parse HEAD)" != "$(git rev-parse main)" ]; then
        base=$(git merge-base HEAD main)
    elif git rev-parse -q --verify HEAD~1 > /dev/null; then
        base=HEAD~1
    else
        echo "check-format: a single commit and no main to compare it with: skipped"
        exit 0
    fi
fi

# git clang-format formats only the changed lines; --diff shows what it would change instead.
wanted=$(git clang-format --binary clang-format --extensions c,cpp,h,hpp --diff "$base" -- \
    app platform effects glyphs scene library include tools tests bench fuzz examples)
if [[ "$wanted" == diff* ]]; then
    echo "$wanted"
    echo "check-format: the lines above are not laid out as .clang-format says;" \
         "'git clang-format $base' lays them out"
    exit 1
fi
echo "check-format: the changed lines since $(git rev-parse --short "$base") are laid out as .clang-format says"
