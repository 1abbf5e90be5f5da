// One log line per event on standard error: time, level, subsystem, text.
#pragma once

#include <string>

namespace serverlog {

void info(const char* subsystem, const std::string& text);
void warning(const char* subsystem, const std::string& text);
void error(const char* subsystem, const std::string& text);
// The text as one log line: control characters (a line break in a request's path) and the backslash
// written as \xNN, so that nothing logged can forge a line or a terminal sequence.
std::string escaped(const std::string& text);
// Tests and benchmarks keep their output readable.
void setQuiet(bool quiet);

} // namespace serverlog
