#!/usr/bin/env python3
# Compiles again every translation unit of the build under one folder of the tree, with another compiler or
# more flags than the build's, as the build's own commands (compile_commands.json) give them: so that a file
# that only GCC takes, or a warning the build lets pass, fails a test rather than a user's build.
# Usage: recompile.py COMPILE_COMMANDS FOLDER COMPILER [FLAG...]
import json
import shlex
import subprocess
import sys


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: recompile.py COMPILE_COMMANDS FOLDER COMPILER [FLAG...]")
    commands, folder, compiler, flags = sys.argv[1], sys.argv[2].rstrip("/") + "/", sys.argv[3], sys.argv[4:]
    with open(commands, encoding="utf-8") as file:
        entries = [e for e in json.load(file) if e["file"].startswith(folder) and "_autogen/" not in e["file"]]
    # A folder that holds none would pass without compiling anything.
    if not entries:
        sys.exit(f"recompile.py: error: the build compiles nothing under {folder}")
    failed = 0
    for entry in entries:
        words = shlex.split(entry["command"])
        # The build's compiler gives way to COMPILER, its object to /dev/null; the rest stays as it was.
        out = words.index("-o")
        words = [compiler] + words[1:out] + ["-o", "/dev/null"] + words[out + 2:] + flags
        try:
            run = subprocess.run(words, cwd=entry["directory"], capture_output=True, text=True)
        except FileNotFoundError:
            sys.exit(f"recompile.py: error: no {compiler} on PATH (scripts/setup.sh test installs it)")
        if run.returncode != 0 or run.stderr:
            failed += 1
            print(f"FAIL: {compiler} {' '.join(flags)}: {entry['file']}\n{run.stderr}")
    print(f"{len(entries) - failed} of {len(entries)} under {folder} compile with {compiler} {' '.join(flags)}")
    sys.exit(1 if failed else 0)


main()
