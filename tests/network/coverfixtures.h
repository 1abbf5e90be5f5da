// Pictures a hostile server sends as covers, made in memory.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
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

} // namespace CoverFixtures
