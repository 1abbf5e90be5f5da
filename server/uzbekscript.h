// The reader's Uzbek Cyrillic-to-Latin converter (translit/) for the server's pages. This file
// pair is the server's only contact with Qt: UTF-8 in, UTF-8 out.
#pragma once

#include <string>

namespace uzbekscript {

// The Latin spelling of Cyrillic Uzbek text; Latin and other text passes through unchanged.
std::string toLatin(const std::string& cyrillic);

} // namespace uzbekscript
