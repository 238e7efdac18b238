#!/usr/bin/env python3
"""The vector kernel's throughput as a share of a plain FMA loop of the same
set, on one CPU and then on every CPU at once, each bound to its own: each
vector_rate.exe pairs the kernel's loop with the plain loop in blocks that
take turns. Run through bench/vector_rate.sh.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "windows", "bin")


def run(set_name, seconds, cpus):
    processes = [subprocess.Popen(["wine", os.path.join(BIN, "vector_rate.exe"), set_name,
                                   str(seconds), str(cpu)],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  stdin=subprocess.DEVNULL, text=True) for cpu in cpus]
    lines = [process.communicate()[0].strip() for process in processes]
    shares = []
    for line in lines:
        print("  " + line)
        match = re.search(r"share ([0-9.]+)", line)
        if match:
            shares.append(float(match.group(1)))
    return shares


def main():
    sets = sys.argv[1:] or ["avx512", "avx2", "avx", "sse2"]
    seconds = 60
    cpus = list(range(os.cpu_count()))
    print(f"Machine: {len(cpus)} logical CPUs; a whole {seconds} s each")
    subprocess.run(["wineserver", "--persistent"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    summary = []
    for set_name in sets:
        print(f"\n{set_name}, one CPU:")
        one = run(set_name, seconds, [0])
        if not one:
            print("  (not run here)")
            continue
        print(f"{set_name}, every CPU at once:")
        every = run(set_name, seconds, cpus)
        summary.append((set_name, one[0], min(every) if every else float("nan")))
    print("\nSummary: the kernel's GFLOP/s as a share of the plain loop's (goal >= 0.95)")
    for set_name, one, lowest in summary:
        print(f"  {set_name:7s} one CPU {one:.3f}, every CPU lowest {lowest:.3f}")
    subprocess.run(["wineserver", "--kill"], stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    sys.exit(main())
