// The device, the surfaces with the bookkeeping of what they hold, and the point draw.
#include "Surfaces.h"

#include "Blit.h" // the inner copy loop

#include <algorithm> // std::all_of, std::fill, std::find, std::max, std::min
#include <atomic>    // the count that blocks of surface versions are taken from
#include <bit>       // std::countr_zero and std::countl_zero, the first and last inked rows
#include <cstring>   // memset, the fill of four equal bytes
#include <new>       // std::bad_alloc from the pixel allocation

namespace {

KELVRA_CLONED void Copy(const TBlit& B, bool Transparent) { BlitCopy(B, Transparent); }

// The bounding rectangle of both; an empty one adds nothing.
TRect Union(const TRect& A, const TRect& B) {
    if (A.Empty()) return B;
    if (B.Empty()) return A;
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
            std::max(A.Bottom, B.Bottom)};
}

// Count pixels from D on set to Pixel. One of four equal bytes, 0 above all (every frame starts with
// it), is memset's work: the fastest fill the C library has.
void FillSpan(uint32_t* D, size_t Count, uint32_t Pixel) {
    const uint32_t Byte = Pixel & 0xFFu;
    if (Pixel == Byte * 0x01010101u)
        std::memset(D, static_cast<int>(Byte), Count * sizeof(uint32_t));
    else
        std::fill(D, D + Count, Pixel);
}

// Sets the pixels of Area, inside a surface of Pitch pixels a row, to Pixel.
void FillArea(uint32_t* Bits, int32_t Pitch, const TRect& Area, uint32_t Pixel) {
    if (Area.Empty()) return;
    uint32_t* First = Bits + static_cast<size_t>(Area.Top) * Pitch + Area.Left;
    // Rows of the full width lie end to end: one span.
    if (Area.Width() == Pitch)
        FillSpan(First, static_cast<size_t>(Area.Height()) * Pitch, Pixel);
    else
        for (int32_t Row = 0; Row < Area.Height(); ++Row)
            FillSpan(First + static_cast<size_t>(Row) * Pitch, static_cast<size_t>(Area.Width()), Pixel);
}

// Pixels in a piece of the ink map: a glyph cell's width, and a cache line.
constexpr int32_t InkPiece = 16;

// Sets the pixels of Area, inside a surface of Pitch pixels a row, to Pixel, in a refill: where every
// pixel that the refill leaves out holds Pixel already. A letter's rows, some twenty a draw and thousands
// a frame, take a glyph cell's 16 pixels each in a few stores, in place of a call of memset for 64 bytes
// or fewer: the pixels past a narrower area's right side, up to the cell's width, hold Pixel already or
// are refilled with it, so that writing it there changes nothing.
void RefillArea(uint32_t* Bits, int32_t Pitch, const TRect& Area, uint32_t Pixel) {
    const int32_t Left = Area.Left, Top = Area.Top, Bottom = Area.Bottom;
    if (Area.Empty() || Area.Width() > InkPiece || Left + InkPiece > Pitch)
        return FillArea(Bits, Pitch, Area, Pixel);
    uint32_t* D = Bits + static_cast<size_t>(Top) * Pitch + Left;
    for (int32_t Row = Top; Row < Bottom; ++Row, D += Pitch)
        for (int32_t X = 0; X < InkPiece; ++X) D[X] = Pixel;
}

// The first bit set from Begin on and before End; End if none is.
size_t FirstBit(const uint64_t* Words, size_t Begin, size_t End) {
    for (size_t I = Begin; I < End; I = (I / 64 + 1) * 64)
        if (const uint64_t Word = Words[I / 64] >> (I % 64)) return std::min(End, I + std::countr_zero(Word));
    return End;
}

// The last bit set before End and from Begin on; End if none is.
size_t LastBit(const uint64_t* Words, size_t Begin, size_t End) {
    for (size_t I = End; I > Begin; I = (I - 1) / 64 * 64)
        // Bit I - 1 moved to the top, the bits above it gone.
        if (const uint64_t Word = Words[(I - 1) / 64] << (63 - (I - 1) % 64)) {
            const size_t Bit = I - 1 - std::countl_zero(Word);
            return Bit >= Begin ? Bit : End;
        }
    return End;
}

// The integer quotient rounded up, for N >= 0 and D > 0; no sum that could pass 2^31 - 1.
int32_t CeilDiv(int32_t N, int32_t D) { return N / D + (N % D != 0); }

// Versions are handed to devices in blocks this large from one count for the process, so that no two
// surfaces of any devices ever share one (a surface made where another one lay, on another device, never
// passes for it), while a write takes its version from its own device: shows on threads of their own
// share nothing as they draw. A device takes a block when it is made and every 2^32 writes after.
constexpr uint64_t VersionBlock = uint64_t(1) << 32;

// The first version of a block no device has had before; 0 is no block's.
uint64_t NewVersionBlock() {
    static std::atomic<uint64_t> Blocks{0};
    return (Blocks.fetch_add(1, std::memory_order_relaxed) + 1) * VersionBlock;
}

} // namespace

TSurfaceBands::TSurfaceBands(int32_t Height)
    : FHeight(Height), FRows(CeilDiv(Height, SurfaceBands)), FCount(CeilDiv(Height, FRows)) {}

// The last band of a tall surface may reach past 2^31 - 1 before it is cut at the bottom row.
int32_t TSurfaceBands::Bottom(int32_t B) const {
    return static_cast<int32_t>(std::min<int64_t>(FHeight, int64_t(B + 1) * FRows));
}

TDirectDraw::TDirectDraw() : FNextVersion(NewVersionBlock()), FVersionsEnd(FNextVersion + VersionBlock) {}

uint64_t TDirectDraw::NewVersion() {
    if (FNextVersion == FVersionsEnd) {
        FNextVersion = NewVersionBlock();
        FVersionsEnd = FNextVersion + VersionBlock;
    }
    return FNextVersion++;
}

TDirectDraw::~TDirectDraw() {
    // Surfaces outlive the device only as empty shells: their owners still free them.
    for (TDirectDrawSurface* Surface : FSurfaces) Surface->Detach();
}

void TDirectDraw::Register(TDirectDrawSurface* Surface) { FSurfaces.push_back(Surface); }

void TDirectDraw::Unregister(TDirectDrawSurface* Surface) {
    auto It = std::find(FSurfaces.begin(), FSurfaces.end(), Surface);
    if (It != FSurfaces.end()) FSurfaces.erase(It);
}

void TDirectDraw::Replace(TDirectDrawSurface* From, TDirectDrawSurface* To) {
    std::replace(FSurfaces.begin(), FSurfaces.end(), From, To);
}

TPixels TDirectDraw::Allocate(int32_t Width, int32_t Height) {
    if (FFailCountdown > 0 && --FFailCountdown == 0) throw EDirectDrawSurfaceError(SurfaceCannotBeMade);
    try {
        return TPixels(static_cast<size_t>(Width) * static_cast<size_t>(Height), 0);
    } catch (const std::bad_alloc&) {
        throw EDirectDrawSurfaceError(SurfaceCannotBeMade);
    } catch (const std::length_error&) {
        throw EDirectDrawSurfaceError(SurfaceCannotBeMade);
    }
}

TDirectDrawSurface::TDirectDrawSurface(TDirectDraw& DDraw) : FDDraw(&DDraw), FVersion(DDraw.NewVersion()) {
    FDDraw->Register(this);
}

TDirectDrawSurface::TDirectDrawSurface(TDirectDrawSurface&& Other) noexcept
    : FDDraw((Other.BeforeChange(), Other.FDDraw)), FWidth(Other.FWidth), FHeight(Other.FHeight),
      FBits(std::move(Other.FBits)), FBands(Other.FBands), FCleanValue(Other.FCleanValue),
      FDirty(Other.FDirty), FChanged(Other.FChanged) {
    Renew();
    if (FDDraw) FDDraw->Register(this);
    Other.FWidth = Other.FHeight = 0;
    Other.FBits.clear();
    Other.ForgetWrites();
}

TDirectDrawSurface& TDirectDrawSurface::operator=(TDirectDrawSurface&& Other) noexcept {
    if (this == &Other) return *this;
    BeforeChange();
    Other.BeforeChange();
    if (FDDraw) FDDraw->Unregister(this);
    FDDraw = Other.FDDraw;
    if (FDDraw) FDDraw->Register(this);
    FWidth = Other.FWidth;
    FHeight = Other.FHeight;
    FBits = std::move(Other.FBits);
    FBands = Other.FBands;
    FCleanValue = Other.FCleanValue;
    FDirty = Other.FDirty;
    FChanged = Other.FChanged;
    Renew();
    Undescribed();
    Other.FWidth = Other.FHeight = 0;
    Other.FBits.clear();
    Other.ForgetWrites();
    return *this;
}

TDirectDrawSurface::~TDirectDrawSurface() {
    // A kept frame of this surface goes with it unwritten; one that reads it is written first.
    if (FReader) FReader->SettleFrame();
    ReleaseSources();
    if (FDDraw) FDDraw->Unregister(this);
}

void TDirectDrawSurface::Detach() {
    if (FReader) FReader->SettleFrame();
    FKept = false;
    ReleaseSources();
    FDDraw = nullptr;
    FWidth = FHeight = 0;
    FBits = {};
    ForgetWrites();
}

void TDirectDrawSurface::SetSize(int32_t Width, int32_t Height) {
    BeforeChange();
    FBits = {};
    FWidth = FHeight = 0;
    ForgetWrites();
    if (Width <= 0 || Height <= 0) return;
    // A surface whose device has gone cannot get pixels again.
    if (!FDDraw) throw EDirectDrawSurfaceError(SurfaceCannotBeMade);
    FBits = FDDraw->Allocate(Width, Height);
    FWidth = Width;
    FHeight = Height;
    FBands = TSurfaceBands(Height);
    // New pixels are all 0, as if filled with it; all of them are new to a present.
    FCleanValue = 0;
    for (int32_t B = 0; B < FBands.Count(); ++B) FChanged[B] = BandBounds(B);
}

void TDirectDrawSurface::Fill(uint32_t Pixel) {
    BeforeChange();
    if (FBits.empty()) return;
    // Outside its dirty rectangle every band holds FCleanValue already: a refill writes only those.
    const bool Refill = Pixel == FCleanValue;
    // Narrower still where the log tells every write since the last fill: only the rectangles of its
    // draws, the letters themselves, where a dirty rectangle is the box around a line, or around two.
    const bool ByDraws = Refill && RefillByDraws();
    // A kept fill notes what it would write, and writes it when its frame is settled.
    const bool Keep = FKeepFrames && FLog;
    if (Keep) {
        FVersionBefore = FVersion;
        FKeptByDraws = ByDraws;
        if (ByDraws) FKeptRefill.swap(FLog->Draws);
    } else if (ByDraws) {
        for (const TDrawRecord& Draw : FLog->Draws) RefillArea(FBits.data(), FWidth, Draw.Written, Pixel);
    }
    for (int32_t B = 0; B < FBands.Count(); ++B) {
        const TRect Area = Refill ? FDirty[B] : BandBounds(B);
        if (Keep)
            FKeptFill[B] = ByDraws ? TRect{} : Area;
        else if (!ByDraws)
            FillArea(FBits.data(), FWidth, Area, Pixel);
        FChanged[B] = Union(FChanged[B], Area);
        FDirty[B] = {};
    }
    FCleanValue = Pixel;
    Renew();
    if (FLog) {
        FLog->Described = true;
        FLog->Fill = Pixel;
        FLog->Draws.clear();
    }
    FKept = Keep;
}

void TDirectDrawSurface::KeepFrames(bool Keep) {
    if (!Keep) SettleFrame();
    FKeepFrames = Keep;
}

void TDirectDrawSurface::BeforeChange() {
    if (FReader) FReader->SettleFrame();
    SettleFrame();
}

void TDirectDrawSurface::ReleaseSources() {
    for (const TDirectDrawSurface* Source : FKeptSources)
        if (Source->FReader == this) Source->FReader = nullptr;
    FKeptSources.clear();
}

TDirectDrawSurface::TPass TDirectDrawSurface::BeginDraw(const TDirectDrawSurface* Source) {
    // A kept frame that reads this surface is written before the draw changes it.
    if (FReader) FReader->SettleFrame();
    if (!FKept) return TPass::Now;
    // A source that is the surface itself, or whose own pixels wait, would be read as it is now only if
    // read now.
    if (!Source || Source == this || Source->FKept) {
        SettleFrame();
        return TPass::Now;
    }
    if (Source->FReader != this) {
        if (Source->FReader) Source->FReader->SettleFrame();
        Source->FReader = this;
        FKeptSources.push_back(Source);
    }
    return TPass::Kept;
}

void TDirectDrawSurface::SettleFrame() {
    if (!FKept) return;
    FKept = false;
    ReleaseSources();
    if (FKeptByDraws)
        for (const TDrawRecord& Draw : FKeptRefill)
            RefillArea(FBits.data(), FWidth, Draw.Written, FCleanValue);
    else
        for (const TRect& Area : FKeptFill) FillArea(FBits.data(), FWidth, Area, FCleanValue);
    for (const TDrawRecord& Draw : FLog->Draws) Redraw(Draw, Whole());
}

namespace {

// Rows of a piece of the index of the rectangles to settle: about a letter's height.
constexpr int32_t SettlePiece = 32;

bool Overlap(const TRect& A, const TRect& B) {
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

TRect Intersection(const TRect& A, const TRect& B) {
    return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
}

} // namespace

void TDirectDrawSurface::SettleFrame(std::span<const TRect> Redrawn) {
    if (!FKept) return;
    FKept = false;
    ReleaseSources();
    for (const TRect& Area : Redrawn) FillArea(FBits.data(), FWidth, Area, FCleanValue);
    // The rectangles by pieces of rows, each listed in every piece it reaches (starts and items, as a
    // sparse matrix's rows), so that a draw looks only at those near it.
    const int32_t Pieces = CeilDiv(FHeight, SettlePiece);
    std::vector<uint32_t>& Starts = FSettleStarts;
    std::vector<uint32_t>& Items = FSettleItems;
    Starts.assign(static_cast<size_t>(Pieces) + 1, 0);
    for (const TRect& Area : Redrawn)
        for (int32_t P = Area.Top / SettlePiece; P <= (Area.Bottom - 1) / SettlePiece; ++P) ++Starts[P + 1];
    for (int32_t P = 0; P < Pieces; ++P) Starts[P + 1] += Starts[P];
    Items.resize(Starts[Pieces]);
    FSettleFree.assign(Starts.begin(), Starts.end() - 1);
    for (uint32_t I = 0; I < Redrawn.size(); ++I)
        for (int32_t P = Redrawn[I].Top / SettlePiece; P <= (Redrawn[I].Bottom - 1) / SettlePiece; ++P)
            Items[FSettleFree[P]++] = I;
    // Each draw, in order, into each rectangle it reaches, once: where the piece is the first both reach.
    for (const TDrawRecord& Draw : FLog->Draws) {
        const TRect& W = Draw.Written;
        for (int32_t P = W.Top / SettlePiece; P <= (W.Bottom - 1) / SettlePiece; ++P)
            for (uint32_t K = Starts[P]; K < Starts[P + 1]; ++K) {
                const TRect& Area = Redrawn[Items[K]];
                if (Overlap(Area, W) && std::max(Area.Top, W.Top) / SettlePiece == P)
                    Redraw(Draw, Intersection(Area, W));
            }
    }
}

void TDirectDrawSurface::Redraw(const TDrawRecord& Record, const TRect& Bounds) {
    switch (Record.Kind) {
    case TDrawRecord::TKind::Point:
        return PointDraw(Record.Dest.Left, Record.Dest.Top, Record.Src, Record.Source, Record.Transparent,
                         Bounds, TPass::Again);
    case TDrawRecord::TKind::Stretch:
        return ScaledDraw(Record.Dest, Record.Src, Record.Source, Record.Transparent, Bounds, TPass::Again);
    case TDrawRecord::TKind::Alpha:
        return BlendedDraw(Record.Dest, Record.Src, Record.Source, Record.Transparent, Record.Alpha, Bounds,
                           TPass::Again);
    case TDrawRecord::TKind::Cover:
        return CoverageDraw(Record.Dest, Record.Src, Record.Source, Record.Alpha, Bounds, TPass::Again);
    }
}

bool TDirectDrawSurface::RefillByDraws() const {
    if (!FLog || !FLog->Described || FLog->Fill != FCleanValue) return false;
    int64_t Drawn = 0, Dirty = 0;
    for (const TDrawRecord& Draw : FLog->Draws)
        Drawn += int64_t(Draw.Written.Width()) * Draw.Written.Height();
    for (int32_t B = 0; B < FBands.Count(); ++B) Dirty += int64_t(FDirty[B].Width()) * FDirty[B].Height();
    return Drawn < Dirty;
}

bool TDirectDrawSurface::Filled() const {
    return std::all_of(FDirty.begin(), FDirty.begin() + FBands.Count(), [](const TRect& R) { return R.Empty(); });
}

TChangedRects TDirectDrawSurface::TakeChanged() {
    TChangedRects Changed;
    for (int32_t B = 0; B < FBands.Count(); ++B) {
        if (!FChanged[B].Empty()) Changed.Rects[Changed.Count++] = FChanged[B];
        FChanged[B] = {};
    }
    return Changed;
}

TRect TDirectDrawSurface::BandBounds(int32_t B) const { return {0, FBands.Top(B), FWidth, FBands.Bottom(B)}; }

void TDirectDrawSurface::SetDrawLog(TDrawLog* Log) {
    SettleFrame();
    FLog = Log;
    Undescribed();
}

void TDirectDrawSurface::ForgetWrites() {
    FBands = {};
    FDirty.fill({});
    FChanged.fill({});
    Renew();
    Undescribed();
}

void TDirectDrawSurface::Undescribed() {
    if (!FLog) return;
    FLog->Described = false;
    FLog->Draws.clear();
}

void TDirectDrawSurface::Drew(const TDrawRecord& Record) {
    if (FLog) FLog->Draws.push_back(Record);
    Wrote(Record.Written);
}

void TDirectDrawSurface::Renew() { FVersion = FDDraw ? FDDraw->NewVersion() : 0; }

void TDirectDrawSurface::Wrote(const TRect& R) {
    Renew();
    // Each band whose rows R touches takes in R's part in those rows.
    const int32_t Last = FBands.Of(R.Bottom - 1);
    for (int32_t B = FBands.Of(R.Top); B <= Last; ++B) {
        const TRect Part{R.Left, std::max(R.Top, FBands.Top(B)), R.Right,
                         std::min(R.Bottom, FBands.Bottom(B))};
        FDirty[B] = Union(FDirty[B], Part);
        FChanged[B] = Union(FChanged[B], Part);
    }
}

void TDirectDrawSurface::WroteAll() {
    BeforeChange();
    Renew();
    Undescribed();
    for (int32_t B = 0; B < FBands.Count(); ++B) FDirty[B] = FChanged[B] = BandBounds(B);
}

void TDirectDrawSurface::MapInk() const {
    FInkVersion = FVersion;
    FInkPieces = 0;
    const int32_t Pieces = CeilDiv(FWidth, InkPiece);
    try {
        FInk.assign((static_cast<size_t>(Pieces) * FHeight + 63) / 64, 0);
    } catch (const std::bad_alloc&) {
        // Without a map every row counts as inked: draws go on, reading every row.
        FInk = {};
        return;
    }
    for (int32_t Y = 0; Y < FHeight; ++Y) {
        const uint32_t* Row = FBits.data() + static_cast<size_t>(Y) * FWidth;
        for (int32_t P = 0; P < Pieces; ++P) {
            const int32_t Left = P * InkPiece, Right = std::min(FWidth, Left + InkPiece);
            uint32_t Any = 0;
            for (int32_t X = Left; X < Right; ++X) Any |= Row[X];
            const size_t Bit = static_cast<size_t>(P) * FHeight + Y;
            if (Any) FInk[Bit / 64] |= uint64_t(1) << (Bit % 64);
        }
    }
    FInkPieces = Pieces;
}

TRows TDirectDrawSurface::InkedRows(const TRect& Area) const {
    if (Area.Empty()) return {};
    Settled();
    if (FInkVersion != FVersion) MapInk();
    if (FInkPieces == 0) return {Area.Top, Area.Bottom};
    // Piece by piece, the first and the last inked row of its column within Area's rows.
    TRows Rows{Area.Bottom, Area.Top};
    for (int32_t P = Area.Left / InkPiece; P <= (Area.Right - 1) / InkPiece; ++P) {
        const size_t Column = static_cast<size_t>(P) * FHeight;
        const size_t Begin = Column + Area.Top, End = Column + Area.Bottom;
        const size_t First = FirstBit(FInk.data(), Begin, End);
        if (First == End) continue;
        Rows.Top = std::min(Rows.Top, static_cast<int32_t>(First - Column));
        Rows.Bottom = std::max(Rows.Bottom, static_cast<int32_t>(LastBit(FInk.data(), First, End) - Column + 1));
    }
    return Rows.Empty() ? TRows{} : Rows;
}

void TDirectDrawSurface::Draw(int32_t X, int32_t Y, const TRect& Src, const TDirectDrawSurface* Source,
                              bool Transparent) {
    const TPass Pass = BeginDraw(Source);
    PointDraw(X, Y, Src, Source, Transparent, Whole(), Pass);
}

void TDirectDrawSurface::PointDraw(int32_t X, int32_t Y, const TRect& Src, const TDirectDrawSurface* Source,
                                   bool Transparent, const TRect& Bounds, TPass Pass) {
    if (!Source || !Source->HasPixels() || !HasPixels()) return;
    // Work in 64 bits so that far-off positions cannot overflow while they are clipped.
    int64_t SL = Src.Left, ST = Src.Top, SR = Src.Right, SB = Src.Bottom;
    int64_t DL = X, DT = Y, DR = X + (SR - SL), DB = Y + (SB - ST);

    // Each edge moved onto a boundary shifts the matching edge of the other rectangle by as much.
    auto ClipLow = [](int64_t& Edge, int64_t& Other, int64_t Bound) {
        if (Edge < Bound) { Other += Bound - Edge; Edge = Bound; }
    };
    auto ClipHigh = [](int64_t& Edge, int64_t& Other, int64_t Bound) {
        if (Edge > Bound) { Other -= Edge - Bound; Edge = Bound; }
    };
    ClipLow(SL, DL, 0);
    ClipLow(ST, DT, 0);
    ClipHigh(SR, DR, Source->Width());
    ClipHigh(SB, DB, Source->Height());
    ClipLow(DL, SL, Bounds.Left);
    ClipLow(DT, ST, Bounds.Top);
    ClipHigh(DR, SR, Bounds.Right);
    ClipHigh(DB, SB, Bounds.Bottom);
    if (DR <= DL || DB <= DT) return;
    if (Transparent) {
        const TRows Ink = Source->InkedRows({static_cast<int32_t>(SL), static_cast<int32_t>(ST),
                                             static_cast<int32_t>(SR), static_cast<int32_t>(SB)});
        if (Ink.Empty()) return;
        DT += Ink.Top - ST;
        DB -= SB - Ink.Bottom;
        ST = Ink.Top;
        SB = Ink.Bottom;
    }

    if (Pass != TPass::Again)
        Drew({TDrawRecord::TKind::Point,
              Transparent,
              0,
              {X, Y, X, Y},
              Src,
              {static_cast<int32_t>(DL), static_cast<int32_t>(DT), static_cast<int32_t>(DR),
               static_cast<int32_t>(DB)},
              Source,
              Source->Version()});
    if (Pass == TPass::Kept) return;
    std::vector<uint32_t> Aside;
    const uint32_t* From = SourcePixels(Source->Bits(), FBits.data(), FBits.size(), Aside);
    Copy({FBits.data() + DT * FWidth + DL, FWidth, From + ST * Source->Width() + SL, Source->Width(),
          static_cast<int32_t>(DR - DL), static_cast<int32_t>(DB - DT)},
         Transparent);
}
