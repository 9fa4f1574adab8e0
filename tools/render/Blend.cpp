// The show over footage, in the footage's own Y'CbCr: blending there is blending in R'G'B', the matrix
// being linear, and spares two whole-picture conversions a frame.
#include "Blend.h"

extern "C" {
#include <libavutil/pixdesc.h> // the picture's depth and chroma subsampling
}

#include <algorithm> // std::min of the sides
#include <cstddef>   // ptrdiff_t: rows of large pictures
#include <utility>   // the two chroma planes' sums

namespace {

// Y'CbCr of an R'G'B' colour in 1/256 of an 8-bit step, studio range: the rows of a matrix scaled by
// 65,536 / 255, as Y' = 16 + (KR R + KG G + KB B) / 255 gives it.
struct TMatrix {
    int32_t Y[3], Cb[3], Cr[3];
};
constexpr int32_t Fixed(double K) { return int32_t(K * 65536.0 / 255.0 + (K < 0 ? -0.5 : 0.5)); }
constexpr TMatrix Bt601{{Fixed(65.481), Fixed(128.553), Fixed(24.966)},
                        {Fixed(-37.797), Fixed(-74.203), Fixed(112.0)},
                        {Fixed(112.0), Fixed(-93.786), Fixed(-18.214)}};
constexpr TMatrix Bt709{{Fixed(46.559), Fixed(156.629), Fixed(15.812)},
                        {Fixed(-25.664), Fixed(-86.336), Fixed(112.0)},
                        {Fixed(112.0), Fixed(-101.730), Fixed(-10.270)}};

int32_t Row(const int32_t (&K)[3], uint32_t P, int32_t Offset) {
    const int32_t R = int32_t(P >> 16 & 0xFF), G = int32_t(P >> 8 & 0xFF), B = int32_t(P & 0xFF);
    return ((Offset << 16) + K[0] * R + K[1] * G + K[2] * B) >> 8;
}

// Sample is the planes' type, Shift their depth less 8; SubX and SubY the chroma subsampling's log2.
template <class Sample>
void Blend(AVFrame* Frame, const uint32_t* Show, int32_t ShowWidth, int32_t Width, int32_t Height,
           const TMatrix& M, int Shift, int SubX, int SubY) {
    const auto Plane = [&](int P, int32_t X, int32_t Y) -> Sample& {
        return reinterpret_cast<Sample*>(Frame->data[P] + ptrdiff_t(Y) * Frame->linesize[P])[X];
    };
    const int32_t BlockW = 1 << SubX, BlockH = 1 << SubY;
    constexpr uint32_t None = 0xFF000000u;
    for (int32_t By = 0; By < Height; By += BlockH) {
        // Most rows show nothing: their pixels ANDed together, 8 at a time by the compiler's vectors,
        // keep the top byte at 255 only then, and the row of blocks is passed over.
        uint32_t Clear = None;
        for (int32_t Y = By; Y < std::min(By + BlockH, Height); ++Y) {
            const uint32_t* From = Show + ptrdiff_t(Y) * ShowWidth;
            for (int32_t X = 0; X < Width; ++X) Clear &= From[X];
        }
        if ((Clear & None) == None) continue;
        for (int32_t Bx = 0; Bx < Width; Bx += BlockW) {
            int64_t SumA = 0, SumCb = 0, SumCr = 0;
            for (int32_t Y = By; Y < std::min(By + BlockH, Height); ++Y)
                for (int32_t X = Bx; X < std::min(Bx + BlockW, Width); ++X) {
                    const uint32_t P = Show[ptrdiff_t(Y) * ShowWidth + X];
                    if ((P & None) == None) continue;
                    const int64_t A = 255 - int64_t(P >> 24);
                    Sample& Luma = Plane(0, X, Y);
                    const int64_t Ys = int64_t(Row(M.Y, P, 16)) << Shift;
                    Luma = Sample((int64_t(Luma) * 256 * (255 - A) + Ys * A + 255 * 128) / (255 * 256));
                    SumA += A;
                    SumCb += A * (int64_t(Row(M.Cb, P, 128)) << Shift);
                    SumCr += A * (int64_t(Row(M.Cr, P, 128)) << Shift);
                }
            if (SumA == 0) continue;
            const int64_t Whole = 255 * int64_t(BlockW * BlockH);
            for (const auto& [P, Sum] : {std::pair{1, SumCb}, std::pair{2, SumCr}}) {
                Sample& C = Plane(P, Bx >> SubX, By >> SubY);
                C = Sample((int64_t(C) * 256 * (Whole - SumA) + Sum + Whole * 128) / (Whole * 256));
            }
        }
    }
}

} // namespace

void BlendOver(AVFrame* Frame, const uint32_t* Show, int32_t Width, int32_t Height, bool Bt709Matrix) {
    const AVPixFmtDescriptor* Format = av_pix_fmt_desc_get(AVPixelFormat(Frame->format));
    const int32_t W = std::min(Width, Frame->width), H = std::min(Height, Frame->height);
    const TMatrix& M = Bt709Matrix ? Bt709 : Bt601;
    const int Depth = Format->comp[0].depth;
    if (Depth <= 8)
        Blend<uint8_t>(Frame, Show, Width, W, H, M, 0, Format->log2_chroma_w, Format->log2_chroma_h);
    else
        Blend<uint16_t>(Frame, Show, Width, W, H, M, Depth - 8, Format->log2_chroma_w, Format->log2_chroma_h);
}
