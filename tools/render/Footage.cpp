// The footage: demuxed and decoded picture by picture (FFmpeg's threads), converted by swscale only when
// its format or size differs from the output's.
#include "Footage.h"

extern "C" {
#include <libswscale/swscale.h> // the picture in the output's format and size
}

#include <algorithm> // std::max of the picture count
#include <cmath>     // std::llround of it

namespace {

void FreeScale(SwsContext* Scale) { sws_freeContext(Scale); }

} // namespace

TFootage::TFootage(const std::string& File)
    : FName(File), FIn(Media::OpenStream(File, AVMEDIA_TYPE_VIDEO)), FPacket(av_packet_alloc()),
      FDecoded(av_frame_alloc()), FScale(nullptr, FreeScale) {
    if (!FPacket || !FDecoded) throw std::bad_alloc();
    const AVStream* Stream = FIn.Stream;
    if (Width() <= 0 || Height() <= 0) Fail("its video has no size");
    // The rate a player would take: the stream's base rate, unless its mean says otherwise.
    FRate = av_guess_frame_rate(FIn.File.get(), FIn.Stream, nullptr);
    if (FRate.num <= 0 || FRate.den <= 0) Fail("its video has no frame rate");
    const double Length = Stream->duration > 0 ? Media::Seconds(Stream->duration, Stream->time_base)
                                               : double(FIn.File->duration) / AV_TIME_BASE;
    if (Stream->nb_frames > 0)
        FPictures = Stream->nb_frames;
    else if (Length > 0)
        FPictures = std::max<int64_t>(1, std::llround(Length * av_q2d(FRate)));
    for (unsigned I = 0; I < FIn.File->nb_streams; ++I)
        FHasSound = FHasSound || FIn.File->streams[I]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
}

TFootage::~TFootage() = default;

bool TFootage::Bt709() const {
    const AVColorSpace Space = FIn.Decoder->colorspace;
    if (Space == AVCOL_SPC_BT709) return true;
    if (Space == AVCOL_SPC_UNSPECIFIED) return Height() >= 720;
    return false;
}

// The next picture into FDecoded; false once the video has no more (FDecoded keeps the last).
bool TFootage::Decode() {
    const Media::TFrame Picture(av_frame_alloc());
    if (!Picture) throw std::bad_alloc();
    for (;;) {
        const int Received = avcodec_receive_frame(FIn.Decoder.get(), Picture.get());
        if (Received == 0) {
            av_frame_unref(FDecoded.get());
            av_frame_move_ref(FDecoded.get(), Picture.get());
            return true;
        }
        if (Received == AVERROR_EOF) return false;
        if (Received != AVERROR(EAGAIN)) Fail("cannot decode its video: " + Media::ErrorText(Received));
        const int Read = av_read_frame(FIn.File.get(), FPacket.get());
        if (Read < 0 && Read != AVERROR_EOF) Fail("cannot read: " + Media::ErrorText(Read));
        if (Read >= 0 && FPacket->stream_index != FIn.Stream->index) {
            av_packet_unref(FPacket.get());
            continue;
        }
        const int Sent = avcodec_send_packet(FIn.Decoder.get(), Read >= 0 ? FPacket.get() : nullptr);
        av_packet_unref(FPacket.get());
        if (Sent < 0 && Sent != AVERROR_EOF) Fail("cannot decode its video: " + Media::ErrorText(Sent));
    }
}

void TFootage::Next(AVFrame* Into) {
    if (!FEnded && !Decode()) FEnded = true;
    if (FEnded && !FHaveOne) Fail("its video has no pictures");
    FHaveOne = true;
    const AVFrame* From = FDecoded.get();
    if (av_frame_make_writable(Into) < 0) throw std::bad_alloc();
    if (From->format == Into->format && From->width == Into->width && From->height == Into->height) {
        if (av_frame_copy(Into, From) < 0) Fail("cannot decode its video");
        return;
    }
    FScale.reset(sws_getCachedContext(FScale.release(), From->width, From->height,
                                      AVPixelFormat(From->format), Into->width, Into->height,
                                      AVPixelFormat(Into->format), SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!FScale) Fail("cannot convert its pictures");
    // Y'CbCr to Y'CbCr keeps the matrix; a full-range picture comes to the studio range the output has.
    const int* Matrix = sws_getCoefficients(Bt709() ? SWS_CS_ITU709 : SWS_CS_ITU601);
    const bool Full = From->color_range == AVCOL_RANGE_JPEG || From->format == AV_PIX_FMT_YUVJ420P ||
                      From->format == AV_PIX_FMT_YUVJ422P || From->format == AV_PIX_FMT_YUVJ444P;
    sws_setColorspaceDetails(FScale.get(), Matrix, Full, Matrix, 0, 0, 1 << 16, 1 << 16);
    sws_scale(FScale.get(), From->data, From->linesize, 0, From->height, Into->data, Into->linesize);
}

void TFootage::Fail(const std::string& Cause) const { throw Media::EInputError(FName + ": error: " + Cause); }
