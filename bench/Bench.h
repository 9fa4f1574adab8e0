// What the benchmark families share: the script, the rows of the summary, and their registration.
#pragma once

#include "Scene.h" // the script lines

#include <cstdint> // line counts
#include <string>  // benchmark names and labels
#include <vector>  // the summary's rows

// Every case runs as up to three benchmarks named Key + "/ours", "/sdl2" (where SDL2 was found) and
// "/floor" (memset and memcpy of the same bytes); the summary sets them side by side.
struct TSummaryRow {
    std::string Key, Label;
};
void AddSummaryRow(const std::string& Key, const std::string& Label);

// The growth family runs as "Growth/<lines>" for each of these counts, with a counter "letters" holding
// the letters drawn in one frame.
inline constexpr int32_t GrowthLines[] = {1, 10, 100, 1000};
// The full-script frame runs as FrameKey + "/ours" and so on. Before it times anything, the frame of ours
// counts what CheckedFrames steady-state frames allocate into its counter "allocations", and fails if that
// is not 0.
inline const std::string FrameKey = "Frame";
inline constexpr int32_t CheckedFrames = 100;

// The seven script lines, read from the window once.
const std::vector<TScriptLine>& Script();

void RegisterDrawBenchmarks();
void RegisterFrameBenchmarks();
// The steps of an effect given a duration, skipped and one at a time.
void RegisterPaceBenchmarks();
