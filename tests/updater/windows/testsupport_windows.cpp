// The parts of the shared test fixtures that differ on Windows: temporary folders
// and running programs (CreateProcessW instead of posix_spawn).
#include "testsupport.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace testing_support {

namespace {
    std::wstring wide(const std::string& utf8)
    {
        const std::u16string text = u16(utf8);
        return std::wstring(text.begin(), text.end());
    }

    // One argument as the C runtime's command-line parser reads it back.
    std::wstring quoted(const std::wstring& argument)
    {
        // An empty argument must still be quoted or it would vanish from the command line. One
        // without blanks or quotes passes unchanged.
        if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
            return argument;
        std::wstring out = L"\"";
        // Backslashes are counted, not copied, because their meaning depends on what follows:
        // before a quote they must be doubled, elsewhere they stay literal.
        size_t backslashes = 0;
        for (wchar_t c : argument) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            // Backslashes before a quote are doubled, and the quote is escaped.
            out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
            out.push_back(c);
        }
        // Trailing backslashes are doubled so the closing quote is not escaped. "C:\my dir\"
        // becomes "C:\my dir\\" inside quotes.
        out.append(backslashes * 2, L'\\');
        out.push_back(L'"');
        return out;
    }

    // Each argument is quoted, arguments[0] included, and they are joined by single spaces.
    std::wstring commandLine(const std::vector<std::string>& arguments)
    {
        std::wstring line;
        for (const std::string& a : arguments) {
            if (!line.empty())
                line.push_back(L' ');
            line += quoted(wide(a));
        }
        return line;
    }

    std::wstring upper(std::wstring text)
    {
        // towupper makes variable names compare without regard to case.
        std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return towupper(c); });
        return text;
    }

    // The current environment with `extra` ("NAME=value") replacing or adding
    // variables, sorted by name as CreateProcessW expects.
    std::wstring environmentBlock(const std::vector<std::string>& extra)
    {
        std::vector<std::wstring> variables;
        for (const std::string& e : extra)
            variables.push_back(wide(e));
        // The name ends at the first '=' after position 0, so an entry that starts with '=', like
        // "=C:=C:\", keeps that '=' in its name. An entry with no '=' is all name.
        auto nameOf = [](const std::wstring& v) { return upper(v.substr(0, v.find(L'=', 1))); };
        wchar_t* current = GetEnvironmentStringsW();
        for (const wchar_t* v = current; *v; v += wcslen(v) + 1) {
            const std::wstring variable(v);
            // Only the first extra.size() entries belong to the caller. Each inherited variable is
            // compared with those alone, and a name given in extra wins.
            const bool replaced = std::any_of(variables.begin(), variables.begin() + extra.size(),
                [&](const std::wstring& e) { return nameOf(e) == nameOf(variable); });
            if (!replaced)
                variables.push_back(variable);
        }
        // The block from GetEnvironmentStringsW is released with FreeEnvironmentStringsW once it
        // has been copied.
        FreeEnvironmentStringsW(current);
        std::sort(variables.begin(), variables.end(),
            [&](const std::wstring& a, const std::wstring& b) { return nameOf(a) < nameOf(b); });
        std::wstring block;
        for (const std::wstring& v : variables)
            block += v + L'\0';
        block.push_back(L'\0');
        return block;
    }

    // Like posix_spawnp: a bare name is looked up on PATH, with ".exe" or as given.
    std::wstring resolve(const std::wstring& program)
    {
        // A name with a slash, backslash or colon is taken as a path and used without a search.
        if (program.find_first_of(L"/\\:") != std::wstring::npos)
            return program;
        // First the name with ".exe" added (SearchPathW adds it only when the name has no
        // extension), then the name as given, through a null extension.
        for (const wchar_t* extension : { L".exe", static_cast<const wchar_t*>(nullptr) }) {
            wchar_t found[MAX_PATH] = {};
            const DWORD length = SearchPathW(nullptr, program.c_str(), extension, MAX_PATH, found, nullptr);
            // A length of MAX_PATH or more is the size needed, meaning the result did not fit, so
            // it is skipped.
            if (length > 0 && length < MAX_PATH)
                return found;
        }
        // Unresolved names go to CreateProcessW as they are, and it reports the failure.
        return program;
    }

    // Windows executables begin with "MZ". A file that cannot be opened counts as a Windows
    // program and takes the CreateProcessW path.
    bool isWindowsProgram(const std::wstring& path)
    {
        char magic[2] = {};
        if (std::FILE* f = _wfopen(path.c_str(), L"rb")) {
            const size_t got = std::fread(magic, 1, 2, f);
            std::fclose(f);
            return got == 2 && magic[0] == 'M' && magic[1] == 'Z';
        }
        return true;
    }

    // wine's own calls between its drives and the build machine's file names.
    using ToUnix = char*(CDECL*)(LPCWSTR);
    using ToDos = WCHAR*(CDECL*)(LPCSTR);
    // Looked up once at static initialisation. Outside wine both stay null, which turns off
    // runOnBuildMachine and the path conversion.
    const ToUnix toUnix
        = reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    const ToDos toDos
        = reinterpret_cast<ToDos>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name"));

    // An absolute Windows path as the build machine names it; anything else as it is.
    std::string buildMachinePath(const std::string& argument)
    {
        // Only drive-letter paths like "C:\x" or "C:/x" are converted; "C:" and relative paths
        // stay as they are.
        const bool absolute = argument.size() > 2 && std::isalpha(static_cast<unsigned char>(argument[0]))
            && argument[1] == ':' && (argument[2] == '/' || argument[2] == '\\');
        char* unix = absolute && toUnix ? toUnix(wide(argument).c_str()) : nullptr;
        if (!unix)
            return argument;
        const std::string path = unix;
        // The string comes from the process heap, so it is freed with HeapFree once it has been
        // copied.
        HeapFree(GetProcessHeap(), 0, unix);
        return path;
    }

    std::string shellQuoted(const std::string& text)
    {
        // An embedded quote closes the quoting, adds an escaped quote and reopens it: it's becomes
        // 'it'\''s'.
        std::string out = "'";
        for (char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }

    struct Started
    {
        // info is filled only when ok is true, and then the caller must close both handles.
        PROCESS_INFORMATION info {};
        bool ok = false;
    };

    Started start(
        const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment, HANDLE output)
    {
        Started started;
        if (arguments.empty())
            return started;
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        // Without an output handle the child shares this process's console and standard handles.
        if (output) {
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            startup.hStdOutput = output;
            startup.hStdError = output;
        }
        const std::wstring program = resolve(wide(arguments[0]));
        // CreateProcessW may write into the command-line buffer, so it gets a modifiable string
        // through data().
        std::wstring line = commandLine(arguments);
        std::wstring environment = environmentBlock(extraEnvironment);
        // Handles are inherited only when an output handle was passed, so the child can write to
        // it. CREATE_UNICODE_ENVIRONMENT marks the block as wide characters.
        started.ok = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, output != nullptr,
                         CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &started.info)
            != FALSE;
        return started;
    }
} // namespace

TempFolder::TempFolder()
{
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    // Up to 100 random names are tried. CreateDirectoryW fails on an existing name, so each object
    // gets a folder nobody else created. If every try fails, m_path stays empty.
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
        const fs::path candidate = base / ("updater-test-" + std::to_string(random() % 1000000000u));
        if (CreateDirectoryW(candidate.wstring().c_str(), nullptr))
            m_path = candidate.generic_u8string(); // forward slashes, as the updater writes paths
    }
}

namespace {
    // Under wine a program of the build machine (7-Zip, say) found on WINEPATH runs
    // too, but its process handle tells neither its end nor its exit code. So it runs
    // in a shell that leaves the code in a file, with Windows paths among its
    // arguments turned into the build machine's.
    int runOnBuildMachine(const std::wstring& program, const std::vector<std::string>& arguments,
        const std::vector<std::string>& extraEnvironment, std::string* output)
    {
        // /bin/sh under the name wine gives it, so CreateProcessW can start the build machine's
        // shell; the string is on the process heap.
        WCHAR* shell = toDos ? toDos("/bin/sh") : nullptr;
        if (!shell)
            return -1;
        const std::wstring shellPath = shell;
        HeapFree(GetProcessHeap(), 0, shell);
        // A fresh temporary folder for each call holds the output and the exit code.
        TempFolder folder;
        const std::string outFile = folder / "out.txt";
        const std::string statusFile = folder / "status";
        std::string script = "env";
        for (const std::string& variable : extraEnvironment)
            script += " " + shellQuoted(variable);
        script += " " + shellQuoted(buildMachinePath(u8(std::u16string(program.begin(), program.end()))));
        for (size_t i = 1; i < arguments.size(); ++i)
            script += " " + shellQuoted(buildMachinePath(arguments[i]));
        // The code is written to a .part file and then renamed, so the poll below never reads a
        // half-written number.
        script += " >" + shellQuoted(buildMachinePath(outFile)) + " 2>&1; echo $? >"
            + shellQuoted(buildMachinePath(statusFile) + ".part") + " && mv "
            + shellQuoted(buildMachinePath(statusFile) + ".part") + " " + shellQuoted(buildMachinePath(statusFile));
        std::wstring line = commandLine({ "sh", "-c", script });
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info {};
        if (!CreateProcessW(
                shellPath.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
            return -1;
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        // Polls every 20 ms, up to 6000 times (about two minutes), because the process handle
        // cannot tell when the program ends.
        for (int i = 0; i < 6000 && !exists(statusFile); ++i)
            Sleep(20);
        if (!exists(statusFile))
            return -1;
        if (output)
            *output = readFile(outFile);
        // atoi reads the number written by echo and stops at its newline.
        return std::atoi(readFile(statusFile).c_str());
    }
} // namespace

int run(
    const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment, std::string* output)
{
    if (arguments.empty())
        return -1;
    const std::wstring program = resolve(wide(arguments[0]));
    // Only under wine is a program without the MZ header sent through the shell; every other
    // program goes through CreateProcessW.
    if (toUnix && !isWindowsProgram(program))
        return runOnBuildMachine(program, arguments, extraEnvironment, output);
    TempFolder captureFolder;
    const std::string capture = captureFolder / "out.txt";
    HANDLE file = nullptr;
    if (output) {
        // The handle must be inheritable, because the child writes to it through the handles start
        // passes on.
        SECURITY_ATTRIBUTES inheritable { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
        file = CreateFileW(wide(capture).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return -1;
    }
    Started started = start(arguments, extraEnvironment, file);
    // The parent's copy is closed right after the start and the child keeps its own. Reading the
    // file after the wait then sees all of the output.
    if (file)
        CloseHandle(file);
    if (!started.ok)
        return -1;
    WaitForSingleObject(started.info.hProcess, INFINITE);
    DWORD code = 0;
    // code starts at 0 and is returned as the child's exit status.
    GetExitCodeProcess(started.info.hProcess, &code);
    CloseHandle(started.info.hThread);
    CloseHandle(started.info.hProcess);
    if (output)
        *output = readFile(capture);
    return static_cast<int>(code);
}

pid_t spawn(const std::vector<std::string>& arguments)
{
    // Starts without waiting and without redirection, then closes both handles at once, so the
    // caller holds only the process id.
    Started started = start(arguments, {}, nullptr);
    if (!started.ok)
        return -1;
    CloseHandle(started.info.hThread);
    CloseHandle(started.info.hProcess);
    return static_cast<pid_t>(started.info.dwProcessId);
}

} // namespace testing_support
