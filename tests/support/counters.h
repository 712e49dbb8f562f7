// SPDX-License-Identifier: GPL-3.0-or-later
// What a process or a thread has cost so far, and what a process holds, from
// the kernel's counters: for the tests and benchmarks that watch idle
// threads, and for those that look for leaks.
#pragma once

#include <string>

// CPU time of this process so far, all threads, in seconds.
double processCpuSeconds();

// Voluntary context switches (the times it went to sleep) of the process or
// thread whose folder under /proc is taskDir, such as "/proc/1234" or
// "/proc/self/task/77"; 0 when it is gone.
long voluntarySwitches(const std::string &taskDir);
// Voluntary context switches of every thread of process pid so far: how often
// it woke up.
long processWakeups(int pid);
// What process pid holds now: its open descriptors, its threads, and its
// resident memory in kB (VmRSS); 0 when it is gone.
int processFds(int pid);
int processThreads(int pid);
long processRssKb(int pid);
