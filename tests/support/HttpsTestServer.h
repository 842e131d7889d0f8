#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

/// Certificates made once per test process with the openssl tool: a test CA, a server certificate it
/// signed for 127.0.0.1 and localhost, and a server certificate signed by a CA nobody trusts.
struct TestCertificates {
    std::filesystem::path caFile;          // PEM of the test CA: what a client is told to trust
    std::filesystem::path serverCert, serverKey;
    std::filesystem::path strangerCert, strangerKey; // signed by another CA

    /// The process's certificates, made on first use; empty paths (and a message) when openssl fails.
    static const TestCertificates& Get();
};

/// A small HTTPS server on 127.0.0.1 at a port the system picks, answering each request from a table
/// of routes. Every request it received is kept, for tests to read.
class HttpsTestServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        float delay = 0.0f;     // s before the answer is sent
        bool noLength = false;  // send no Content-Length: the body runs until the connection closes
    };
    struct Received {
        std::string method;
        std::string path;
        std::string body;
    };

    /// Serves with the CA-signed certificate, or with the stranger's when `trusted` is false.
    explicit HttpsTestServer(bool trusted = true);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    /// "https://127.0.0.1:PORT" + path.
    std::string Url(const std::string& path) const;
    void Route(const std::string& path, Answer answer);
    std::vector<Received> ReceivedRequests() const;
    /// Requests received for `path`.
    int Count(const std::string& path) const;

private:
    void Accept();
    void Serve(int socket);

    void* context_ = nullptr; // SSL_CTX
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable stop_;
    std::map<std::string, Answer> routes_;
    std::vector<Received> received_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

} // namespace testsupport
