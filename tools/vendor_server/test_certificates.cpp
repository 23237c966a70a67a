/*
 * Creates the certificates of a local TLS server and keeps them in a folder as PEM files. One set
 * holds a CA, a server certificate signed by it, and a self-signed certificate for the same host
 * that does not chain to the CA. Loading reuses a folder only when all five files exist; otherwise
 * a whole new set is made and written. Failed checks throw std::runtime_error, and the handles
 * free keys and certificates on the way out.
 */
#include "tools/vendor_server/test_certificates.h"

#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "tools/vendor_server/openssl_handles.h"

namespace quillon::vendor_server {
namespace {

// Turns a failed OpenSSL call into an exception naming the step.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what + " failed");
}

KeyHandle new_key() {
  KeyHandle key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  return key;
}

// The context tells OpenSSL which certificates "hash" and "keyid" refer to. X509_add_ext stores a
// copy, so the extension is freed here, and before the check, so that a throw does not leak it.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  check(extension != nullptr, "certificate extension");
  const int added = X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
  check(added == 1, "adding an extension");
}

// A certificate for `common_name` and `key`, signed by `issuer` (itself when null).
CertHandle new_certificate(const char* common_name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, bool is_ca) {
  CertHandle cert(X509_new());
  check(cert != nullptr, "X509_new");
  unsigned char serial[16];
  check(RAND_bytes(serial, sizeof serial) == 1, "serial number");
  // Clearing the top bit keeps the DER integer from reading as negative: a first byte of 0xFF
  // becomes 0x7F.
  serial[0] &= 0x7F;  // positive
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  check(number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get())) != nullptr, "serial");
  BN_free(number);
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  // Starting a day in the past tolerates a client whose clock runs behind. The end lies 3650 days
  // ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3650L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quillon tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  // A self-signed certificate takes its issuer name from its own subject, so the subject must be
  // filled in before this point.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  // The hash is taken from the public key set above. The authority identifier on the next line
  // refers to the signer's subject identifier, so for a self-signed certificate this one has to
  // come first.
  add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (is_ca) {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    // Clients compare the host they connect to with these names, so both the name and the loopback
    // address are listed.
    add_extension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  }
  // Signing comes last because the signature covers everything set before. Without an issuer key
  // the certificate's own key signs. X509_sign returns the signature length, or 0 on failure.
  check(X509_sign(cert.get(), issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0, "signing");
  return cert;
}

// The memory still belongs to the BIO, so the text is copied out before the caller's handle frees
// it.
std::string bio_text(BIO* bio) {
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(length));
}

std::string cert_pem(X509* cert) {
  BioHandle bio(BIO_new(BIO_s_mem()));
  check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "PEM of a certificate");
  return bio_text(bio.get());
}

// No cipher or passphrase is given, so the key is written unencrypted.
std::string key_pem(EVP_PKEY* key) {
  BioHandle bio(BIO_new(BIO_s_mem()));
  check(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "PEM of a key");
  return bio_text(bio.get());
}

std::string read_whole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_whole(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Flushing before the test brings out errors of buffered writes, which the destructor would
  // swallow.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

// The CA key is not part of the result and is freed on return, so no further certificate can be
// signed by this CA later.
CertificateSet make_test_certificates() {
  KeyHandle ca_key = new_key();
  CertHandle ca = new_certificate("Quillon Test CA", ca_key.get(), nullptr, nullptr, true);
  KeyHandle server_key = new_key();
  CertHandle server = new_certificate("localhost", server_key.get(), ca.get(), ca_key.get(), false);
  KeyHandle untrusted_key = new_key();
  CertHandle untrusted = new_certificate("localhost", untrusted_key.get(), nullptr, nullptr, false);
  return CertificateSet{cert_pem(ca.get()), cert_pem(server.get()), key_pem(server_key.get()),
                        cert_pem(untrusted.get()), key_pem(untrusted_key.get())};
}

// A partly filled folder is replaced as a whole, since a new server certificate would not match an
// old CA file. Clients that copied the earlier ca.pem then need the new one.
CertificateSet load_or_make_certificates(const std::filesystem::path& folder) {
  const char* names[] = {kCaFile, kServerCertFile, kServerKeyFile, kUntrustedCertFile, kUntrustedKeyFile};
  bool complete = true;
  for (const char* name : names) complete = complete && std::filesystem::is_regular_file(folder / name);
  if (complete)
    return CertificateSet{read_whole(folder / kCaFile), read_whole(folder / kServerCertFile),
                          read_whole(folder / kServerKeyFile), read_whole(folder / kUntrustedCertFile),
                          read_whole(folder / kUntrustedKeyFile)};
  CertificateSet set = make_test_certificates();
  std::filesystem::create_directories(folder);
  write_whole(folder / kCaFile, set.ca_pem);
  write_whole(folder / kServerCertFile, set.server_pem);
  write_whole(folder / kServerKeyFile, set.server_key_pem);
  write_whole(folder / kUntrustedCertFile, set.untrusted_pem);
  write_whole(folder / kUntrustedKeyFile, set.untrusted_key_pem);
  return set;
}

}  // namespace quillon::vendor_server
