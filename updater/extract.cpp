/*
 * Reads 7z update packages with libarchive over a stdio file, through read, seek and skip
 * callbacks. readPackageTexts looks only at three texts directly under the package's top folder
 * and keeps them in memory. extractArchive writes the folders and regular files below the top
 * folder into a destination folder, and refuses names outside it, names already written, and other
 * entry types. Both functions open the archive through OpenArchive and hold a UTF-8 locale for the
 * whole call, so entry names are converted without loss.
 */
#include "extract.h"

#include "manifest.h"
#include "pathrules.h"
#include "platform.h"
#include "textconv.h"
#include "utf8locale.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <optional>
#include <vector>

namespace vadrix {

namespace {
    struct ArchiveDeleter
    {
        void operator()(archive* a) const { archive_read_free(a); }
    };
    struct FileCloser
    {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    bool folderReady(MkdirResult result)
    {
        // Any result other than Failed counts as a folder that is ready.
        return result != MkdirResult::Failed;
    }

    // The 7z reader seeks (its headers sit at the end), so the stream gets all three callbacks.
    struct Stream
    {
        std::FILE* file;
        // The buffer lives in Stream, so the pointer handed back in `block` stays valid after the
        // callback returns.
        uint8_t buffer[64 * 1024];
    };

    la_ssize_t readStream(archive*, void* data, const void** block)
    {
        auto* stream = static_cast<Stream*>(data);
        *block = stream->buffer;
        const size_t got = std::fread(stream->buffer, 1, sizeof stream->buffer, stream->file);
        // -1 reports a stream error. 0 at end of file tells libarchive there is no more data.
        return std::ferror(stream->file) ? -1 : static_cast<la_ssize_t>(got);
    }

    la_int64_t seekStream(archive*, void* data, la_int64_t offset, int whence)
    {
        auto* stream = static_cast<Stream*>(data);
#ifdef _WIN32
        if (_fseeki64(stream->file, offset, whence) != 0)
            return ARCHIVE_FATAL;
        // A seek callback returns the new absolute position.
        return _ftelli64(stream->file);
#else
        if (fseeko(stream->file, static_cast<off_t>(offset), whence) != 0)
            return ARCHIVE_FATAL;
        return ftello(stream->file);
#endif
    }

    la_int64_t skipStream(archive* a, void* data, la_int64_t request)
    {
        auto* stream = static_cast<Stream*>(data);
        const la_int64_t before = seekStream(a, data, 0, SEEK_CUR);
        const la_int64_t after = seekStream(a, stream, request, SEEK_CUR);
        // The number of bytes actually moved is the difference between two positions. If either
        // seek fails, 0 bytes are reported as skipped.
        return before < 0 || after < 0 ? 0 : after - before;
    }

    // Streams the entry to a new file in blocks, so its size never has to fit in memory.
    bool extractFile(Platform& platform, archive* reader, archive_entry* entry, const std::u16string& root,
        const std::u16string& name)
    {
        // Parent folders first; a failure shows up when the file is created.
        for (size_t i = 0; i < name.size(); ++i) {
            // Every prefix that ends before a separator is created. For example, "top/a/b.txt"
            // creates "top" and then "top/a". The results are ignored.
            if (isSeparator(name[i]))
                platform.makeFolders(root + name.substr(0, i));
        }
        const std::u16string path = root + name;
        // A name that is already there (an entry listed twice) is refused, not overwritten.
        std::unique_ptr<std::FILE, FileCloser> out(platform.createNewFile(path));
        if (!out)
            return false;
        std::vector<uint8_t> chunk(64 * 1024);
        for (;;) {
            // archive_read_data returns the bytes of the current entry: 0 at the end of the entry
            // and a negative value on error.
            const la_ssize_t got = archive_read_data(reader, chunk.data(), chunk.size());
            if (got < 0)
                return false;
            if (got == 0)
                break;
            if (std::fwrite(chunk.data(), 1, static_cast<size_t>(got), out.get()) != static_cast<size_t>(got))
                return false;
        }
        // release() hands the FILE over so the deleter cannot close it a second time. The fclose
        // result is checked because flushing buffered data can still fail.
        if (std::fclose(out.release()) != 0)
            return false;
        // 0111 is octal for any execute bit (owner, group or other).
        if (archive_entry_mode(entry) & 0111)
            platform.markExecutable(path);
        return true;
    }

    // True when the entry lies inside the package's one top-level folder.
    bool isBelowTop(const std::u16string& name, const std::u16string& top)
    {
        // With top "pkg": "pkg" and "pkg/x" are below it, but "pkgx" is not.
        if (name.size() < top.size() || name.compare(0, top.size(), top) != 0)
            return false;
        return name.size() == top.size() || isSeparator(name[top.size()]);
    }

    std::u16string entryName(archive_entry* entry)
    {
#ifdef _WIN32
        // On Windows, wchar_t is 16 bits wide, so the wide name is reused as UTF-16.
        if (const wchar_t* wide = archive_entry_pathname_w(entry))
            return std::u16string(reinterpret_cast<const char16_t*>(wide));
        return std::u16string();
#else
        const char* utf8 = archive_entry_pathname_utf8(entry);
        return utf8 ? utf8ToUtf16(utf8) : std::u16string();
#endif
    }

    // The top folder is the package's own name: it must be one plain component.
    bool isPlainTopFolder(const std::u16string& topFolder)
    {
        // A top folder with a separator or equal to "." is refused, so it must be a single path
        // component.
        return !topFolder.empty() && isContainedEntryName(topFolder) && topFolder != u"." && !contains(topFolder, u"/")
            && !contains(topFolder, u"\\");
    }

    // An open 7z reader over a file; empty when the file is no 7z archive.
    struct OpenArchive
    {
        // Members are destroyed in reverse order: the reader first, then the stream, then the
        // file. The reader therefore never calls back into a freed stream or a closed file.
        std::unique_ptr<std::FILE, FileCloser> file;
        std::unique_ptr<Stream> stream;
        std::unique_ptr<archive, ArchiveDeleter> reader;

        bool open(Platform& platform, const std::u16string& archivePath)
        {
            file.reset(platform.openFile(archivePath, "rb"));
            if (!file)
                return false;
            // The stream lives on the heap and keeps the address given to the reader as callback
            // data.
            stream = std::make_unique<Stream>();
            stream->file = file.get();
            reader.reset(archive_read_new());
            archive_read_support_format_7zip(reader.get());
            archive_read_set_callback_data(reader.get(), stream.get());
            archive_read_set_read_callback(reader.get(), readStream);
            archive_read_set_seek_callback(reader.get(), seekStream);
            archive_read_set_skip_callback(reader.get(), skipStream);
            // open1 uses the callbacks set above. Anything other than ARCHIVE_OK, including a file
            // that is not 7z, counts as failure.
            return archive_read_open1(reader.get()) == ARCHIVE_OK;
        }
    };

    // "<top>/<file>" with either separator.
    bool isTopEntry(const std::u16string& name, const std::u16string& top, const std::u16string& file)
    {
        return name.size() == top.size() + 1 + file.size() && name.compare(0, top.size(), top) == 0
            && isSeparator(name[top.size()]) && name.compare(top.size() + 1, file.size(), file) == 0;
    }

    // The few texts a package carries beside its payload are small.
    constexpr la_int64_t kMaxTextEntry = 16 * 1024 * 1024;

    bool readEntryText(archive* reader, archive_entry* entry, std::string& text)
    {
        // The declared size is checked first. The running total is checked again below, because an
        // entry may declare no size at all.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > kMaxTextEntry)
            return false;
        text.clear();
        char chunk[64 * 1024];
        for (;;) {
            const la_ssize_t got = archive_read_data(reader, chunk, sizeof chunk);
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            text.append(chunk, static_cast<size_t>(got));
            if (static_cast<la_int64_t>(text.size()) > kMaxTextEntry)
                return false;
        }
    }
} // namespace

bool readPackageTexts(
    Platform& platform, const std::u16string& archivePath, const std::u16string& topFolder, PackageTexts& texts)
{
    // The output is reset first, so texts from an earlier call never remain after a failure.
    texts = PackageTexts();
    if (!isPlainTopFolder(topFolder))
        return false;
    const ScopedUtf8Locale utf8Names;
    OpenArchive opened;
    if (!opened.open(platform, archivePath))
        return false;
    bool haveRules = false;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(opened.reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // ARCHIVE_WARN is tolerated; any worse status ends the read.
        if (status < ARCHIVE_WARN)
            return false;
        std::u16string name = entryName(entry);
        // Trailing separators are stripped, so a name written with a trailing slash still compares
        // equal.
        while (!name.empty() && isSeparator(name.back()))
            name.pop_back();
        // `slot` points at the text to fill. `rules` serves only as a marker whose address
        // identifies the rules entry, while `haveRules` records whether it was seen.
        std::optional<std::string>* slot = nullptr;
        std::optional<std::string> rules;
        if (isTopEntry(name, topFolder, kManifestFileName))
            slot = &texts.manifest;
        else if (isTopEntry(name, topFolder, kSignatureFileName))
            slot = &texts.signature;
        else if (isTopEntry(name, topFolder, u"update.rule"))
            slot = &rules;
        else
            continue;
        // Two entries of one name could show one text to this check and another to the updater.
        if ((slot == &rules ? haveRules : slot->has_value()) || archive_entry_filetype(entry) != AE_IFREG)
            return false;
        std::string text;
        if (!readEntryText(opened.reader.get(), entry, text))
            return false;
        if (slot == &rules) {
            texts.rules = text;
            haveRules = true;
        } else {
            *slot = text;
        }
    }
    // Finding the rules entry is required. A missing manifest or signature is left empty for the
    // caller to judge.
    return haveRules;
}

bool extractArchive(Platform& platform, const std::u16string& archivePath, const std::u16string& destination,
    const std::u16string& topFolder)
{
    std::u16string root = destination;
    // The root always ends with a separator, so names can be appended directly. For example,
    // "C:\tmp" becomes "C:\tmp\".
    if (root.empty() || !isSeparator(root.back()))
        root.push_back(u'\\');
    if (!isPlainTopFolder(topFolder))
        return false;

    // Names keep every letter whatever locale the process runs in.
    const ScopedUtf8Locale utf8Names;
    OpenArchive opened;
    if (!opened.open(platform, archivePath))
        return false;
    archive* const reader = opened.reader.get();

    bool allWritten = true;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF)
            break;
        // Without a readable header (the signature, at the first entry) nothing can follow.
        if (status < ARCHIVE_WARN)
            return false;
        std::u16string name = entryName(entry);
        while (!name.empty() && isSeparator(name.back()))
            name.pop_back();
        // A refused name marks the result as failed but does not stop the loop, so every later
        // entry is still tried.
        if (name.size() > kMaxEntryName || !isContainedEntryName(name) || !isBelowTop(name, topFolder)) {
            allWritten = false;
            continue;
        }
        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR: {
            const std::u16string path = root + name;
            const PathKind kind = platform.entryKind(path);
            // A missing folder is created. An existing path must already be a folder; a file or
            // any other kind of entry there fails.
            if (kind == PathKind::Missing ? !folderReady(platform.makeFolders(path)) : kind != PathKind::Folder)
                allWritten = false;
            break;
        }
        case AE_IFREG:
            if (!extractFile(platform, reader, entry, root, name))
                allWritten = false;
            break;
        default:
            // Links and devices have no place in an update package.
            allWritten = false;
            break;
        }
    }
    // The result is true only when no entry was refused or failed to write.
    return allWritten;
}

} // namespace vadrix
