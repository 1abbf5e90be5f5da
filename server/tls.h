// TLS material for a server of one's own: a certificate authority that clients trust
// and a server certificate it signs for 127.0.0.1 and localhost.
#pragma once

#include <string>
#include <vector>

struct TlsFiles
{
    std::string caCertificate;
    std::string caKey;
    std::string serverCertificate;
    std::string serverKey;
};

// Writes the four PEM files (keys readable by the owner only).
bool makeTlsMaterial(const TlsFiles& files, const std::vector<std::string>& dnsNames,
    const std::vector<std::string>& ipAddresses, std::string& error);
