#!/usr/bin/env python3
"""CPU share and loop rate of the load kernel under Wine, with references.

Measures whole processes as the operating system accounts them: user plus
system time of the process (and anything it waited for) over its wall time
from start to exit, taken from wait4(). Run through bench/kernel_load.sh.
"""
import os
import re
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "windows", "bin")
NATIVE = os.path.join(ROOT, "build", "bench-native", "bench")


def run_measured(commands):
    """Starts the commands together; returns (cpu seconds, wall seconds, output) each."""
    started = []
    for command in commands:
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   stdin=subprocess.DEVNULL, text=True)
        started.append((process, time.monotonic()))
    results = []
    for process, start in started:
        output = process.stdout.read()
        _, _, usage = os.wait4(process.pid, 0)
        process.returncode = 0
        wall = time.monotonic() - start
        results.append((usage.ru_utime + usage.ru_stime, wall, output.strip()))
    return results


def wineserver_cpu():
    """CPU seconds the wineserver has used so far (it serves every Wine process)."""
    total = 0.0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        with open(f"/proc/{pid}/comm") as comm:
            if comm.read().startswith("wineserver"):
                total += (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return total


def kernels(count):
    """Shares of one CPU of `count` kernels run side by side for a whole minute."""
    names = ["vorlak1.exe", "vorlak2.exe"][:count]
    server_before = wineserver_cpu()
    results = run_measured([["wine", os.path.join(BIN, name), "-1"] for name in names])
    server = wineserver_cpu() - server_before
    for name, (cpu, w, _) in zip(names, results):
        print(f"  {name}: {cpu:6.2f} s CPU over {w:6.2f} s = {100 * cpu / w:6.2f}% of one CPU")
    print(f"  (the wineserver meanwhile: {server:.2f} s CPU)")
    # Each kernel over its own run: the two may end one 3-second check apart.
    return sum(cpu / w for cpu, w, _ in results)


def stress_ng(count, seconds):
    """CPUs used by stress-ng's CPU stressor with `count` workers."""
    (cpu, wall, _), = run_measured([["stress-ng", "--cpu", str(count), "--timeout",
                                     f"{seconds}s", "--quiet"]])
    print(f"  stress-ng --cpu {count}: {cpu:6.2f} s CPU over {wall:6.2f} s")
    return cpu / wall


def passes(text):
    match = re.search(r"([0-9]+) passes/s", text)
    return int(match.group(1)) if match else 0


def main():
    print(f"Machine: {os.cpu_count()} logical CPUs; {subprocess.run(['wine', '--version'], capture_output=True, text=True).stdout.strip()}")
    subprocess.run(["wineserver", "--persistent"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wine", "cmd.exe", "/c", "exit"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # Whole 1-minute runs, each beside stress-ng's for the same minute on
    # the same machine in the same run.
    shares = {}
    for count in (1, 2):
        print(f"\n{count} kernel(s) side by side, a whole 1-minute run (-1):")
        ours = kernels(count)
        print("Reference, for the same length:")
        theirs = stress_ng(count, 60)
        shares[count] = (ours, theirs)

    print("\nSieve passes, paired: the kind of loop takes turns every 100 ms in one process")
    (_, _, loop), = run_measured([["wine", os.path.join(BIN, "kernel_loop_rate.exe"), "30", "100"]])
    print("\n".join("  " + line for line in loop.splitlines()))
    (_, _, native), = run_measured([[os.path.join(NATIVE, "sieve_rate"), "10"]])
    print(f"  bare sieve native on Linux, for reference: {passes(native):,} passes/s")

    print("\nSummary")
    for count, (ours, theirs) in shares.items():
        print(f"  {count} CPU(s) loaded: kernels {ours:.3f} CPUs, stress-ng {theirs:.3f} CPUs,"
              f" ratio {ours / theirs:.3f}")
    ratio = re.search(r"paired ratio loop/bare: ([0-9.]+)", loop)
    print(f"  kernel loop over bare sieve, paired: {ratio.group(1) if ratio else '?'}")
    subprocess.run(["wineserver", "--kill"], stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    sys.exit(main())
