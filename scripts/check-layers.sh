#!/usr/bin/env bash
# Fails when an #include points along an arrow the layering does not allow, naming the file and
# line. The arrows point down only:
#   engine        -> engine
#   net/protocol  -> net/protocol
#   net           -> net, engine/core
#   game          -> game, engine, net      (and no cycle between the modules of game/)
#   scenes        -> scenes, game, engine, net
#   apps          -> anything
# tests/, bench/ and fuzz/ sit beside apps and are not checked.
# Usage: scripts/check-layers.sh [ROOT]   (ROOT defaults to the repository)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
exec python3 - "$root" <<'PY'
import os, re, sys

root = sys.argv[1]
ALLOWED = {
    "engine": ("engine/",),
    "net/protocol": ("net/protocol/",),
    "net": ("net/", "engine/core/"),
    "game": ("game/", "engine/", "net/"),
    "scenes": ("scenes/", "game/", "engine/", "net/"),
}
PROJECT = ("engine/", "net/", "game/", "scenes/", "apps/")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCE = (".h", ".hpp", ".cpp", ".cc", ".inl")


def layer_of(path):
    if path.startswith("net/protocol/"):
        return "net/protocol"
    return path.split("/", 1)[0]


def sources():
    for top in ("engine", "net", "game", "scenes", "apps"):
        for dirpath, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d not in ("node_modules", "build"))
            for f in sorted(files):
                if f.endswith(SOURCE):
                    yield os.path.relpath(os.path.join(dirpath, f), root)


def includes(path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as fh:
        for number, line in enumerate(fh, 1):
            m = INCLUDE.match(line)
            if m and m.group(1).startswith(PROJECT):
                yield number, m.group(1)


# A module of game/ is the deepest folder holding a CMakeLists.txt.
game_modules = []
for dirpath, dirs, files in os.walk(os.path.join(root, "game")):
    if "CMakeLists.txt" in files:
        game_modules.append(os.path.relpath(dirpath, root))
game_modules.sort(key=len, reverse=True)


def game_module(path):
    for m in game_modules:
        if path.startswith(m + "/"):
            return m
    return "game"


failures = 0
edges = {}  # game module -> {game module: (file, line, header)}
for path in sources():
    layer = layer_of(path)
    for number, header in includes(path):
        allowed = ALLOWED.get(layer)
        if allowed is not None and not header.startswith(allowed):
            print(f"{path}:{number}: {layer} may not include \"{header}\" "
                  f"({layer} -> {', '.join(a.rstrip('/') for a in allowed)})")
            failures += 1
        if layer == "game" and header.startswith("game/"):
            a, b = game_module(path), game_module(header)
            if a != b:
                edges.setdefault(a, {}).setdefault(b, (path, number, header))

# Cycles between modules of game/: every strongly connected group of more than one module.
index, low, stack, on_stack, groups = {}, {}, [], set(), []


def connect(v):
    index[v] = low[v] = len(index)
    stack.append(v)
    on_stack.add(v)
    for w in sorted(edges.get(v, {})):
        if w not in index:
            connect(w)
            low[v] = min(low[v], low[w])
        elif w in on_stack:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        group = []
        while True:
            w = stack.pop()
            on_stack.discard(w)
            group.append(w)
            if w == v:
                break
        if len(group) > 1:
            groups.append(sorted(group))


for v in sorted(edges):
    if v not in index:
        connect(v)
for group in groups:
    print(f"cycle between the modules of game/: {' <-> '.join(group)}")
    for a in group:
        for b, (path, number, header) in sorted(edges.get(a, {}).items()):
            if b in group:
                print(f"  {path}:{number}: {a} -> {b} (\"{header}\")")
    failures += 1

if failures:
    print(f"check-layers: {failures} arrow(s) the layering does not allow", file=sys.stderr)
    sys.exit(1)
print("check-layers: every include points down")
PY
