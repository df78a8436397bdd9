#!/usr/bin/env python3
"""Checks that the source folders form layers: base, then the frame, then
the subsystems, then the DLL. A file may include headers of its own folder
and of folders below it only; subsystems may use each other only along the
edges listed here, so that the graph stays free of cycles."""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src")

# Each folder and the folders it may include from (besides itself).
ALLOWED = {
    "base": set(),
    "frame": {"base"},
    "log": {"base", "frame"},
    "config": {"base", "frame"},
    "process": {"base", "frame", "config", "log"},
    "shell": {"base", "frame"},
    "firewall": {"base", "frame"},
    "env": {"base", "frame"},
    "identity": {"base", "frame"},
    "dll": {"base", "frame", "log", "config", "process", "shell", "firewall", "env", "identity"},
}
# Tools built over the libraries sit at the top beside the DLL.
TOP = {"dll"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z0-9_]+)/')

def main():
    bad = []
    for folder in sorted(os.listdir(ROOT)):
        path = os.path.join(ROOT, folder)
        if not os.path.isdir(path):
            continue
        allowed = ALLOWED.get(folder)
        if allowed is None:
            # A folder not in the table is a top-level tool: it may use any
            # library but the DLL, and nothing may use it.
            allowed = set(ALLOWED) - TOP
            TOP.add(folder)
        for dirpath, _, files in os.walk(path):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                file = os.path.join(dirpath, name)
                with open(file, encoding="utf-8", errors="replace") as f:
                    for n, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        used = m.group(1)
                        if used == folder or not os.path.isdir(os.path.join(ROOT, used)):
                            continue
                        if used not in allowed:
                            bad.append(f"{os.path.relpath(file, ROOT)}:{n}: {folder} may not use {used}")
    for folder in TOP:
        for other in ALLOWED:
            if folder in ALLOWED[other] and other != folder:
                bad.append(f"{other} may not be allowed to use the top-level {folder}")
    for b in bad:
        print(b)
    if bad:
        sys.exit(1)
    print("layers: ok")

if __name__ == "__main__":
    main()
