#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder its own folder
may not use. The table below is the one docs/ARCHITECTURE.md shows; a new
folder, or a new right for an old one, is one line here.

    scripts/check_layers.py [source root]

Prints one line per crossing and exits 1 when there is any.
"""
import os
import re
import sys

# Folder -> the folders it may include from (besides itself). The lower a
# folder sits, the fewer it may reach; nothing may reach upwards.
LAYERS = {
    "base": [],
    "res": [],
    "platform": ["base"],
    "app": ["base", "platform", "res"],
    "codecs": ["base"],
    "media": ["base", "platform", "codecs"],
    "transport": ["base", "platform"],
    "account": ["base", "app"],
    "cloud": ["base", "platform", "app", "account", "media"],
    "device": ["base", "platform", "app", "res", "codecs", "media", "transport", "account", "cloud"],
    # Qt's half of the platform layer implements the media code's windows.
    "platform/qt": ["base", "platform", "media"],
    # The simulated cloud speaks the cameras' protocol, so it reads device/'s
    # wire formats; it never reaches the viewer or the account client.
    "sim": ["base", "platform", "app", "codecs", "media", "transport", "device"],
    "ui": ["base", "platform", "platform/qt", "app", "res", "media", "account", "cloud", "device"],
    # The viewer's executable also runs the simulated cloud for --demo.
    "ui/main": ["base", "platform", "platform/qt", "app", "res", "media", "account", "cloud",
                "device", "ui", "sim"],
    "tools": ["base", "platform", "platform/qt", "app", "res", "codecs", "media", "account",
              "cloud", "device"],
}
# Tests, benchmarks and fuzz drivers may use everything.
FREE = ("tests", "bench", "fuzz")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    """The most specific table row a path (relative to the root) falls in."""
    parts = path.split("/")
    for depth in (2, 1):
        key = "/".join(parts[:depth])
        if len(parts) > depth and key in LAYERS:
            return key
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.abspath(root)
    bad = []
    for top in sorted(os.listdir(root)):
        if top in FREE or top.startswith(".") or top == "build":
            continue
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".h", ".cpp", ".c", ".cc")):
                    continue
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root)
                own = layer_of(rel)
                if own is None:
                    continue
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m or "/" not in m.group(1):
                            continue
                        target = layer_of(m.group(1))
                        if target is None or target == own or target in LAYERS[own]:
                            continue
                        # A sub-layer may use its parent folder's other files
                        # only where the table says so; the parent never its child.
                        bad.append(f"{rel}:{number}: {own} may not include {m.group(1)} ({target})")
    for line in bad:
        print(line)
    if bad:
        print(f"check_layers: {len(bad)} include(s) cross a layer the table does not allow")
        return 1
    print("check_layers: every include keeps to its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
