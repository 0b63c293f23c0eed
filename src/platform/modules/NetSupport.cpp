// The network module: connections over non-blocking sockets of the system,
// watched from Qt's event loop, with the system's name lookup on a thread of
// its own.
//
// Qt's own TCP socket reports a reset by the peer exactly like an orderly
// close, so an answer broken off by a reset would pass for a whole one. Here
// the socket is read directly: only the end of the stream is the peer's
// close (ended), and a read or write that fails is a failure (Broken).
//
// Qt's name lookup runs on a pool that the application object waits for
// when it goes: with a name server that never answers, the program would
// live on after a quit until the resolver gave up. The lookup here runs on
// a detached thread that nothing waits for.
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <netdb.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/internal/NetModule.h"

namespace {

// How long one address may take to connect before the next one is tried;
// when the last one runs out, the connection has timed out.
constexpr int kConnectTimeoutMs = 30000;
// Read at most this much per turn of the event loop: a flood of bytes
// neither holds up the loop nor piles up before the reader has seen it.
constexpr size_t kReadPerTurn = size_t(256) << 10;

TcpConnection::Failure ConnectFailure(int error) {
  switch (error) {
    case ECONNREFUSED: return TcpConnection::Failure::Refused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN: return TcpConnection::Failure::Unreachable;
    case ETIMEDOUT: return TcpConnection::Failure::TimedOut;
    default: return TcpConnection::Failure::Other;
  }
}

struct SocketAddress {
  sockaddr_storage storage;
  socklen_t length;
};

// The addresses of host, for a stream connection to port, as the system's
// resolver gives them; empty when it gives none.
std::vector<SocketAddress> Addresses(const std::string& host, uint16_t port, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  std::vector<SocketAddress> addresses;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return addresses;
  for (const addrinfo* a = list; a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SocketAddress address{};
    std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
    address.length = a->ai_addrlen;
    addresses.push_back(address);
  }
  ::freeaddrinfo(list);
  return addresses;
}

// One name lookup, shared by the connection that asked and the thread that
// answers. The thread holds it until it has answered, so whichever lets go
// last closes the descriptor: a connection that has gone, or a process
// that is ending, leaves the thread nothing to touch but this. (The
// module's code stays mapped: modules are never unloaded.)
struct Lookup {
  explicit Lookup(int descriptor) : fd(descriptor) {}
  ~Lookup() { ::close(fd); }
  Lookup(const Lookup&) = delete;
  Lookup& operator=(const Lookup&) = delete;

  // Readable once the answer is in addresses.
  const int fd;
  std::vector<SocketAddress> addresses;
  std::atomic<bool> answered{false};
};

// Starts looking host up; nullptr when no lookup could be started.
std::shared_ptr<Lookup> StartLookup(const std::string& host, uint16_t port) {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return nullptr;
  auto lookup = std::make_shared<Lookup>(fd);
  try {
    std::thread([lookup, host, port] {
      lookup->addresses = Addresses(host, port, AI_ADDRCONFIG);
      lookup->answered.store(true, std::memory_order_release);
      const uint64_t one = 1;
      while (::write(lookup->fd, &one, sizeof one) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    return nullptr;
  }
  return lookup;
}

class SystemTcpConnection : public TcpConnection {
 public:
  SystemTcpConnection(const std::string& host, uint16_t port, Handlers handlers)
      : handlers_(std::move(handlers)), host_(host), port_(port) {
    connectTimer_.setSingleShot(true);
    QObject::connect(&lookupNotifier_, &QSocketNotifier::activated, &relay_, [this] { Resolved(); });
    QObject::connect(&connectTimer_, &QTimer::timeout, &relay_, [this] { ConnectTimedOut(); });
    QObject::connect(&readNotifier_, &QSocketNotifier::activated, &relay_, [this] { Drain(); });
    QObject::connect(&writeNotifier_, &QSocketNotifier::activated, &relay_, [this] { Writable(); });
    // Everything starts from the event loop, so that no handler runs inside
    // Connect, whatever the lookup or the first connect does at once.
    QMetaObject::invokeMethod(&relay_, [this] { Begin(); }, Qt::QueuedConnection);
  }

  ~SystemTcpConnection() override { Stop(); }

  void Write(const std::string& bytes) override {
    if (over_ || !connected_) return;
    out_ += bytes;
    Flush();
  }

  std::string ReadAll() override { return std::exchange(in_, std::string()); }

  void Stop() override { End(); }

 private:
  void Begin() {
    if (over_) return;
    // An address as such (an IPv6 one with its scope too) needs no lookup,
    // and asks no name server.
    addresses_ = Addresses(host_, port_, AI_NUMERICHOST);
    if (!addresses_.empty()) return ConnectNext();
    lookup_ = StartLookup(host_, port_);
    if (!lookup_) return Fail(Failure::Other);
    lookupNotifier_.setSocket(lookup_->fd);
    lookupNotifier_.setEnabled(true);
  }

  void Resolved() {
    if (over_ || !lookup_ || !lookup_->answered.load(std::memory_order_acquire)) return;
    addresses_ = std::move(lookup_->addresses);
    EndLookup();
    // Every failure of the lookup is the name's: there is nothing to try.
    if (addresses_.empty()) return Fail(Failure::NameNotResolved);
    ConnectNext();
  }

  // The thread, if still looking, finishes alone; its answer reaches no one.
  void EndLookup() {
    lookupNotifier_.setEnabled(false);
    lookup_.reset();
  }

  // Tries the addresses in turn; the last one's failure is the one told.
  void ConnectNext() {
    CloseSocket();
    while (next_ < addresses_.size()) {
      const SocketAddress& address = addresses_[next_++];
      const int fd = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) {
        lastError_ = errno;
        continue;
      }
      fd_ = fd;
      readNotifier_.setSocket(fd);
      writeNotifier_.setSocket(fd);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0) return Connected();
      // Interrupted, the connect goes on by itself, as one in progress does.
      if (errno == EINPROGRESS || errno == EINTR) {
        writeNotifier_.setEnabled(true);
        connectTimer_.start(kConnectTimeoutMs);
        return;
      }
      lastError_ = errno;
      CloseSocket();
    }
    Fail(ConnectFailure(lastError_));
  }

  void ConnectTimedOut() {
    if (over_ || connected_) return;
    lastError_ = ETIMEDOUT;
    ConnectNext();
  }

  void Writable() {
    if (over_) return;
    if (connected_) return Flush();
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error == EINPROGRESS || error == EALREADY || error == EINTR) return;
    connectTimer_.stop();
    if (error != 0) {
      lastError_ = error;
      return ConnectNext();
    }
    Connected();
  }

  void Connected() {
    connected_ = true;
    connectTimer_.stop();
    writeNotifier_.setEnabled(false);
    readNotifier_.setEnabled(true);
    handlers_.connected();
  }

  void Flush() {
    while (!out_.empty()) {
      const ssize_t n = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
      if (n > 0) {
        out_.erase(0, size_t(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      // Broken. What the peer sent before may still wait to be read: the
      // failure is told after it, from the event loop.
      writeBroken_ = true;
      out_.clear();
      QMetaObject::invokeMethod(&relay_, [this] { Drain(); }, Qt::QueuedConnection);
      break;
    }
    writeNotifier_.setEnabled(!out_.empty());
  }

  void Drain() {
    if (over_ || !connected_) return;
    enum { More, Waiting, Closed, Failed } state = Waiting;
    size_t taken = 0;
    char buffer[16384];
    for (;;) {
      if (taken >= kReadPerTurn) {
        state = More;
        break;
      }
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n > 0) {
        in_.append(buffer, size_t(n));
        taken += size_t(n);
        continue;
      }
      if (n == 0) {
        state = Closed;
      } else if (errno == EINTR) {
        continue;
      } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
        state = Failed;
      }
      break;
    }
    if (!in_.empty()) {
      handlers_.readable();
      if (over_) return;
    }
    if (state == Closed) {
      End();
      handlers_.ended();
    } else if (state == Failed || (state == Waiting && writeBroken_)) {
      Fail(Failure::Broken);
    }
  }

  void Fail(Failure failure) {
    End();
    handlers_.failed(failure);
  }

  // No handler runs after this, but the one about to be called.
  void End() {
    over_ = true;
    EndLookup();
    connectTimer_.stop();
    CloseSocket();
  }

  void CloseSocket() {
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  Handlers handlers_;
  const std::string host_;
  const uint16_t port_;
  std::shared_ptr<Lookup> lookup_;
  std::vector<SocketAddress> addresses_;
  size_t next_ = 0;
  int lastError_ = 0;
  int fd_ = -1;
  bool connected_ = false, writeBroken_ = false, over_ = false;
  std::string in_, out_;
  // The timer's and notifiers' signals, and the queued calls, go through
  // relay_: none of them reaches a connection that has gone.
  QObject relay_;
  QTimer connectTimer_;
  QSocketNotifier readNotifier_{QSocketNotifier::Read};
  QSocketNotifier writeNotifier_{QSocketNotifier::Write};
  QSocketNotifier lookupNotifier_{QSocketNotifier::Read};
};

class SystemNetSupport : public NetSupport {
 public:
  std::unique_ptr<TcpConnection> Connect(const std::string& host, uint16_t port,
                                         TcpConnection::Handlers handlers) override {
    return std::make_unique<SystemTcpConnection>(host, port, std::move(handlers));
  }
};

}  // namespace

SERVALO_MODULE_ENTRY(net) {
  static SystemNetSupport support;
  return &support;
}
