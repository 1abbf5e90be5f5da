// What a cover's own bytes say before anything is decoded: its format, by its
// magic number (never by its name or Content-Type), and the pixel size the
// format's own header declares. No I/O: the bytes are handed in.
#pragma once

#include <QByteArray>
#include <QString>

namespace CoverHeader {

// The formats a cover may have. An ICO, GIF, BMP or anything else is Unknown:
// an ICO's directory, for one, may name a size its embedded picture does not have.
enum class Format { Unknown, Png, Jpeg, WebP };

struct Header
{
    Format format = Format::Unknown;
    // As declared; a 32-bit PNG size would not fit an int.
    quint32 width = 0;
    quint32 height = 0;
    // Empty when the header was read; else why it was not.
    QString problem;
    bool ok() const { return problem.isEmpty(); }
};

// Reads the header from the start of a cover: PNG's IHDR; JPEG's frame header
// (SOFn), found by walking the segments before the first scan; WebP's VP8, VP8L
// or VP8X chunk (a still VP8X picture only, whose frame must fill its canvas).
Header read(const QByteArray& bytes);

// The name QImageReader knows the format by ("png", "jpeg", "webp"); empty for Unknown.
QByteArray readerFormat(Format format);

} // namespace CoverHeader
