// Stands in for the target program in the updater tests.
//   (no arguments)              started by the updater: writes "<own path>.launched" with its
//                               address-space limit ("as-limit: N" or "as-limit: unlimited")
//   exit-after MS READY         exits on its own after MS milliseconds
//   ignore-term READY           ignores termination requests until killed
//   honour-term READY           ends on a termination request
// READY is a file written once the process is set up.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {
void writeText(const std::string& path, const char* text)
{
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 1) {
        char self[4096];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0)
            return 1;
        rlimit limit {};
        getrlimit(RLIMIT_AS, &limit);
        const std::string text = "launched\nas-limit: "
            + (limit.rlim_cur == RLIM_INFINITY ? std::string("unlimited") : std::to_string(limit.rlim_cur)) + "\n";
        writeText(std::string(self, static_cast<size_t>(length)) + ".launched", text.c_str());
        return 0;
    }
    const std::string mode = argv[1];
    if (mode == "exit-after" && argc == 4) {
        writeText(argv[3], "ready");
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    if ((mode == "ignore-term" || mode == "honour-term") && argc == 3) {
        if (mode == "ignore-term")
            std::signal(SIGTERM, SIG_IGN);
        writeText(argv[2], "ready");
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return 0;
    }
    return 2;
}
