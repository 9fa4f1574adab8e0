// Eases: how an effect given a number of frames spreads its steps over them, as CSS's timing curves do.
#pragma once

#include <cstdint>     // the eases' codes
#include <optional>    // a name that is no ease's
#include <span>        // the names, for messages
#include <string_view> // names as scene files give them

enum class TEase : uint8_t { Linear, In, Out, InOut };

// The share of the way done at X, the share of the time gone, both 0 to 1: CSS's cubic-bezier curves
// linear (0, 0, 1, 1), ease-in (0.42, 0, 1, 1), ease-out (0, 0, 0.58, 1) and ease-in-out (0.42, 0, 0.58, 1).
// Exactly 0 at 0 and 1 at 1, and never falling.
double Eased(TEase Ease, double X);

// "linear", "ease-in", "ease-out", "ease-in-out".
std::string_view EaseName(TEase Ease);
std::optional<TEase> FindEase(std::string_view Name);
std::span<const std::string_view> EaseNames();
