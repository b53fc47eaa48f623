/*
 * Plays the far end of HTTP exchanges on a loopback port the system picks. One thread accepts
 * connections and starts another for each; that one reads a request up to its blank line, records
 * the target, looks up a route by path and replies in the route's mode. Routes, recorded requests
 * and the connection list share one mutex, so a test may add routes while clients are connected.
 * The destructor raises a stop flag that the endless modes poll, then joins the threads.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the update service's tests: fixed answers by
// path, a mode that accepts and never answers, one that trickles a byte at a time, and
// chunked bodies that trickle or never end.
#include <winsock2.h>
#include <ws2tcpip.h>
// (winsock2.h before windows.h)
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

class LoopbackServer {
  public:
    // Modes other than Answer send a fixed reply or none at all, so a route's status, body and
    // location count for Answer alone.
    enum class Mode { Answer, Silent, Trickle, ChunkedTrickle, ChunkedFlood };
    struct Route {
        std::string path; // without the query
        int status;
        std::string body;
        Mode mode = Mode::Answer;
        std::string location; // sent as a Location header when not empty
    };

    LoopbackServer() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener, 16);
        int size = sizeof address;
        // The address was bound with port 0, which lets the system choose a free port; the socket
        // has to be asked which one it got.
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        acceptor = std::thread([this] { acceptLoop(); });
    }

    ~LoopbackServer() {
        stopping = true;
        // Closing the listener makes the blocked accept fail, which ends the accept loop. Once the
        // acceptor is joined nothing can add a connection, so the list is walked without the lock.
        closesocket(listener);
        acceptor.join();
        for (std::thread& t : connections)
            t.join();
        WSACleanup();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

    void route(const std::string& path, int status, const std::string& body,
               Mode mode = Mode::Answer) {
        std::lock_guard<std::mutex> hold(lock);
        routes.push_back({path, status, body, mode, ""});
    }
    void redirect(const std::string& path, int status, const std::string& location) {
        std::lock_guard<std::mutex> hold(lock);
        routes.push_back({path, status, "", Mode::Answer, location});
    }
    int portNumber() const { return port; }
    void clear() {
        std::lock_guard<std::mutex> hold(lock);
        routes.clear();
        requests.clear();
    }
    // Request targets with their query, in the order their headers were read. A copy, because
    // connection threads may still be adding to the list.
    std::vector<std::string> requested() {
        std::lock_guard<std::mutex> hold(lock);
        return requests;
    }

  private:
    void acceptLoop() {
        while (!stopping) {
            SOCKET client = accept(listener, nullptr, nullptr);
            if (client == INVALID_SOCKET) break;
            std::lock_guard<std::mutex> hold(lock);
            connections.emplace_back([this, client] { serve(client); });
        }
    }

    void serve(SOCKET client) {
        std::string request;
        char buffer[2048];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, size_t(n));
        }
        // If the client closed without sending a word, find gives npos, npos + 1 wraps to 0 and
        // the target comes out empty.
        const size_t start = request.find(' ') + 1;
        const std::string target = request.substr(start, request.find(' ', start) - start);
        const std::string path = target.substr(0, target.find('?'));
        Route found{path, 404, "missing", Mode::Answer, ""};
        {
            std::lock_guard<std::mutex> hold(lock);
            requests.push_back(target);
            // There is no break, so the last route added for a path wins and a test can replace an
            // earlier answer by adding another.
            for (const Route& r : routes)
                if (r.path == path) found = r;
        }
        if (found.mode == Mode::Silent) {
            // Hold the connection open without a word until the client gives up.
            DWORD wakeMs = 200;
            // The timeout wakes recv every 200 ms so that the loop sees the stop flag; without it
            // the destructor could wait here for ever.
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wakeMs),
                       sizeof wakeMs);
            while (!stopping) {
                const int n = recv(client, buffer, sizeof buffer, 0);
                if (n == 0 || (n < 0 && WSAGetLastError() != WSAETIMEDOUT)) break;
            }
        } else if (found.mode == Mode::Trickle) {
            // At one byte per 400 ms the promised million bytes would take more than four days, so
            // the client's own time limit must end the transfer.
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n";
            bool ok = send(client, head.data(), int(head.size()), 0) > 0;
            while (ok && !stopping) {
                ok = send(client, "{", 1, 0) == 1;
                Sleep(400);
            }
        } else if (found.mode == Mode::ChunkedTrickle || found.mode == Mode::ChunkedFlood) {
            const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
            const bool flood = found.mode == Mode::ChunkedFlood;
            // Chunk sizes are hexadecimal: 1000 announces the 4096 bytes that follow. No chunk of
            // size 0 is sent, so the body never ends.
            const std::string chunk =
                flood ? "1000\r\n" + std::string(4096, '{') + "\r\n" : "1\r\n{\r\n";
            bool ok = send(client, head.data(), int(head.size()), 0) > 0;
            while (ok && !stopping) {
                ok = send(client, chunk.data(), int(chunk.size()), 0) == int(chunk.size());
                if (!flood) Sleep(400);
            }
        } else {
            const std::string answer =
                "HTTP/1.1 " + std::to_string(found.status) + " Status\r\n" +
                (found.location.empty() ? "" : "Location: " + found.location + "\r\n") +
                "Content-Length: " + std::to_string(found.body.size()) +
                "\r\nConnection: close\r\n\r\n" + found.body;
            send(client, answer.data(), int(answer.size()), 0);
            // Ends the sending side first, then reads until the client closes: closing a socket
            // with unread data can reset the connection and lose the answer.
            shutdown(client, SD_SEND);
            while (recv(client, buffer, sizeof buffer, 0) > 0) {
            }
        }
        closesocket(client);
    }

    SOCKET listener = INVALID_SOCKET;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    std::mutex lock;
    std::vector<std::thread> connections;
    std::vector<Route> routes;
    std::vector<std::string> requests;
};
