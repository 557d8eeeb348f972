#!/usr/bin/env python3
"""Fails when a .cpp file of the source tree is compiled by no target.

Sources are listed by name in each folder's CMakeLists.txt; a file added without its line
would otherwise drop out of the build silently (a test file most of all). In a unity build
(PULSMARK_UNITY) the compiled files are CMake's batches, which include the sources by path.
usage: check_sources_built.py <source dir> <compile_commands.json>
"""
import json
import os
import re
import sys

UNITY_SOURCE = re.compile(r"unity_\d+_cxx\.cxx$")
UNITY_INCLUDE = re.compile(r'^#include "(.+)"$', re.MULTILINE)


def source_files(root):
    for directory, subdirs, files in os.walk(root):
        # Build trees (in or beside the checkout) and hidden folders hold no sources of ours.
        subdirs[:] = [d for d in subdirs if not d.startswith((".", "build"))
                      and not os.path.exists(os.path.join(directory, d, "CMakeCache.txt"))]
        for name in files:
            if name.endswith(".cpp"):
                yield os.path.realpath(os.path.join(directory, name))


def compiled_sources(path):
    """The file itself, or the sources that a unity batch includes."""
    if not UNITY_SOURCE.search(path):
        return [path]
    with open(path) as f:
        return [os.path.realpath(source) for source in UNITY_INCLUDE.findall(f.read())]


def main():
    root, commands = sys.argv[1], sys.argv[2]
    with open(commands) as f:
        entries = json.load(f)
    built = {source for entry in entries
             for source in compiled_sources(os.path.realpath(os.path.join(entry["directory"], entry["file"])))}
    missing = sorted(os.path.relpath(path, root) for path in source_files(root) if path not in built)
    for path in missing:
        print(f"{path} is compiled by no target: list it in its folder's CMakeLists.txt")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
