#!/usr/bin/env python3
"""Removes what a tool wrote into a scratch folder, so that the next timed run
starts as the first run over an invoice does: with no earlier outputs to
replace. Keeps the inputs (names ending in SUFFIX) and the benchmark's own
files.

Usage: clean_outputs.py SCRATCH SUFFIX [KEEP...]"""
import os
import shutil
import sys

OWN = {".loop.sh", ".hyperfine.json", ".time-report"}


def main():
    scratch, suffix, keep = sys.argv[1], sys.argv[2], set(sys.argv[3:]) | OWN
    for name in os.listdir(scratch):
        path = os.path.join(scratch, name)
        if name in keep or (name.endswith(suffix) and os.path.isfile(path)):
            continue
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.unlink(path)


if __name__ == "__main__":
    main()
