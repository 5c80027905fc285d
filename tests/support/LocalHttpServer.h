// A small HTTP server on 127.0.0.1 for tests, run on a thread of its own: it records every
// request it receives and answers each the way the test asks. Nothing but loopback is ever bound.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Handles one connection at a time on its own thread. Each accepted connection has its head read
// and recorded, and is then answered and closed, or kept open in held_ when Silent. Requests() may
// be called from the test's thread at any time and returns a copy taken under the mutex.
class LocalHttpServer {
public:
    enum class Answer {
        Ok,        // 200 with a short body
        NotFound,  // 404
        Redirect,  // 302 to /landed on the same server, which answers 200
        Silent,    // reads the request, then never answers until the server stops
    };

    struct Request {
        std::string Target;    // path and query as the request line names them
        std::string UserAgent;
    };

    // Binding port 0 lets the kernel pick a free port, which getsockname reads back. If any socket
    // step fails, no thread is started and Port() stays 0.
    explicit LocalHttpServer(Answer answer) : answer_(answer)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener_, 8) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    // The serving thread is stopped and joined before held_ is read, because that thread writes
    // held_. Closing the held connections is what finally ends the waits of Silent clients.
    ~LocalHttpServer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (const int held : held_)
            ::close(held);
        if (listener_ >= 0)
            ::close(listener_);
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return port_; }
    std::string BaseAddress() const { return "http://127.0.0.1:" + std::to_string(port_) + "/report"; }

    std::vector<Request> Requests() const
    {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve()
    {
        // The 20 ms poll timeout means stop_ is seen within about that long, even when no client
        // ever connects.
        while (!stop_) {
            pollfd wait{listener_, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0)
                continue;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            const std::string head = ReadHead(connection);
            Request request = Parse(head);
            {
                const std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            // A Silent connection is neither answered nor closed here. It stays open until the
            // destructor runs, so the client waits on it.
            if (answer_ == Answer::Silent) {
                held_.push_back(connection);
                continue;
            }
            Reply(connection, request.Target);
            ::close(connection);
        }
    }

    // Reads until the blank line that ends the head, end of stream, a read error, or 5 seconds,
    // whichever comes first. A body is not awaited, but bytes after the blank line that arrive in
    // the same read stay in the result.
    std::string ReadHead(int connection) const
    {
        std::string head;
        char buffer[1024];
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (head.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd wait{connection, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0)
                continue;
            const ssize_t got = ::read(connection, buffer, sizeof buffer);
            if (got <= 0)
                break;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        return head;
    }

    // The target lies between the first two spaces: "GET /report?v=2 HTTP/1.1" gives
    // "/report?v=2". The User-Agent match is case-sensitive and needs a CRLF before it, so the
    // request line never matches. With no closing CRLF, the value runs to the end of the head, and
    // missing parts stay empty.
    static Request Parse(const std::string& head)
    {
        Request request;
        const std::size_t firstSpace = head.find(' ');
        const std::size_t secondSpace = head.find(' ', firstSpace + 1);
        if (firstSpace != std::string::npos && secondSpace != std::string::npos)
            request.Target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        const std::string field = "\r\nUser-Agent: ";
        if (const std::size_t at = head.find(field); at != std::string::npos) {
            const std::size_t start = at + field.size();
            request.UserAgent = head.substr(start, head.find("\r\n", start) - start);
        }
        return request;
    }

    // For Redirect, only /landed gets 200, so a client that follows the 302 ends there and both of
    // its requests are recorded. Each Content-Length equals its body's length: 9 for "not found",
    // 6 for "thanks".
    void Reply(int connection, const std::string& target) const
    {
        std::string answer;
        if (answer_ == Answer::NotFound)
            answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
        else if (answer_ == Answer::Redirect && target != "/landed")
            answer = "HTTP/1.1 302 Found\r\nLocation: /landed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        else
            answer = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nthanks";
        std::size_t sent = 0;
        while (sent < answer.size()) {
            // MSG_NOSIGNAL keeps a client that has already hung up from raising SIGPIPE in the
            // test process. The loop resends whatever a partial send left out.
            const ssize_t put = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (put <= 0)
                break;
            sent += static_cast<std::size_t>(put);
        }
    }

    Answer answer_;
    int listener_ = -1;
    int port_ = 0;
    // Written by the destructor and read by the serving thread, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Written only by the serving thread, and closed by the destructor after the join.
    std::vector<int> held_;
    // Guards requests_ only. It is mutable so that the const Requests() can lock it.
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

// A port on 127.0.0.1 where nothing listens: it was bound for a moment and closed again, so a
// connection there is refused at once.
inline int RefusedLoopbackPort()
{
    // Binding port 0 takes a free port from the kernel; once the probe is closed, nothing listens
    // there.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

// Keeps every request of a test on loopback: no proxy setting of the machine may route it.
inline void KeepRequestsOffProxies()
{
    // Both spellings of each variable are cleared, since a client may read either. A no_proxy of
    // "*" exempts every host from any proxy still configured.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    ::setenv("no_proxy", "*", 1);
    ::setenv("NO_PROXY", "*", 1);
}
