#include "coverheader.h"

namespace CoverHeader {

namespace {

    // Reads numbers at an offset; out of range reads as false rather than past the end.
    class Bytes
    {
    public:
        explicit Bytes(const QByteArray& data)
            : m_data(data)
        {
        }
        int size() const { return m_data.size(); }
        bool has(qint64 offset, qint64 count) const { return offset >= 0 && count >= 0 && offset + count <= size(); }
        quint8 at(int offset) const { return quint8(m_data.at(offset)); }
        bool startsWith(int offset, const char* magic, int count) const
        {
            return has(offset, count) && m_data.mid(offset, count) == QByteArray::fromRawData(magic, count);
        }
        quint32 bigEndian16(int offset) const { return quint32(at(offset)) << 8 | at(offset + 1); }
        quint32 bigEndian32(int offset) const { return bigEndian16(offset) << 16 | bigEndian16(offset + 2); }
        quint32 littleEndian16(int offset) const { return quint32(at(offset + 1)) << 8 | at(offset); }
        quint32 littleEndian24(int offset) const { return quint32(at(offset + 2)) << 16 | littleEndian16(offset); }
        quint32 littleEndian32(int offset) const { return quint32(at(offset + 3)) << 24 | littleEndian24(offset); }

    private:
        const QByteArray& m_data;
    };

    Header refused(Format format, const QString& problem)
    {
        Header header;
        header.format = format;
        header.problem = problem;
        return header;
    }

    Header sized(Format format, quint32 width, quint32 height)
    {
        if (width == 0 || height == 0)
            return refused(format, QStringLiteral("no size in its header"));
        Header header;
        header.format = format;
        header.width = width;
        header.height = height;
        return header;
    }

    QString tooShort()
    {
        return QStringLiteral("too short for its header");
    }

    Header readPng(const Bytes& bytes)
    {
        // Signature (8), then IHDR first: length 13, type, width, height.
        if (!bytes.has(8, 16))
            return refused(Format::Png, tooShort());
        if (bytes.bigEndian32(8) != 13 || !bytes.startsWith(12, "IHDR", 4))
            return refused(Format::Png, QStringLiteral("no IHDR chunk first"));
        return sized(Format::Png, bytes.bigEndian32(16), bytes.bigEndian32(20));
    }

    bool isFrameHeader(quint8 marker)
    {
        // SOF0-SOF15, less DHT (C4), JPG (C8) and DAC (CC), which share the range.
        return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    }

    Header readJpeg(const Bytes& bytes)
    {
        // Segments after SOI: FF, marker, big-endian length that counts itself.
        // An embedded thumbnail (in APP1) is skipped with its segment, so only the
        // picture's own frame header is read; a second one is refused, as a
        // decoder would read one of the two and the check the other.
        int pos = 2;
        Header frame = refused(Format::Jpeg, QStringLiteral("no frame header before its scan"));
        bool found = false;
        while (true) {
            if (!bytes.has(pos, 1))
                return refused(Format::Jpeg, tooShort());
            if (bytes.at(pos) != 0xFF)
                return refused(Format::Jpeg, QStringLiteral("a segment without its marker at byte %1").arg(pos));
            while (bytes.has(pos, 1) && bytes.at(pos) == 0xFF) // fill bytes
                ++pos;
            if (!bytes.has(pos, 1))
                return refused(Format::Jpeg, tooShort());
            const quint8 marker = bytes.at(pos++);
            if (marker == 0xDA || marker == 0xD9) // the first scan, or the end
                return frame;
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) // no length follows
                continue;
            if (marker == 0x00 || marker == 0xD8)
                return refused(Format::Jpeg, QStringLiteral("marker %1 out of place").arg(uint(marker), 2, 16));
            if (!bytes.has(pos, 2))
                return refused(Format::Jpeg, tooShort());
            const int length = int(bytes.bigEndian16(pos));
            if (length < 2 || !bytes.has(pos, length))
                return refused(Format::Jpeg, tooShort());
            if (isFrameHeader(marker)) {
                if (found)
                    return refused(Format::Jpeg, QStringLiteral("two frame headers"));
                if (length < 8)
                    return refused(Format::Jpeg, tooShort());
                // Length (2), precision (1), height (2), width (2).
                frame = sized(Format::Jpeg, bytes.bigEndian16(pos + 5), bytes.bigEndian16(pos + 3));
                found = true;
            }
            pos += length;
        }
    }

    // A VP8 or VP8L chunk's payload at `offset`, `length` bytes long.
    Header readWebPFrame(const Bytes& bytes, bool lossless, int offset, quint32 length)
    {
        if (!lossless) {
            // Frame tag (3 bytes, key frame when bit 0 is clear), start code, 14-bit sides.
            if (length < 10 || !bytes.has(offset, 10))
                return refused(Format::WebP, tooShort());
            if ((bytes.at(offset) & 1) != 0 || !bytes.startsWith(offset + 3, "\x9d\x01\x2a", 3))
                return refused(Format::WebP, QStringLiteral("no VP8 key frame"));
            return sized(
                Format::WebP, bytes.littleEndian16(offset + 6) & 0x3FFF, bytes.littleEndian16(offset + 8) & 0x3FFF);
        }
        // Signature 0x2F, then 14 bits of width - 1, 14 of height - 1, alpha, a 3-bit version 0.
        if (length < 5 || !bytes.has(offset, 5))
            return refused(Format::WebP, tooShort());
        const quint32 bits = bytes.littleEndian32(offset + 1);
        if (bytes.at(offset) != 0x2F || (bits >> 29) != 0)
            return refused(Format::WebP, QStringLiteral("no VP8L signature"));
        return sized(Format::WebP, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }

    Header readWebP(const Bytes& bytes)
    {
        // RIFF, size, WEBP, then chunks: four-character type, little-endian size,
        // the payload padded to an even length.
        int pos = 12;
        Header canvas;
        bool extended = false;
        while (true) {
            if (!bytes.has(pos, 8))
                return refused(Format::WebP, tooShort());
            const bool vp8 = bytes.startsWith(pos, "VP8 ", 4);
            const bool vp8l = bytes.startsWith(pos, "VP8L", 4);
            const quint32 length = bytes.littleEndian32(pos + 4);
            if (vp8 || vp8l) {
                Header frame = readWebPFrame(bytes, vp8l, pos + 8, length);
                if (!frame.ok() || !extended)
                    return frame;
                // A still picture's frame fills its canvas; a decoder would refuse any other.
                if (frame.width != canvas.width || frame.height != canvas.height)
                    return refused(Format::WebP,
                        QStringLiteral("a %1×%2 frame on a %3×%4 canvas")
                            .arg(frame.width)
                            .arg(frame.height)
                            .arg(canvas.width)
                            .arg(canvas.height));
                return canvas;
            }
            if (bytes.startsWith(pos, "VP8X", 4)) {
                if (extended)
                    return refused(Format::WebP, QStringLiteral("two VP8X chunks"));
                // Flags (animation 0x02), three reserved bytes, 24-bit canvas width - 1 and height - 1.
                if (length < 10 || !bytes.has(pos + 8, 10))
                    return refused(Format::WebP, tooShort());
                if ((bytes.at(pos + 8) & 0x02) != 0)
                    return refused(Format::WebP, QStringLiteral("animated"));
                canvas = sized(Format::WebP, bytes.littleEndian24(pos + 12) + 1, bytes.littleEndian24(pos + 15) + 1);
                extended = true;
            } else if (!extended) {
                return refused(Format::WebP, QStringLiteral("no VP8, VP8L or VP8X chunk first"));
            }
            // ICCP, ALPH, EXIF and the like before the frame.
            const qint64 next = qint64(pos) + 8 + length + (length & 1);
            if (next > bytes.size())
                return refused(Format::WebP, tooShort());
            pos = int(next);
        }
    }

} // namespace

Header read(const QByteArray& data)
{
    const Bytes bytes(data);
    if (bytes.startsWith(0, "\x89PNG\r\n\x1a\n", 8))
        return readPng(bytes);
    if (bytes.startsWith(0, "\xff\xd8\xff", 3))
        return readJpeg(bytes);
    if (bytes.startsWith(0, "RIFF", 4) && bytes.startsWith(8, "WEBP", 4))
        return readWebP(bytes);
    return refused(Format::Unknown, QStringLiteral("not a PNG, JPEG or WebP picture"));
}

QByteArray readerFormat(Format format)
{
    switch (format) {
    case Format::Png:
        return QByteArrayLiteral("png");
    case Format::Jpeg:
        return QByteArrayLiteral("jpeg");
    case Format::WebP:
        return QByteArrayLiteral("webp");
    case Format::Unknown:
        break;
    }
    return QByteArray();
}

} // namespace CoverHeader
