// Pictures a hostile server sends as covers, made in memory.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtEndian>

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

} // namespace CoverFixtures
