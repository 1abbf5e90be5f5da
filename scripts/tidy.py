#!/usr/bin/env python3
"""Runs clang-tidy (the checks of .clang-tidy) over every translation unit of our own
in a build's compile_commands.json; exits 1 on any finding. Called by scripts/tidy.sh.

A unit that passed is remembered in a cache outside the tree, under a key made of
everything clang-tidy reads for it: the clang-tidy program and its LLVM libraries,
every .clang-tidy above the source, the compile command, and the path and bytes of
every file the unit includes (as clang-scan-deps finds them, with clang's own driver).
The same key again means the same input, so the unit passes again without a run.
Units with findings are never remembered: they run every time.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

# Our own code; everything else in the database (moc, rcc, autogen) is generated.
MODULES = ("core", "translit", "text", "storage", "models", "network", "update", "app",
           "updater", "server", "tools", "tests", "bench")
TIDY_ARGS = ["--quiet"]
# Bump when the way a unit is checked or keyed changes.
KEY_FORMAT = "ravsal-tidy 1"


def own_units(database, root, build):
    """The entries of the database whose source file is ours, in the database's order."""
    modules = re.compile(re.escape(root + os.sep) + "(" + "|".join(MODULES) + ")" + re.escape(os.sep))
    units = []
    for entry in database:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if path.startswith(build + os.sep) or "_autogen" + os.sep in path:
            continue
        if modules.match(path):
            units.append(dict(entry, file=path))
    return units


def file_digest(path, memo):
    if path not in memo:
        h = hashlib.sha256()
        try:
            with open(path, "rb") as f:
                for block in iter(lambda: f.read(1 << 20), b""):
                    h.update(block)
            memo[path] = h.hexdigest()
        except OSError:
            memo[path] = "missing"
    return memo[path]


def tool_digest(tidy):
    """The clang-tidy program, its version and the clang/LLVM libraries it loads."""
    binary = os.path.realpath(shutil.which(tidy) or tidy)
    version = subprocess.run([binary, "--version"], capture_output=True, text=True).stdout
    libs = subprocess.run(["ldd", binary], capture_output=True, text=True).stdout
    paths = [binary] + sorted(os.path.realpath(m) for m in re.findall(r"=> (\S+)", libs)
                              if re.search(r"clang|LLVM", os.path.basename(m)))
    h = hashlib.sha256((KEY_FORMAT + "\n" + version + "\n" + " ".join(TIDY_ARGS)).encode())
    memo = {}
    for p in paths:
        h.update(("\n" + p + " " + file_digest(p, memo)).encode())
    return binary, h.hexdigest()


def config_digest(source, memo):
    """Every .clang-tidy or _clang-tidy from the source's folder up to the file system's root."""
    h = hashlib.sha256()
    folder = os.path.dirname(source)
    while True:
        for name in (".clang-tidy", "_clang-tidy"):
            candidate = os.path.join(folder, name)
            if os.path.isfile(candidate):
                h.update((candidate + " " + file_digest(candidate, memo) + "\n").encode())
        parent = os.path.dirname(folder)
        if parent == folder:
            return h.hexdigest()
        folder = parent


def parse_make_deps(text):
    """clang-scan-deps' make rules: {target: [prerequisites]}."""
    rules = {}
    joined = text.replace("\\\n", " ")
    for line in joined.splitlines():
        if ":" not in line:
            continue
        # A target is the first word; paths with spaces are escaped as "\ ".
        target, _, rest = line.partition(": ")
        words = [w.replace("\\ ", " ") for w in re.findall(r"(?:\\ |\S)+", rest)]
        rules[target.replace("\\ ", " ")] = words
    return rules


def scan_dependencies(units, jobs):
    """{index of unit: [included files]} for every unit clang-scan-deps could read."""
    scan = next((t for t in ("clang-scan-deps-14", "clang-scan-deps") if shutil.which(t)), None)
    if scan is None:
        return {}
    with tempfile.TemporaryDirectory() as tmp:
        # Each unit gets an output name of its own, so that its rule can be told from the others.
        entries = []
        for i, entry in enumerate(units):
            args = list(entry.get("arguments") or shlex.split(entry["command"]))
            if "-o" in args:
                args[args.index("-o") + 1] = "unit%d.o" % i
            else:
                args += ["-o", "unit%d.o" % i]
            entries.append({"directory": entry["directory"], "file": entry["file"], "arguments": args})
        db = os.path.join(tmp, "compile_commands.json")
        with open(db, "w") as f:
            json.dump(entries, f)
        result = subprocess.run([scan, "--compilation-database=" + db, "-j", str(jobs)],
                                capture_output=True, text=True)
    rules = parse_make_deps(result.stdout)
    deps = {}
    for i in range(len(units)):
        words = rules.get("unit%d.o" % i)
        if words:
            deps[i] = [os.path.normpath(os.path.join(units[i]["directory"], w)) for w in words]
    return deps


def unit_key(entry, deps, tool, memo):
    h = hashlib.sha256(tool.encode())
    h.update(("\n" + config_digest(entry["file"], memo)).encode())
    command = entry.get("arguments") or shlex.split(entry["command"])
    h.update(("\n" + entry["directory"] + "\n" + "\0".join(command) + "\n").encode())
    for path in sorted(set(deps)):
        h.update((path + " " + file_digest(path, memo) + "\n").encode())
    return h.hexdigest()


def forget_unused(cache, days=30):
    """Drops the keys of units that have not passed or been looked up for `days` days."""
    limit = time.time() - days * 86400
    for name in os.listdir(cache):
        path = os.path.join(cache, name)
        if os.path.getmtime(path) < limit:
            os.remove(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("build")
    parser.add_argument("--tidy", default="clang-tidy")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--cache", default="", help="folder of the passed units' keys; empty: no cache")
    options = parser.parse_args()

    started = time.monotonic()
    root = os.path.realpath(options.root)
    build = os.path.realpath(options.build)
    with open(os.path.join(build, "compile_commands.json")) as f:
        units = own_units(json.load(f), root, build)
    if not units:
        print("tidy: no translation unit of ours in %s/compile_commands.json" % build, file=sys.stderr)
        return 2

    binary, tool = tool_digest(options.tidy)
    keys = {}
    deps = {}
    if options.cache:
        os.makedirs(options.cache, exist_ok=True)
        deps = scan_dependencies(units, options.jobs)
        memo = {}
        for i, entry in enumerate(units):
            if i in deps:
                keys[i] = unit_key(entry, deps[i], tool, memo)

    def passed_before(i):
        return i in keys and os.path.exists(os.path.join(options.cache, keys[i]))

    # One entry a run: clang-tidy given the source file alone would check every
    # command the database has for it, so it gets a database of that one entry.
    tmp = tempfile.TemporaryDirectory()

    def check(i):
        entry = units[i]
        folder = os.path.join(tmp.name, str(i))
        os.makedirs(folder)
        with open(os.path.join(folder, "compile_commands.json"), "w") as f:
            json.dump([entry], f)
        result = subprocess.run([binary, "-p", folder] + TIDY_ARGS + [entry["file"]],
                                capture_output=True, text=True)
        return i, result

    todo = [i for i in range(len(units)) if not passed_before(i)]
    for i in keys:
        if i not in todo:
            os.utime(os.path.join(options.cache, keys[i]))
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        for i, result in pool.map(check, todo):
            # A finding fails the unit even if .clang-tidy stops making warnings errors.
            if result.returncode == 0 and not re.search(r": (warning|error): ", result.stdout):
                # Remembered only if nothing it read changed while it ran.
                if i in keys and unit_key(units[i], deps[i], tool, {}) == keys[i]:
                    open(os.path.join(options.cache, keys[i]), "w").close()
                continue
            failed.append(units[i]["file"])
            sys.stdout.write(result.stdout)
            # clang-tidy counts the warnings it suppressed (Qt's headers) even with --quiet.
            sys.stderr.write(re.sub(r"(?m)^\d+ warnings? (and \d+ errors? )?generated\.\n", "", result.stderr))
            sys.stdout.flush()
    tmp.cleanup()
    if options.cache:
        forget_unused(options.cache)

    print("tidy: %d units, %d checked, %d passed before, %d with findings, %.0f s"
          % (len(units), len(todo), len(units) - len(todo), len(failed), time.monotonic() - started),
          file=sys.stderr)
    for path in failed:
        print("tidy: findings in " + os.path.relpath(path, root), file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
