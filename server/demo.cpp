/*
 * Creates a new server data folder, either filled with demo content (initDemo) or empty for
 * production use (initFolder). Both go through makeFolder, which leaves a folder that already
 * holds server data untouched, refuses a non-empty folder without it, builds in a private staging
 * folder beside the target through a callback, and renames that folder into place only when the
 * callback succeeds. The demo build creates the layout and TLS material, opens storage, and runs
 * the external ravsal-book tool once per demoBooks entry to produce a book file with a fresh key.
 * It then draws a cover, registers each book and every demoNews item through admin, sets the
 * "demo" setting to "1" and deletes its scratch work folder. makeFolder returns -1 on success, so
 * that each caller prints its own success line.
 */
#include "demo.h"

#include "admin.h"
#include "datadir.h"
#include "demobooksource.h"
#include "openstorage.h"
#include "png.h"
#include "random.h"
#include "tls.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// One demo catalogue entry; kitaabs 0 selects the hand-made JSON source instead of the generator,
// price 0 is reported as "free", and background and accent are the colours handed to coverPng.
struct DemoBook
{
    int64_t id;
    const char* title;
    const char* description;
    int64_t price;
    // "ravsal-book demo" sizes; 0 kitaabs means the hand-made book
    int kitaabs, baabs, hadiths;
    uint32_t background, accent;
};

// Each id also serves as the generator seed and as the base name of the book and cover files in
// the work folder.
const DemoBook demoBooks[] = {
    { 1, "Намуна китоб", "Қўлда тузилган кичик намуна китоб: бир неча китоб, боб ва ҳадис.", 0, 0, 0, 0, 0x2e5d4b,
        0xd9b44a },
    { 2, "Ҳадислар тўплами", "Тўлиқ ҳажмдаги намуна китоб: 97 китоб, 3900 боб, 7600 ҳадис.", 45000, 97, 3900, 7600,
        0x1f3b63, 0xe0c068 },
    { 3, "Одоб ҳақида ҳадислар", "Одоб ва ахлоқ ҳақидаги ҳадислардан намуна.", 25000, 12, 120, 400, 0x6b2b2b,
        0xf0d8a8 },
    { 4, "Илм фазилати", "Илм ва уламолар фазилати ҳақидаги ҳадислардан намуна.", 30000, 8, 60, 240, 0x3d2b5c,
        0xc8e0b0 },
};

struct DemoNews
{
    const char* title;
    const char* content;
    // Each news item is dated the current time minus this age.
    int64_t age; // seconds before now
};

const DemoNews demoNews[] = {
    { "«Равсал» дастурининг янги нашри", "<p>Дастурнинг 1.0.1 нашри чиқди: қидирув тезлашди, хатолар тузатилди.</p>",
        3 * 24 * 3600 },
    { "Янги китоб: «Илм фазилати»", "<p>Рўйхатга «Илм фазилати» китоби қўшилди.</p>", 2 * 24 * 3600 },
    { "Нашриёт янгиликлари", "<p>Нашриётимиз ҳадис тўпламларининг янги таржималари устида ишламоқда.</p>", 24 * 3600 },
};

// The whole of a small file; false with an error text when it cannot be read.
bool readWhole(const std::string& path, std::string& content, std::string& error)
{
    // Opened in binary mode so the bytes, such as PEM line endings, come back unchanged.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool executable(const std::string& path)
{
    // An empty path counts as not executable; access checks against the real user and group ids.
    return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

// Search order: an explicit option, then ravsal-book beside the server binary (selfPath
// "/opt/r/bin/ravsal-server" gives "/opt/r/bin/ravsal-book"), then the compile-time path, then the
// bare name, which posix_spawnp looks up through PATH.
std::string findBookTool(const DemoOptions& options)
{
    if (!options.bookTool.empty())
        return options.bookTool;
    const auto slash = options.selfPath.find_last_of('/');
    if (slash != std::string::npos) {
        std::string beside = options.selfPath.substr(0, slash + 1) + "ravsal-book";
        if (executable(beside))
            return beside;
    }
#ifdef RAVSAL_BOOK_TOOL
    if (executable(RAVSAL_BOOK_TOOL))
        return RAVSAL_BOOK_TOOL;
#endif
    return "ravsal-book";
}

// Runs the tool with its output on our standard error; true when it exits with 0.
bool runTool(const std::vector<std::string>& arguments, std::string& error)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes a copy of descriptor 2, so the tool's output goes to our
    // standard error.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t child = 0;
    // posix_spawnp returns an error number rather than setting errno, hence strerror(started)
    // below.
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        error = "cannot start " + arguments[0] + ": " + std::strerror(started);
        return false;
    }
    int status = 0;
    // The wait is retried when a signal interrupts it, so status is read from the child's real
    // exit.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    // Death by a signal also counts as failure; arguments[1] names the subcommand, "build" or
    // "demo".
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = arguments[0] + " " + arguments[1] + " failed";
        return false;
    }
    return true;
}

void removeTree(const std::string& path)
{
    // Links are removed, never followed.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bool emptyOrAbsent(const std::string& path)
{
    // An absent folder counts as empty; any other opendir failure, such as a permission error,
    // counts as not empty.
    DIR* folder = ::opendir(path.c_str());
    if (!folder)
        return errno == ENOENT;
    bool empty = true;
    while (dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            empty = false;
    }
    ::closedir(folder);
    return empty;
}

std::string tableOfContents(int kitaabs)
{
    std::string contents;
    // At most five lines are listed: kitaabs 12 gives "1-китоб" through "5-китоб", and 0 gives an
    // empty string.
    for (int i = 1; i <= kitaabs && i <= 5; ++i)
        contents += "<p>" + std::to_string(i) + "-китоб</p>";
    return contents;
}

bool buildDemo(const std::string& root, const DemoOptions& options, std::ostream& out, std::string& error)
{
    const DataDir dir { root };
    // work holds the generated book files, covers and JSON source until every book is registered.
    for (const std::string& folder : { dir.books(), dir.covers(), dir.releases(), dir.tls(), root + "/work" }) {
        if (!files::makeDirectory(folder, error))
            return false;
    }
    if (!makeTlsMaterial({ dir.caCertificate(), dir.caKey(), dir.serverCertificate(), dir.serverKey() },
            { "localhost" }, { "127.0.0.1" }, error))
        return false;
    auto storage = openStorage(dir, options.databaseUrl, error);
    if (!storage)
        return false;

    const std::string tool = findBookTool(options);
    const std::string work = root + "/work";
    const std::string handMadeSource = work + "/demo-book.json";
    if (!files::writeFile(handMadeSource, demoBookSourceJson(), error))
        return false;
    for (const DemoBook& demo : demoBooks) {
        // A fresh key per book goes both to the tool and to addBook, so the stored key matches the
        // key the file was built with.
        const std::string key = secrets::hexToken(32);
        const std::string file = work + "/" + std::to_string(demo.id) + ".db";
        std::vector<std::string> command;
        if (demo.kitaabs == 0) {
            command = { tool, "build", handMadeSource, file, "--key", key };
        } else {
            command = { tool, "demo", "--seed", std::to_string(demo.id), "--kitaabs", std::to_string(demo.kitaabs),
                "--baabs", std::to_string(demo.baabs), "--hadiths", std::to_string(demo.hadiths), "--out", file,
                "--key", key };
            if (!options.wordList.empty()) {
                command.push_back("--words");
                command.push_back(options.wordList);
            }
        }
        if (!runTool(command, error))
            return false;
        const std::string cover = work + "/" + std::to_string(demo.id) + ".png";
        if (!files::writeFile(cover, coverPng(240, 340, demo.background, demo.accent), error))
            return false;
        admin::BookInput input;
        input.id = demo.id;
        input.file = file;
        input.key = key;
        input.title = demo.title;
        input.description = demo.description;
        // The hand-made book has no kitaabs count, so its contents list three entries.
        input.contents = tableOfContents(demo.kitaabs ? demo.kitaabs : 3);
        input.cover = cover;
        input.price = demo.price;
        int64_t id = 0;
        if (!admin::addBook(*storage, dir, input, id, error))
            return false;
        // The report goes to out, while the tool's output goes to standard error.
        out << "book " << id << " \"" << demo.title << "\" "
            << (demo.price ? std::to_string(demo.price) + " so'm" : "free") << '\n';
    }
    const int64_t now = ::time(nullptr);
    for (const DemoNews& item : demoNews) {
        NewsRecord news { 0, item.title, item.content, now - item.age, 0 };
        if (!admin::addNews(*storage, news, error))
            return false;
    }
    if (storage->putSetting("demo", "1") != StoreStatus::Ok) {
        error = "cannot store the settings";
        return false;
    }
    // Storage is closed before the work folder is deleted and before makeFolder renames the
    // staging folder.
    storage.reset();
    removeTree(work);
    return true;
}

// Makes DIR in a folder beside it with `build` and renames it into place: DIR is whole or absent.
// 0 done or already there, 1 failed, 2 wrong arguments.
int makeFolder(const char* command, const std::string& dataDir, const std::string& databaseUrl,
    const std::function<bool(const std::string& staging, std::string& error)>& build, std::ostream& out,
    std::ostream& err)
{
    if (dataDir.empty()) {
        err << command << " needs --data DIR\n";
        return 2;
    }
    std::string root = dataDir;
    // Trailing slashes are removed so the suffix attaches to the folder name: "data/" becomes
    // "data" and the staging folder "data.init-" plus six characters; "/" alone is kept.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    const DataDir existing { root };
    // With no database URL the database file marks an initialised folder; with an external
    // database the server certificate does. Either way an existing folder returns 0 untouched.
    if (files::exists(databaseUrl.empty() ? existing.database() : existing.serverCertificate())) {
        out << root << " already holds the server's data; nothing changed\n";
        return 0;
    }
    if (!emptyOrAbsent(root)) {
        err << root << " is not empty and holds no server data; choose an empty or new folder\n";
        return 1;
    }
    // The random generator must start before any key or token is made inside build.
    if (!secrets::initialise()) {
        err << "the random number generator cannot start\n";
        return 1;
    }
    std::string staging = root + ".init-XXXXXX";
    // mkdtemp fills in the XXXXXX in place; the staging folder shares the target's parent, so the
    // final rename stays within one folder.
    if (!::mkdtemp(staging.data())) {
        err << "cannot create " << staging << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    // The folder holds the database and the keys: the owner's alone.
    ::chmod(staging.c_str(), 0700);
    std::string error;
    if (!build(staging, error)) {
        err << command << ": " << error << "; nothing was made\n";
        removeTree(staging);
        return 1;
    }
    ::rmdir(root.c_str());
    if (::rename(staging.c_str(), root.c_str()) != 0) {
        err << "cannot rename " << staging << " to " << root << ": " << std::strerror(errno) << '\n';
        removeTree(staging);
        return 1;
    }
    // -1 means "made now", distinct from 0 ("already there"), so the caller prints the success
    // line.
    return -1;
}

} // namespace

int initDemo(const DemoOptions& options, std::ostream& out, std::ostream& err)
{
    const int made = makeFolder(
        "init-demo", options.dataDir, options.databaseUrl,
        [&](const std::string& staging, std::string& error) { return buildDemo(staging, options, out, error); }, out,
        err);
    if (made >= 0)
        return made;
    out << "demo data ready in " << options.dataDir << "; clients trust " << options.dataDir << "/tls/ca.crt\n";
    return 0;
}

int initFolder(const InitOptions& options, std::ostream& out, std::ostream& err)
{
    // A supplied certificate needs its key and the other way round; with neither, a CA and server
    // certificate are generated.
    if (options.certificate.empty() != options.key.empty()) {
        err << "init needs both --tls-cert and --tls-key, or neither\n";
        return 2;
    }
    const auto build = [&](const std::string& root, std::string& error) {
        const DataDir dir { root };
        for (const std::string& folder : { dir.books(), dir.covers(), dir.releases(), dir.tls() }) {
            if (!files::makeDirectory(folder, error))
                return false;
        }
        if (options.certificate.empty()) {
            std::vector<std::string> names { "localhost" }, addresses { "127.0.0.1" };
            for (const std::string& host : options.hostNames) {
                const bool address = host.find_first_not_of("0123456789.:abcdefABCDEF") == std::string::npos
                    && host.find_first_of(".:") != std::string::npos;
                (address ? addresses : names).push_back(host);
            }
            if (!makeTlsMaterial({ dir.caCertificate(), dir.caKey(), dir.serverCertificate(), dir.serverKey() }, names,
                    addresses, error))
                return false;
        } else {
            std::string certificate, key;
            if (!readWhole(options.certificate, certificate, error) || !readWhole(options.key, key, error))
                return false;
            // The check only looks for the PEM markers; parsing the certificate and key happens
            // elsewhere.
            if (certificate.find("-----BEGIN CERTIFICATE-----") == std::string::npos
                || key.find("PRIVATE KEY-----") == std::string::npos) {
                error = "--tls-cert and --tls-key need PEM files (a certificate and its private key)";
                return false;
            }
            // The certificate is written world-readable, the key with mode 0600.
            if (!files::writeFile(dir.serverCertificate(), certificate, error)
                || !files::writeFile(dir.serverKey(), key, error, 0600))
                return false;
        }
        auto storage = openStorage(dir, options.databaseUrl, error);
        if (!storage)
            return false;
        // A production folder: the demo sign-in stays off, whatever the database held.
        if (storage->putSetting("demo", "0") != StoreStatus::Ok) {
            error = "cannot store the settings";
            return false;
        }
        return true;
    };
    const int made = makeFolder("init", options.dataDir, options.databaseUrl, build, out, err);
    if (made >= 0)
        return made;
    // The CA hint is printed only when the certificate was generated here.
    out << "data folder ready in " << options.dataDir
        << (options.certificate.empty() ? "; clients trust " + options.dataDir
                       + "/tls/ca.crt until a real certificate replaces tls/server.crt and .key"
                                        : std::string())
        << "\n";
    return 0;
}
