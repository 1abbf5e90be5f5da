// init: an empty production data folder; init-demo: a complete data folder with TLS material and a
// demo catalogue.
#pragma once

#include <ostream>
#include <string>
#include <vector>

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

struct InitOptions
{
    std::string dataDir;
    std::string databaseUrl; // empty: SQLite in the data folder
    std::string certificate; // PEM files to serve with; both empty: a certificate of its own
    std::string key;
    std::vector<std::string> hostNames; // names and addresses the certificate of its own is for
};

// A production folder: the database, the TLS material, empty books/, covers/ and releases/; no demo
// books, no demo sign-in. 0 done or already there, 1 failed (nothing is left behind), 2 wrong arguments.
int initFolder(const InitOptions& options, std::ostream& out, std::ostream& err);
