/*
 * Runs a small HTTPS server on the loopback address for tests, with certificates made by the
 * openssl command line tool. One thread accepts connections and gives each its own thread, which
 * reads one request, records it, looks up its answer by path and closes the connection. The
 * routes, the recorded requests and the list of threads share one mutex. A route is looked up when
 * its request has arrived, so a test sets it before the client asks; destruction wakes delayed
 * answers and joins every thread.
 */
#include "tests/support/HttpsTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace testsupport {
namespace fs = std::filesystem;

namespace {

bool Run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return status == 0;
}

/// A CA and a server certificate signed by it, in `dir` under `name`.
bool MakeChain(const fs::path& dir, const std::string& name, fs::path& ca, fs::path& cert, fs::path& key) {
    ca = dir / (name + "-ca.pem");
    const fs::path caKey = dir / (name + "-ca.key");
    cert = dir / (name + "-server.pem");
    key = dir / (name + "-server.key");
    const fs::path request = dir / (name + "-server.csr");
    const fs::path extensions = dir / (name + "-ext.cnf");
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before openssl reads it. The IP entry matters because Url() addresses the server as
    // 127.0.0.1.
    std::ofstream(extensions) << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                 "basicConstraints=critical,CA:FALSE\n"
                                 "keyUsage=critical,digitalSignature\n"
                                 "extendedKeyUsage=serverAuth\n";
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // The order is fixed: the last command signs the request from the second with the CA key from
    // the first. The first failure skips the rest.
    return Run("openssl req -x509" + ec + " -keyout " + caKey.string() + " -out " + ca.string() +
               " -days 2 -subj '/CN=Flipfall " + name + " CA'" +
               " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign") &&
           Run("openssl req" + ec + " -keyout " + key.string() + " -out " + request.string() +
               " -subj /CN=localhost") &&
           Run("openssl x509 -req -in " + request.string() + " -CA " + ca.string() + " -CAkey " + caKey.string() +
               " -CAcreateserial -out " + cert.string() + " -days 2 -extfile " + extensions.string());
}

// Moves everything before the blank line into `head` and leaves in `buffer` whatever was read past
// it. If "GET / HTTP/1.1\r\n\r\nxy" arrives in one read, `buffer` ends as "xy", the start of the
// body, which Serve continues from.
bool ReadHead(SSL* ssl, std::string& buffer, std::string& head) {
    char chunk[2048];
    while (buffer.find("\r\n\r\n") == std::string::npos) {
        const int n = SSL_read(ssl, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer.append(chunk, size_t(n));
        // Bounds memory at about 1 MiB when the blank line doesn't come.
        if (buffer.size() > (1u << 20)) return false;
    }
    const size_t end = buffer.find("\r\n\r\n");
    head = buffer.substr(0, end);
    buffer.erase(0, end + 4);
    return true;
}

void WriteAll(SSL* ssl, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // SSL_write takes an int length, so each call is given at most 64 KiB. A failed write ends
        // the sending quietly, as the client may have hung up.
        const int n = SSL_write(ssl, data.data() + sent, int(std::min<size_t>(data.size() - sent, 1 << 16)));
        if (n <= 0) return;
        sent += size_t(n);
    }
}

} // namespace

const TestCertificates& TestCertificates::Get() {
    static const TestCertificates certificates = [] {
        TestCertificates c;
        const fs::path dir = fs::temp_directory_path() / ("flipfall-certs-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        fs::path strangerCa;
        if (!MakeChain(dir, "test", c.caFile, c.serverCert, c.serverKey) ||
            !MakeChain(dir, "stranger", strangerCa, c.strangerCert, c.strangerKey)) {
            std::cerr << "openssl could not make the test certificates (scripts/setup installs it)\n";
            // A fresh value, not `c`: MakeChain fills in the paths before openssl runs, and the
            // constructor takes an empty caFile as the sign of failure.
            return TestCertificates{};
        }
        // The folder goes with the process.
        static const struct Cleanup {
            fs::path dir;
            ~Cleanup() {
                // The error_code overload keeps a failed removal from throwing out of a destructor
                // at process exit.
                std::error_code ec;
                fs::remove_all(dir, ec);
            }
        } cleanup{dir};
        return c;
    }();
    return certificates;
}

HttpsTestServer::HttpsTestServer(bool trusted) {
    const TestCertificates& certs = TestCertificates::Get();
    // Leaves port_ at 0, so running() is false. The other early returns below do the same.
    if (certs.caFile.empty()) return;
    std::signal(SIGPIPE, SIG_IGN); // a client that hangs up early is part of the tests
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    const fs::path& cert = trusted ? certs.serverCert : certs.strangerCert;
    const fs::path& key = trusted ? certs.serverKey : certs.strangerKey;
    if (!context || SSL_CTX_use_certificate_file(context, cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) != 1) {
        std::cerr << "the test server's certificate could not be loaded\n";
        if (context) SSL_CTX_free(context);
        return;
    }
    context_ = context;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0; // the system picks a free port: other test runs share the machine
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::cerr << "the test server could not listen\n";
        return;
    }
    // getsockname has replaced the 0 in `address` with the port the system chose, in network byte
    // order. Set only once listening works, and before the accepting thread starts.
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
}

HttpsTestServer::~HttpsTestServer() {
    {
        // Setting the flag under the mutex means a Serve thread can't test it, find it false and
        // then miss the notification before it begins to wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    // Joined first, so that no connection is added after the list is taken below.
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        // The threads are joined without the lock, because Serve needs the mutex to finish. The
        // listener and the context are released only after all their users have ended.
        connections.swap(connections_);
    }
    for (std::thread& t : connections) t.join();
    if (listener_ >= 0) ::close(listener_);
    if (context_) SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

std::string HttpsTestServer::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpsTestServer::Route(const std::string& path, Answer answer) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(answer);
}

std::vector<HttpsTestServer::Received> HttpsTestServer::ReceivedRequests() const {
    std::lock_guard lock(mutex_);
    return received_;
}

int HttpsTestServer::Count(const std::string& path) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const Received& r : received_) n += r.path == path;
    return n;
}

void HttpsTestServer::Accept() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // The 50 ms timeout bounds how long a quiet listener delays the check of stopping_, and so
        // the destructor.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, socket] { Serve(socket); });
    }
}

void HttpsTestServer::Serve(int socket) {
    // Five seconds for a blocking receive or send, so a silent client can't hold up the join in
    // the destructor for good.
    timeval limit{5, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
    SSL_set_fd(ssl, socket);
    std::string buffer, head;
    if (SSL_accept(ssl) == 1 && ReadHead(ssl, buffer, head)) {
        Received request;
        const size_t space = head.find(' ');
        const size_t second = head.find(' ', space + 1);
        request.method = head.substr(0, space);
        // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the path is the 6 characters
        // from 4: "/a?b=1". The query is part of the path that routes and Count compare.
        request.path = head.substr(space + 1, second - space - 1);
        size_t contentLength = 0;
        if (const size_t at = head.find("Content-Length: "); at != std::string::npos)
            contentLength = std::stoul(head.substr(at + 16));
        char chunk[4096];
        // Body bytes that ReadHead already took count towards the length. If the client stops
        // early, the shorter body is still recorded.
        while (buffer.size() < contentLength) {
            const int n = SSL_read(ssl, chunk, sizeof chunk);
            if (n <= 0) break;
            buffer.append(chunk, size_t(n));
        }
        request.body = buffer.substr(0, contentLength);
        Answer answer{404, "not found", "text/plain"};
        {
            std::unique_lock lock(mutex_);
            // Recorded before the delay, so a test can see a request whose answer is still
            // pending. The wait releases the mutex, which lets other connections be served
            // meanwhile.
            received_.push_back(request);
            if (const auto it = routes_.find(request.path); it != routes_.end()) answer = it->second;
            if (answer.delay > 0.0f)
                stop_.wait_for(lock, std::chrono::duration<float>(answer.delay), [this] { return stopping_.load(); });
        }
        std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + " " + (answer.status < 400 ? "OK" : "Error") +
                            "\r\nContent-Type: " + answer.contentType + "\r\nConnection: close\r\n";
        if (!answer.noLength) reply += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
        reply += "\r\n";
        // When the server is stopping, the connection closes without an answer.
        if (!stopping_) WriteAll(ssl, reply + answer.body);
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ::close(socket);
}

} // namespace testsupport
