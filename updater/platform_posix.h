// The POSIX services: /proc for the process list, signals for termination,
// posix_spawn for the relaunch, rename for replacing files in one step. Paths are UTF-8 with '\' read as a separator.
#pragma once

#include "platform.h"

namespace vadrix {

class PosixPlatform : public Platform
{
public:
    bool checkProcess(const std::u16string& executablePath, bool terminate) override;
    void sleepMs(unsigned milliseconds) override;
    std::u16string tempFolder() override;
    std::u16string ownExecutablePath() override;
    bool launchDetached(const std::u16string& path) override;

    PathKind pathKind(const std::u16string& path) override;
    PathKind entryKind(const std::u16string& path) override;
    std::u16string createPrivateFolder(const std::u16string& parent) override;
    bool deleteTree(const std::u16string& path) override;
    bool deleteFile(const std::u16string& path) override;
    bool removeFolder(const std::u16string& path) override;
    MkdirResult makeFolders(const std::u16string& path) override;

    std::FILE* openFile(const std::u16string& path, const char* mode) override;
    std::FILE* createNewFile(const std::u16string& path) override;
    std::FILE* createFileBeside(const std::u16string& beside, std::u16string& path) override;
    bool closeDurably(std::FILE* file) override;
    void copyPermissions(const std::u16string& from, const std::u16string& to) override;
    bool replaceFile(const std::u16string& from, const std::u16string& to) override;
    bool keepCopyBeside(const std::u16string& path, std::u16string& keptPath) override;
    void syncFolder(const std::u16string& folder) override;

    uint64_t fileSize(const std::u16string& path) override;
    uint64_t readWholeFile(const std::u16string& path, std::vector<uint8_t>& bytes) override;
    void markExecutable(const std::u16string& path) override;
    std::string toLocalText(const std::u16string& text) override;
    std::vector<std::u16string> removeOldWorkFolders(const std::u16string& temp, uint64_t minAgeSeconds) override;
    std::vector<std::u16string> removeLeftoversBeside(const std::u16string& path) override;
    bool limitMemory(uint64_t bytes) override;

private:
    // The address-space limit before limitMemory, given back to the relaunched program.
    bool m_memoryLimited = false;
    uint64_t m_originalLimit = 0;

public:
    // The file-system form of a path: UTF-8, every '\' turned into '/'.
    static std::string nativePath(const std::u16string& path);
};

} // namespace vadrix
