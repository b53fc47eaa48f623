#pragma once
// vertexa-host's command line: what it asks for, read and checked before anything is loaded.
#include "tools/common/ToolLimits.h"
#include "tools/common/WavFile.h"
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The rate of a generated signal or a bench without --rate.
constexpr int32_t kDefaultRate = 48000;
constexpr double kDefaultBenchSeconds = 20.0;
constexpr double kMinBenchSeconds = 0.1;
constexpr double kMaxBenchSeconds = 3600.0;

// One step of the sound the plug-in starts from, taken in command-line order: --program
// selects a factory program; --state and --preset-file hand over a state text the way a
// host restores a project.
struct PresetStep {
    int32_t program = -1;  // -1: a state text
    std::string stateText; // UTF-8, as the plug-in's chunk takes it
    bool fromFile = false; // --preset-file: a refusal is a failure of the run, not of usage
    std::wstring given;    // the argument, for messages
};

struct Options {
    std::wstring pluginPath;
    bool list = false;
    bool quiet = false;
    std::vector<PresetStep> presetSteps; // in command-line order, before every --param
    std::vector<std::pair<std::wstring, std::wstring>> params; // parameter, value as given
    std::wstring inPath;
    double generateSeconds = 0.0;
    std::wstring outPath;
    WavSampleFormat outFormat = WavSampleFormat::Float32;
    double tailSeconds = 0.0;
    int32_t rate = 0; // 0: not given
    int32_t block = kToolDefaultBlock;
    double benchSeconds = 0.0; // 0: no bench

    bool renders() const { return !inPath.empty() || generateSeconds > 0.0; }
};

// The options, or the end of the run: --help prints the usage, a bad command line fails.
Options parseOptions(int argc, wchar_t** argv);

// Whole texts only: "12x" is no number.
bool parseNumber(const wchar_t* text, double& value);
bool parseInteger(const wchar_t* text, int32_t& value);
