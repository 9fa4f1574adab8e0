// The progress line.
#include "Progress.h"

#include <unistd.h> // isatty

#include <cstdio>  // the line on stderr
#include <utility> // std::move of the words

TProgress::TProgress(int64_t Total, std::string What, std::string Of)
    : FTotal(Total), FWhat(std::move(What)), FOf(std::move(Of)), FShown(isatty(STDERR_FILENO) == 1),
      FStart(std::chrono::steady_clock::now()) {}

// FWidth is kept, so the first line of the new count still blanks out a longer one left on screen.
void TProgress::Restart(int64_t Total, std::string What, std::string Of) {
    FTotal = Total;
    FWhat = std::move(What);
    FOf = std::move(Of);
    FStart = std::chrono::steady_clock::now();
}

void TProgress::End() {
    if (FShown && FWidth > 0) std::fputc('\n', stderr);
    // With the width at 0, a second End, such as the destructor's, adds no newline, and the next
    // Done draws at once.
    FWidth = 0;
}

void TProgress::Done(int64_t Done) {
    if (!FShown) return;
    using namespace std::chrono;
    const steady_clock::time_point Now = steady_clock::now();
    // The first line and the last frame pass whatever the time; FWidth is 0 until something is
    // shown.
    if (Done < FTotal && FWidth > 0 && Now - FLast < milliseconds(100)) return;
    FLast = Now;
    const double Spent = duration<double>(Now - FStart).count();
    // The mean time per frame so far times the frames left, rounded: 10 of 40 frames in 5 s give
    // 0.5 * 30 + 0.5, cut to 15. Done must not be 0 here, nor FTotal below.
    const auto Left =
        static_cast<int64_t>(Spent / static_cast<double>(Done) * static_cast<double>(FTotal - Done) + 0.5);
    const int64_t Percent = Done * 100 / FTotal;
    Show("kelvra-render: " + FWhat + " " + std::to_string(Done) + " " + FOf + " " + std::to_string(FTotal) +
         " (" + std::to_string(Percent) + " %), " + std::to_string(Left / 60) + ":" +
         (Left % 60 < 10 ? "0" : "") + std::to_string(Left % 60) + " left");
}

void TProgress::Show(const std::string& Line) {
    // A carriage return goes back to the line's start; blanks cover what a longer line left.
    const std::size_t Blanks = FWidth > Line.size() ? FWidth - Line.size() : 0;
    // The empty string padded to Blanks columns prints that many spaces.
    std::fprintf(stderr, "\r%s%*s", Line.c_str(), static_cast<int>(Blanks), "");
    std::fflush(stderr);
    FWidth = Line.size();
}
