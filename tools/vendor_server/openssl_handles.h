/*
 * Gives OpenSSL keys, certificates and BIOs a single owner that frees them on scope exit, also
 * when an exception unwinds. Overloads let one deleter call the free function matching each type.
 */
#pragma once
// OpenSSL objects owned by unique_ptr.
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace quillon::vendor_server {

struct OpenSslFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  void operator()(X509* cert) const { X509_free(cert); }
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using KeyHandle = std::unique_ptr<EVP_PKEY, OpenSslFree>;
using CertHandle = std::unique_ptr<X509, OpenSslFree>;
using BioHandle = std::unique_ptr<BIO, OpenSslFree>;

}  // namespace quillon::vendor_server
