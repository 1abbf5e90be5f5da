#include "extract.h"

#include "pathrules.h"
#include "platform.h"
#include "textconv.h"
#include "utf8locale.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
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
        return result != MkdirResult::Failed;
    }

    // The 7z reader seeks (its headers sit at the end), so the stream gets all three callbacks.
    struct Stream
    {
        std::FILE* file;
        uint8_t buffer[64 * 1024];
    };

    la_ssize_t readStream(archive*, void* data, const void** block)
    {
        auto* stream = static_cast<Stream*>(data);
        *block = stream->buffer;
        const size_t got = std::fread(stream->buffer, 1, sizeof stream->buffer, stream->file);
        return std::ferror(stream->file) ? -1 : static_cast<la_ssize_t>(got);
    }

    la_int64_t seekStream(archive*, void* data, la_int64_t offset, int whence)
    {
        auto* stream = static_cast<Stream*>(data);
#ifdef _WIN32
        if (_fseeki64(stream->file, offset, whence) != 0)
            return ARCHIVE_FATAL;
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
        return before < 0 || after < 0 ? 0 : after - before;
    }

    bool readEntryData(archive* reader, archive_entry* entry, std::vector<uint8_t>& data)
    {
        data.clear();
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0)
            data.reserve(static_cast<size_t>(archive_entry_size(entry)));
        uint8_t chunk[64 * 1024];
        for (;;) {
            const la_ssize_t got = archive_read_data(reader, chunk, sizeof chunk);
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            data.insert(data.end(), chunk, chunk + got);
        }
    }

    bool extractFile(Platform& platform, archive* reader, archive_entry* entry, const std::u16string& root,
        const std::u16string& name)
    {
        // Parent folders first; a failure shows up when the file is created.
        for (size_t i = 0; i < name.size(); ++i) {
            if (isSeparator(name[i]))
                platform.makeFolders(root + name.substr(0, i));
        }
        std::vector<uint8_t> data;
        if (!readEntryData(reader, entry, data))
            return false;
        const std::u16string path = root + name;
        if (platform.writeWholeFile(path, data.data(), data.size()) != data.size())
            return false;
        if (archive_entry_mode(entry) & 0111)
            platform.markExecutable(path);
        return true;
    }

    std::u16string entryName(archive_entry* entry)
    {
#ifdef _WIN32
        if (const wchar_t* wide = archive_entry_pathname_w(entry))
            return std::u16string(reinterpret_cast<const char16_t*>(wide));
        return std::u16string();
#else
        const char* utf8 = archive_entry_pathname_utf8(entry);
        return utf8 ? utf8ToUtf16(utf8) : std::u16string();
#endif
    }
} // namespace

bool extractArchive(Platform& platform, const std::u16string& archivePath, const std::u16string& destination)
{
    std::u16string root = destination;
    if (root.empty() || !isSeparator(root.back()))
        root.push_back(u'\\');

    std::unique_ptr<std::FILE, FileCloser> file(platform.openFile(archivePath, "rb"));
    if (!file)
        return false;
    // Names keep every letter whatever locale the process runs in.
    const ScopedUtf8Locale utf8Names;
    auto stream = std::make_unique<Stream>();
    stream->file = file.get();
    std::unique_ptr<archive, ArchiveDeleter> reader(archive_read_new());
    archive_read_support_format_7zip(reader.get());
    archive_read_set_callback_data(reader.get(), stream.get());
    archive_read_set_read_callback(reader.get(), readStream);
    archive_read_set_seek_callback(reader.get(), seekStream);
    archive_read_set_skip_callback(reader.get(), skipStream);
    if (archive_read_open1(reader.get()) != ARCHIVE_OK)
        return false;

    bool allWritten = true;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // Without a readable header (the signature, at the first entry) nothing can follow.
        if (status < ARCHIVE_WARN)
            return false;
        const std::u16string name = entryName(entry);
        if (name.size() > kMaxEntryName || !isContainedEntryName(name)) {
            allWritten = false;
            continue;
        }
        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR: {
            const std::u16string path = root + name;
            if (platform.pathKind(path) == PathKind::Missing && !folderReady(platform.makeFolders(path)))
                allWritten = false;
            break;
        }
        case AE_IFREG:
            if (!extractFile(platform, reader.get(), entry, root, name))
                allWritten = false;
            break;
        default:
            // Links and devices have no place in an update package.
            allWritten = false;
            break;
        }
    }
    return allWritten;
}

} // namespace vadrix
