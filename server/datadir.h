// The layout of the data folder: the database, book files, covers, update packages and TLS material.
#pragma once

#include <string>

struct DataDir
{
    std::string root;

    std::string database() const { return root + "/ravsal-server.db"; }
    std::string books() const { return root + "/books"; }
    std::string covers() const { return root + "/covers"; }
    std::string releases() const { return root + "/releases"; }
    std::string tls() const { return root + "/tls"; }
    std::string caCertificate() const { return tls() + "/ca.crt"; }
    std::string caKey() const { return tls() + "/ca.key"; }
    std::string serverCertificate() const { return tls() + "/server.crt"; }
    std::string serverKey() const { return tls() + "/server.key"; }
    std::string providers() const { return root + "/providers.json"; }
};

namespace files {

bool exists(const std::string& path);
bool makeDirectory(const std::string& path, std::string& error);
// Copies into a temporary name beside the target, syncs and renames: the target is whole or absent.
bool copyFile(const std::string& from, const std::string& to, std::string& error);
bool writeFile(const std::string& path, const std::string& content, std::string& error, int mode = 0644);
// SHA-256 of a file, read in blocks, as lower-case hexadecimal; size in bytes.
bool sha256File(const std::string& path, std::string& hex, long long& size, std::string& error);
std::string baseName(const std::string& path);

} // namespace files
