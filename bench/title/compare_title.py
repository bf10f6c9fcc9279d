#!/usr/bin/env python3
"""The title workloads in the engine and in the bare SDL2 program, interleaved round by round:
first frame (process start to the first frame presented), peak resident memory and the main
thread's CPU time per frame, as medians with their ranges, and the engine's ratios to the
bare program. In the same rounds the game's real Title, started as the game starts it, against
the bare program's workload 1 (the workload modelled on it). Then the busiest boss frame: the engine playing the second wave of the real Boss
scene, and a bare SDL2 program drawing the same textures with the same draws (recorded from the
engine once, before the rounds). Needs a display (Xvfb works) or SDL_VIDEODRIVER=offscreen.

usage: compare_title.py BUILD_DIR [--rounds N] [--frames N] [--before OTHER_BUILD_DIR]

--before adds the engine of another build (an earlier commit) to every round of the title
workloads, and of the boss frame when that build has it."""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run(command):
    start = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    figures = {}
    for line in proc.stdout:
        if line.strip() == "first-frame":
            figures["first_frame_ms"] = (time.monotonic() - start) * 1000
        else:
            key, _, value = line.partition(" ")
            figures[key] = float(value)
    if proc.wait() != 0 or not {"cpu_ms_per_frame", "peak_rss_mib"} <= figures.keys():
        sys.exit(f"compare_title: {' '.join(command)} failed ({proc.returncode})")
    return figures


def has_real_title(engine):
    """Older builds' engines run the workloads only."""
    with open(engine, "rb") as f:
        return b"--title BUILT_CONTENT" in f.read()


def summary(values):
    return f"{statistics.median(values):8.2f} [{min(values):.2f}-{max(values):.2f}]"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--frames", type=int, default=360)
    parser.add_argument("--before")
    args = parser.parse_args()
    bench = os.path.join(args.build, "bench")
    engine = os.path.join(bench, "zhuxi-title-engine")
    raw = os.path.join(bench, "zhuxi-title-raw")
    with tempfile.TemporaryDirectory(prefix="zhuxi-title-") as work:
        content = os.path.join(work, "content")
        subprocess.check_call([engine, "--prepare", content, os.path.join(args.build, "content")])
        before = os.path.join(args.before, "bench", "zhuxi-title-engine") if args.before else None
        built = os.path.join(args.build, "content")
        titles = [("engine", engine)] + ([("before", before)] if before and has_real_title(before) else [])
        results = {}
        for r in range(args.rounds):
            for workload in (1, 2):
                # Alternate who goes first, so that warm caches favour neither.
                order = [(name, [program, content, str(workload), str(args.frames)])
                         for name, program in [("engine", engine), ("raw", raw)]
                         + ([("before", before)] if before else [])]
                if workload == 1:
                    # The store each one's real Title keeps from round to round: a returning player.
                    order += [("title " + name, [program, "--title", built,
                                                 os.path.join(work, "title-data-" + name),
                                                 str(args.frames)]) for name, program in titles]
                if (r + workload) % 2:
                    order.reverse()
                for name, command in order:
                    got = run(command)
                    for key, value in got.items():
                        results.setdefault((workload, name, key), []).append(value)
    keys = [("first_frame_ms", "first frame (ms)"), ("peak_rss_mib", "peak RSS (MiB)"),
            ("cpu_ms_per_frame", "main-thread CPU per frame (ms)")]
    print(f"\ntitle workloads, {args.rounds} interleaved rounds of {args.frames} frames: "
          "median [range]")
    columns = ["engine", "raw"] + (["before"] if args.before else [])
    heads = {"engine": "engine", "raw": "raw SDL2", "before": "engine before"}
    print(f"{'':34}" + "".join(f"{heads[c]:>28}" for c in columns) + f"{'ratio':>8}"
          + (f"{'before':>8}" if args.before else ""))
    for workload in (1, 2):
        for key, label in keys:
            got = {c: results[(workload, c, key)] for c in columns}
            line = f"WL{workload} {label:30}" + "".join(f"{summary(got[c]):>28}" for c in columns)
            for c in ["engine"] + (["before"] if args.before else []):
                b = statistics.median(got["raw"])
                line += f"{statistics.median(got[c]) / b if b else 0:7.2f}x"
            print(line)
    columns = [c for c in ["title engine", "title before"] if (1, c, "first_frame_ms") in results]
    print(f"\nthe real Title in the same rounds, against the raw SDL2 program's workload 1")
    print(f"{'':34}" + "".join(f"{heads[c.split()[1]]:>28}" for c in columns)
          + f"{'raw SDL2 WL1':>28}{'ratio':>8}" + (f"{'before':>8}" if len(columns) > 1 else ""))
    for key, label in keys:
        b = statistics.median(results[(1, "raw", key)])
        line = f"Title {label:28}" + "".join(f"{summary(results[(1, c, key)]):>28}" for c in columns)
        line += f"{summary(results[(1, 'raw', key)]):>28}"
        for c in columns:
            line += f"{statistics.median(results[(1, c, key)]) / b if b else 0:7.2f}x"
        print(line)
    boss(args, bench)


def boss(args, bench):
    engine = os.path.join(bench, "zhuxi-boss-engine")
    raw = os.path.join(bench, "zhuxi-boss-raw")
    before = os.path.join(args.before, "bench", "zhuxi-boss-engine") if args.before else None
    order = [("engine", engine), ("raw", raw)]
    if before and os.path.exists(before):
        order.append(("before", before))
    content = os.path.join(args.build, "content")
    results = {}
    with tempfile.TemporaryDirectory(prefix="zhuxi-boss-") as draws:
        run([engine, content, str(args.frames), draws])
        for r in range(args.rounds):
            for name, program in (order if r % 2 else list(reversed(order))):
                got = run([program, draws] if name == "raw" else [program, content, str(args.frames)])
                for key, value in got.items():
                    results.setdefault((name, key), []).append(value)
    columns = [name for name, _ in order]
    heads = {"engine": "engine", "raw": "raw SDL2, same draws", "before": "engine before"}
    print(f"\nboss second wave, {args.rounds} interleaved rounds of {args.frames} frames "
          f"({statistics.median(results[('raw', 'draws_per_frame')]):.0f} draws a frame): "
          "median [range]")
    print(f"{'':34}" + "".join(f"{heads[c]:>28}" for c in columns) + f"{'ratio':>8}"
          + (f"{'before':>8}" if "before" in columns else ""))
    for key, label in [("peak_rss_mib", "peak RSS (MiB)"),
                       ("cpu_ms_per_frame", "main-thread CPU per frame (ms)")]:
        got = {c: results[(c, key)] for c in columns}
        line = f"   {label:31}" + "".join(f"{summary(got[c]):>28}" for c in columns)
        for c in [c for c in columns if c != "raw"]:
            b = statistics.median(got["raw"])
            line += f"{statistics.median(got[c]) / b if b else 0:7.2f}x"
        print(line)


if __name__ == "__main__":
    main()
