// Paths that the build writes into the tests are the build machine's. Under wine
// its root is the drive Z:, and a Windows program sees "/work/x" as "Z:\work\x".
#pragma once

#include <algorithm>
#include <string>

namespace testing_support {

inline std::string backslashed(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

inline std::string hostPath(const std::string& path)
{
    return !path.empty() && path[0] == '/' ? "Z:" + backslashed(path) : path;
}

} // namespace testing_support
