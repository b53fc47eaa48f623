#pragma once
// How vertexa-host ends a run that fails, and the texts its messages are made of.
#include <string>

// A command line the host cannot use exits with 2, every other failure with 1.
constexpr int kUsageError = 2;
constexpr int kRunError = 1;

// Removes the render's temporary output, ends a progress bar's line, writes one line
// "vertexa-host: MESSAGE" on standard error and exits with `code`.
[[noreturn]] void fail(int code, const char* format, ...);

std::string utf8(const std::wstring& text);
// A command-line argument as quoted back in a message: cut to a sensible length.
std::string shown(const std::wstring& text);
// The system's words for an error code: "Access denied (error 5)".
std::string systemMessage(unsigned long code);
// The same for the calling thread's last error.
std::string lastSystemMessage();
// Standard error is a console, where a progress bar can be drawn.
bool errorsGoToConsole();
