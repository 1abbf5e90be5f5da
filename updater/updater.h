// The updater's run: command line, waiting for the target, unpacking, rules,
// clean-up and relaunch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vadrix {

class Platform;

constexpr int kVersion[4] = { 1, 0, 6, 0 };

// The most memory the program may take: far above what patching the installed
// files needs, far below what a package's claimed sizes could make it ask for.
constexpr uint64_t kMemoryLimitBytes = uint64_t(2) << 30;

// Work folders of killed runs are removed once they are this old, so that a run
// still going on at the same time keeps its own.
constexpr uint64_t kStaleWorkFolderSeconds = 24 * 60 * 60;

// The first-argument switches of the products that start the updater (exact case).
bool isKnownSwitch(const std::u16string& argument);

// A target naming a "Vadrix eBook" folder is completed to the executable inside.
std::u16string completeTargetPath(const std::u16string& target);

// The text printed for -h and --help (which still count as incorrect arguments).
void printUsage();

// Waits for the target's executable to go away: a check every second, a request to
// end it at the third, and failure when it is still there after the sixth.
bool waitForTarget(Platform& platform, const std::u16string& target);

// The whole program; `arguments` excludes the program name: the switch, the
// package and the target, or one version switch. Returns the exit code: 0 when
// the update is in place, 1 for every failure. Once the target has ended,
// a failed update leaves the installation as it was and starts the old program.
int runUpdater(Platform& platform, const std::vector<std::u16string>& arguments);

} // namespace vadrix
