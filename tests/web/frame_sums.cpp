// Prints the checksum of each frame of a show drawn by the native library, for the web player's tests to
// compare the browser's frames with: FNV-1a (32 bits) of the frame's RGBA bytes and whether the show has
// ended after it (1 or 0), one line per frame.
//
//     frame_sums SCENE|--builtin FONT|- SEED FRAMES
//
// FONT "-" draws the scene in its own font. Exits 2 with the library's message when the show cannot open.
#include <kelvra/kelvra.h> // the C interface, as a user's program calls it

#include <cstdint> // the checksum
#include <cstdio>  // the sums, the message
#include <cstdlib> // the numbers of the command line
#include <cstring> // std::strcmp of the arguments
#include <vector>  // the frame's pixels

static std::uint32_t Fnv1a(const uint8_t* Bytes, std::size_t Size) {
    std::uint32_t Hash = 2166136261u;
    for (std::size_t I = 0; I < Size; ++I) Hash = (Hash ^ Bytes[I]) * 16777619u;
    return Hash;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: frame_sums SCENE|--builtin FONT|- SEED FRAMES\n");
        return 2;
    }
    const char* Font = std::strcmp(argv[2], "-") == 0 ? nullptr : argv[2];
    kelvra_show* Show = std::strcmp(argv[1], "--builtin") == 0 ? kelvra_show_open_builtin(Font)
                                                               : kelvra_show_open_file(argv[1], Font);
    if (!Show) {
        std::fprintf(stderr, "%s\n", kelvra_last_error());
        return 2;
    }
    kelvra_show_seed(Show, static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    const int Width = kelvra_show_width(Show), Height = kelvra_show_height(Show);
    std::vector<uint8_t> Pixels(std::size_t(Width) * std::size_t(Height) * 4);
    const long Frames = std::strtol(argv[4], nullptr, 10);
    for (long N = 0; N < Frames; ++N) {
        if (kelvra_show_frame(Show, Pixels.data(), Width, Height, Width * 4) < 0) {
            std::fprintf(stderr, "%s\n", kelvra_last_error());
            return 1;
        }
        std::printf("%08x %d\n", static_cast<unsigned>(Fnv1a(Pixels.data(), Pixels.size())),
                    kelvra_show_ended(Show));
    }
    kelvra_show_free(Show);
    return 0;
}
