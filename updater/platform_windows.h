// The Windows services: Tool Help snapshots, TerminateProcess, the shell for
// launching and silent folder deletion, and wide-character file calls.
#pragma once

#include "platform.h"

namespace vadrix {

// The Windows form of Platform. systemPlatform hands every caller the same function-static
// instance of this class.
class WindowsPlatform : public Platform
{
public:
    // Looks for a running process by comparing the given executable's full path with each image
    // path, ignoring case. With terminate set, it ends the first match. Returns false if nothing
    // matches or the snapshot fails.
    bool checkProcess(const std::u16string& exeName, bool terminate) override;
    void sleepMs(unsigned milliseconds) override;
    std::u16string tempFolder() override;
    std::u16string ownExecutablePath() override;
    bool launchDetached(const std::u16string& path) override;

    PathKind pathKind(const std::u16string& path) override;
    bool deleteTree(const std::u16string& path) override;
    bool copyFile(const std::u16string& from, const std::u16string& to) override;
    bool deleteFile(const std::u16string& path) override;
    MkdirResult makeFolders(const std::u16string& path) override;
    std::FILE* openFile(const std::u16string& path, const char* mode) override;
    uint64_t fileSize(const std::u16string& path) override;
    uint64_t readWholeFile(const std::u16string& path, std::vector<uint8_t>& bytes) override;
    uint64_t writeWholeFile(const std::u16string& path, const uint8_t* bytes, uint64_t size) override;
    // Does nothing on Windows.
    void markExecutable(const std::u16string& path) override;
    std::string toLocalText(const std::u16string& text) override;
};

} // namespace vadrix
