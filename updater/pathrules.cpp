/*
 * String helpers over UTF-16 paths that treat both '/' and '\' as separators. joinPath keeps every
 * result below kMaxPath code units, leaving room for a terminator, and writes '/' throughout. The
 * containment checks decide whether a name from a package may be joined below a folder.
 */
#include "pathrules.h"

namespace vadrix {

bool joinPath(std::u16string& path, const std::u16string& part)
{
    if (path.empty() || !isSeparator(path.back())) {
        // A separator needs the path to stay at most 511 units: 510 units gain one, 511 fail.
        if (path.size() + 1 > kMaxPath - 1)
            return false;
        path.push_back(u'/');
    }
    // `part` is counted whole even when its leading separator is dropped below, so the limit is
    // one unit stricter then.
    if (path.size() + part.size() >= kMaxPath)
        return false;
    const size_t skip = !part.empty() && isSeparator(part.front()) ? 1 : 0;
    path.append(part, skip, std::u16string::npos);
    // Converts the whole path, earlier parts included, not just the appended part.
    for (char16_t& c : path) {
        if (c == u'\\')
            c = u'/';
    }
    return true;
}

bool joinPath(std::u16string& path)
{
    return joinPath(path, std::u16string());
}

std::optional<std::u16string> parentFolder(const std::u16string& path)
{
    // The loop stops before index 0, so "/" and "/a" have no parent, while "/a/b" gives "/a/".
    for (size_t i = path.size(); i > 1; --i) {
        if (isSeparator(path[i - 1]))
            return path.substr(0, i);
    }
    return std::nullopt;
}

std::u16string fileNamePart(const std::u16string& path)
{
    // "C:x" gives "x", and a name without any separator or ':' is returned whole.
    for (size_t i = path.size(); i > 1; --i) {
        const char16_t c = path[i - 1];
        if (isSeparator(c) || c == u':')
            return path.substr(i);
    }
    return path;
}

std::u16string baseName(const std::u16string& path)
{
    std::u16string name = fileNamePart(path);
    // "a.tar.gz" becomes "a.tar", and ".profile" becomes empty.
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos)
        name.resize(dot);
    return name;
}

bool endsWith(const std::u16string& text, const std::u16string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool contains(const std::u16string& text, const std::u16string& part)
{
    return text.find(part) != std::u16string::npos;
}

bool equalsIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

bool isContainedName(const std::u16string& name)
{
    if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1]))
        return false;
    if (name.find(u':') != std::u16string::npos)
        return false;
    size_t start = 0;
    // `<=` runs one more pass after a trailing separator for the empty last component, which
    // passes like any empty component.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !isSeparator(name[end]))
            ++end;
        size_t dots = 0;
        // An empty component starts out false and so is never refused. ". ." has two dots and is
        // refused, while "." and "..a" pass.
        bool onlyDotsAndSpaces = end > start;
        for (size_t i = start; i < end; ++i) {
            if (name[i] == u'.')
                ++dots;
            else if (name[i] != u' ')
                onlyDotsAndSpaces = false;
        }
        if (onlyDotsAndSpaces && dots >= 2)
            return false;
        start = end + 1;
    }
    return true;
}

bool isContainedEntryName(const std::u16string& name)
{
    return !name.empty() && !isSeparator(name.front()) && isContainedName(name);
}

} // namespace vadrix
