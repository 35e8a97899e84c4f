// The HTTP/1.1 front end: an epoll loop that owns every socket, a request parser with one deadline per
// request, and the worker pool that runs the handlers.
#include "http_service.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <optional>
#include <random>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace croptangle::server {

namespace {

using Clock = std::chrono::steady_clock;

// The cast rounds toward zero to whole clock ticks, which lets the limits be fractions of a
// second, such as the 0.1 used when accepting pauses.
Clock::time_point After(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// A code outside the table still gets a phrase by its range: 302 gives "OK" and 418 gives "Error".
const char* Reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return status < 400 ? "OK" : "Error";
  }
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can have.
std::string LowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Inner blanks stay, so " a b " becomes "a b"; text made of blanks alone becomes empty.
std::string TrimSpaces(const std::string& text) {
  auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  auto end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// True when the comma-separated header value holds `token` (case-insensitive).
bool HasToken(const std::string& value, const std::string& token) {
  std::size_t pos = 0;
  // Just the value is lowered, so callers must pass `token` in lower case.
  std::string lower = LowerAscii(value);
  // With "keep-alive, Close" and "close", the first comma is at 10, so the second pass starts at
  // 11 and compares the trimmed "close". The `<=` lets an empty value or a trailing comma give one
  // last empty piece, which substr allows at pos == size.
  while (pos <= lower.size()) {
    auto comma = lower.find(',', pos);
    if (TrimSpaces(lower.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos)) == token)
      return true;
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return false;
}

bool IsTokenChar(unsigned char c) {
  return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

void SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Builds the complete answer as one string. It runs on a worker for handled requests and on the
// I/O thread for refusals, so it must not touch shared state.
std::string Serialise(const httplib::Response& res, bool close) {
  std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + Reason(res.status) + "\r\n";
  for (const auto& [name, value] : res.headers) {
    std::string lower = LowerAscii(name);
    // Both headers are written below from the real body size and the `close` flag; a handler's own
    // copy could contradict them and break the framing.
    if (lower == "content-length" || lower == "connection") continue;
    out += name + ": " + value + "\r\n";
  }
  out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
  out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
  out += res.body;
  return out;
}

}  // namespace

// One client connection; touched only by the I/O thread.
struct HttpService::Connection {
  // A connection goes Reading, Processing, Writing, then back to Reading, or to Lingering when the
  // answer closes it. A refusal skips Processing. The deadline check passes over Processing, so a
  // slow handler is not cut off there.
  enum class State { Reading, Processing, Writing, Lingering };
  // Epoll events and worker answers carry this id instead of the descriptor or a pointer, so one
  // that arrives after the close finds nothing, even if the kernel has reused the descriptor
  // number. 0 and UINT64_MAX are taken by the listening socket and the wake-up counter.
  std::uint64_t id = 0;
  int fd = -1;
  State state = State::Reading;
  // Bytes received but not yet consumed; it can hold the start of the next request while the
  // current one is being handled.
  std::string in;
  std::string out;
  std::size_t outPos = 0;
  bool closeAfterWrite = false;
  // Keeps the interim 100 answer to one per request, since the head is parsed again each time more
  // of the body arrives.
  bool continueSent = false;
  bool requestBegun = false;  // a byte of the current request arrived
  // Its meaning follows the state: idle time before a request's first byte, then the time for the
  // whole request, the time to write the answer, or the short linger.
  Clock::time_point deadline;
  std::uint32_t watched = 0;  // the epoll events registered; 0 with registered false: not in the set
  bool registered = false;
  int served = 0;
  std::string remoteAddr;
  int remotePort = -1;
};

// All a worker gets: its own copy of the request and the connection's id, so workers need no lock
// on the connections.
struct HttpService::Job {
  std::uint64_t id = 0;
  httplib::Request request;
  bool close = false;
};

// The way back from a worker: finished bytes for the I/O thread to send, matched to the connection
// by id.
struct HttpService::Done {
  std::uint64_t id = 0;
  std::string bytes;
  bool close = false;
};

// The prefix is eight hex digits, which with the terminator fit the buffer. It keeps generated
// request ids from different runs apart in the log.
HttpService::HttpService(HttpServiceLimits limits) : limits_(limits) {
  std::random_device random;
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%08x", random());
  requestIdPrefix_ = prefix;
}

// The connections are closed without a lock, so Listen() must have returned before the service is
// destroyed.
HttpService::~HttpService() {
  for (auto& [id, c] : connections_) close(c->fd);
  if (listenFd_ >= 0) close(listenFd_);
  if (epollFd_ >= 0) close(epollFd_);
  if (wakeFd_ >= 0) close(wakeFd_);
}

// The pattern has to match the whole decoded path, and routes are tried in the order they were
// added, so a narrow pattern goes before a wide one that also covers it. The workers read the list
// without a lock.
void HttpService::Get(const std::string& pattern, Handler handler) {
  routes_.push_back({"GET", std::regex(pattern), std::move(handler)});
}

void HttpService::Post(const std::string& pattern, Handler handler) {
  routes_.push_back({"POST", std::regex(pattern), std::move(handler)});
}

int HttpService::Bind(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  // Tries each resolved address in turn and stops at the first that both binds and listens; a
  // failed one resets fd to -1 so that the loop goes on.
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int yes = 1;
    // Lets a restarted server bind the port while connections of the previous run are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, limits_.acceptBacklog) != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) return -1;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  int boundPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                              : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  SetNonBlocking(fd);
  // An earlier listening socket is replaced only once the new one works, so a failed Bind() leaves
  // the old one in place.
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = fd;
  return boundPort;
}

// The flag is set before the wake-up, so the loop sees it on the pass that the wake-up starts.
void HttpService::Stop() {
  stopping_ = true;
  Wake();
}

void HttpService::Wake() {
  if (wakeFd_ < 0) return;
  std::uint64_t one = 1;
  // The result can be ignored: the counter refuses a write when it is nearly full, and then it is
  // readable anyway, which is all the loop needs. Several wake-ups may merge into one read.
  [[maybe_unused]] auto written = write(wakeFd_, &one, sizeof one);
}

bool HttpService::Listen() {
  if (listenFd_ < 0) return false;
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epollFd_ < 0 || wakeFd_ < 0) return false;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = 0;  // the listening socket
  epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &event);
  event.data.u64 = UINT64_MAX;  // the wake-up counter
  epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &event);
  // A Stop() that came before the wake-up counter existed is seen by the first pass of the loop.
  for (int i = 0; i < std::max(1, limits_.workers); ++i) workers_.emplace_back([this] { RunWorker(); });
  // Runs the I/O loop on the calling thread and returns once the connections have drained or the
  // drain time is up. The workers are ended after it, since answers still owed to clients depend
  // on them.
  RunIo();
  {
    std::lock_guard lock(jobsMutex_);
    // Set under the lock so that a worker cannot check its condition, miss the notification and
    // then sleep for good, which would hang the join below.
    workersEnd_ = true;
  }
  jobsReady_.notify_all();
  for (auto& w : workers_) w.join();
  workers_.clear();
  return true;
}

// Keeps the epoll set in step with the state and skips the system call when nothing changes. No
// events means removal from the set, not an empty mask: epoll reports errors and hang-ups even for
// an empty mask, so a broken connection would wake the loop again and again while its handler
// runs.
void HttpService::Watch(Connection& c, std::uint32_t events) {
  if (c.registered && c.watched == events) return;
  epoll_event event{};
  event.events = events;
  event.data.u64 = c.id;
  if (events == 0) {
    if (c.registered) epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd, nullptr);
    c.registered = false;
  } else {
    epoll_ctl(epollFd_, c.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &event);
    c.registered = true;
  }
  c.watched = events;
}

// Each pass handles a stop, resumes paused accepting, takes socket events, sends the workers'
// answers and then checks deadlines. Connections are touched on this thread alone, so they need no
// lock.
void HttpService::RunIo() {
  bool listening = true;
  // Set in the same step that clears `listening`, which is why it can be dereferenced below
  // whenever `listening` is false.
  std::optional<Clock::time_point> drainEnd;
  std::vector<epoll_event> events(256);
  for (;;) {
    if (stopping_ && listening) {
      // Stop accepting; connections between requests end now, the others once their answer is out.
      if (!acceptPausedUntil_) epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
      close(listenFd_);
      listenFd_ = -1;
      listening = false;
      drainEnd = After(limits_.requestSeconds + limits_.writeSeconds + 5.0);
      // The ids are gathered first because CloseConnection() erases from the map being walked. The
      // same pattern is used for late connections and at the end.
      std::vector<std::uint64_t> idle;
      for (auto& [id, c] : connections_) {
        if (c->state == Connection::State::Reading || c->state == Connection::State::Lingering)
          idle.push_back(id);
      }
      for (auto id : idle) CloseConnection(id);
    }
    if (!listening && (connections_.empty() || Clock::now() > *drainEnd)) break;
    if (listening && acceptPausedUntil_ && Clock::now() > *acceptPausedUntil_) {
      acceptPausedUntil_.reset();
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.u64 = 0;
      epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &event);
    }

    // The 50 ms timeout bounds how late a deadline, the end of an accept pause or the drain limit
    // is noticed when no socket is active.
    int n = epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), 50);
    for (int i = 0; i < n; ++i) {
      std::uint64_t key = events[i].data.u64;
      if (key == 0) {
        if (listening) Accept();
        continue;
      }
      if (key == UINT64_MAX) {
        std::uint64_t count = 0;
        // Reading sets the counter back to zero; left unread, it would stay ready and epoll_wait
        // would return at once every time.
        [[maybe_unused]] auto read = ::read(wakeFd_, &count, sizeof count);
        continue;
      }
      auto it = connections_.find(key);
      if (it == connections_.end()) continue;
      Connection& c = *it->second;
      std::uint32_t e = events[i].events;
      if (c.state == Connection::State::Processing) {
        // Nothing is read while the handler runs; a hang-up is noticed when the answer is written.
        Watch(c, 0);
      } else if (c.state == Connection::State::Writing) {
        if (e & (EPOLLOUT | EPOLLERR | EPOLLHUP)) OnWritable(c);
      } else if (e & (EPOLLIN | EPOLLERR | EPOLLHUP | EPOLLRDHUP)) {
        OnReadable(c);
      }
    }

    // Answers from the workers.
    std::deque<Done> done;
    {
      std::lock_guard lock(doneMutex_);
      // Swapping holds the lock just for a moment, so workers can go on queueing answers while
      // these are being sent.
      done.swap(done_);
    }
    for (auto& d : done) {
      auto it = connections_.find(d.id);
      if (it == connections_.end()) continue;
      // During a stop the connection closes after this answer even if its headers, already built
      // by the worker, say keep-alive.
      StartWrite(*it->second, std::move(d.bytes), d.close || stopping_);
    }

    // Deadlines.
    auto now = Clock::now();
    std::vector<std::uint64_t> late;
    for (auto& [id, c] : connections_) {
      if (c->state != Connection::State::Processing && now > c->deadline) late.push_back(id);
    }
    for (auto id : late) {
      auto it = connections_.find(id);
      if (it == connections_.end()) continue;
      Connection& c = *it->second;
      // A half-sent request is told 408; a connection that is idle, stuck in writing or lingering
      // is closed without a word.
      if (c.state == Connection::State::Reading && c.requestBegun) {
        Refuse(c, 408);
      } else {
        CloseConnection(id);
      }
    }
  }
  std::vector<std::uint64_t> rest;
  for (auto& [id, c] : connections_) rest.push_back(id);
  for (auto id : rest) CloseConnection(id);
}

// Takes queued connections until the kernel has no more. After an interrupted or aborted accept it
// simply returns, as the listening socket is reported again while connections wait.
void HttpService::Accept() {
  for (;;) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors (or another failure): the pending connection stays queued and would wake the
      // loop at once again, so accepting pauses for a moment.
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) {
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
        // RunIo() puts the socket back into the epoll set once this time has passed.
        acceptPausedUntil_ = After(0.1);
      }
      return;
    }
    // Over the limit, the client is closed without an answer, and the loop goes on so that the
    // queue still empties.
    if (static_cast<int>(connections_.size()) >= limits_.maxConnections) {
      close(fd);
      continue;
    }
    int yes = 1;
    // Small answers go out at once instead of waiting for earlier data to be acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    auto c = std::make_unique<Connection>();
    c->id = ++nextId_;
    c->fd = fd;
    c->deadline = After(limits_.idleSeconds);
    char host[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET) {
      auto* in = reinterpret_cast<sockaddr_in*>(&peer);
      inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
      c->remotePort = ntohs(in->sin_port);
    } else if (peer.ss_family == AF_INET6) {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&peer);
      inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
      c->remotePort = ntohs(in6->sin6_port);
    }
    c->remoteAddr = host;
    Watch(*c, EPOLLIN | EPOLLRDHUP);
    connections_.emplace(c->id, std::move(c));
  }
}

// Reads until the socket is empty, the client ends its side or the buffer is full, then tries to
// dispatch once with all that arrived.
void HttpService::OnReadable(Connection& c) {
  const std::uint64_t id = c.id;  // `c` may be closed (and gone) by the dispatch below
  char buffer[16384];
  bool ended = false;
  for (;;) {
    ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      if (c.state == Connection::State::Lingering) continue;  // what follows a refusal is dropped
      c.in.append(buffer, static_cast<std::size_t>(n));
      if (!c.requestBegun) {
        c.requestBegun = true;
        // Set at the first byte and not moved by later ones: with a limit of 10 seconds, a client
        // that sends one byte a second is still refused after 10.
        c.deadline = After(limits_.requestSeconds);
      }
      // Never buffer more than one request can be (the parser refuses it on its own terms below).
      if (c.in.size() > limits_.maxHeadBytes + limits_.maxBodyBytes + 4) break;
      continue;
    }
    if (n == 0) ended = true;
    else if (errno == EINTR) continue;
    else if (errno != EAGAIN && errno != EWOULDBLOCK) ended = true;
    break;
  }
  if (c.state == Connection::State::Lingering) {
    if (ended) CloseConnection(id);
    return;
  }
  if (!c.in.empty()) TryDispatch(c);
  if (ended) {
    auto it = connections_.find(id);
    // A client that sent its whole request and then shut its side still gets the answer.
    if (it != connections_.end() && it->second->state == Connection::State::Reading) CloseConnection(id);
  }
}

// Consumes nothing but leading empty lines until a whole request is buffered; with less it returns
// and is called again, from the top, when more bytes arrive. Refuse() may close and free `c`, so
// each refusal must be followed by a return.
void HttpService::TryDispatch(Connection& c) {
  if (c.state != Connection::State::Reading) return;
  // Empty lines before a request line are allowed.
  std::size_t start = 0;
  while (c.in.compare(start, 2, "\r\n") == 0) start += 2;
  if (start > 0) c.in.erase(0, start);
  if (c.in.empty()) return;
  auto headEnd = c.in.find("\r\n\r\n");
  if (headEnd == std::string::npos) {
    if (c.in.size() > limits_.maxHeadBytes) Refuse(c, 431);
    return;
  }
  // The limit is checked here too, because a single read can bring an oversized head together with
  // its end.
  if (headEnd > limits_.maxHeadBytes) {
    Refuse(c, 431);
    return;
  }

  Job job;
  httplib::Request& req = job.request;
  req.remote_addr = c.remoteAddr;
  req.remote_port = c.remotePort;
  auto lineEnd = c.in.find("\r\n");
  std::string line = c.in.substr(0, lineEnd);
  auto sp1 = line.find(' ');
  auto sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
  // Exactly two spaces are required. In "GET /a HTTP/1.1" they are at 3 and 6, so the target is
  // the two characters from 4.
  if (sp1 == std::string::npos || sp2 == std::string::npos || line.find(' ', sp2 + 1) != std::string::npos) {
    Refuse(c, 400);
    return;
  }
  req.method = line.substr(0, sp1);
  req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  req.version = line.substr(sp2 + 1);
  auto query = req.target.find('?');
  // Without a query, npos makes substr take the whole target. The `false` keeps a plus sign in the
  // path as it is.
  req.path = httplib::detail::decode_url(req.target.substr(0, query), false);
  if (query != std::string::npos) httplib::detail::parse_query_text(req.target.substr(query + 1), req.params);
  if (req.version != "HTTP/1.1" && req.version != "HTTP/1.0") {
    Refuse(c, req.version.rfind("HTTP/", 0) == 0 ? 505 : 400);
    return;
  }
  if (req.method.empty() || !std::all_of(req.method.begin(), req.method.end(),
                                          [](unsigned char ch) { return IsTokenChar(ch); })) {
    Refuse(c, 400);
    return;
  }

  std::optional<std::size_t> contentLength;
  std::size_t pos = lineEnd + 2;
  // The last header line ends at headEnd, so after it pos is headEnd + 2 and the loop stops. With
  // no headers at all, lineEnd equals headEnd and the loop does not start.
  while (pos < headEnd + 2) {
    auto end = c.in.find("\r\n", pos);
    std::string header = c.in.substr(pos, end - pos);
    pos = end + 2;
    auto colon = header.find(':');
    if (colon == std::string::npos || colon == 0 ||
        !std::all_of(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(colon),
                     [](unsigned char ch) { return IsTokenChar(ch); })) {
      Refuse(c, 400);
      return;
    }
    std::string name = header.substr(0, colon);
    std::string value = TrimSpaces(header.substr(colon + 1));
    std::string lower = LowerAscii(name);
    if (lower == "content-length") {
      // Eighteen digits fit in 64 bits, so stoull below cannot overflow or throw, and the digit
      // check keeps out the signs that it would accept.
      if (value.empty() || value.size() > 18 ||
          !std::all_of(value.begin(), value.end(), [](unsigned char ch) { return std::isdigit(ch); })) {
        Refuse(c, 400);
        return;
      }
      auto length = static_cast<std::size_t>(std::stoull(value));
      // Repeats of the same length are fine; two different ones leave the end of the body
      // undecided.
      if (contentLength && *contentLength != length) {
        Refuse(c, 400);
        return;
      }
      contentLength = length;
    } else if (lower == "transfer-encoding") {
      // Bodies come with a Content-Length; a chunked body is not read.
      Refuse(c, 411);
      return;
    }
    req.headers.emplace(std::move(name), std::move(value));
  }

  std::size_t bodyLength = contentLength.value_or(0);
  if (bodyLength > limits_.maxBodyBytes) {
    Refuse(c, 413);
    return;
  }
  // The 4 is the blank line's "\r\n\r\n": a head ending at 100 with a 20-byte body needs 124
  // bytes.
  std::size_t total = headEnd + 4 + bodyLength;
  if (c.in.size() < total) {
    // Such a client holds its body back until it gets this interim answer, so without it the
    // request could sit until its deadline.
    if (!c.continueSent && HasToken(req.get_header_value("Expect"), "100-continue")) {
      static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
      [[maybe_unused]] auto sent = send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
      c.continueSent = true;
    }
    return;
  }
  req.body = c.in.substr(headEnd + 4, bodyLength);
  // Whatever follows this request stays in the buffer; OnWritable() picks it up once the answer is
  // out.
  c.in.erase(0, total);
  if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
    httplib::detail::parse_query_text(req.body, req.params);

  std::string connection = req.get_header_value("Connection");
  // HTTP/1.1 keeps the connection unless told to close, and HTTP/1.0 closes unless told to keep
  // it.
  bool keepAlive = req.version == "HTTP/1.1" ? !HasToken(connection, "close") : HasToken(connection, "keep-alive");
  ++c.served;
  // With a limit of 100, the 100th answer on a connection is the one that closes it.
  job.close = !keepAlive || c.served >= limits_.maxRequestsPerConnection;
  job.id = c.id;
  c.state = Connection::State::Processing;
  c.continueSent = false;
  c.requestBegun = false;
  // Not reading while a handler runs keeps answers in request order and leaves further input to
  // the kernel's buffers.
  Watch(c, 0);
  {
    std::lock_guard lock(jobsMutex_);
    jobs_.push_back(std::move(job));
  }
  jobsReady_.notify_one();
}

// Answers on the I/O thread without a worker or a route. The connection closes afterwards, because
// after a bad or unfinished request there is no telling where the next one starts. `c` may be gone
// on return.
void HttpService::Refuse(Connection& c, int status) {
  httplib::Request req;
  // The request line, when there is one, names the path for the log.
  auto lineEnd = c.in.find("\r\n");
  // When no line end was found, npos loses to 4096, so at most that much of the input reaches the
  // log.
  std::string line = c.in.substr(0, std::min<std::size_t>(lineEnd, 4096));
  auto sp1 = line.find(' ');
  if (sp1 != std::string::npos) {
    req.method = line.substr(0, sp1);
    auto sp2 = line.find(' ', sp1 + 1);
    req.target = line.substr(sp1 + 1, sp2 == std::string::npos ? std::string::npos : sp2 - sp1 - 1);
    req.path = httplib::detail::decode_url(req.target.substr(0, req.target.find('?')), false);
  }
  req.remote_addr = c.remoteAddr;
  httplib::Response res;
  res.status = status;
  if (errorHandler_) errorHandler_(req, res);
  LogAnswer(req, res);
  c.in.clear();
  StartWrite(c, Serialise(res, true), true);
}

void HttpService::StartWrite(Connection& c, std::string bytes, bool close) {
  c.out = std::move(bytes);
  c.outPos = 0;
  c.closeAfterWrite = close;
  c.state = Connection::State::Writing;
  c.deadline = After(limits_.writeSeconds);
  // Tries to send straight away; epoll is needed only when the socket cannot take everything.
  OnWritable(c);
}

void HttpService::OnWritable(Connection& c) {
  while (c.outPos < c.out.size()) {
    // A partial send resumes from outPos on the next call. MSG_NOSIGNAL turns a write to a closed
    // peer into an error instead of a SIGPIPE that would end the process.
    ssize_t n = send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
    if (n > 0) {
      c.outPos += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      Watch(c, EPOLLOUT);
      return;
    }
    CloseConnection(c.id);
    return;
  }
  c.out.clear();
  c.outPos = 0;
  if (c.closeAfterWrite) {
    // Let the client read the answer before the connection goes: half-close, then drop what it still
    // sends for a moment, so that unread bytes do not reset the connection under the answer.
    shutdown(c.fd, SHUT_WR);
    c.state = Connection::State::Lingering;
    // Ends the linger even if the client keeps sending or does not close its side.
    c.deadline = After(1.0);
    Watch(c, EPOLLIN | EPOLLRDHUP);
    return;
  }
  c.state = Connection::State::Reading;
  c.deadline = After(limits_.idleSeconds);
  Watch(c, EPOLLIN | EPOLLRDHUP);
  // A request that came right behind the last one may already be in the buffer.
  if (!c.in.empty()) {
    c.requestBegun = true;
    c.deadline = After(limits_.requestSeconds);
    // Needed because epoll does not report bytes that were already read. A refusal in here comes
    // back through StartWrite(), but with closing set, so the nesting ends there.
    TryDispatch(c);
  }
}

// Takes the id by value, as callers may pass the `id` of the very connection that is erased.
// References to that connection are invalid afterwards.
void HttpService::CloseConnection(std::uint64_t id) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  if (it->second->registered) epoll_ctl(epollFd_, EPOLL_CTL_DEL, it->second->fd, nullptr);
  close(it->second->fd);
  connections_.erase(it);
}

void HttpService::RunWorker() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(jobsMutex_);
      jobsReady_.wait(lock, [this] { return workersEnd_ || !jobs_.empty(); });
      // An empty queue here means the end was signalled, so jobs still queued at that point are
      // run before the workers leave.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    httplib::Response res;
    Dispatch(job.request, res);
    // A handler can end the connection by setting this header itself; Serialise() then writes the
    // matching line.
    bool close = job.close || HasToken(res.get_header_value("Connection"), "close");
    Done done{job.id, Serialise(res, close), close};
    {
      std::lock_guard lock(doneMutex_);
      done_.push_back(std::move(done));
    }
    // Without this the answer would wait for the current epoll_wait to time out.
    Wake();
  }
}

void HttpService::Dispatch(httplib::Request& req, httplib::Response& res) {
  // Every request has an id for the log and the answer: the client's X-Request-Id when it is a plain short
  // token, else one of ours (a per-process random prefix and a counter).
  std::string id = req.get_header_value("X-Request-Id");
  bool usable = !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](unsigned char ch) {
    return std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.';
  });
  if (!usable) {
    // An id looks like 1a2b3c4d-7; the atomic counter keeps ids distinct across workers.
    id = requestIdPrefix_ + "-" + std::to_string(nextRequestId_.fetch_add(1) + 1);
    // The headers can hold several values per name, so the unusable ones are removed first for
    // handlers and the log to find the new id.
    req.headers.erase("X-Request-Id");
    req.headers.emplace("X-Request-Id", id);
  }
  const Route* route = nullptr;
  for (const auto& r : routes_) {
    // The captures in req.matches point into req.path, so the path must not change while a handler
    // uses them.
    if (r.method == req.method && std::regex_match(req.path, req.matches, r.pattern)) {
      route = &r;
      break;
    }
  }
  if (route == nullptr) {
    res.status = 404;
  } else {
    try {
      route->handler(req, res);
      // -1 is the library's initial status, so a handler that sets none has succeeded.
      if (res.status == -1) res.status = 200;
    } catch (...) {
      // Starts afresh so that headers or a body set before the exception do not go out with the
      // 500.
      res = httplib::Response();
      res.status = 500;
    }
  }
  // Fills in a body for errors that have none, the 404 above included; a handler's own error text
  // is kept.
  if (res.status >= 400 && res.body.empty() && errorHandler_) errorHandler_(req, res);
  res.set_header("X-Request-Id", id);
  LogAnswer(req, res);
}

// Called from the workers and, for refusals, from the I/O thread, so the logger must cope with
// concurrent calls; the same goes for the error handler.
void HttpService::LogAnswer(const httplib::Request& req, const httplib::Response& res) {
  if (logger_) logger_(req, res);
}

}  // namespace croptangle::server
