// Writes the frames of a scene as PNG files through libkelvra's C++ interface: as many as kelvra-render
// writes for it, the show's length.
// Usage: png-frames SCENE FOLDER [SEED]   (FOLDER/frame_00001.png, ..., as kelvra-render names them; the
// folder is made if it is not there)
#include <kelvra/kelvra.hpp> // the show
#include <png.h>             // libpng's simplified writer

#include <cstdio>     // messages and the frames' names
#include <filesystem> // the folder, made where it is missing, and the frames' paths in it
#include <string>     // the seed
#include <vector>     // the frame's pixels

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return std::fprintf(stderr, "usage: %s SCENE FOLDER [SEED]\n", argv[0]), 2;
    try {
        kelvra::Show Show = kelvra::Show::FromFile(argv[1]);
        if (argc == 4) Show.Seed(static_cast<uint32_t>(std::stoul(argv[3])));
        const std::filesystem::path Folder = argv[2];
        std::error_code Error;
        std::filesystem::create_directories(Folder, Error);
        if (Error) return std::fprintf(stderr, "%s: %s\n", argv[2], Error.message().c_str()), 1;
        const int Width = Show.Width(), Height = Show.Height();
        std::vector<uint8_t> Rgba(size_t(Width) * Height * 4);
        for (int64_t Frame = 1, Length = Show.Length(); Frame <= Length; ++Frame) {
            Show.Frame(Rgba.data(), Width, Height, Width * 4);
            char Name[32];
            std::snprintf(Name, sizeof Name, "frame_%05lld.png", static_cast<long long>(Frame));
            png_image Image{};
            Image.version = PNG_IMAGE_VERSION, Image.width = Width, Image.height = Height;
            Image.format = PNG_FORMAT_RGBA;
            const std::string Path = (Folder / Name).string();
            if (!png_image_write_to_file(&Image, Path.c_str(), 0, Rgba.data(), Width * 4, nullptr))
                return std::fprintf(stderr, "%s: %s\n", Path.c_str(), Image.message), 1;
        }
    } catch (const kelvra::Error& Failure) {
        return std::fprintf(stderr, "%s\n", Failure.what()), 2;
    }
}
