// init-demo: a complete data folder with TLS material and a demo catalogue.
#pragma once

#include <ostream>
#include <string>

struct DemoOptions
{
    std::string dataDir;
    std::string bookTool; // "ravsal-book"; empty: beside this program, then the build's own, then PATH
    std::string wordList; // passed to "ravsal-book demo"; empty: its default
    std::string selfPath; // this program, to find the tool beside it
    std::string databaseUrl; // empty: SQLite in the data folder
};

// 0 done or already there, 1 failed (nothing is left behind), 2 wrong arguments.
int initDemo(const DemoOptions& options, std::ostream& out, std::ostream& err);
