// Stands in for the target program in the Windows tests.
//   (no arguments)     started by the updater: writes "<own path>.launched"
//   exit-after MS READY  exits on its own after MS milliseconds
//   wait READY           runs until it is terminated (at most a minute)
// READY is a file written once the process is set up.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {
void writeText(const std::wstring& path, const wchar_t* text)
{
    if (std::FILE* f = _wfopen(path.c_str(), L"w")) {
        std::fputws(text, f);
        std::fclose(f);
    }
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 1) {
        wchar_t self[32768];
        const DWORD length = GetModuleFileNameW(nullptr, self, 32768);
        if (length == 0 || length >= 32768)
            return 1;
        writeText(std::wstring(self, length) + L".launched", L"launched");
        return 0;
    }
    const std::wstring mode = argv[1];
    if (mode == L"exit-after" && argc == 4) {
        writeText(argv[3], L"ready");
        Sleep(static_cast<DWORD>(_wtoi(argv[2])));
        return 0;
    }
    if (mode == L"wait" && argc == 3) {
        writeText(argv[2], L"ready");
        Sleep(60000);
        return 0;
    }
    return 2;
}
