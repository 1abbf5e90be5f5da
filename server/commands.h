// The command line of ravsal-server: one function per command, each with --help.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// arguments[0] is the program's path. Exit codes: 0 done, 1 failed, 2 wrong arguments.
int runCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
