#!/usr/bin/env python3
"""Fails when a .cpp file of the source tree is compiled by no target.

Sources are listed by name in each folder's CMakeLists.txt; a file added without its line
would otherwise drop out of the build silently (a test file most of all).
usage: check_sources_built.py <source dir> <compile_commands.json>
"""
import json
import os
import sys


def source_files(root):
    for directory, subdirs, files in os.walk(root):
        # Build trees (in or beside the checkout) and hidden folders hold no sources of ours.
        subdirs[:] = [d for d in subdirs if not d.startswith((".", "build"))
                      and not os.path.exists(os.path.join(directory, d, "CMakeCache.txt"))]
        for name in files:
            if name.endswith(".cpp"):
                yield os.path.realpath(os.path.join(directory, name))


def main():
    root, commands = sys.argv[1], sys.argv[2]
    with open(commands) as f:
        built = {os.path.realpath(os.path.join(entry["directory"], entry["file"])) for entry in json.load(f)}
    missing = sorted(os.path.relpath(path, root) for path in source_files(root) if path not in built)
    for path in missing:
        print(f"{path} is compiled by no target: list it in its folder's CMakeLists.txt")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
