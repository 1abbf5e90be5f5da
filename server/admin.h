// The publisher's admin commands on a data folder: books, news, releases, users, outbox.
// They write through the storage, so they work while the server runs.
#pragma once

#include "datadir.h"
#include "storage.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace admin {

struct BookInput
{
    int64_t id = 0; // 0: the next free id
    std::string file; // made by "ravsal-book build"
    std::string key; // its 64 hexadecimal digits
    std::string title;
    std::string description;
    std::string contents;
    std::string cover; // a PNG file, may be empty
    int64_t price = 0;
    int64_t version = 1;
};

// Copies the book (and cover) into the data folder and lists it; the book's id on success.
bool addBook(Storage& storage, const DataDir& dir, const BookInput& input, int64_t& id, std::string& error);
bool addNews(Storage& storage, NewsRecord& news, std::string& error);
// notesFile (may be empty): what the release says about itself, plain UTF-8 text of at
// most maxReleaseNotes bytes, kept as "<package copy>.notes" for the update panel.
constexpr size_t maxReleaseNotes = 4096;
bool addRelease(Storage& storage, const DataDir& dir, ReleaseKind kind, int64_t version, const std::string& package,
    const std::string& notesFile, ReleaseRecord& release, std::string& error);
// Oldest first, one per line: recipient, a tab, the text.
bool printOutbox(Storage& storage, std::ostream& out, std::string& error);

bool isHexKey(const std::string& key);

} // namespace admin
