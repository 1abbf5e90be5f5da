// One log line per event on standard error: time, level, subsystem, text.
#pragma once

#include <string>

namespace serverlog {

void info(const char* subsystem, const std::string& text);
void warning(const char* subsystem, const std::string& text);
void error(const char* subsystem, const std::string& text);
// Tests and benchmarks keep their output readable.
void setQuiet(bool quiet);

} // namespace serverlog
