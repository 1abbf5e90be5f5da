// Helper process of the updater benchmark.
//   updater_bench_apply SOURCE DESTINATION
//       applies SOURCE.hdt to DESTINATION with the updater's patchFile and writes the result over it;
//   updater_bench_apply --measure REPORT PROGRAM ARGS...
//       runs PROGRAM as a grandchild of the benchmark and writes "<status> <seconds>
//       <peak KiB>" to REPORT. Started from this small process, the program's peak
//       resident set is its own: a process spawned straight from the large benchmark
//       would report the benchmark's peak instead.
#include "deltapatch.h"
#include "platform.h"
#include "textconv.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
int measure(const char* report, char** command)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Quiet: the idle runs print their usage text.
        if (std::FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
        execvp(command[0], command);
        _exit(127);
    }
    if (pid < 0)
        return 1;
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::FILE* out = std::fopen(report, "w");
    if (!out)
        return 1;
    std::fprintf(out, "%d %.6f %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, seconds, usage.ru_maxrss);
    std::fclose(out);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--measure") == 0)
        return measure(argv[2], argv + 3);
    if (argc != 3)
        return 2;
    // Built in memory, then written over the installed file, as bspatch writes its output.
    std::vector<uint8_t> built;
    if (!vadrix::patchFile(vadrix::systemPlatform(), vadrix::utf8ToUtf16(argv[1]), vadrix::utf8ToUtf16(argv[2]), built))
        return 1;
    std::FILE* out = std::fopen(argv[2], "wb");
    const bool written = out && std::fwrite(built.data(), 1, built.size(), out) == built.size();
    return out && std::fclose(out) == 0 && written ? 0 : 1;
}
