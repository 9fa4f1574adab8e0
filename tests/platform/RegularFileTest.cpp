// The bounded reader of regular files, on real files of every kind in a scratch folder.
#include "platform/surfaces/RegularFile.h"

#include "support/TestSupport.h" // the scratch folder, and files, FIFOs and sockets in it

#include <gtest/gtest.h> // the test framework

#include <functional> // each case makes its own file

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> Counting(size_t Size) {
    std::vector<unsigned char> Bytes(Size);
    for (size_t I = 0; I < Size; ++I) Bytes[I] = static_cast<unsigned char>(I * 7);
    return Bytes;
}

struct TReadCase {
    const char* Name;
    std::function<std::string()> Make; // makes what is read in the scratch folder and returns its path
    size_t MaxBytes;
    TFileProblem Problem;
    const char* Cause;                // the whole cause; empty when the file is read
    std::vector<unsigned char> Bytes; // what a file that is read holds
    friend void PrintTo(const TReadCase& C, std::ostream* Out) { *Out << C.Name; }
};

class ReadRegularFileCase : public testing::TestWithParam<TReadCase> {};

TEST_P(ReadRegularFileCase, ReadsARegularFileWholeAndTellsWhyAnythingElseIsRefused) {
    const TReadCase& C = GetParam();
    TScratchDir Scratch;
    const std::string Path = C.Make();
    const TFileBytes Read = ReadRegularFile(Path, C.MaxBytes);
    EXPECT_EQ(Read.Problem, C.Problem);
    EXPECT_EQ(Read.Cause, C.Cause);
    EXPECT_EQ(Read.Bytes, C.Bytes) << "a refused file yields no bytes";
}

std::string Written(const std::vector<unsigned char>& Bytes) {
    WriteFile("File", Bytes);
    return "File";
}

std::string Linked(const char* To) {
    fs::create_symlink(To, "Link");
    return "Link";
}

const TReadCase ReadCases[] = {
    {"Small",
     [] {
         return Written({1, 2, 3});
     },
     100,
     TFileProblem::None,
     "",
     {1, 2, 3}},
    {"Empty", [] { return Written({}); }, 100, TFileProblem::None, "", {}},
    {"ExactlyTheBound", [] { return Written(Counting(100)); }, 100, TFileProblem::None, "", Counting(100)},
    // Several chunks of the reader, and a part of one.
    {"ManyChunks", [] { return Written(Counting(200'000)); }, 1'000'000, TFileProblem::None, "",
     Counting(200'000)},
    {"ThroughASymlink",
     [] {
         Written({4, 5});
         return Linked("File");
     },
     100,
     TFileProblem::None,
     "",
     {4, 5}},
    {"OneByteOverTheBound",
     [] { return Written(Counting(101)); },
     100,
     TFileProblem::TooLarge,
     "it holds more than 100 bytes",
     {}},
    {"Missing", [] { return std::string("Nothing"); }, 100, TFileProblem::Missing, "no such file", {}},
    {"UnderAFile", [] { return Written({1}) + "/Inside"; }, 100, TFileProblem::Missing, "no such file", {}},
    {"DanglingSymlink", [] { return Linked("Nothing"); }, 100, TFileProblem::Missing, "no such file", {}},
    {"Directory",
     [] {
         fs::create_directory("Folder");
         return "Folder";
     },
     100,
     TFileProblem::Directory,
     "it is a directory",
     {}},
    // Opening a FIFO without a writer would wait for one for good.
    {"FifoWithoutAWriter",
     [] {
         MakeFifo("Pipe");
         return "Pipe";
     },
     100,
     TFileProblem::NotRegular,
     "it is a FIFO, not a regular file",
     {}},
    {"Socket",
     [] {
         MakeSocket("Socket");
         return "Socket";
     },
     100,
     TFileProblem::NotRegular,
     "it is a socket, not a regular file",
     {}},
    // /dev/zero yields without end, whatever the bound.
    {"CharacterDevice",
     [] { return Linked("/dev/zero"); },
     100,
     TFileProblem::NotRegular,
     "it is a character device, not a regular file",
     {}},
    // A regular file whose size reads as 0 and which yields far more than any bound.
    {"ProcPagemap",
     [] { return Linked("/proc/self/pagemap"); },
     100,
     TFileProblem::TooLarge,
     "it holds more than 100 bytes",
     {}},
    // Opens, but its first read fails: address 0 of the process is not mapped.
    {"ProcSelfMem",
     [] { return Linked("/proc/self/mem"); },
     100,
     TFileProblem::Failed,
     "cannot read it: Input/output error",
     {}},
    {"SymlinkLoop",
     [] {
         fs::create_symlink("Loop", "Loop");
         return "Loop";
     },
     100,
     TFileProblem::Failed,
     "Too many levels of symbolic links",
     {}},
};
INSTANTIATE_TEST_SUITE_P(Files, ReadRegularFileCase, testing::ValuesIn(ReadCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
