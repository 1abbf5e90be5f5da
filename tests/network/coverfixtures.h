// Pictures a hostile server sends as covers, made in memory.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QtEndian>
#include <zlib.h>

namespace CoverFixtures {

inline QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose header declares width × height (with a correct checksum),
// as a decompression bomb's header would.
inline QByteArray pngDeclaring(quint32 width, quint32 height)
{
    QByteArray bytes = png(8, 8);
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4), … , CRC after 13 data bytes.
    qToBigEndian(width, reinterpret_cast<uchar*>(bytes.data() + 16));
    qToBigEndian(height, reinterpret_cast<uchar*>(bytes.data() + 20));
    qToBigEndian(crc32(bytes.mid(12, 17)), reinterpret_cast<uchar*>(bytes.data() + 29));
    return bytes;
}

inline QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray out(4, '\0');
    qToBigEndian(quint32(data.size()), reinterpret_cast<uchar*>(out.data()));
    const QByteArray body = QByteArray(type) + data;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(body), reinterpret_cast<uchar*>(crc.data()));
    return out + crc;
}

// A real decompression bomb: a grey PNG of side × side zero pixels, a few
// hundred kilobytes that decode to side² bytes. Compressed row by row, so
// making it takes no more memory than the result.
inline QByteArray grayBomb(quint32 side)
{
    QByteArray header(13, '\0');
    qToBigEndian(side, reinterpret_cast<uchar*>(header.data()));
    qToBigEndian(side, reinterpret_cast<uchar*>(header.data() + 4));
    header[8] = 8; // bit depth
    header[9] = 0; // greyscale
    z_stream stream {};
    deflateInit(&stream, 9);
    QByteArray compressed;
    const QByteArray row(int(side) + 1, '\0'); // filter byte, then the pixels
    QByteArray out(64 * 1024, '\0');
    for (quint32 y = 0; y < side; ++y) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        stream.avail_in = uInt(row.size());
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            compressed.append(out.constData(), out.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed)
        + chunk("IEND", QByteArray());
}

inline QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QByteArray jpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    return encoded(image, "JPEG");
}

inline QByteArray bmp(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    return encoded(image, "BMP");
}

// A 1×1 GIF, written out: Qt reads GIF but does not write it.
inline QByteArray gif()
{
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                      "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
        35);
}

// An ICO whose one directory entry says 256×256 and which holds `png`, whatever its size.
inline QByteArray icoAround(const QByteArray& png)
{
    QByteArray ico(22, '\0');
    auto* at = reinterpret_cast<uchar*>(ico.data());
    qToLittleEndian(quint16(1), at + 2); // type: icon
    qToLittleEndian(quint16(1), at + 4); // one image
    // Width and height 0 mean 256; colours, reserved, then planes and bits.
    qToLittleEndian(quint16(1), at + 10);
    qToLittleEndian(quint16(32), at + 12);
    qToLittleEndian(quint32(png.size()), at + 14);
    qToLittleEndian(quint32(22), at + 18);
    return ico + png;
}

inline QByteArray bigEndian16(quint16 value)
{
    QByteArray out(2, '\0');
    qToBigEndian(value, reinterpret_cast<uchar*>(out.data()));
    return out;
}

// Where the segment with `marker` starts (at its 0xFF) in a JPEG, walking the
// segments from SOI; -1 when there is none before the scan.
inline int jpegSegment(const QByteArray& jpeg, quint8 marker)
{
    int pos = 2;
    while (pos + 4 <= jpeg.size() && quint8(jpeg.at(pos)) == 0xFF) {
        const quint8 found = quint8(jpeg.at(pos + 1));
        if (found == marker)
            return pos;
        if (found == 0xDA)
            return -1;
        pos += 2 + qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(jpeg.constData() + pos + 2));
    }
    return -1;
}

// A small JPEG whose frame header (SOF0) declares width × height.
inline QByteArray jpegDeclaring(quint16 width, quint16 height)
{
    QByteArray bytes = jpeg(8, 8);
    const int frame = jpegSegment(bytes, 0xC0);
    // FF C0, length (2), precision (1), height (2), width (2).
    bytes.replace(frame + 5, 2, bigEndian16(height));
    bytes.replace(frame + 7, 2, bigEndian16(width));
    return bytes;
}

// A JPEG of width × height carrying, in an APP1 segment before its own frame
// header, a whole thumbnail JPEG of another size (as camera pictures do).
inline QByteArray jpegWithThumbnail(int width, int height)
{
    const QByteArray payload = QByteArray("Exif\0\0", 6) + jpeg(9, 9);
    const QByteArray app1 = QByteArray("\xff\xe1", 2) + bigEndian16(quint16(payload.size() + 2)) + payload;
    return jpeg(width, height).insert(2, app1);
}

// A JPEG with a second frame header, of another size, before its own.
inline QByteArray jpegWithTwoFrames(int width, int height)
{
    QByteArray bytes = jpeg(width, height);
    const QByteArray other = jpegDeclaring(7000, 7000);
    const int frame = jpegSegment(other, 0xC0);
    const int length = 2 + qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(other.constData() + frame + 2));
    return bytes.insert(jpegSegment(bytes, 0xC0), other.mid(frame, length));
}

inline QByteArray littleEndian(quint32 value, int bytes)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, reinterpret_cast<uchar*>(out.data()));
    return out.left(bytes);
}

// A RIFF WebP container around the chunks (type, payload), each padded to an even length.
inline QByteArray webp(const QList<QPair<QByteArray, QByteArray>>& chunks)
{
    QByteArray body("WEBP");
    for (const auto& chunk : chunks) {
        body += chunk.first + littleEndian(quint32(chunk.second.size()), 4) + chunk.second;
        if (chunk.second.size() % 2 != 0)
            body += '\0';
    }
    return "RIFF" + littleEndian(quint32(body.size()), 4) + body;
}

// The start of a lossless (VP8L) frame of width × height.
inline QByteArray vp8l(quint32 width, quint32 height)
{
    return '\x2f' + littleEndian((width - 1) | (height - 1) << 14, 4) + QByteArray(8, '\0');
}

// The start of a lossy (VP8) key frame of width × height.
inline QByteArray vp8(quint16 width, quint16 height)
{
    return QByteArray("\x10\x02\x00\x9d\x01\x2a", 6) + littleEndian(width, 2) + littleEndian(height, 2)
        + QByteArray(8, '\0');
}

// An extended (VP8X) header: flags, three reserved bytes, the canvas size.
inline QByteArray vp8x(quint8 flags, quint32 width, quint32 height)
{
    return char(flags) + QByteArray(3, '\0') + littleEndian(width - 1, 3) + littleEndian(height - 1, 3);
}

} // namespace CoverFixtures
