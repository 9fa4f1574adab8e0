// The X presenter: the window's pixel format checked once, then PutImage requests and no replies.
#include "XcbPresenter.h"

#include <QGuiApplication> // the X connection Qt holds, through its native interface
#include <QWindow>         // the window's X id

#include <xcb/xcb.h> // the X protocol requests

#include <algorithm> // std::min
#include <cstdlib>   // free, for the replies xcb allocates

namespace {

// An xcb reply, freed with free() as xcb wants.
template <class T> struct TReply {
    T* Reply;
    ~TReply() { free(Reply); }
    explicit operator bool() const { return Reply; }
    T* operator->() const { return Reply; }
};

// The visual VisualId and its depth, from the server's set-up; null if the server lists none such.
const xcb_visualtype_t* FindVisual(const xcb_setup_t* Setup, xcb_visualid_t VisualId, uint8_t& Depth) {
    for (auto Screen = xcb_setup_roots_iterator(Setup); Screen.rem; xcb_screen_next(&Screen))
        for (auto D = xcb_screen_allowed_depths_iterator(Screen.data); D.rem; xcb_depth_next(&D))
            for (auto V = xcb_depth_visuals_iterator(D.data); V.rem; xcb_visualtype_next(&V))
                if (V.data->visual_id == VisualId) {
                    Depth = D.data->depth;
                    return V.data;
                }
    return nullptr;
}

// True when images of Depth are 32 bits a pixel with rows padded to 32 bits, in this machine's byte order.
bool WordsOfDepth(const xcb_setup_t* Setup, uint8_t Depth) {
    const uint8_t HostOrder =
        Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
    if (Setup->image_byte_order != HostOrder) return false;
    for (auto F = xcb_setup_pixmap_formats_iterator(Setup); F.rem; xcb_format_next(&F))
        if (F.data->depth == Depth) return F.data->bits_per_pixel == 32 && F.data->scanline_pad == 32;
    return false;
}

} // namespace

std::unique_ptr<TXcbPresenter> TXcbPresenter::Make(QWindow& Window) {
    const auto* X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!X11 || !X11->connection()) return nullptr;
    xcb_connection_t* Connection = X11->connection();
    const auto Id = static_cast<xcb_window_t>(Window.winId());
    const TReply<xcb_get_window_attributes_reply_t> Attributes{
        xcb_get_window_attributes_reply(Connection, xcb_get_window_attributes(Connection, Id), nullptr)};
    if (!Attributes) return nullptr;
    const xcb_setup_t* Setup = xcb_get_setup(Connection);
    uint8_t Depth = 0;
    const xcb_visualtype_t* Visual = FindVisual(Setup, Attributes->visual, Depth);
    // 0xAARRGGBB words, the alpha byte ignored at depth 24 and opaque in ours at depth 32.
    const bool OurOrder = Visual && Visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                          Visual->red_mask == 0xFF0000u && Visual->green_mask == 0xFF00u &&
                          Visual->blue_mask == 0xFFu;
    if (!OurOrder || (Depth != 24 && Depth != 32) || !WordsOfDepth(Setup, Depth)) return nullptr;
    return std::unique_ptr<TXcbPresenter>(new TXcbPresenter(Connection, Id, Depth));
}

TXcbPresenter::TXcbPresenter(xcb_connection_t* Connection, uint32_t Window, uint8_t Depth)
    : FConnection(Connection), FWindow(Window), FGc(xcb_generate_id(Connection)), FDepth(Depth),
      // In 4-byte units, BIG-REQUESTS counted in; a put's own fields take 6 of them, 7 as a big request.
      FMaxRequestBytes((xcb_get_maximum_request_length(Connection) - 8) * 4) {
    // A put makes no exposure events to ask for.
    const uint32_t NoExposures = 0;
    xcb_create_gc(FConnection, FGc, FWindow, XCB_GC_GRAPHICS_EXPOSURES, &NoExposures);
}

TXcbPresenter::~TXcbPresenter() {
    // The connection goes with the application: after that the server has freed the GC itself.
    if (qGuiApp) xcb_free_gc(FConnection, FGc);
}

void TXcbPresenter::Put(QPoint At, int32_t Width, int32_t Height, const uint32_t* Pixels) {
    const uint32_t RowBytes = static_cast<uint32_t>(Width) * sizeof(uint32_t);
    const int32_t RowsAtOnce = std::max<int32_t>(1, static_cast<int32_t>(FMaxRequestBytes / RowBytes));
    for (int32_t Row = 0; Row < Height; Row += RowsAtOnce) {
        const int32_t Rows = std::min(RowsAtOnce, Height - Row);
        xcb_put_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, FWindow, FGc, static_cast<uint16_t>(Width),
                      static_cast<uint16_t>(Rows), static_cast<int16_t>(At.x()),
                      static_cast<int16_t>(At.y() + Row), 0, FDepth, RowBytes * Rows,
                      reinterpret_cast<const uint8_t*>(Pixels + static_cast<size_t>(Row) * Width));
    }
}

void TXcbPresenter::Flush() { xcb_flush(FConnection); }
