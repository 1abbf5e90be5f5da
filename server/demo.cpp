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
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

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
    int64_t age; // seconds before now
};

const DemoNews demoNews[] = {
    { "«Равсал» дастурининг янги нашри", "<p>Дастурнинг 1.0.1 нашри чиқди: қидирув тезлашди, хатолар тузатилди.</p>",
        3 * 24 * 3600 },
    { "Янги китоб: «Илм фазилати»", "<p>Рўйхатга «Илм фазилати» китоби қўшилди.</p>", 2 * 24 * 3600 },
    { "Нашриёт янгиликлари", "<p>Нашриётимиз ҳадис тўпламларининг янги таржималари устида ишламоқда.</p>", 24 * 3600 },
};

bool executable(const std::string& path)
{
    return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

std::string findBookTool(const DemoOptions& options)
{
    if (!options.bookTool.empty())
        return options.bookTool;
    const auto slash = options.selfPath.find_last_of('/');
    if (slash != std::string::npos) {
        const std::string beside = options.selfPath.substr(0, slash + 1) + "ravsal-book";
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
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t child = 0;
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        error = "cannot start " + arguments[0] + ": " + std::strerror(started);
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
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
    for (int i = 1; i <= kitaabs && i <= 5; ++i)
        contents += "<p>" + std::to_string(i) + "-китоб</p>";
    return contents;
}

bool buildDemo(const std::string& root, const DemoOptions& options, std::ostream& out, std::string& error)
{
    const DataDir dir { root };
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
        input.contents = tableOfContents(demo.kitaabs ? demo.kitaabs : 3);
        input.cover = cover;
        input.price = demo.price;
        int64_t id = 0;
        if (!admin::addBook(*storage, dir, input, id, error))
            return false;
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
    storage.reset();
    removeTree(work);
    return true;
}

} // namespace

int initDemo(const DemoOptions& options, std::ostream& out, std::ostream& err)
{
    if (options.dataDir.empty()) {
        err << "init-demo needs --data DIR\n";
        return 2;
    }
    std::string root = options.dataDir;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    const DataDir existing { root };
    if (files::exists(options.databaseUrl.empty() ? existing.database() : existing.caCertificate())) {
        out << root << " already holds the server's data; nothing changed\n";
        return 0;
    }
    if (!emptyOrAbsent(root)) {
        err << root << " is not empty and holds no server data; choose an empty or new folder\n";
        return 1;
    }
    if (!secrets::initialise()) {
        err << "the random number generator cannot start\n";
        return 1;
    }
    // Everything is made in a folder beside DIR and renamed into place at the end.
    std::string staging = root + ".init-XXXXXX";
    if (!::mkdtemp(staging.data())) {
        err << "cannot create " << staging << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    ::chmod(staging.c_str(), 0755);
    std::string error;
    if (!buildDemo(staging, options, out, error)) {
        err << "init-demo: " << error << "; nothing was made\n";
        removeTree(staging);
        return 1;
    }
    ::rmdir(root.c_str());
    if (::rename(staging.c_str(), root.c_str()) != 0) {
        err << "cannot rename " << staging << " to " << root << ": " << std::strerror(errno) << '\n';
        removeTree(staging);
        return 1;
    }
    out << "demo data ready in " << root << "; clients trust " << root << "/tls/ca.crt\n";
    return 0;
}
