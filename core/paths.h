// Where the program keeps its files: everything lives under the per-user
// application data location. Every returned folder path ends in "/".
#pragma once

#include <QString>

// The data folder ("<location>/data/"); creates the location and the folder.
QString dataPath();
// The log folder ("<location>/logs/"); creates it.
QString logsPath();
// Sub-folders of the data folder; empty (and logged) when the data folder is missing.
QString booksPath();
QString bookImagePath();
QString newsImagePath();
