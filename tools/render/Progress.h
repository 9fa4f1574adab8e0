// Progress on stderr as curl and wget show it: one line rewritten in place, and only on a terminal.
#pragma once

#include <chrono>  // the time taken so far, for the time left
#include <cstddef> // the length of the last line written
#include <cstdint> // frame counts
#include <string>  // the line

class TProgress {
public:
    // Shows nothing unless stderr is a terminal. The line reads "kelvra-render: What N Of Total (P %), ...".
    explicit TProgress(int64_t Total, std::string What = "frame", std::string Of = "of");
    // Ends the line, when one was shown.
    ~TProgress() { End(); }
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    // Counts anew to another total, on the same line.
    void Restart(int64_t Total, std::string What = "frame", std::string Of = "of");
    // Done of the total frames are drawn and encoded: rewrites the line at most ten times a second, and at
    // the last frame.
    void Done(int64_t Done);
    // Ends the line now, when one is shown, so that a message may follow it.
    void End();

private:
    void Show(const std::string& Line);

    int64_t FTotal;
    std::string FWhat, FOf;
    bool FShown;
    std::chrono::steady_clock::time_point FStart;
    std::chrono::steady_clock::time_point FLast;
    std::size_t FWidth = 0; // of the line on screen, which a shorter one must cover
};
