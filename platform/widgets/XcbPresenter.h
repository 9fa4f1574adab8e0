// Presenting on an X server straight through the window's xcb connection, with no round trip per frame.
#pragma once

#include <QPoint> // where a rectangle goes in the window

#include <cstdint> // pixel values and the X ids
#include <memory>  // Make hands out the one owner

class QWindow;
struct xcb_connection_t;

// Puts rectangles of opaque 0xFFRRGGBB pixels into an X window with core PutImage requests. Their
// pixels travel in the request, so the program may write its buffers again at once: unlike a shared
// memory image, whose reuse Qt's backing store guards with a round trip to the server on every paint
// that touches what the last flush put, nothing here ever waits for the server.
class TXcbPresenter {
public:
    // A presenter for Window, or none when the window is not on an X server, or the server's pixels are
    // not 32-bit words of 8-bit channels in the order ours are: the caller then presents another way.
    // Asks the server about the window once, and waits for that answer.
    static std::unique_ptr<TXcbPresenter> Make(QWindow& Window);
    ~TXcbPresenter();
    TXcbPresenter(const TXcbPresenter&) = delete;
    TXcbPresenter& operator=(const TXcbPresenter&) = delete;

    // Puts Width × Height pixels, row after row, at At in the window's device pixels; in several
    // requests where one would pass the server's limit.
    void Put(QPoint At, int32_t Width, int32_t Height, const uint32_t* Pixels);
    // Sends what was put to the server, without waiting for it.
    void Flush();

private:
    TXcbPresenter(xcb_connection_t* Connection, uint32_t Window, uint8_t Depth);

    xcb_connection_t* FConnection;
    uint32_t FWindow;
    uint32_t FGc;
    uint8_t FDepth;
    uint32_t FMaxRequestBytes;
};
