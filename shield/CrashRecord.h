#pragma once
#include <cstddef>
#include <cstdint>

// The text of one crash-log record and the log's location, kept free of any platform
// call so they can be checked anywhere.

constexpr size_t kShieldPathCapacity = 260; // UTF-16 units, terminator included

// "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)" and so on; "UNKNOWN_EXCEPTION" otherwise.
const char* shieldExceptionName(uint32_t code);

// Writes the seven-line record (blank line included) into `out`; answers the length, or
// 0 when it does not fit.
size_t formatShieldRecord(char* out, size_t capacity, const char* localTime, const char* component,
                          uint32_t code, uint64_t address, uint32_t threadId);

// Composes "<appData>\OrvaneAudio", "...\CrashReports" and "...\host_shield_log.txt"
// into the three buffers (kShieldPathCapacity units each). Answers false, leaving the
// paths unusable, when any of them would not fit: the record is then skipped rather
// than written to a cut-off path.
bool composeShieldPaths(const wchar_t* appData, wchar_t* productFolder, wchar_t* reportFolder,
                        wchar_t* logFile);
