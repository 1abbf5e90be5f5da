// Delta application and delta size against Debian's bsdiff/bspatch on the same pair
// of binaries. Each patcher runs as a process of its own, measured alike: wall time
// and peak memory (maximum resident set), the median of several runs.
//   updater_bench [--old FILE --new FILE] [--runs N]
#include "deltamaker.h"
#include "deltapatch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// posix_spawn takes the environment explicitly; passing this process's own environ gives the
// helper the same PATH, which its execvp uses to find bsdiff and bspatch.
extern char** environ;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// One patcher run as the helper reports it: wall seconds, peak resident set in KiB (ru_maxrss) and
// exit status. The status stays -1 when the helper cannot be spawned, so every caller's status
// check treats that as a failure.
struct Measure
{
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
};

// A missing or unreadable file yields an empty vector, which main takes as failure for the two
// builds.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    // Truncating makes each apply run start from exactly the bytes written, never from a longer
    // leftover file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs the command through the measuring helper (see benchapply.cpp).
Measure runMeasured(const std::vector<std::string>& command, const std::string& report)
{
    // For example, { "bspatch", old, out, patch } becomes UPDATER_BENCH_APPLY --measure REPORT
    // bspatch old out patch, so the helper, not this large process, is the patcher's parent.
    std::vector<std::string> arguments = { UPDATER_BENCH_APPLY, "--measure", report };
    arguments.insert(arguments.end(), command.begin(), command.end());
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Measure m;
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0], the helper's path, is used as given.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return m;
    int status = 0;
    // The report exists only after the helper's grandchild has ended, so the wait must come before
    // reading it.
    waitpid(pid, &status, 0);
    std::ifstream in(report);
    in >> m.status >> m.seconds >> m.peakKb;
    return m;
}

// The median run of several.
Measure median(std::vector<Measure> runs)
{
    // Runs are ordered by time alone, so the returned peakKb is the memory of the median-time run,
    // not the median of the memories; with 15 runs that is the run at index 7.
    std::sort(runs.begin(), runs.end(), [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    std::string oldPath = RAVSAL_SAMPLE_OLD;
    std::string newPath = RAVSAL_SAMPLE_NEW;
    int runs = 15;
    // Options are read in pairs; an unknown name is skipped together with its value, and a last
    // option with no value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--old"))
            oldPath = argv[i + 1];
        else if (!std::strcmp(argv[i], "--new"))
            newPath = argv[i + 1];
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    const Bytes oldBytes = readFile(oldPath);
    const Bytes newBytes = readFile(newPath);
    if (oldBytes.empty() || newBytes.empty()) {
        std::fprintf(stderr, "updater_bench: cannot read %s or %s\n", oldPath.c_str(), newPath.c_str());
        return 1;
    }

    // mkdtemp fills in the XXXXXX of this writable array in place and creates the directory.
    char pattern[] = "/tmp/updater-bench-XXXXXX";
    const std::string work = mkdtemp(pattern);
    const std::string ours = work + "/app.hdt";
    const std::string theirs = work + "/app.bsdiff";

    // Making the deltas: ours in process, bsdiff as a process.
    auto start = std::chrono::steady_clock::now();
    Bytes delta;
    std::string error;
    if (!ravsal::package::makeDelta(oldBytes, newBytes, delta, error)) {
        std::fprintf(stderr, "updater_bench: %s\n", error.c_str());
        return 1;
    }
    // This covers makeDelta alone, in process, while the bsdiff figure also includes starting the
    // helper and bsdiff.
    const double ourDiffSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    writeFile(ours, delta);
    const Measure bsdiff = runMeasured({ "bsdiff", oldPath, newPath, theirs }, work + "/report");
    if (bsdiff.status != 0) {
        std::fprintf(stderr, "updater_bench: bsdiff failed (is the bsdiff package installed?)\n");
        return 1;
    }
    const auto bsdiffSize = fs::file_size(theirs);

    // Applying them: vadrixupdate's patchFile patches a copy in place; bspatch writes a new file.
    std::vector<Measure> ourRuns, theirRuns;
    for (int i = 0; i < runs; ++i) {
        // patchFile writes over the installed file, so it is reset to the old build before each
        // run; otherwise the second run would patch the new file.
        writeFile(work + "/installed", oldBytes);
        // The helper reads SOURCE.hdt, so passing "<work>/app" makes it apply the app.hdt written
        // above.
        ourRuns.push_back(runMeasured({ UPDATER_BENCH_APPLY, work + "/app", work + "/installed" }, work + "/report"));
        // Every run is checked byte for byte against the new build, not only the first.
        if (ourRuns.back().status != 0 || readFile(work + "/installed") != newBytes) {
            std::fprintf(stderr, "updater_bench: patchFile did not rebuild the new file\n");
            return 1;
        }
        // bspatch reads oldPath and writes a separate output, so it needs no reset between runs.
        theirRuns.push_back(runMeasured({ "bspatch", oldPath, work + "/bspatched", theirs }, work + "/report"));
        if (theirRuns.back().status != 0 || readFile(work + "/bspatched") != newBytes) {
            std::fprintf(stderr, "updater_bench: bspatch did not rebuild the new file\n");
            return 1;
        }
    }
    const Measure our = median(ourRuns);
    const Measure their = median(theirRuns);
    // What each process needs before it patches anything: loader, libraries, runtime.
    std::vector<Measure> ourIdleRuns, theirIdleRuns;
    for (int i = 0; i < runs; ++i) {
        // With no arguments the helper returns 2 at once and bspatch prints its usage, so these
        // runs measure only process start; their status is not checked.
        ourIdleRuns.push_back(runMeasured({ UPDATER_BENCH_APPLY }, work + "/report"));
        theirIdleRuns.push_back(runMeasured({ "bspatch" }, work + "/report"));
    }
    const Measure ourIdle = median(ourIdleRuns);
    const Measure theirIdle = median(theirIdleRuns);

    std::printf("pair: %s (%zu bytes) -> %s (%zu bytes), %d runs each\n", oldPath.c_str(), oldBytes.size(),
        newPath.c_str(), newBytes.size(), runs);
    std::printf("delta size:   ravsal-package %zu bytes (%.2f%% of new), bsdiff %llu bytes; ratio %.3f\n", delta.size(),
        100.0 * static_cast<double>(delta.size()) / static_cast<double>(newBytes.size()),
        static_cast<unsigned long long>(bsdiffSize),
        static_cast<double>(delta.size()) / static_cast<double>(bsdiffSize));
    std::printf("delta making: ravsal-package %.3f s, bsdiff %.3f s\n", ourDiffSeconds, bsdiff.seconds);
    std::printf("apply time:   patchFile %.4f s, bspatch %.4f s; ratio %.3f\n", our.seconds, their.seconds,
        our.seconds / their.seconds);
    // Subtracting the idle medians leaves the time spent patching, e.g. 0.0500 s minus an idle
    // 0.0100 s gives 0.0400 s.
    const double ourPatch = our.seconds - ourIdle.seconds;
    const double theirPatch = their.seconds - theirIdle.seconds;
    std::printf("  above an idle start (%.4f / %.4f s): patchFile %.4f s, bspatch %.4f s; ratio %.3f\n",
        ourIdle.seconds, theirIdle.seconds, ourPatch, theirPatch, ourPatch / theirPatch);
    std::printf("peak memory:  patchFile %ld KiB, bspatch %ld KiB; ratio %.3f\n", our.peakKb, their.peakKb,
        static_cast<double>(our.peakKb) / static_cast<double>(their.peakKb));
    // The same subtraction for memory gives what patching adds above the loader, libraries and
    // runtime.
    const long ourWork = our.peakKb - ourIdle.peakKb;
    const long theirWork = their.peakKb - theirIdle.peakKb;
    std::printf("  above an idle start (%ld / %ld KiB): patchFile %ld KiB, bspatch %ld KiB; ratio %.3f\n",
        ourIdle.peakKb, theirIdle.peakKb, ourWork, theirWork,
        static_cast<double>(ourWork) / static_cast<double>(theirWork));
    fs::remove_all(work);
    return 0;
}
