#pragma once
// Points APPDATA at a fresh temporary folder (or at a folder the caller owns) for as long
// as it lives, so the instances' per-user files never touch the real ones; the previous
// value comes back afterwards.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class ScopedAppData {
  public:
    ScopedAppData() {
        if (const char* value = std::getenv("APPDATA")) previous = value;
        char pattern[] = "/tmp/orvane-stress-XXXXXX";
        if (mkdtemp(pattern)) folder = pattern;
        setenv("APPDATA", folder.c_str(), 1);
        owned = !folder.empty();
    }
    explicit ScopedAppData(const std::filesystem::path& existing) : folder(existing.string()) {
        if (const char* value = std::getenv("APPDATA")) previous = value;
        setenv("APPDATA", folder.c_str(), 1);
    }
    ~ScopedAppData() {
        if (previous)
            setenv("APPDATA", previous->c_str(), 1);
        else
            unsetenv("APPDATA");
        std::error_code ignored;
        if (owned) std::filesystem::remove_all(folder, ignored);
    }
    ScopedAppData(const ScopedAppData&) = delete;
    ScopedAppData& operator=(const ScopedAppData&) = delete;

    const std::string& path() const { return folder; }

  private:
    std::optional<std::string> previous;
    std::string folder;
    bool owned = false; // made here, so removed here
};
