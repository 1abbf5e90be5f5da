/*
 * Draws the cover pixel by pixel into raw RGB scanlines and deflates them with zlib. The result is
 * wrapped in the IHDR, IDAT and IEND chunks a PNG needs, each prefixed with its length and
 * followed by its CRC.
 */
#include "png.h"

#include <vector>
#include <zlib.h>

namespace {

void put32(std::string& out, uint32_t value)
{
    // Big-endian, as PNG requires: 300 becomes the bytes 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xff);
}

void chunk(std::string& out, const char* type, const std::string& data)
{
    put32(out, uint32_t(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    // The CRC covers the chunk type and data, but not the length.
    put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

} // namespace

std::string coverPng(int width, int height, uint32_t background, uint32_t accent)
{
    std::string raw;
    raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw += char(0); // no filter
        for (int x = 0; x < width; ++x) {
            const bool frame = x < 12 || y < 12 || x >= width - 12 || y >= height - 12;
            const bool inner = (x >= 20 && x < 24) || (y >= 20 && y < 24) || (x >= width - 24 && x < width - 20)
                || (y >= height - 24 && y < height - 20);
            const bool band = y > height / 3 && y < height / 3 + 40;
            const uint32_t colour = frame || band || inner ? accent : background;
            raw += char((colour >> 16) & 0xff);
            raw += char((colour >> 8) & 0xff);
            raw += char(colour & 0xff);
        }
    }
    // packedSize starts at zlib's worst case, and compress2 lowers it to the bytes actually
    // written, which is what IDAT copies.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<Bytef> packed(packedSize);
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32(header, uint32_t(width));
    put32(header, uint32_t(height));
    header += char(8); // bit depth
    header += char(2); // RGB
    // Compression, filter and interlace methods are all 0.
    header += std::string(3, '\0');
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    chunk(png, "IEND", "");
    return png;
}
