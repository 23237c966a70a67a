#pragma once
// Certificates of the local vendor server: a test CA, a server certificate that
// it signed for localhost and 127.0.0.1, and a self-signed certificate for the
// same names that no bundle trusts. Keys are EC P-256; all in PEM form.
#include <filesystem>
#include <string>

namespace quillon::vendor_server {

struct CertificateSet {
  std::string ca_pem;          // what clients put in their bundle
  std::string server_pem;      // signed by the CA
  std::string server_key_pem;
  std::string untrusted_pem;   // self-signed, outside every bundle
  std::string untrusted_key_pem;
};

// A new set, made in memory. Throws std::runtime_error when OpenSSL fails.
CertificateSet make_test_certificates();

// The file names of a set kept in a folder.
inline constexpr const char* kCaFile = "ca.pem";
inline constexpr const char* kServerCertFile = "server.pem";
inline constexpr const char* kServerKeyFile = "server-key.pem";
inline constexpr const char* kUntrustedCertFile = "untrusted.pem";
inline constexpr const char* kUntrustedKeyFile = "untrusted-key.pem";

// The set kept in `folder` when all five files are there; otherwise a new set,
// written there (the folder is created). Throws std::runtime_error.
CertificateSet load_or_make_certificates(const std::filesystem::path& folder);

}  // namespace quillon::vendor_server
