// Where the program keeps its files: everything lives under the per-user
// application data location. Every returned folder path ends in "/".
#pragma once

#include <QString>
#include <QUrl>

// The data folder ("<location>/data/"); creates the location and the folder.
QString dataPath();
// The log folder ("<location>/logs/"); creates it.
QString logsPath();
// Sub-folders of the data folder; empty (and logged) when the data folder is missing.
QString booksPath();
QString bookImagePath();
QString newsImagePath();

// The one name of each file in the books folder; empty when the folder is missing.
// A downloaded book: "<books>/<id>.db".
QString bookFilePath(quint32 bookId);
// A book while it downloads, before it is checked and installed: "<books>/<id>.dbtmp".
QString bookDownloadPath(quint32 bookId);
// The general introduction, copied from the installation: "<books>/muqaddima.db".
QString introDatabasePath();

// A book's stored cover: "<book_image>/<id>"; empty when the folder is missing.
QString bookCoverPath(quint32 bookId);
// The cover a page shows: the stored one, else the built-in empty cover.
QUrl shownCoverUrl(quint32 bookId);
QUrl emptyCoverUrl();
