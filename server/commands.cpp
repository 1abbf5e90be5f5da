/*
 * Implements the command-line front end. runCommand finds the command named by the second argument
 * in a fixed table, answers --help, parses the rest against that command's value options, flags
 * and required names, and calls its run function. Each run function turns the parsed Options into
 * input for the admin, demo, account or server code, and opens storage through storageFor when it
 * needs the catalogue. runCommand and the run functions defined here return 2 for bad usage or
 * option values, 1 for failures while running and 0 on success.
 */
#include "commands.h"

#include "accounts.h"
#include "admin.h"
#include "clock.h"
#include "demo.h"
#include "messages.h"
#include "openstorage.h"
#include "publisherserver.h"
#include "random.h"
#include "text.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <functional>
#include <iostream>
#include <map>
#include <pthread.h>
#include <set>
#include <thread>

namespace {

// Holds what parse collected for one command line.
struct Options
{
    std::map<std::string, std::string> values; // the last of each option
    std::map<std::string, std::vector<std::string>> repeated; // every value of each option, in order
    // Flags carry no value, so only their presence is kept.
    std::set<std::string> flags;
    // True for a value option given at least once or for a flag.
    bool has(const std::string& name) const { return values.count(name) || flags.count(name); }
    // An absent option and one given as an empty string both read as empty. Callers that must tell
    // them apart use has, as add-user does for --name.
    std::string value(const std::string& name) const
    {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    }
};

// One entry of the command table. parse uses only the option sets and required names, while
// runCommand prints name, summary and usage.
struct Command
{
    const char* name;
    const char* summary;
    const char* usage;
    // Options that take the next argument as their value.
    std::set<std::string> valueOptions;
    // Options that take no value.
    std::set<std::string> flagOptions;
    // Names that must be present after parsing, whether value options or flags.
    std::set<std::string> required;
    // self is the program path from the first argument.
    int (*run)(const Options& options, const std::string& self, std::ostream& out, std::ostream& err);
};

// Starts at index 2 because index 0 is the program and index 1 the command name.
bool parse(const Command& command, const std::vector<std::string>& arguments, Options& options, std::string& error)
{
    for (size_t i = 2; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Flags are checked first, so a name listed in both sets would be taken as a flag.
        if (command.flagOptions.count(argument)) {
            options.flags.insert(argument);
        } else if (command.valueOptions.count(argument)) {
            // The next argument becomes the value even if it starts with dashes, so --title
            // --price sets the title to --price and the price is not read.
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return false;
            }
            options.values[argument] = arguments[++i];
            options.repeated[argument].push_back(arguments[i]);
        } else {
            error = "unknown argument " + argument;
            return false;
        }
    }
    // Required names are checked only after every argument has parsed.
    for (const auto& name : command.required) {
        if (!options.has(name)) {
            error = std::string(command.name) + " needs " + name;
            return false;
        }
    }
    return true;
}

// An absent option succeeds and leaves out unchanged, so callers load the default into out first.
// A present value outside min and max prints the range and fails.
bool number(const Options& options, const char* name, int64_t min, int64_t max, int64_t& out, std::ostream& err)
{
    if (!options.has(name))
        return true;
    if (text::parseInteger(options.value(name), min, max, out))
        return true;
    err << name << " needs a whole number from " << min << " to " << max << '\n';
    return false;
}

// Returns null on failure after printing the reason to err.
std::unique_ptr<Storage> storageFor(const Options& options, std::ostream& err)
{
    std::string error;
    const DataDir dir { options.value("--data") };
    // Without --database the folder must already hold its database file, and the message names
    // init-demo. With --database the folder is not checked here.
    if (options.value("--database").empty() && !files::exists(dir.database())) {
        err << dir.root << " holds no server data; run init-demo first\n";
        return nullptr;
    }
    auto storage = openStorage(dir, options.value("--database"), error);
    if (!storage)
        err << "cannot open the database: " << error << '\n';
    return storage;
}

// Passes self along with the other options, in the order initDemo expects.
int initDemoCommand(const Options& options, const std::string& self, std::ostream& out, std::ostream& err)
{
    return initDemo({ options.value("--data"), options.value("--book-tool"), options.value("--words"), self,
                        options.value("--database") },
        out, err);
}

// The --host values go through in the order given, and an empty list when there are none. at() is
// reached only after count has found the key.
int initCommand(const Options& options, const std::string&, std::ostream& out, std::ostream& err)
{
    return initFolder(
        { options.value("--data"), options.value("--database"), options.value("--tls-cert"), options.value("--tls-key"),
            options.repeated.count("--host") ? options.repeated.at("--host") : std::vector<std::string>() },
        out, err);
}

// SIGTERM and SIGINT stop the server from a thread of their own.
int serveCommand(const Options& options, const std::string&, std::ostream& out, std::ostream& err)
{
    // rfind takes the last colon, so the host may hold colons of its own: ::1:8443 gives host ::1
    // and port 8443. Port 0 passes the range check.
    const std::string listen = options.value("--listen");
    const auto colon = listen.rfind(':');
    int64_t port = -1;
    if (colon == std::string::npos || !text::parseInteger(listen.substr(colon + 1), 0, 65535, port)) {
        err << "--listen needs HOST:PORT\n";
        return 2;
    }
    const std::string host = listen.substr(0, colon);
    ServerOptions serverOptions;
    serverOptions.dataDir = options.value("--data");
    serverOptions.databaseUrl = options.value("--database");
    serverOptions.publicUrl = options.value("--public-url");
    http::Limits& limits = serverOptions.limits;
    // Each row reads the current default through get, lets number replace it, and writes the
    // result back through set. set runs even when the option is absent.
    const struct
    {
        const char* name;
        int64_t min, max;
        std::function<int64_t()> get;
        std::function<void(int64_t)> set;
    } numbers[] = {
        { "--threads", 1, 1024, [&] { return serverOptions.threads; },
            [&](int64_t v) { serverOptions.threads = int(v); } },
        { "--io-threads", 1, 64, [&] { return serverOptions.ioThreads; },
            [&](int64_t v) { serverOptions.ioThreads = int(v); } },
        { "--queue", 1, 1000000, [&] { return int64_t(limits.workerQueue); },
            [&](int64_t v) { limits.workerQueue = size_t(v); } },
        { "--head-timeout", 1, 3600, [&] { return int64_t(limits.headTimeout.count() / 1000); },
            [&](int64_t v) { limits.headTimeout = std::chrono::seconds(v); } },
        { "--body-timeout", 1, 3600, [&] { return int64_t(limits.bodyTimeout.count() / 1000); },
            [&](int64_t v) { limits.bodyTimeout = std::chrono::seconds(v); } },
        { "--min-body-rate", 1, INT32_MAX, [&] { return int64_t(limits.minBodyRate); },
            [&](int64_t v) { limits.minBodyRate = size_t(v); } },
        { "--idle-timeout", 1, 3600, [&] { return int64_t(limits.idleTimeout.count() / 1000); },
            [&](int64_t v) { limits.idleTimeout = std::chrono::seconds(v); } },
        { "--max-header-bytes", 1024, 1024 * 1024, [&] { return int64_t(limits.maxHeaderBytes); },
            [&](int64_t v) { limits.maxHeaderBytes = size_t(v); } },
        { "--max-headers", 8, 10000, [&] { return int64_t(limits.maxHeaderCount); },
            [&](int64_t v) { limits.maxHeaderCount = size_t(v); } },
        { "--max-form-bytes", 1024, 64 * 1024 * 1024, [&] { return int64_t(limits.maxFormBytes); },
            [&](int64_t v) { limits.maxFormBytes = size_t(v); } },
        { "--max-body-bytes", 1024, 64 * 1024 * 1024, [&] { return int64_t(serverOptions.maxRequestBytes); },
            [&](int64_t v) { serverOptions.maxRequestBytes = size_t(v); } },
        { "--max-connections", 1, 10000000, [&] { return int64_t(limits.maxConnections); },
            [&](int64_t v) { limits.maxConnections = int(v); } },
        { "--max-connections-per-address", 1, 10000000, [&] { return int64_t(limits.maxConnectionsPerAddress); },
            [&](int64_t v) { limits.maxConnectionsPerAddress = int(v); } },
        { "--max-large-bodies", 1, 100000, [&] { return int64_t(limits.maxLargeBodies); },
            [&](int64_t v) { limits.maxLargeBodies = int(v); } },
        { "--sync-max-items", 1, INT64_MAX, [&] { return serverOptions.syncQuota.maxItems; },
            [&](int64_t v) { serverOptions.syncQuota.maxItems = v; } },
        { "--sync-max-bytes", 1, INT64_MAX, [&] { return serverOptions.syncQuota.maxBytes; },
            [&](int64_t v) { serverOptions.syncQuota.maxBytes = v; } },
        { "--sync-burst-bytes", 1024, INT64_MAX / 2, [&] { return serverOptions.syncRate.burstBytes; },
            [&](int64_t v) { serverOptions.syncRate.burstBytes = v; } },
        { "--sync-bytes-per-second", 1, INT64_MAX / 2, [&] { return serverOptions.syncRate.bytesPerSecond; },
            [&](int64_t v) { serverOptions.syncRate.bytesPerSecond = v; } },
    };
    // The first bad value stops the command with 2 before anything starts.
    for (const auto& n : numbers) {
        int64_t value = n.get();
        if (!number(options, n.name, n.min, n.max, value, err))
            return 2;
        n.set(value);
    }
    // Each row refers straight into serverOptions.policy, so the loop below writes the setting in
    // place.
    const struct
    {
        const char* name;
        int& limit;
    } smsLimits[] = {
        { "--sms-per-address-minute", serverOptions.policy.smsPerAddressPerMinute },
        { "--sms-per-address-day", serverOptions.policy.smsPerAddressPerDay },
        { "--sms-per-minute", serverOptions.policy.smsPerMinute },
        { "--sms-per-day", serverOptions.policy.smsPerDay },
    };
    for (const auto& sms : smsLimits) {
        // The current policy value serves as the default. The range starts at 0, so any of these
        // limits may be set to 0.
        int64_t limit = sms.limit;
        if (!number(options, sms.name, 0, 1000000, limit, err))
            return 2;
        sms.limit = int(limit);
    }
    // Repeated --trusted-proxy options replace the default list with every address in the order
    // given.
    if (options.repeated.count("--trusted-proxy"))
        serverOptions.trustedProxies = options.repeated.at("--trusted-proxy");
    // An empty value or interactive leaves passwordCost as it was. Any other value is refused.
    const std::string cost = options.value("--password-cost");
    if (cost == "minimum")
        serverOptions.passwordCost = PasswordCost::Minimum;
    else if (cost == "moderate")
        serverOptions.passwordCost = PasswordCost::Moderate;
    else if (!cost.empty() && cost != "interactive") {
        err << "--password-cost is minimum, interactive or moderate\n";
        return 2;
    }

    // SIGTERM and SIGINT are blocked before the server and the stopper thread exist, so threads
    // created later inherit the mask and the signals wait for sigwait instead of ending the
    // process.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Ignoring SIGPIPE makes a write to a closed connection fail with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    PublisherServer server(serverOptions);
    std::string error;
    // The server is opened before binding, so an open error is reported before any port is taken.
    if (!server.open(error)) {
        err << error << '\n';
        return 1;
    }
    // bind returns the port actually bound, which with port 0 is the free port it picked. A
    // negative value means failure.
    const int bound = server.bind(host, int(port), error);
    if (bound < 0) {
        err << error << '\n';
        return 1;
    }
    // The stopper is joined before the server goes: a signal arriving as run() returns
    // must not reach a server already destroyed.
    std::atomic<bool> finished { false };
    // The stopper waits for the first blocked signal. The server is captured by reference, so the
    // join below must come before the server is destroyed.
    std::thread stopper([&server, &finished, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // After run has returned, finished is true, and the wakeup sent below only ends the wait
        // without calling stop.
        if (!finished)
            server.stop();
    });
    // std::endl flushes, so a program watching the output sees the line as soon as connections are
    // accepted.
    out << "listening on https://" << host << ":" << bound << "/" << std::endl;
    // Blocks until stop is called or serving ends. The return value becomes exit code 0 or 1.
    const bool ok = server.run();
    finished = true;
    // Wakes the stopper if no signal did (the signal stays blocked, so it only ends the wait).
    // NOLINTNEXTLINE(bugprone-bad-signal-to-kill-thread): SIGTERM is blocked; it ends sigwait, not the process
    pthread_kill(stopper.native_handle(), SIGTERM);
    // Joining before returning ends the thread while server and finished are still alive.
    stopper.join();
    return ok ? 0 : 1;
}

// Fills BookInput from the options. Absent text options stay empty, and an absent --cover means no
// cover.
int addBookCommand(const Options& options, const std::string&, std::ostream& out, std::ostream& err)
{
    admin::BookInput input;
    input.file = options.value("--file");
    input.key = options.value("--key");
    input.title = options.value("--title");
    input.description = options.value("--description");
    input.contents = options.value("--contents");
    input.cover = options.value("--cover");
    // These three are limited to INT32_MAX here, although BookInput holds 64-bit values. An absent
    // --id leaves 0, which addBook takes as the next free id.
    if (!number(options, "--id", 1, INT32_MAX, input.id, err)
        || !number(options, "--price", 0, INT32_MAX, input.price, err)
        || !number(options, "--version", 1, INT32_MAX, input.version, err))
        return 2;
    // Storage is opened only after the numbers have parsed, so a usage error never touches the
    // database.
    auto storage = storageFor(options, err);
    if (!storage)
        return 1;
    int64_t id = 0;
    std::string error;
    // The DataDir built here points at the same --data folder that storageFor used.
    if (!admin::addBook(*storage, DataDir { options.value("--data") }, input, id, error)) {
        err << "add-book: " << error << '\n';
        return 1;
    }
    out << "book " << id << " \"" << input.title << "\" version " << input.version << " added\n";
    return 0;
}

// Without --expires-in-days, days stays 0.
int addNewsCommand(const Options& options, const std::string&, std::ostream& out, std::ostream& err)
{
    int64_t days = 0;
    if (!number(options, "--expires-in-days", 1, 36500, days, err))
        return 2;
    auto storage = storageFor(options, err);
    if (!storage)
        return 1;
    const int64_t now = SystemClock().now();
    // The id starts at 0 and is printed after addNews. With days 0 expireOn is 0, meaning no end.
    // 30 days set it 2592000 seconds after now.
    NewsRecord news { 0, options.value("--title"), options.value("--content"), now, days ? now + days * 86400 : 0 };
    std::string error;
    if (!admin::addNews(*storage, news, error)) {
        err << "add-news: " << error << '\n';
        return 1;
    }
    out << "news " << news.id << " added\n";
    return 0;
}

// The --version range matches the one addRelease checks.
int addReleaseCommand(const Options& options, const std::string&, std::ostream& out, std::ostream& err)
{
    int64_t version = 0;
    if (!number(options, "--version", 1, 0xFFFFFFFFLL, version, err))
        return 2;
    auto storage = storageFor(options, err);
    if (!storage)
        return 1;
    ReleaseRecord release;
    std::string error;
    // The --updater flag alone picks the kind. This is the only flag in the table.
    const ReleaseKind kind = options.has("--updater") ? ReleaseKind::Updater : ReleaseKind::Program;
    if (!admin::addRelease(*storage, DataDir { options.value("--data") }, kind, version, options.value("--package"),
            options.value("--notes"), release, error)) {
        err << "add-release: " << error << '\n';
        return 1;
    }
    // Prints the stored version, SHA-256 and size from the record addRelease filled.
    out << (kind == ReleaseKind::Program ? "release " : "updater release ") << release.version << " sha256 "
        << release.sha256 << " (" << release.size << " bytes)\n";
    return 0;
}

// Builds its own Accounts over the opened storage with the system clock. secrets::initialise must
// succeed first.
int addUserCommand(const Options& options, const std::string&, std::ostream& out, std::ostream& err)
{
    auto storage = storageFor(options, err);
    if (!storage || !secrets::initialise())
        return 1;
    SystemClock clock;
    OutboxGateway gateway(*storage, clock);
    // Always uses PasswordCost::Interactive and a default AccountPolicy, whatever a running server
    // was started with.
    Accounts accounts(*storage, clock, gateway, PasswordCost::Interactive, AccountPolicy {});
    Registration form;
    form.username = options.value("--login");
    form.password = options.value("--password");
    // The password is copied into confirmPassword, so the confirmation always matches.
    form.confirmPassword = form.password;
    // The name is split at its first space: "A B C" gives first name A and last name "B C". A name
    // without a space becomes the first name with an empty last name. Without --name the login is
    // used.
    const std::string name = options.has("--name") ? options.value("--name") : form.username;
    const auto space = name.find(' ');
    form.firstName = name.substr(0, space);
    form.lastName = space == std::string::npos ? std::string() : name.substr(space + 1);
    form.city = options.value("--city");
    const Outcome outcome = accounts.addUser(form);
    // On failure msg is printed as the reason, and on success it is printed as the user added.
    if (outcome.storageFailed || outcome.errcode != errcode::ok) {
        err << "add-user: " << outcome.msg << '\n';
        return 1;
    }
    out << "user " << outcome.msg << " added\n";
    return 0;
}

// Prints the outbox to out. Read errors go to err and give 1.
int outboxCommand(const Options& options, const std::string&, std::ostream& out, std::ostream& err)
{
    auto storage = storageFor(options, err);
    if (!storage)
        return 1;
    std::string error;
    if (!admin::printOutbox(*storage, out, error)) {
        err << "outbox: " << error << '\n';
        return 1;
    }
    return 0;
}

// The table is built once, on the first call, and shared after that. Each entry gives name,
// summary, usage, value options, flags, required names and run function.
const std::vector<Command>& commands()
{
    static const std::vector<Command> list = {
        { "init", "make an empty data folder for production",
            "Usage: ravsal-server init --data DIR [--database URL] [--tls-cert PEM --tls-key PEM] [--host NAME]...\n"
            "Creates DIR (the owner's alone) with the database, empty books/, covers/ and releases/, and the TLS\n"
            "material: the given certificate and key, or else a certificate of its own for localhost, 127.0.0.1\n"
            "and each --host, signed by a new tls/ca.crt. No demo books and no demo sign-in. On a DIR that\n"
            "already holds the server's data it changes nothing.\n"
            "  --database URL    postgresql://… : the tables go there (default: SQLite in DIR)\n"
            "  --tls-cert PEM, --tls-key PEM  the certificate (with its chain) and key to serve with\n"
            "  --host NAME       a host name or address of the certificate of its own (repeatable)\n",
            { "--data", "--database", "--tls-cert", "--tls-key", "--host" }, {}, { "--data" }, initCommand },
        { "init-demo", "make a data folder with TLS material and the demo catalogue",
            "Usage: ravsal-server init-demo --data DIR [--book-tool PATH] [--words FILE] [--database URL]\n"
            "Creates DIR with the database, tls/ca.crt (the authority clients trust), a server certificate for\n"
            "127.0.0.1 and localhost, four demo books (the hand-made one free, three priced, with covers) and\n"
            "three news items. On a DIR that already holds the server's data it changes nothing.\n"
            "  --book-tool PATH  the ravsal-book program that builds the books (default: beside this program)\n"
            "  --words FILE      word list for the generated books (default: ravsal-book's)\n"
            "  --database URL    postgresql://… : the catalogue goes there, the files into DIR\n",
            { "--data", "--book-tool", "--words", "--database" }, {}, { "--data" }, initDemoCommand },
        { "serve", "serve HTTPS until SIGTERM or SIGINT",
            "Usage: ravsal-server serve --data DIR --listen HOST:PORT [--database URL] [--public-url URL]\n"
            "                           [--threads N] [--io-threads N] [--queue N]\n"
            "                           [--password-cost minimum|interactive|moderate]\n"
            "                           [--trusted-proxy ADDR]... [--sms-per-address-minute N]\n"
            "                           [--sms-per-address-day N] [--sms-per-minute N] [--sms-per-day N]\n"
            "                           [connection limits, below]\n"
            "Serves the API, the update files and the pages over HTTPS with DIR/tls/server.crt. Port 0 picks a\n"
            "free port. Prints \"listening on https://HOST:PORT/\" once it accepts connections. SIGTERM and\n"
            "SIGINT stop it after the requests in flight.\n"
            "  --database URL    postgresql://… to share state between instances (default: SQLite in DIR)\n"
            "  --public-url URL  https://host[:port] that every link in answers and e-mails starts with\n"
            "                    (default: https:// and the --listen address; never a request's Host header)\n"
            "  --threads N       worker threads that run requests: storage and password hashing (default 16)\n"
            "  --io-threads N    threads that accept, read and write all connections (default: one per core,\n"
            "                    at most 4)\n"
            "  --queue N         requests waiting for a worker thread; past it 503 at once (default 256)\n"
            "  --trusted-proxy ADDR  a load balancer's address (repeatable): from it, the client address is\n"
            "                    the right-most address of X-Forwarded-For that is no trusted proxy\n"
            "  --sms-per-address-minute N, --sms-per-address-day N  SMS one client address may cause\n"
            "                    (default 10 and 50)\n"
            "  --sms-per-minute N, --sms-per-day N  SMS the whole server sends (default 200 and 10000)\n"
            "Connection limits (a connection past a deadline is closed):\n"
            "  --head-timeout S  seconds for a whole request head; a new connection's TLS handshake counts\n"
            "                    in (default 10)\n"
            "  --body-timeout S  seconds for a request body, plus one per --min-body-rate bytes (default 10)\n"
            "  --min-body-rate B bytes per second a body must keep up (default 4096)\n"
            "  --idle-timeout S  seconds a kept-alive connection waits for its next request (default 5)\n"
            "  --max-header-bytes N, --max-headers N  request head size and field count; past them 431\n"
            "                    (default 16384 and 100)\n"
            "  --max-form-bytes N  a form body (every route's); past it 413 (default 8192)\n"
            "  --max-body-bytes N  any request body; past it 413 and the connection closes (default 65536)\n"
            "  --max-connections N  open connections in all (default 10000, fewer if the process may open\n"
            "                    fewer files)\n"
            "  --max-connections-per-address N  open connections of one client address; behind a\n"
            "                    --trusted-proxy, requests in flight of one forwarded address (default 128)\n"
            "  --max-large-bodies N  bodies past --max-body-bytes (the sync exchange's) read at once, each\n"
            "                    only for a live session; more are answered 503 (default 8)\n"
            "Synced bookmarks, notes and places, per account:\n"
            "  --sync-max-items N, --sync-max-bytes N  what one account keeps (default 100000 items and\n"
            "                    50000000 bytes); an exchange past it is refused with 403\n"
            "  --sync-burst-bytes N, --sync-bytes-per-second N  how fast one account may send changes\n"
            "                    (default 8388608 at once, then 65536 a second); faster is answered 429\n",
            { "--data", "--listen", "--database", "--public-url", "--threads", "--io-threads", "--queue",
                "--password-cost", "--trusted-proxy", "--sms-per-address-minute", "--sms-per-address-day",
                "--sms-per-minute", "--sms-per-day", "--head-timeout", "--body-timeout", "--min-body-rate",
                "--idle-timeout", "--max-header-bytes", "--max-headers", "--max-form-bytes", "--max-body-bytes",
                "--max-connections", "--max-connections-per-address", "--max-large-bodies", "--sync-max-items",
                "--sync-max-bytes", "--sync-burst-bytes", "--sync-bytes-per-second" },
            {}, { "--data", "--listen" }, serveCommand },
        { "add-book", "add a book or a new version of one",
            "Usage: ravsal-server add-book --data DIR --file BOOK.db --key HEX64 --title TITLE [--price N]\n"
            "                              [--id N] [--description TEXT] [--contents HTML] [--version N]\n"
            "                              [--cover PNG] [--database URL]\n"
            "BOOK.db is made by \"ravsal-book build\" with the same key. Without --id the book gets the next\n"
            "free id; with the id of a listed book it replaces that book (raise --version for the readers).\n",
            { "--data", "--file", "--key", "--title", "--price", "--id", "--description", "--contents", "--version",
                "--cover", "--database" },
            {}, { "--data", "--file", "--key", "--title" }, addBookCommand },
        { "add-news", "add a news item",
            "Usage: ravsal-server add-news --data DIR --title TITLE --content HTML [--expires-in-days N]\n"
            "                              [--database URL]\n",
            { "--data", "--title", "--content", "--expires-in-days", "--database" }, {},
            { "--data", "--title", "--content" }, addNewsCommand },
        { "add-release", "publish an update package",
            "Usage: ravsal-server add-release --data DIR --version N --package FILE [--notes TEXT-FILE] [--updater]\n"
            "                                 [--database URL]\n"
            "N counts as the reader does: major*100000 + minor*1000 + patch (100002 is 1.0.2). The server keeps\n"
            "a copy of FILE and its SHA-256. With --updater FILE is the updater program and N its version.\n"
            "--notes: what the release says about itself (UTF-8, at most 4096 bytes), shown in the update panel.\n",
            { "--data", "--version", "--package", "--notes", "--database" }, { "--updater" },
            { "--data", "--version", "--package" }, addReleaseCommand },
        { "add-user", "create an account",
            "Usage: ravsal-server add-user --data DIR --login PHONE-OR-EMAIL --password P [--name \"FIRST LAST\"]\n"
            "                              [--city CITY] [--database URL]\n",
            { "--data", "--login", "--password", "--name", "--city", "--database" }, {},
            { "--data", "--login", "--password" }, addUserCommand },
        { "outbox", "print the SMS and e-mail messages sent so far",
            "Usage: ravsal-server outbox --data DIR [--database URL]\n"
            "Oldest first, one per line: the recipient, a tab, the text.\n",
            { "--data", "--database" }, {}, { "--data" }, outboxCommand },
    };
    // Returned by reference to the static, so callers can keep the entries without copying.
    return list;
}

// Pads each name to 14 columns, so init gets 10 spaces before its summary. Every name in the table
// is shorter than 14 characters.
std::string usage()
{
    std::string text = "Usage: ravsal-server <command> [options]; ravsal-server <command> --help\nCommands:\n";
    for (const auto& command : commands())
        text += "  " + std::string(command.name) + std::string(14 - std::string(command.name).size(), ' ')
            + command.summary + "\n";
    return text;
}

} // namespace

int runCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    // Without a command name the full list of commands is printed to err.
    if (arguments.size() < 2) {
        err << "no command given\n" << usage();
        return 2;
    }
    const std::string& name = arguments[1];
    // Both --help and help in the command position print the list to out with 0.
    if (name == "--help" || name == "help") {
        out << usage();
        return 0;
    }
    for (const auto& command : commands()) {
        if (name != command.name)
            continue;
        // --help anywhere after the command wins before parsing, even where it would be a value:
        // add-news --title --help prints the usage.
        for (size_t i = 2; i < arguments.size(); ++i) {
            if (arguments[i] == "--help") {
                out << command.usage;
                return 0;
            }
        }
        Options options;
        std::string error;
        // A parse error is followed by the command's own usage, and the exit code is 2.
        if (!parse(command, arguments, options, error)) {
            err << error << '\n' << command.usage;
            return 2;
        }
        // The first matching entry runs and its result is returned. arguments[0] is passed as
        // self.
        return command.run(options, arguments[0], out, err);
    }
    // Reached only when no entry matched the name.
    err << "unknown command \"" << name << "\"\n" << usage();
    return 2;
}
