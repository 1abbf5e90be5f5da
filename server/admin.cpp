/*
 * Checks a publisher's input and then records books, news items and update releases in a data
 * folder and its catalogue, and prints the outbox. Each entry point runs all of its checks before
 * it creates folders or copies files, and writes to Storage only after the copies succeed, so a
 * rejected input never reaches the catalogue. Every function reports failure by returning false
 * and leaving a readable message in the caller's error string. On success, addBook hands back the
 * book's id and addRelease hands back the stored record.
 */
#include "admin.h"

#include "text.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace admin {

namespace {

    // Compares the first eight bytes with the standard PNG signature.
    bool isPng(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        char magic[8] = {};
        file.read(magic, sizeof magic);
        // The stream is false when fewer than eight bytes could be read, so a short or missing
        // file never matches, even though magic starts zero-filled.
        return file && std::string(magic, 8) == std::string("\x89PNG\r\n\x1a\n", 8);
    }

    // A book file starts with 16 bytes that are not the plain SQLite header: it is encrypted.
    bool looksLikeBook(const std::string& path, std::string& error)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            error = "cannot read " + path;
            return false;
        }
        char header[16] = {};
        file.read(header, sizeof header);
        // A file that opens but holds fewer than 16 bytes gets its own message, apart from one
        // that cannot be opened at all.
        if (!file) {
            error = path + " is too short to be a book";
            return false;
        }
        // The comparison includes the NUL that ends the 16-byte SQLite header, so a plain database
        // is refused. Any other 16 bytes pass, so this check does not show that the file opens
        // with the given key.
        if (std::string(header, 16) == std::string("SQLite format 3\0", 16)) {
            error = path + " is not encrypted; make it with \"ravsal-book build\"";
            return false;
        }
        return true;
    }

    // An empty value passes when it is not required. Any other value must still be valid UTF-8.
    // The name is a phrase such as "the title" that begins the message.
    bool validText(const std::string& value, const char* name, bool required, std::string& error)
    {
        if (required && value.empty()) {
            error = std::string(name) + " must not be empty";
            return false;
        }
        if (!text::isValidUtf8(value)) {
            error = std::string(name) + " is not UTF-8";
            return false;
        }
        return true;
    }

} // namespace

// Accepts exactly 64 characters that std::isxdigit accepts, in either case, which is 32 bytes in
// hex. Reading each char as unsigned char keeps isxdigit defined for bytes above 127.
bool isHexKey(const std::string& key)
{
    if (key.size() != 64)
        return false;
    for (unsigned char c : key) {
        if (!std::isxdigit(c))
            return false;
    }
    return true;
}

bool addBook(Storage& storage, const DataDir& dir, const BookInput& input, int64_t& id, std::string& error)
{
    if (!isHexKey(input.key)) {
        error = "the key must be 64 hexadecimal digits";
        return false;
    }
    // Price 0 is allowed and means a free book. Version 0 or below is refused.
    if (input.price < 0 || input.version < 1) {
        error = "the price must not be negative and the version must be 1 or more";
        return false;
    }
    // Because of short-circuiting, error holds the message of the first failed check only, and the
    // book file is opened only after all three texts pass.
    if (!validText(input.title, "the title", true, error)
        || !validText(input.description, "the description", false, error)
        || !validText(input.contents, "the contents", false, error) || !looksLikeBook(input.file, error))
        return false;
    if (!input.cover.empty() && !isPng(input.cover)) {
        error = input.cover + " is not a PNG picture";
        return false;
    }
    // previous is filled only when findBook returns Ok. Its cover and file names are reused below.
    BookRecord previous;
    id = input.id;
    // An id of 0 asks for the next free one.
    if (id == 0) {
        std::vector<BookRecord> books;
        if (storage.listBooks(books) != StoreStatus::Ok) {
            error = "cannot read the catalogue";
            return false;
        }
        // The new id is one past the id of the last book listBooks returns: if that book has id 7,
        // the new book gets 8. An empty catalogue starts at 1.
        id = books.empty() ? 1 : books.back().id + 1;
    }
    // Ok means the id is already listed, and the call replaces that book. Any other status except
    // Failed adds a new book under the id.
    const StoreStatus known = storage.findBook(id, previous);
    if (known == StoreStatus::Failed) {
        error = "cannot read the catalogue";
        return false;
    }
    if (!files::makeDirectory(dir.books(), error) || !files::makeDirectory(dir.covers(), error))
        return false;
    // The stored file name holds both id and version, so id 3 at version 2 becomes 3-v2.db and a
    // new version lands beside the old file. Ready is set to true. A replaced book without a new
    // cover keeps the cover file it had.
    BookRecord book { id, input.title, input.description, input.contents, input.price, input.version, true,
        std::to_string(id) + "-v" + std::to_string(input.version) + ".db", input.key,
        known == StoreStatus::Ok ? previous.coverFile : std::string() };
    if (!files::copyFile(input.file, dir.books() + "/" + book.fileName, error))
        return false;
    if (!input.cover.empty()) {
        // The cover is named the same way as the book: id 3 at version 2 gives 3-v2.png.
        book.coverFile = std::to_string(id) + "-v" + std::to_string(input.version) + ".png";
        if (!files::copyFile(input.cover, dir.covers() + "/" + book.coverFile, error))
            return false;
    }
    // The record is written only after both copies succeed. Re-adding the same id and version
    // reuses the same file name, so the copy above has already overwritten the file and the unlink
    // below is skipped.
    if (storage.putBook(book) != StoreStatus::Ok) {
        error = "cannot store the book in the catalogue";
        return false;
    }
    // Downloads in flight keep reading the old file through their open descriptor.
    if (known == StoreStatus::Ok && previous.fileName != book.fileName)
        ::unlink((dir.books() + "/" + previous.fileName).c_str());
    return true;
}

// Title and content are both required. news is taken by non-const reference, and the add-news
// command prints news.id after this returns.
bool addNews(Storage& storage, NewsRecord& news, std::string& error)
{
    if (!validText(news.title, "the title", true, error) || !validText(news.content, "the content", true, error))
        return false;
    if (storage.insertNews(news) != StoreStatus::Ok) {
        error = "cannot store the news item";
        return false;
    }
    return true;
}

bool addRelease(Storage& storage, const DataDir& dir, ReleaseKind kind, int64_t version, const std::string& package,
    const std::string& notesFile, ReleaseRecord& release, std::string& error)
{
    // The range is exactly what fits in an unsigned 32-bit number.
    if (version <= 0 || version > 0xFFFFFFFFLL) {
        error = "the version must be a whole number from 1 to 4294967295";
        return false;
    }
    std::string notes;
    if (!notesFile.empty()) {
        std::ifstream in(notesFile, std::ios::binary);
        if (!in) {
            error = "cannot read " + notesFile;
            return false;
        }
        // Reads the whole file as raw bytes, with no newline translation.
        notes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Notes must be at most maxReleaseNotes bytes, valid UTF-8 and free of NUL bytes. An empty
        // file gives empty notes, which count as no notes below.
        if (notes.size() > maxReleaseNotes || !text::isValidUtf8(notes) || notes.find('\0') != std::string::npos) {
            error = "the notes must be UTF-8 text of at most " + std::to_string(maxReleaseNotes) + " bytes";
            return false;
        }
    }
    long long size = 0;
    std::string digest;
    // sha256File gives both the digest and the byte count that is stored with the release. An
    // empty package is refused only after it has been hashed.
    if (!files::sha256File(package, digest, size, error))
        return false;
    if (size == 0) {
        error = package + " is empty";
        return false;
    }
    if (!files::makeDirectory(dir.releases(), error))
        return false;
    // The name depends only on kind and version: a program at 100002 becomes ravsal-100002.bin.
    // Publishing the same kind and number again therefore targets the same file.
    const std::string name
        = std::string(kind == ReleaseKind::Program ? "ravsal-" : "vadrixupdate-") + std::to_string(version) + ".bin";
    if (!files::copyFile(package, dir.releases() + "/" + name, error))
        return false;
    // A release without notes leaves none of an earlier release of that number.
    const std::string notesPath = dir.releases() + "/" + name + ".notes";
    // When there are no notes, any file at that path is removed, and the result of the removal is
    // not checked.
    if (notes.empty())
        std::remove(notesPath.c_str());
    else if (!files::writeFile(notesPath, notes, error))
        return false;
    // The record is filled before it is stored, so the caller can print version, digest and size.
    release = { kind, version, name, digest, size };
    if (storage.putRelease(release) != StoreStatus::Ok) {
        error = "cannot store the release";
        return false;
    }
    return true;
}

// Writes lines in the order listMessages returns them. Tabs or newlines inside a text are written
// as they are.
bool printOutbox(Storage& storage, std::ostream& out, std::string& error)
{
    std::vector<OutboxRecord> messages;
    if (storage.listMessages(messages) != StoreStatus::Ok) {
        error = "cannot read the outbox";
        return false;
    }
    for (const auto& message : messages)
        out << message.recipient << '\t' << message.text << '\n';
    return true;
}

} // namespace admin
