#!/usr/bin/env python3
"""The memory kernels on every CPU at once against plain loops on slices of
the same size on the same CPUs, in the same run: each memory_rate.exe gives
the two loops turns in step with the others. First the passes that go
through the slice in order, in each vector set this CPU runs, in bytes
checked a second against half the bytes a plain loop of streaming stores
and loads of that set's width moves; then the pass in a random order of
lines, in lines checked a second against a plain loop that reads and writes
each line once in a random order. Run through bench/memory_rate.sh.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "windows", "bin")
SETS = ["sse2", "avx2", "avx512"]


def run_on_every_cpu(seconds, megabytes, set_name, mode, cpus):
    """Each CPU's line, and the sums of the kernels' and the yardstick's figures."""
    processes = [subprocess.Popen(["wine", os.path.join(BIN, "memory_rate.exe"), str(seconds),
                                   str(cpu), str(megabytes), set_name, mode],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  stdin=subprocess.DEVNULL, text=True) for cpu in cpus]
    lines = [process.communicate()[0].strip() for process in processes]
    kernel = 0.0
    yardstick = 0.0
    for line in lines:
        match = re.search(r"kernel ([0-9.]+) .*\(yardstick ([0-9.]+)\)", line)
        if not match:
            return lines, None, None
        kernel += float(match.group(1))
        yardstick += float(match.group(2))
    return lines, kernel, yardstick


def main():
    seconds = int(sys.argv[1]) if len(sys.argv) > 1 else 30
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    cpus = list(range(os.cpu_count()))
    print(f"Machine: {len(cpus)} logical CPUs; {megabytes} MB a CPU, twice; {seconds} s a figure")
    subprocess.run(["wineserver", "--persistent"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shares = {}
    widest = None
    for set_name in SETS:
        lines, kernel, yardstick = run_on_every_cpu(seconds, megabytes, set_name, "streaming",
                                                    cpus)
        print(f"\nPasses in order, {set_name}:")
        for line in lines:
            print("  " + line)
        if kernel is None:
            continue
        widest = (set_name, kernel, yardstick)
        shares[set_name] = kernel / yardstick
        print(f"  All CPUs: kernels {kernel:.2f} GB/s checked; plain {set_name} loop "
              f"{2 * yardstick:.2f} GB/s moved, half of it {yardstick:.2f} GB/s; "
              f"share {kernel / yardstick:.3f}")
    random = None
    if widest:
        lines, kernel, yardstick = run_on_every_cpu(seconds, megabytes, widest[0], "random", cpus)
        print(f"\nRandom order of lines, {widest[0]}:")
        for line in lines:
            print("  " + line)
        if kernel is not None:
            random = (kernel, yardstick)
            print(f"  All CPUs: kernels {kernel:.2f} M lines/s checked; plain loop "
                  f"{yardstick:.2f} M lines/s read and written; share {kernel / yardstick:.3f}")
    subprocess.run(["wineserver", "--kill"], stderr=subprocess.DEVNULL)
    if not widest:
        print("no figures")
        return 1
    print("\nEach set against its own plain loop: " +
          ", ".join(f"{name} {share:.3f}" for name, share in shares.items()))
    name, kernel, yardstick = widest
    print(f"Passes in order, widest set ({name}): {kernel:.2f} GB/s checked against half of "
          f"{2 * yardstick:.2f} GB/s moved by the widest plain loop: share "
          f"{kernel / yardstick:.3f} (goal >= 0.85)")
    if random:
        print(f"Random order: {random[0]:.2f} M lines/s checked against {random[1]:.2f} M lines/s "
              f"read and written: share {random[0] / random[1]:.3f} (goal >= 0.70)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
