// Generated BMP files, the scratch directory and the effect fixture.
#include "TestSupport.h"

#include <gtest/gtest.h> // fixture failures are test failures

#include <cstdio>       // snprintf of a socket's path
#include <fstream>      // writes generated files
#include <random>       // unique scratch directory names
#include <sys/socket.h> // sockets in the scratch directory
#include <sys/stat.h>   // mkfifo
#include <sys/un.h>     // a socket's address
#include <unistd.h>     // close

namespace {

// Stores the low byte first, since BMP header fields are little-endian whatever the host's byte
// order: 0x1234 becomes 0x34, 0x12. Bits above the low 16 are dropped, and At + 1 must lie inside
// B because the indexing is unchecked.
void Put16(std::vector<unsigned char>& B, size_t At, uint32_t V) {
    B[At] = V & 0xFF;
    B[At + 1] = (V >> 8) & 0xFF;
}
void Put32(std::vector<unsigned char>& B, size_t At, uint32_t V) {
    Put16(B, At, V & 0xFFFF);
    Put16(B, At + 2, V >> 16);
}

} // namespace

std::vector<unsigned char> MakeBmp(int32_t Width, int32_t Height,
                                   const std::function<uint32_t(int32_t X, int32_t Y)>& Pixel) {
    // A BMP row is padded to a multiple of 4 bytes: a width of 2 needs 6 bytes and takes 8, a
    // width of 4 needs 12 and stays at 12.
    const size_t RowBytes = (size_t(Width) * 3 + 3) / 4 * 4;
    const size_t Offset = 14 + 40;
    // The zero fill supplies the row padding and the header fields not set below, among them
    // compression, where 0 means uncompressed.
    std::vector<unsigned char> B(Offset + RowBytes * Height, 0);
    B[0] = 'B';
    B[1] = 'M';
    Put32(B, 2, static_cast<uint32_t>(B.size()));
    Put32(B, 10, Offset);
    Put32(B, 14, 40);
    Put32(B, 18, static_cast<uint32_t>(Width));
    // A positive height declares the rows bottom-up, so the sign here and the row reversal in the
    // loop must agree.
    Put32(B, 22, static_cast<uint32_t>(Height));
    Put16(B, 26, 1);
    Put16(B, 28, 24);
    for (int32_t Y = 0; Y < Height; ++Y) {
        // Rows are stored bottom-up, pixels as blue, green, red.
        unsigned char* Row = B.data() + Offset + RowBytes * (Height - 1 - Y);
        for (int32_t X = 0; X < Width; ++X) {
            const uint32_t P = Pixel(X, Y);
            Row[3 * X] = P & 0xFF;
            Row[3 * X + 1] = (P >> 8) & 0xFF;
            Row[3 * X + 2] = (P >> 16) & 0xFF;
        }
    }
    return B;
}

void WriteFile(const std::filesystem::path& Path, const std::vector<unsigned char>& Bytes) {
    std::ofstream Out(Path, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    ASSERT_TRUE(Out.good()) << "cannot write " << Path;
}

void MakeFifo(const std::filesystem::path& Path) { ASSERT_EQ(mkfifo(Path.c_str(), 0600), 0) << Path; }

void MakeSocket(const std::filesystem::path& Path) {
    const int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(Fd, 0) << "no socket";
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    // The copy is cut to fit sun_path and stays terminated, so a long path would bind under a
    // shortened name; a short relative path avoids that.
    std::snprintf(Address.sun_path, sizeof Address.sun_path, "%s", Path.c_str());
    const int Bound = bind(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address);
    // The descriptor is closed before the check, because a failed ASSERT_EQ returns from the
    // function at once.
    close(Fd);
    ASSERT_EQ(Bound, 0) << "cannot bind a socket to " << Path;
}

void WriteTestStrip(int32_t CellWidth, int32_t CellHeight, int32_t Extra) {
    // With CellWidth 2, X = 5 falls in cell 2, giving code 35 and column 1. Cells 0 to 221 cover
    // codes 33 to 254; X = 444 is the first extra column and counts from column 0 again.
    WriteFile("Font.bmp", MakeBmp(222 * CellWidth + Extra, CellHeight, [&](int32_t X, int32_t Y) {
                  const int32_t Cell = X / CellWidth;
                  return Cell < 222 ? GlyphPixel(33 + Cell, Y, X % CellWidth)
                                    : GlyphPixel(255, Y, X - 222 * CellWidth);
              }));
}

TScratchDir::TScratchDir() : FOld(std::filesystem::current_path()) {
    std::random_device Seed;
    FPath = std::filesystem::temp_directory_path() / ("kelvra-test-" + std::to_string(Seed()));
    std::filesystem::create_directories(FPath);
    std::filesystem::current_path(FPath);
}

TScratchDir::~TScratchDir() {
    // Leaves the directory before deleting it, and the error_code overload keeps a failed removal
    // from throwing out of the destructor.
    std::filesystem::current_path(FOld);
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
}

// Scratch is declared first, so the working directory has already changed when the strip is
// written, and it is destroyed last. Lines is created only after the strip exists because it loads
// that file.
TEffectFixture::TEffectFixture(int32_t CellWidth, int32_t CellHeight, int32_t AreaHeight)
    : DXDraw(AreaHeight), Font(DXDraw.FDevice), Target(DXDraw.FDevice) {
    WriteTestStrip(CellWidth, CellHeight);
    Lines = std::make_unique<TKelvraLines>(DXDraw);
    Font.LoadFromFile("Font.bmp");
    Target.SetSize(673, AreaHeight);
}

std::unique_ptr<TKelvra> TEffectFixture::Make(uint8_t Code, const std::string& Text, int32_t X, int32_t Y) {
    const TEffectKind* Kind = FindEffectKind(Code);
    // EXPECT_NE does not return, so the null check below must; callers get null for an unknown
    // code.
    EXPECT_NE(Kind, nullptr) << "no kind for code " << int(Code);
    if (!Kind) return nullptr;
    std::unique_ptr<TKelvra> Effect = Kind->Make(&DXDraw.FDevice, Lines->Context());
    Effect->SetX(X);
    Effect->SetY(Y);
    Effect->SetText(Text);
    Effect->Prepare(Font);
    Effect->SetEffect(Code);
    return Effect;
}

int32_t TEffectFixture::FramesUntilEnd(TKelvra& Effect, TDirectDrawSurface& Target, int32_t Limit) {
    // Counting starts at 1, which leaves 0 free to mean that the limit ran out.
    for (int32_t Frame = 1; Frame <= Limit; ++Frame) {
        Effect.Draw(Target);
        if (!Effect.FActive) return Frame;
    }
    return 0;
}

TLinesFixture::TLinesFixture() : Target(DXDraw.FDevice) {
    WriteTestStrip(2, 2);
    Lines = std::make_unique<TKelvraLines>(DXDraw);
    Target.SetSize(100, 100);
}

std::vector<int32_t> TLinesFixture::Ys() const {
    std::vector<int32_t> Result;
    for (const auto& Effect : Lines->FList) Result.push_back(Effect->FY);
    return Result;
}

int32_t LitPixels(const TDirectDrawSurface& Surface) {
    int32_t Count = 0;
    // Walks the pixels as one contiguous run of Width × Height values, with no gap between rows.
    for (int32_t I = 0; I < Surface.Width() * Surface.Height(); ++I) Count += Surface.Bits()[I] != 0;
    return Count;
}

std::string FailedLoadMessage() {
    TDirectDraw Device;
    TDirectDrawSurface Surface(Device);
    Surface.SetSize(2, 2);
    Surface.Fill(7);
    std::string Message;
    try {
        Surface.LoadFromFile("Font.bmp");
        // ADD_FAILURE records the failure and carries on, so the checks below still run and
        // Message stays empty.
        ADD_FAILURE() << "the load must fail";
    } catch (const EDirectDrawSurfaceError& Error) {
        Message = Error.what();
    }
    EXPECT_EQ(Surface.Width(), 2);
    EXPECT_EQ(Surface.Pixel(1, 1), 7u);
    // The one surface counted is Surface itself.
    EXPECT_EQ(Device.SurfaceCount(), 1) << "a failed load leaves no surface behind";
    return Message;
}

// Each Make acts only when called and uses a relative name, so a scratch directory must be current
// by then. It also needs Font.bmp to be absent, since creating a FIFO, socket or symlink fails on
// an existing name.
const std::vector<TFontFileCase> NotPlainFontFiles = {
    {"Fifo", [] { MakeFifo("Font.bmp"); }, "it is a FIFO, not a regular file"},
    {"Socket", [] { MakeSocket("Font.bmp"); }, "it is a socket, not a regular file"},
    {"DevZero", [] { std::filesystem::create_symlink("/dev/zero", "Font.bmp"); },
     "it is a character device, not a regular file"},
    {"ProcPagemap", [] { std::filesystem::create_symlink("/proc/self/pagemap", "Font.bmp"); },
     "the file is too large for a BMP picture"},
    {"ProcSelfMem", [] { std::filesystem::create_symlink("/proc/self/mem", "Font.bmp"); },
     "cannot read it: Input/output error"},
};
