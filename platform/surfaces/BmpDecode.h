// Qt's BMP reader on bytes in memory, shared by the loader and the loader's fuzz target.
#pragma once

#include <QImage>  // the decoded picture
#include <QString> // the reader's reason for a failure

#include <cstddef> // size_t

// Decodes Data with Qt's BMP reader, whatever the bytes claim to be. Into is decoded into in place when
// it already has the picture's size and format. On failure returns false and sets Error.
bool DecodeBmp(const unsigned char* Data, size_t Size, QImage& Into, QString& Error);
