#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// The per-instance update client. It holds the product identity and the result of the
// last release check; the check itself runs only when the user asks for it.
struct OrvaneUpdateClient {
    std::string productName;
    std::string productVersion;
    int32_t buildNumber = 0;
    std::wstring installPath;
    std::atomic<int32_t> status{0}; // read by the top bar; 0 = nothing checked yet

    void initialise(const std::string& name, const std::string& version, int32_t build) {
        productName = name;
        productVersion = version;
        buildNumber = build;
    }
    void shutdown() {}
};
