// kelvra-frame-time: the time of a frame of the built-in show through the C interface, the whole show
// played into one buffer with only the changed pixels written, as the web module plays it; bench/web.sh
// runs it beside the web module's same loop (bench/web/frame-time.mjs).
//
//     kelvra-frame-time FONT RUNS      prints, for each run, the microseconds a frame took on average
//
// The show is played once untimed first, as the web module's is, whose engine is compiled to its fastest
// only once it has run for a while.
#include <kelvra/kelvra.h> // the C interface, as the web module calls it

#include <chrono>  // the steady clock around each run
#include <cstdio>  // the times, the message
#include <cstdlib> // the number of runs
#include <vector>  // the frame's pixels

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kelvra-frame-time FONT RUNS\n");
        return 2;
    }
    for (long Run = -1, Runs = std::strtol(argv[2], nullptr, 10); Run < Runs; ++Run) {
        kelvra_show* Show = kelvra_show_open_builtin(argv[1]);
        if (!Show) {
            std::fprintf(stderr, "%s\n", kelvra_last_error());
            return 2;
        }
        const int Width = kelvra_show_width(Show), Height = kelvra_show_height(Show);
        std::vector<uint8_t> Pixels(std::size_t(Width) * std::size_t(Height) * 4);
        long Frames = 0;
        const auto Start = std::chrono::steady_clock::now();
        for (; kelvra_show_ended(Show) == 0; ++Frames)
            if (kelvra_show_draw(Show, Pixels.data(), Width, Height, Width * 4, KELVRA_FRAME_CHANGED_ONLY) <
                0)
                return 1;
        const std::chrono::duration<double, std::micro> Took = std::chrono::steady_clock::now() - Start;
        if (Run >= 0) std::printf("%.2f\n", Took.count() / double(Frames));
        kelvra_show_free(Show);
    }
    return 0;
}
