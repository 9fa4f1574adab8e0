// Writes the generated BMP files, good and broken, into a folder: the seed corpus of the loader's fuzz
// target.
#include "platform/BmpCorpus.h" // the files

#include <cstdio>     // usage and errors
#include <filesystem> // the folder
#include <fstream>    // the files

namespace {

bool Write(const std::filesystem::path& Path, const TBytes& Bytes) {
    std::ofstream Out(Path, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    return Out.good();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path Folder = argv[1];
    std::filesystem::create_directories(Folder);
    bool Ok = true;
    for (const TGoodBmp& File : GoodBmps()) Ok = Write(Folder / (File.Name + ".bmp"), File.Bytes) && Ok;
    for (const TBadBmp& File : BadBmps()) Ok = Write(Folder / (File.Name + ".bmp"), File.Bytes) && Ok;
    if (!Ok) std::fprintf(stderr, "cannot write the seeds into %s\n", Folder.c_str());
    return Ok ? 0 : 1;
}
