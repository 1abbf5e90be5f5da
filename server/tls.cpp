/*
 * Makes a private certificate authority and a server certificate signed by it, then writes both
 * keys and both certificates as PEM files. makeTlsMaterial drives the steps. newKey makes the two
 * P-256 keys, newCertificate fills in the fields both certificates share, addExtension adds each
 * v3 extension in the context of its issuer, and the pem overloads turn the signed objects into
 * text. Nothing is written until both certificates are signed.
 */
#include "tls.h"

#include "datadir.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// Ten years of 365 days; newCertificate turns it into 3650*24*3600 = 315,360,000 seconds after the
// current time.
constexpr long validDays = 3650;

// Yields an empty pointer when OpenSSL cannot make the key; makeTlsMaterial checks both keys for
// that before going on.
Key newKey()
{
    return Key(EVP_EC_gen("P-256"), EVP_PKEY_free);
}

// The context names issuer and subject so that extensions derived from them work: "hash" reads the
// subject's public key, and "keyid:always" takes the issuer's subject key identifier. The local
// extension is freed after X509_add_ext whether it was added or not.
bool addExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

Certificate newCertificate(EVP_PKEY* key, const std::string& commonName)
{
    Certificate certificate(X509_new(), X509_free);
    // The version field value 2 stands for an X.509 v3 certificate, which the extensions require.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 128-bit random serial a positive integer.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    // Valid from one hour before now, so a peer whose clock runs a little behind still accepts the
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validDays * 24 * 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Ravsal"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    return certificate;
}

// The memory BIO owns the PEM text, so it is copied into the string before the BIO is freed.
std::string pem(X509* certificate)
{
    BIO* memory = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(memory, certificate);
    char* data = nullptr;
    const long size = BIO_get_mem_data(memory, &data);
    std::string text(data, size_t(size));
    BIO_free(memory);
    return text;
}

std::string pem(EVP_PKEY* key)
{
    BIO* memory = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(memory, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(memory, &data);
    std::string text(data, size_t(size));
    BIO_free(memory);
    return text;
}

} // namespace

bool makeTlsMaterial(const TlsFiles& paths, const std::vector<std::string>& dnsNames,
    const std::vector<std::string>& ipAddresses, std::string& error)
{
    Key caKey = newKey();
    Key serverKey = newKey();
    if (!caKey || !serverKey) {
        error = "cannot make TLS keys";
        return false;
    }
    Certificate ca = newCertificate(caKey.get(), "Ravsal demo certificate authority");
    // Issuer equals subject: the authority is self-signed with its own key.
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    // The subject key identifier is added before the authority is signed, because the server's
    // authority key identifier below is taken from it.
    bool ok = addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0")
        && addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign")
        && addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash")
        && X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0;

    // With no DNS names the common name falls back to localhost, while the alternative names hold
    // only the names and addresses passed in.
    Certificate server = newCertificate(serverKey.get(), dnsNames.empty() ? "localhost" : dnsNames.front());
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    std::string alternativeNames;
    for (const auto& name : dnsNames)
        alternativeNames += (alternativeNames.empty() ? "DNS:" : ",DNS:") + name;
    for (const auto& address : ipAddresses)
        alternativeNames += (alternativeNames.empty() ? "IP:" : ",IP:") + address;
    // ok carries the authority's result forward, so a failure there skips every server step. The
    // server certificate is signed with the authority's key.
    ok = ok && addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE")
        && addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment")
        && addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth")
        && addExtension(server.get(), ca.get(), NID_subject_alt_name, alternativeNames)
        && addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always")
        && X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0;
    if (!ok) {
        error = "cannot sign the TLS certificates";
        return false;
    }
    // The writes stop at the first failure, which leaves its reason in error. The keys are written
    // with mode 0600; the certificates get writeFile's default mode.
    return files::writeFile(paths.caKey, pem(caKey.get()), error, 0600)
        && files::writeFile(paths.serverKey, pem(serverKey.get()), error, 0600)
        && files::writeFile(paths.caCertificate, pem(ca.get()), error)
        && files::writeFile(paths.serverCertificate, pem(server.get()), error);
}
