#pragma once
// The fields of a /proc/PID/stat text the editor benchmarks read: the process's name, its
// parent and its user plus system clock ticks. The same on Linux and under Wine (which
// shows Linux's /proc as Z:\proc).
#include <cstdio>
#include <cstring>
#include <string>

// False for a text that is not a stat line.
inline bool parseProcStat(const char* text, long& parent, double& ticks, std::string& name) {
    const char* open = std::strchr(text, '(');
    const char* close = std::strrchr(text, ')');
    if (!open || !close) return false;
    name.assign(open + 1, close);
    char state = 0;
    long ppid = 0;
    unsigned long long utime = 0, stime = 0;
    // After the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt
    // utime stime.
    if (std::sscanf(close + 2, "%c %ld %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &state,
                    &ppid, &utime, &stime) != 4)
        return false;
    parent = ppid;
    ticks = double(utime + stime);
    return true;
}
