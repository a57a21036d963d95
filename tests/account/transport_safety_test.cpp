// Time-outs, certificate checks and concurrent callers.
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/account/account_world.h"

namespace {

using TransportSafetyTest = AccountWorld;

// A server that accepts connections (the kernel does) and never answers.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return;
    }
    port_ = ntohs(a.sin_port);
  }
  ~SilentServer() {
    if (fd_ >= 0) close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(TransportSafetyTest, SilentServerEndsInATimeOut) {
  SetEnv("http_timeout", 1);
  SilentServer silent;
  ASSERT_GT(silent.port(), 0);
  EXPECT_EQ(qs_->InitEndpointsAt("http://127.0.0.1:" + std::to_string(silent.port())),
            QS_TRANSFER_ERROR);
  EXPECT_NE(LogText().find("http_post: 28\n"), std::string::npos) << LogText();  // timed out

  // A slow answer from the simulated service ends the same way.
  sim_->AddFault({"/service", AccountFault::Kind::kNone, 3000, 200, "", 1});
  EXPECT_EQ(qs_->InitEndpointsAt(sim_->BaseUrl()), QS_TRANSFER_ERROR);
}

TEST_F(TransportSafetyTest, OnlyHttpAndHttpsAreFollowed) {
  // The API base comes from the network; a file URL must not read local files.
  sim_->AddFault({"/service", AccountFault::Kind::kCanned, 0, 200,
                  R"({"ok":1,"data":{"api":"file:///etc"}})", 1});
  ASSERT_EQ(qs_->InitEndpointsAt(sim_->BaseUrl()), 0);
  EXPECT_EQ(qs_->Login(kEmailUser, kEmailPassword), QS_TRANSFER_ERROR);
}

// A self-signed certificate for 127.0.0.1, written as PEM files.
bool WriteSelfSignedCertificate(const std::string& cert_file, const std::string& key_file) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x = X509_new();
  bool ok = key && x;
  if (ok) {
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(x, name);
    // The right address, so that only the missing trust makes it fail.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    ok = san && X509_add_ext(x, san, -1) == 1 && X509_sign(x, key, EVP_sha256()) > 0;
    X509_EXTENSION_free(san);
  }
  if (ok) {
    FILE* c = fopen(cert_file.c_str(), "w");
    FILE* k = fopen(key_file.c_str(), "w");
    ok = c && k && PEM_write_X509(c, x) == 1 &&
         PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (c) fclose(c);
    if (k) fclose(k);
  }
  X509_free(x);
  EVP_PKEY_free(key);
  return ok;
}

TEST_F(TransportSafetyTest, SelfSignedCertificateIsRefusedUnlessInsecureTls) {
  std::string cert = dir_ + "/cert.pem", key = dir_ + "/key.pem";
  ASSERT_TRUE(WriteSelfSignedCertificate(cert, key));
  AccountService tls(scenario_, "127.0.0.1", 0);
  tls.UseTls(cert, key);
  std::string error;
  ASSERT_TRUE(tls.Start(&error)) << error;
  ASSERT_EQ(tls.BaseUrl().rfind("https://", 0), 0u);

  EXPECT_EQ(qs_->InitEndpointsAt(tls.BaseUrl()), QS_TRANSFER_ERROR);
  EXPECT_EQ(tls.RequestCount("/service"), 0);

  SetEnv("insecure_tls", 1);
  ASSERT_EQ(qs_->InitEndpointsAt(tls.BaseUrl()), 0);
  EXPECT_EQ(qs_->Login(kEmailUser, kEmailPassword), 0);
  tls.Stop();
  tls.Stop();  // twice is fine
}

TEST_F(TransportSafetyTest, ConcurrentCallersWhileTheTokenIsRenewed) {
  SignIn();
  constexpr int kThreads = 4;
  constexpr int kCalls = 8;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        if (t == 0 && i % 3 == 0) sim_->ExpireAllTokens();
        JsonRef creds;
        if (qs_->GetDeviceToken("1", 1, &creds) != 0 || creds["from"].String() != "ctyun") {
          ++failures;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  // A caller can lose its renewed token to another caller's renewal (then its
  // second attempt fails); most calls must succeed and nothing may break.
  EXPECT_LT(failures.load(), kThreads * kCalls / 2);
  EXPECT_FALSE(qs_->Token().empty());
}

}  // namespace
