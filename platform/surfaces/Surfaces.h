// The pixel layer: a device that tracks surfaces, 32-bit surfaces and their colour-keyed copies.
#pragma once

#include "RegularFile.h" // a picture file read whole, or why it could not be

#include <array>     // the fixed set of row bands and their rectangles
#include <cstddef>   // std::size_t, the allocator's counts
#include <cstdint>   // fixed-width pixel and coordinate types
#include <new>       // aligned operator new and delete
#include <span>      // the changed rectangles handed on as a span
#include <stdexcept> // EDirectDrawSurfaceError derives from std::runtime_error
#include <string>    // file names and messages
#include <vector>    // pixel storage and the device's surface registry

// Left, top, right, bottom in pixels; right and bottom are exclusive.
struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

// Raised when a surface's pixels cannot be had, and by LoadFromFile when a picture cannot be read.
class EDirectDrawSurfaceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The message of a surface whose pixels cannot be had, whoever finds that out.
inline constexpr const char* SurfaceCannotBeMade = "Surface cannot be made";

// A picture made in memory, in the display pixel format: Width × Height pixels, row after row. Glyph
// strips rendered from a font come this way, where a strip from a file comes as a BMP.
struct TPixelImage {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;
};

// A surface's rows fall into at most this many bands of equal height, each keeping its own account of
// its writes, so that letters far apart in height do not make one box around them.
constexpr int32_t SurfaceBands = 16;

// How a surface's rows fall into its bands: at most SurfaceBands bands of equal height from the top, the
// last one shorter where the height is not a multiple of theirs.
class TSurfaceBands {
public:
    TSurfaceBands() = default; // no rows, no bands: a surface without pixels
    explicit TSurfaceBands(int32_t Height);

    int32_t Count() const { return FCount; }
    // Band B's first row, and the row after its last.
    int32_t Top(int32_t B) const { return B * FRows; }
    int32_t Bottom(int32_t B) const;
    // The band that holds row Y.
    int32_t Of(int32_t Y) const { return Y / FRows; }

private:
    int32_t FHeight = 0;
    int32_t FRows = 1;
    int32_t FCount = 0;
};

// Rows of a surface, from Top to the one before Bottom.
struct TRows {
    int32_t Top = 0, Bottom = 0;
    bool Empty() const { return Bottom <= Top; }
};

// What changed on a surface: at most one rectangle a band, top to bottom, none empty, none overlapping.
struct TChangedRects {
    std::array<TRect, SurfaceBands> Rects;
    int32_t Count = 0;

    bool Empty() const { return Count == 0; }
    const TRect* begin() const { return Rects.data(); }
    const TRect* end() const { return Rects.data() + Count; }
    // The rectangles as the calls that take a span of them want them: the web build's C++ library makes
    // no span from begin() and end() by itself.
    operator std::span<const TRect>() const { return {Rects.data(), std::size_t(Count)}; }
};

class TDirectDrawSurface;

// One draw onto a surface, with all that decides which values it writes where: two draws alike in every
// field, made onto pixels that are alike, leave pixels that are alike.
struct TDrawRecord {
    enum class TKind : uint8_t { Point, Stretch, Alpha, Cover };
    TKind Kind;
    bool Transparent;
    int32_t Alpha; // the blended draw's, the coverage draw's strength; 0 for the others
    TRect Dest;    // as asked for; a point draw's is its point, as an empty rectangle
    TRect Src;
    TRect Written; // the pixels it may write: Dest clipped, less a colour-keyed draw's rows of key alone
    const TDirectDrawSurface* Source;
    uint64_t SourceVersion; // which content of Source it read
    friend bool operator==(const TDrawRecord&, const TDrawRecord&) = default;
};

// What a surface holds, told as its last fill and the draws made since, kept while the log is attached to
// the surface: a present can then tell where two frames differ from their draws alone.
struct TDrawLog {
    // False after any write that no record tells of (pixels set by hand, a new size, a move), until the
    // next fill.
    bool Described = false;
    uint32_t Fill = 0;
    std::vector<TDrawRecord> Draws;
};

// Hands out pixel memory that starts on a cache line. A letter's row of 16 pixels is 64 bytes: from an
// aligned start, in a surface whose width is a multiple of 16, each such row lies in one cache line
// rather than across two, so that a draw reads half as many lines.
template <class T> struct TCacheLineAllocator {
    using value_type = T;
    static constexpr std::align_val_t Alignment{64};

    TCacheLineAllocator() = default;
    template <class U> TCacheLineAllocator(const TCacheLineAllocator<U>&) {}

    T* allocate(std::size_t Count) { return static_cast<T*>(::operator new(Count * sizeof(T), Alignment)); }
    void deallocate(T* Pointer, std::size_t) { ::operator delete(Pointer, Alignment); }
    friend bool operator==(const TCacheLineAllocator&, const TCacheLineAllocator&) = default;
};

// A surface's pixels, row after row.
using TPixels = std::vector<uint32_t, TCacheLineAllocator<uint32_t>>;

// The device on which surfaces are made. It hands out pixel memory and remembers every surface that
// lives on it, so that the surfaces can be detached when the device goes away before them.
class TDirectDraw {
public:
    TDirectDraw();
    TDirectDraw(const TDirectDraw&) = delete;
    TDirectDraw& operator=(const TDirectDraw&) = delete;
    ~TDirectDraw();

    // Failure injection for tests: the N-th pixel allocation from now on (1 = the next) fails as if the
    // memory could not be had; 0 switches it off.
    void FailAllocation(int32_t N) { FFailCountdown = N; }

    int32_t SurfaceCount() const { return static_cast<int32_t>(FSurfaces.size()); }

private:
    friend class TDirectDrawSurface;
    void Register(TDirectDrawSurface* Surface);
    void Unregister(TDirectDrawSurface* Surface);
    void Replace(TDirectDrawSurface* From, TDirectDrawSurface* To);
    TPixels Allocate(int32_t Width, int32_t Height);
    // A version that no surface of any device has had: the next of this device's block.
    uint64_t NewVersion();

    std::vector<TDirectDrawSurface*> FSurfaces;
    int32_t FFailCountdown = 0;
    // The versions of this device's block still to hand out: FNextVersion up to FVersionsEnd.
    uint64_t FNextVersion, FVersionsEnd;
};

// An off-screen surface in the one display pixel format, 0x00RRGGBB. Pixel value 0 is its colour key:
// copies with the transparency flag leave out source pixels equal to 0.
class TDirectDrawSurface {
public:
    explicit TDirectDrawSurface(TDirectDraw& DDraw);
    TDirectDrawSurface(TDirectDrawSurface&& Other) noexcept;
    TDirectDrawSurface& operator=(TDirectDrawSurface&& Other) noexcept;
    TDirectDrawSurface(const TDirectDrawSurface&) = delete;
    TDirectDrawSurface& operator=(const TDirectDrawSurface&) = delete;
    ~TDirectDrawSurface();

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    bool HasPixels() const { return !FBits.empty(); }

    // Releases the old pixels first; no pixels if either side is <= 0, otherwise all pixels are 0.
    // Raises EDirectDrawSurfaceError "Surface cannot be made" when the memory cannot be had.
    void SetSize(int32_t Width, int32_t Height);
    // Sets every pixel to Pixel. Refilling with the value of the last fill writes only what was written
    // since then: in a frame, where the last frame's letters went.
    void Fill(uint32_t Pixel);
    // True when no pixel was written since the last Fill (SetSize counts as a fill with 0): every pixel
    // holds that fill's value.
    bool Filled() const;
    // For each band, the bounding rectangle of its pixels written since the last call (none if no pixel
    // was), and counting starts afresh: what a present must show anew.
    TChangedRects TakeChanged();
    // Keeps Log up to date with this surface's fills and draws from the next fill on; null stops it.
    void SetDrawLog(TDrawLog* Log);

    // Frames kept for later, on a surface with a draw log: from each fill on, the fill and the draws
    // after it are told to the log as ever but their pixels are not written until SettleFrame, so that
    // a frame much like the one before need only be written where it differs. Any other use of the
    // surface first writes what is kept, as the draws would have written it (reading its pixels, writing
    // them another way, a draw from a source that is itself kept or is the surface); and so does a
    // change of a source a kept draw reads, before it changes, as a kept draw reads its source when the
    // frame is settled.
    void KeepFrames(bool Keep);
    // Whether a fill and its draws are kept, their pixels not yet written.
    bool FrameKept() const { return FKept; }
    // The version the surface had just before the kept frame's fill: the pixels it still holds.
    uint64_t VersionBeforeFrame() const { return FVersionBefore; }
    // Writes the kept frame whole, as the fill and the draws would have written it.
    void SettleFrame();
    // Writes the kept frame in Redrawn alone (rectangles on the surface, no two overlapping): the fill
    // there, and every draw clipped to each of them, in the order of the draws. The caller knows that
    // every other pixel holds already what the frame would leave there: the draws that write it are
    // those, alike and in the same order, of the frame the surface holds, over the same fill.
    void SettleFrame(std::span<const TRect> Redrawn);
    // Changes with every write, and no two surfaces' pixels ever had the same: a draw from a source of
    // the same version read the same pixels. Taken from the surface's device (0 once it has none, and
    // with it no pixels), so that surfaces of different devices never touch the same memory to write.
    uint64_t Version() const { return FVersion; }
    // The rows of Area, which lies on the surface, that hold a pixel other than the colour key 0 in Area's
    // columns: from the first such row to one past the last, empty if none does. A colour-keyed draw from
    // Area leaves the rows above and below alone, as they would draw nothing, and does not read them.
    TRows InkedRows(const TRect& Area) const;

    // Reads a BMP file, whatever its content claims to be, and takes the picture's size and pixels. Only a
    // regular file is read, opened once and read no further than the largest BMP file accepted (see
    // ReadBmpFile). On failure the surface is left as it was and EDirectDrawSurfaceError names the file
    // and the cause.
    void LoadFromFile(const std::string& FileName);
    // What LoadFromFile does once ReadBmpFile has read the file: the same refusals, the same load.
    void LoadFromFile(const std::string& FileName, const TFileBytes& File);
    // What LoadFromFile does once it has the file's bytes; FileName only names the picture in messages.
    void LoadFromMemory(const std::string& FileName, const unsigned char* Data, size_t Size);
    // Takes Picture's size and pixels (the top byte cleared); refused, with the surface left as it was,
    // when Pixels does not hold Width × Height pixels or the picture is larger than a BMP file may give.
    void LoadFromPixels(const TPixelImage& Picture);
    // The same, keeping the top byte: a picture for the coverage draw, its colour scaled by its coverage.
    void LoadCoverage(const TPixelImage& Picture);

    // The point draw: Src of Source, one to one, with its top-left corner at (X, Y), clipped to both
    // surfaces.
    void Draw(int32_t X, int32_t Y, const TRect& Src, const TDirectDrawSurface* Source, bool Transparent);

    // The scaled draw: the whole of Src stretched over Dest, nearest source pixel, clipped to this
    // surface at the scale of the whole Dest. Nothing unless Source exists and both rectangles are
    // non-empty. Where Src reaches beyond Source, the pixels that would sample off it are left alone.
    void StretchDraw(const TRect& Dest, const TRect& Src, const TDirectDrawSurface* Source, bool Transparent);

    // The blended draw: each channel moves from d towards s by Alpha / 256 of the difference; Alpha >= 255
    // copies, Alpha <= 0 draws nothing. Src must lie wholly inside Source.
    void DrawAlpha(const TRect& Dest, const TRect& Src, const TDirectDrawSurface* Source, bool Transparent,
                   int32_t Alpha);

    // The coverage draw: Source's pixels are 0xAARRGGBB, A how much of the pixel the picture covers and
    // the colour already scaled by it. Each is laid over the target as s + d × (256 − A) / 256, after
    // Strength / 256 has scaled the whole pixel (256 or more: as it is; 0 or less: nothing). Src, which
    // must lie wholly inside Source, is stretched over Dest by nearest pixel when the sizes differ, and the
    // part on this surface is drawn. The colour key plays no part: a pixel of no coverage draws nothing.
    void DrawCoverage(const TRect& Dest, const TRect& Src, const TDirectDrawSurface* Source,
                      int32_t Strength);

    uint32_t Pixel(int32_t X, int32_t Y) const {
        Settled();
        return FBits[static_cast<size_t>(Y) * FWidth + X];
    }
    // The mutable accessors cannot tell which pixels they touch: the whole surface counts as written.
    void SetPixel(int32_t X, int32_t Y, uint32_t Value) {
        WroteAll();
        FBits[static_cast<size_t>(Y) * FWidth + X] = Value;
    }
    const uint32_t* Bits() const {
        Settled();
        return FBits.data();
    }
    uint32_t* Bits() {
        WroteAll();
        return FBits.data();
    }

private:
    friend class TDirectDraw;
    // How a draw goes: told to the log and written now, told and kept for its frame's settling, or written
    // again (clipped) as it was told.
    enum class TPass : uint8_t { Now, Kept, Again };
    // The pass of a draw from Source about to be made: Kept within a kept frame where it can be, else Now,
    // the kept frame settled first; and whoever keeps a draw from this surface settles before it changes.
    TPass BeginDraw(const TDirectDrawSurface* Source);
    // The draws' own work, clipped to Bounds (on the surface) rather than to the whole surface.
    void PointDraw(int32_t X, int32_t Y, const TRect& Src, const TDirectDrawSurface* Source, bool Transparent,
                   const TRect& Bounds, TPass Pass);
    void ScaledDraw(const TRect& Dest, const TRect& Src, const TDirectDrawSurface* Source, bool Transparent,
                    const TRect& Bounds, TPass Pass);
    void BlendedDraw(const TRect& Dest, const TRect& Src, const TDirectDrawSurface* Source, bool Transparent,
                     int32_t Alpha, const TRect& Bounds, TPass Pass);
    void CoverageDraw(const TRect& Dest, const TRect& Src, const TDirectDrawSurface* Source, int32_t Strength,
                      const TRect& Bounds, TPass Pass);
    // Writes the draw of Record again, clipped to Bounds.
    void Redraw(const TDrawRecord& Record, const TRect& Bounds);
    TRect Whole() const { return {0, 0, FWidth, FHeight}; }
    // Before this surface changes: the kept frame of a surface that reads it is settled, and so is its own.
    void BeforeChange();
    // A kept frame written before its pixels are read.
    void Settled() const {
        if (FKept) const_cast<TDirectDrawSurface*>(this)->SettleFrame();
    }
    // The sources of the kept draws no longer wait for this surface.
    void ReleaseSources();
    void Detach();
    // Band B's rows across the whole width.
    TRect BandBounds(int32_t B) const;
    // No bands and no writes: the state of a surface without pixels.
    void ForgetWrites();
    // Records a write of R, already clipped to the surface: a few comparisons per draw.
    void Wrote(const TRect& R);
    void WroteAll();
    // True when the log tells every write since the last fill, and its draws cover fewer pixels than the
    // dirty rectangles do: draws piled on one another are refilled by their bands.
    bool RefillByDraws() const;
    // Records the draw of Record, about to write Record.Written.
    void Drew(const TDrawRecord& Record);
    // The content is new in a way that no draw record tells.
    void Undescribed();
    // A new version for new content.
    void Renew();

    TDirectDraw* FDDraw;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TPixels FBits;
    TSurfaceBands FBands;
    // In band B, every pixel outside FDirty[B] holds FCleanValue, and every pixel written since the last
    // TakeChanged lies inside FChanged[B]. All are bounding rectangles, kept by every write.
    uint32_t FCleanValue = 0;
    std::array<TRect, SurfaceBands> FDirty{};
    std::array<TRect, SurfaceBands> FChanged{};
    uint64_t FVersion;
    TDrawLog* FLog = nullptr;
    // Whether each piece of 16 pixels of a row holds a pixel other than 0: one bit a piece, the rows of
    // a column of pieces side by side, worked out from the pixels of version FInkVersion when a
    // colour-keyed draw first asks. A glyph cell is a piece wide, and most of its rows above and below the
    // glyph hold nothing; a draw finds its first and last inked row in a word or two, without reading the
    // rows. Const draws read their source, hence mutable.
    void MapInk() const;
    mutable std::vector<uint64_t> FInk;
    mutable int32_t FInkPieces = 0; // a row's pieces; 0 when the map could not be had
    mutable uint64_t FInkVersion = 0;

    // Kept frames: whether fills are kept, whether one is (with its draws), the version before it, and
    // how its fill is written when it is settled whole: by the draws of the frame before (FKeptRefill),
    // else the rectangles FKeptFill, as the fill would have written them.
    bool FKeepFrames = false;
    bool FKept = false;
    bool FKeptByDraws = false;
    uint64_t FVersionBefore = 0;
    std::array<TRect, SurfaceBands> FKeptFill{};
    std::vector<TDrawRecord> FKeptRefill;
    // The sources the kept draws read, each told that this surface waits for it (FReader), so that a
    // change to one settles the frame first. A source has one such reader at a time.
    std::vector<const TDirectDrawSurface*> FKeptSources;
    mutable TDirectDrawSurface* FReader = nullptr;
    // Room for SettleFrame's index of the rectangles it writes, kept from frame to frame.
    std::vector<uint32_t> FSettleStarts, FSettleItems, FSettleFree;
};

// Reads a file for LoadFromFile: a regular file only, through one descriptor opened without blocking,
// and refused as too large once it yields more than the largest BMP file accepted.
TFileBytes ReadBmpFile(const std::string& FileName);

// What the effect engine may know of the drawing component: where its current device is kept, and its
// height. The widget implements it; tests use a headless one.
class TCustomDXDraw {
public:
    TDirectDraw* DDraw = nullptr; // the place where the current device is kept; null until initialised
    virtual int32_t Height() const = 0;
    virtual ~TCustomDXDraw() = default;
};

// A drawing component without a widget, for the exporter, the benchmarks and the tests: a device of its
// own and the height of the drawing area it stands for.
class THeadlessDXDraw final : public TCustomDXDraw {
public:
    explicit THeadlessDXDraw(int32_t AreaHeight) : FHeight(AreaHeight) { DDraw = &FDevice; }
    int32_t Height() const override { return FHeight; }
    TDirectDraw FDevice;

private:
    int32_t FHeight;
};
