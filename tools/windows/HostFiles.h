#pragma once
// vertexa-host's files: an output that would replace the input or the plug-in is refused, an
// input is read whole, and a render is written under a temporary name.
#include "tools/windows/HostOptions.h"
#include <cstdint>
#include <string>
#include <vector>

// Fails when --out is the input or the plug-in, under whatever spelling or link.
void refuseOverwritingInputs(const Options& o);

// Answers false with the system's reason in `error`.
bool readFileBytes(const std::wstring& path, std::vector<uint8_t>& bytes, std::string& error);

// The render is written under a temporary name beside the output and moved over it only
// when complete, so a failed render leaves neither a partial file nor a damaged old one.
// One at a time; a failure writing ends the host.
struct OutputFile {
    std::wstring finalPath;

    void open(const std::wstring& path);
    void write(const std::vector<uint8_t>& bytes);
    void commit();
};

// Closes and removes the temporary of a render not yet committed; every failure exit
// calls it.
void removePartialOutput();
