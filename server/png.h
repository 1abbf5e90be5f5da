// A plain cover picture as a PNG file: a coloured field with a frame and bands.
#pragma once

#include <cstdint>
#include <string>

// Colours as 0xRRGGBB.
std::string coverPng(int width, int height, uint32_t background, uint32_t accent);
