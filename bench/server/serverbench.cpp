// A small load tool of ours, bounded in requests and time: book-list requests per second
// and latency at 1, 8 and 64 keep-alive clients; 16 concurrent downloads of the full-size
// demo book with throughput and the server's peak memory, beside Debian's nginx serving
// the same file as a static file over TLS in the same run.
#include "datadir.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <httplib.h>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Child
{
    pid_t pid = -1;
    int output = -1;
};

Child start(std::vector<std::string> arguments)
{
    int ends[2];
    ::pipe(ends);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Child child;
    posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    child.output = ends[0];
    return child;
}

std::string readLine(int fd)
{
    std::string line;
    pollfd waiting { fd, POLLIN, 0 };
    char c;
    while (::poll(&waiting, 1, 20000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

void stop(Child& child, int signal)
{
    if (child.pid <= 0)
        return;
    ::kill(child.pid, signal);
    ::waitpid(child.pid, nullptr, 0);
    ::close(child.output);
    child.pid = -1;
}

long rssKiB(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    }
    return 0;
}

// The largest resident set of the processes while something runs.
class MemoryWatch
{
public:
    explicit MemoryWatch(std::vector<pid_t> pids)
        : m_pids(std::move(pids))
        , m_thread([this] {
            while (!m_done) {
                long total = 0;
                for (pid_t pid : m_pids)
                    total += rssKiB(pid, "VmRSS:");
                m_peak = std::max(m_peak.load(), total);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        })
    {
    }
    long finish()
    {
        m_done = true;
        m_thread.join();
        return m_peak;
    }

private:
    std::vector<pid_t> m_pids;
    std::atomic<bool> m_done { false };
    std::atomic<long> m_peak { 0 };
    std::thread m_thread;
};

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

std::unique_ptr<httplib::SSLClient> client(int port, const std::string& ca)
{
    auto https = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    https->set_ca_cert_path(ca.c_str());
    https->enable_server_certificate_verification(true);
    https->set_keep_alive(true);
    https->set_tcp_nodelay(true);
    https->set_read_timeout(60);
    return https;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Each client sends requests on one connection until the count or the time is spent.
void bookList(int port, const std::string& ca, int clients, int requestsPerClient, double seconds)
{
    std::vector<std::vector<double>> latencies { size_t(clients) };
    std::atomic<int> failures { 0 };
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    const auto begin = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            auto https = client(port, ca);
            https->Get("/newapi/ravsal"); // the TLS handshake is not part of the figures
            for (int i = 0; i < requestsPerClient && Clock::now() < deadline; ++i) {
                const auto sent = Clock::now();
                const auto result = https->Get("/newapi/ravsal", { { "Accept", "application/json" } });
                if (!result || result->status != 200)
                    ++failures;
                latencies[size_t(c)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            }
        });
    }
    for (auto& t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::printf("book list  %3d clients: %6zu requests in %5.2f s = %7.0f req/s, p50 %6.2f ms, p99 %6.2f ms, "
                "failures %d\n",
        clients, all.size(), elapsed, double(all.size()) / elapsed, percentile(all, 0.5), percentile(all, 0.99),
        failures.load());
}

// CPU seconds (user + system) a process has used so far.
double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stol(field);
        if (i == 15)
            system = std::stol(field);
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

struct DownloadFigures
{
    double mibPerSecond = 0;
    long peakKiB = 0;
    int failures = 0;
    double mibPerCpuSecond = 0; // bytes served per second of the server's own CPU time
};

// n concurrent downloads; the bytes are counted and dropped.
DownloadFigures downloads(int port, const std::string& ca, int n, const std::string& path, const httplib::Params& form,
    size_t expected, pid_t server)
{
    MemoryWatch memory({ server });
    const double cpuBefore = cpuSeconds(server);
    std::atomic<int> failures { 0 };
    std::atomic<size_t> bytes { 0 };
    const auto begin = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        threads.emplace_back([&] {
            auto https = client(port, ca);
            size_t got = 0;
            const auto receive = [&](const char*, size_t length) {
                got += length;
                return true;
            };
            httplib::Request request;
            request.method = form.empty() ? "GET" : "POST";
            request.path = path;
            if (!form.empty()) {
                request.body = httplib::detail::params_to_query_str(form);
                request.set_header("Content-Type", "application/x-www-form-urlencoded");
            }
            request.content_receiver
                = [&](const char* data, size_t length, uint64_t, uint64_t) { return receive(data, length); };
            const httplib::Result result = https->send(request);
            if (!result || result->status != 200 || got != expected)
                ++failures;
            bytes += got;
        });
    }
    for (auto& t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    const double cpu = cpuSeconds(server) - cpuBefore;
    return { double(bytes) / 1048576.0 / elapsed, memory.finish(), failures.load(),
        cpu > 0 ? double(bytes) / 1048576.0 / cpu : 0 };
}

std::string nginxConfig(const std::string& root, int port, const DataDir& dir)
{
    return "user root;\nworker_processes 1;\npid " + root + "/nginx.pid;\nerror_log " + root
        + "/error.log;\nevents { worker_connections 256; }\nhttp {\n access_log off;\n client_body_temp_path " + root
        + "/body;\n proxy_temp_path " + root + "/proxy;\n fastcgi_temp_path " + root + "/fastcgi;\n uwsgi_temp_path "
        + root + "/uwsgi;\n scgi_temp_path " + root + "/scgi;\n sendfile on;\n server {\n  listen 127.0.0.1:"
        + std::to_string(port) + " ssl;\n  ssl_certificate " + dir.serverCertificate() + ";\n  ssl_certificate_key "
        + dir.serverKey() + ";\n  root " + dir.books() + ";\n }\n}\n";
}

} // namespace

int main(int argc, char* argv[])
{
    int listRequests = argc > 1 ? std::atoi(argv[1]) : 2000;
    const double seconds = 20;
    std::signal(SIGPIPE, SIG_IGN);
    char folder[] = "/tmp/ravsal-server-bench-XXXXXX";
    const std::string root = ::mkdtemp(folder);
    const DataDir dir { root + "/data" };
    Child init = start({ RAVSAL_SERVER_PATH, "init-demo", "--data", dir.root });
    while (!readLine(init.output).empty()) { }
    ::waitpid(init.pid, nullptr, 0);
    const std::string ca = dir.caCertificate();
    const std::string book = dir.books() + "/2-v1.db";
    std::ifstream probe(book, std::ios::binary | std::ios::ate);
    const size_t bookSize = size_t(probe.tellg());

    Child server = start({ RAVSAL_SERVER_PATH, "serve", "--data", dir.root, "--listen", "127.0.0.1:0",
        "--password-cost", "minimum", "--threads", "96" });
    const std::string line = readLine(server.output);
    const auto colon = line.rfind(':');
    if (colon == std::string::npos) {
        std::fprintf(stderr, "the server did not start: %s\n", line.c_str());
        return 1;
    }
    const int port = std::atoi(line.c_str() + colon + 1);
    std::printf("ravsal-server on %d; full-size book %.1f MiB; idle RSS %ld KiB\n", port, double(bookSize) / 1048576.0,
        rssKiB(server.pid, "VmRSS:"));

    for (int clients : { 1, 8, 64 })
        bookList(port, ca, clients, std::max(1, listRequests / clients), seconds);

    // A signed-in buyer of the full-size book.
    auto https = client(port, ca);
    https->Post("/newapi/site/register",
        httplib::Params { { "username", "bench@example.uz" }, { "password", "secret1" }, { "first_name", "Bench" } });
    const auto login = https->Post(
        "/newapi/site/login", httplib::Params { { "username", "bench@example.uz" }, { "password", "secret1" } });
    const std::string session = login->body.substr(login->body.find("sessionID\":\"") + 12, 64);
    https->Post("/newapi/site/payment", httplib::Params { { "id", "2" }, { "sessionID", session } });
    const httplib::Params form { { "sessionID", session }, { "id", "2" }, { "dbVersion", "1" } };

    int nginxPort = freePort();
    const std::string nginxRoot = root + "/nginx";
    ::mkdir(nginxRoot.c_str(), 0755);
    std::ofstream(nginxRoot + "/nginx.conf") << nginxConfig(nginxRoot, nginxPort, dir);
    Child nginx = start({ "nginx", "-p", nginxRoot, "-c", nginxRoot + "/nginx.conf", "-g", "daemon off;" });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const bool nginxRuns = ::kill(nginx.pid, 0) == 0;

    // nginx's worker is the process that serves; its master only watches.
    pid_t nginxWorker = nginx.pid;
    if (nginxRuns) {
        std::ifstream children(
            "/proc/" + std::to_string(nginx.pid) + "/task/" + std::to_string(nginx.pid) + "/children");
        children >> nginxWorker;
    }
    // Each figure is the better of two rounds, taken in turns, so that neither server is
    // measured only while the machine is busier.
    for (int n : { 1, 16 }) {
        DownloadFigures ours, theirs;
        for (int round = 0; round < 2; ++round) {
            const auto a = downloads(port, ca, n, "/newapi/site/downloadmedia", form, bookSize, server.pid);
            if (a.mibPerSecond > ours.mibPerSecond)
                ours = a;
            if (!nginxRuns)
                continue;
            const auto b = downloads(nginxPort, ca, n, "/2-v1.db", {}, bookSize, nginxWorker);
            if (b.mibPerSecond > theirs.mibPerSecond)
                theirs = b;
        }
        std::printf("download   %3d at once: ravsal-server %7.1f MiB/s (%6.0f MiB per CPU second), server peak RSS "
                    "%6ld KiB, failures %d\n",
            n, ours.mibPerSecond, ours.mibPerCpuSecond, ours.peakKiB, ours.failures);
        if (nginxRuns)
            std::printf("download   %3d at once: nginx         %7.1f MiB/s (%6.0f MiB per CPU second), worker peak RSS "
                        "%6ld KiB, failures %d; nginx/ours %.2f\n",
                n, theirs.mibPerSecond, theirs.mibPerCpuSecond, theirs.peakKiB, theirs.failures,
                theirs.mibPerSecond / ours.mibPerSecond);
    }
    if (!nginxRuns)
        std::printf("nginx did not start: no comparison\n");
    std::printf("server peak RSS over the whole run: %ld KiB\n", rssKiB(server.pid, "VmHWM:"));
    stop(nginx, SIGQUIT);
    stop(server, SIGTERM);
    std::system(("rm -rf " + root).c_str());
    return 0;
}
