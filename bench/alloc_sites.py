#!/usr/bin/env python3
"""Groups the allocation stacks a benchmark prints with BV_ALLOC_TRACE by where
they come from in the game's own code.

    BV_ALLOC_TRACE=100000 build/real_play_bench sweep 2>trace.txt >/dev/null
    bench/alloc_sites.py build/real_play_bench [FRAMES] < trace.txt

Each stack is put in game terms with addr2line (the benchmark is linked
statically with the game): the first frame outside the allocator and the C++
library is the site, followed by its callers (FRAMES game frames in all,
default 3). Prints, per site, the
calls and the games ("=== level N" headers of a sweep) they came from, the
most calls first.
"""
import collections
import re
import subprocess
import sys

FRAME = re.compile(r"^(?P<obj>[^(\[]+)\((?P<sym>[^)+]*)(?:\+(?P<off>0x[0-9a-f]+))?\)\s*\[(?P<addr>0x[0-9a-f]+)\]")
# Frames that say nothing about who asked: the allocator, the C++ library's
# containers and strings, and the counting hook itself.
NOISE = re.compile(
    r"^(malloc|calloc|realloc|memalign|posix_memalign|aligned_alloc|operator new|"
    r"bench::|std::|__gnu_cxx::|void std::|__libc|_Znwm|_Znam|\?\?)"
)


def symbolise(binary, addresses):
    """Each address's frames, innermost first: inlined calls become frames of their own."""
    if not addresses:
        return {}
    out = subprocess.run(
        ["addr2line", "-a", "-i", "-f", "-C", "-e", binary] + [hex(a) for a in addresses],
        capture_output=True, text=True, check=False,
    ).stdout.splitlines()
    names = {}
    current = None
    i = 0
    while i < len(out):
        line = out[i]
        if re.fullmatch(r"0x[0-9a-f]+", line):
            current = names.setdefault(int(line, 16), [])
            i += 1
            continue
        func = line
        where = out[i + 1] if i + 1 < len(out) else "??:0"
        where = re.sub(r".*/(src|bench|tests|platform)/", r"\1/", where.split(" ")[0])
        if current is not None:
            current.append((func, where))
        i += 2
    return names


def short(func):
    """The function's name without its namespace noise and parameters."""
    func = func.replace("(anonymous namespace)::", "")
    depth = 0
    for i, ch in enumerate(func):
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif ch == "(" and depth == 0 and i > 0:
            return func[:i]
    return func


def main():
    if len(sys.argv) not in (2, 3):
        print("usage: alloc_sites.py BINARY [CALLERS] < stacks", file=sys.stderr)
        return 2
    binary = sys.argv[1]
    depth = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    game = "the run"
    stacks = []  # (game, [(obj, sym, off, addr)])
    current = None
    for line in sys.stdin:
        line = line.rstrip("\n")
        if line.startswith("=== "):
            game = line[4:]
            continue
        if line == "--- allocation":
            current = []
            stacks.append((game, current))
            continue
        m = FRAME.match(line)
        if m and current is not None:
            current.append((m["obj"], m["sym"], int(m["off"], 16) if m["off"] else 0, int(m["addr"], 16)))
    # The binary's load address, from any frame given as an offset alone.
    bases = set()
    for _, frames in stacks:
        for obj, sym, off, addr in frames:
            if obj.endswith(binary.split("/")[-1]) and not sym and off:
                bases.add(addr - off)
    wanted = set()
    for _, frames in stacks:
        for obj, sym, off, addr in frames:
            if obj.endswith(binary.split("/")[-1]):
                for base in bases:
                    wanted.add(addr - base - 1)  # the call, not the return address
    names = symbolise(binary, sorted(wanted))
    sites = collections.Counter()
    games = collections.defaultdict(collections.Counter)
    for g, frames in stacks:
        chain = []
        for obj, sym, off, addr in frames:
            if not obj.endswith(binary.split("/")[-1]):
                chain.append((sym or obj.split("/")[-1], ""))
                continue
            hit = None
            for base in bases:
                if addr - base - 1 in names:
                    hit = names[addr - base - 1]
            chain.extend(hit or [(sym, "")])
        own = [c for c in chain if not NOISE.match(c[0])]
        key = " <- ".join(f"{short(f)} ({w})" for f, w in own[:depth]) or "(no game frame)"
        sites[key] += 1
        games[key][g] += 1
    for key, n in sites.most_common():
        top = ", ".join(f"{g} {c}" for g, c in games[key].most_common(6))
        more = len(games[key]) - 6
        print(f"{n:7d}  {key}\n         in {top}{f' and {more} more' if more > 0 else ''}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
