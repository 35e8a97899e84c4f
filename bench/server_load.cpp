// Load benchmark of croptangle-server on loopback: keep-alive clients of our own send "game/end" reports
// and "/ping" probes, bounded by count and time, and the rates, latencies and their ratio are printed with
// the goals. Usage: bench_server_load [--server PATH] [--db FILE|postgresql://...] [--instances N]
//                                     [--clients N] [--seconds S]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The port stays 0 when no listening line was read, which main takes as a failed start.
struct Server {
  pid_t pid = -1;
  int port = 0;
};

// Forks the server with its stdout on a pipe. Port 0 lets the system choose a free port, so
// several instances can run side by side, and the first output line tells which one it was.
Server StartServer(const std::string& binary, const std::string& db, const std::string& table) {
  int out[2];
  if (pipe(out) != 0) return {};
  Server s;
  s.pid = fork();
  if (s.pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(binary.c_str(), binary.c_str(), "--host", "127.0.0.1", "--port", "0", "--threads", "16", "--db",
          db.c_str(), "--table", table.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. The parent then reads end of file instead of a line, and the
    // port stays 0.
    _exit(127);
  }
  // Without this the parent would hold a write end itself, and the reads below would never see end
  // of file if the child died.
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  // The prefix is 13 characters long, so the number starts at offset 13, and atoi stops at the
  // first character after its digits.
  if (line.rfind("{\"listening\":", 0) == 0) s.port = std::atoi(line.c_str() + 13);
  // Keep reading the request log so that the server never blocks on a full pipe.
  std::thread([fd = out[0]] {
    char buffer[65536];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    // The detached thread owns the read end and closes it once the server's side is gone.
    close(fd);
  }).detach();
  return s;
}

// One kept-alive connection: sends a request and reads its whole answer.
class Client {
 public:
  explicit Client(int port) : port_(port) {}
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  // The answer's status, 0 when the exchange failed.
  int Exchange(const std::string& request, std::string* body = nullptr) {
    // A kept-alive connection may have been closed since the last answer, so a failed exchange is
    // tried once more on a new one. The request can therefore be sent twice, and the caller's
    // latency covers both tries.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (fd_ < 0 && !Connect()) return 0;
      // A short send counts as a failure; MSG_NOSIGNAL turns a broken connection into an error
      // return.
      if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        int status = ReadAnswer(body);
        if (status > 0) return status;
      }
      close(fd_);
      fd_ = -1;
    }
    return 0;
  }

 private:
  bool Connect() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int yes = 1;
    // Small requests go out at once instead of being held back by Nagle's algorithm, which would
    // distort the latencies.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
      return false;
    }
    // Bytes left from the old connection must not be read as the start of the next answer.
    buffer_.clear();
    return true;
  }
  // Collects bytes in buffer_ until the headers and the whole body are there. Returns 0 when the
  // connection ends or fails first, which makes Exchange reconnect.
  int ReadAnswer(std::string* body) {
    for (;;) {
      auto end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        auto lengthAt = buffer_.find("Content-Length: ");
        // A match beyond the header end lies in the body and is ignored; a missing header gives
        // npos, hence length 0.
        std::size_t length = lengthAt < end ? std::strtoul(buffer_.c_str() + lengthAt + 16, nullptr, 10) : 0;
        // The 4 is the blank line: headers ending at 60 with a body of 20 need 84 bytes.
        if (buffer_.size() >= end + 4 + length) {
          // The status follows the 9 characters of "HTTP/1.1 ".
          int status = std::atoi(buffer_.c_str() + 9);
          bool close = buffer_.find("Connection: close") < end;
          if (body) *body = buffer_.substr(end + 4, length);
          // Anything beyond this answer is kept for the next call.
          buffer_.erase(0, end + 4 + length);
          if (close) {
            ::close(fd_);
            fd_ = -1;
          }
          return status;
        }
      }
      char chunk[16384];
      ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return 0;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  int port_;
  int fd_ = -1;
  std::string buffer_;
};

std::string Post(const std::string& path, const std::string& body) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A plain text search for compact JSON: no space may follow the colon, and escaped quotes are not
// handled. For {"uid":12,...} the match at 1 moves to 7 and yields 12; a missing name yields an
// empty string.
std::string Field(const std::string& json, const std::string& name) {
  auto at = json.find("\"" + name + "\":");
  if (at == std::string::npos) return {};
  at += name.size() + 3;
  if (json[at] == '"') return json.substr(at + 1, json.find('"', at + 1) - at - 1);
  return json.substr(at, json.find_first_of(",}", at) - at);
}

struct Figures {
  double rate = 0;
  double p50 = 0, p99 = 0, worst = 0;
  long failed = 0;
};

// `clients` threads, each on its own connection, send their requests for `seconds` (at most `perClient`).
Figures Run(const std::vector<int>& ports, int clients, double seconds, long perClient,
            const std::vector<std::string>& requests) {
  // Sized before the threads start, so each can append to its own list without a lock.
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
  std::atomic<long> failed{0};
  std::vector<std::thread> threads;
  auto start = Clock::now();
  auto stop = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&, i] {
      Client client(ports[static_cast<std::size_t>(i) % ports.size()]);
      const std::string& request = requests[static_cast<std::size_t>(i) % requests.size()];
      // The time is checked only between requests, so the last one may end after `stop`; the rate
      // uses the time measured after the joins.
      for (long n = 0; n < perClient && Clock::now() < stop; ++n) {
        auto t0 = Clock::now();
        int status = client.Exchange(request);
        // Failed exchanges are recorded too, so they count in the rate and the percentiles.
        latencies[static_cast<std::size_t>(i)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (status != 200) ++failed;
      }
    });
  }
  for (auto& t : threads) t.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  Figures f;
  if (all.empty()) return f;
  f.rate = static_cast<double>(all.size()) / elapsed;
  f.p50 = all[all.size() / 2];
  // With 1000 samples this is index 990 of the sorted list.
  f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  f.worst = all.back();
  f.failed = failed;
  return f;
}

void Print(const char* what, int clients, const Figures& f) {
  std::printf("%-10s %3d clients: %9.0f req/s  p50 %6.2f ms  p99 %6.2f ms  worst %7.2f ms  failed %ld\n", what,
              clients, f.rate, f.p50, f.p99, f.worst, f.failed);
}

}  // namespace

int main(int argc, char** argv) {
  std::string self = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  std::string binary = self + "/croptangle-server";
  std::string db;
  int instances = 1, clients = 16;
  double seconds = 3;
  // Options are read in pairs; a last option without a value and unknown names are skipped.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--server") binary = argv[i + 1];
    if (a == "--db") db = argv[i + 1];
    // atoi gives 0 for text that is no number; at least one instance is needed, as ports[0] is
    // used below.
    if (a == "--instances") instances = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--clients") clients = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--seconds") seconds = std::atof(argv[i + 1]);
  }
  std::string scratch = std::filesystem::temp_directory_path() / ("croptangle-load-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  if (db.empty()) db = scratch + "/load.sqlite";
  signal(SIGPIPE, SIG_IGN);

  std::vector<Server> servers;
  std::vector<int> ports;
  for (int i = 0; i < instances; ++i) {
    servers.push_back(StartServer(binary, db, scratch + "/none.json"));
    if (servers.back().port <= 0) {
      std::fprintf(stderr, "bench_server_load: %s did not start\n", binary.c_str());
      return 1;
    }
    ports.push_back(servers.back().port);
  }
  // One device per client, logged in once; their reports carry uid and secret.
  std::vector<std::string> reports;
  for (int i = 0; i < clients; ++i) {
    Client client(ports[0]);
    std::string answer;
    // The process id keeps device names of separate runs apart when they share one database.
    std::string device = "load-" + std::to_string(getpid()) + "-" + std::to_string(i);
    if (client.Exchange(Post("/login/", "{\"deviceId\":\"" + device + "\"}"), &answer) != 200) {
      std::fprintf(stderr, "bench_server_load: login failed: %s\n", answer.c_str());
      return 1;
    }
    reports.push_back(Post("/game/end/", "{\"uid\":" + Field(answer, "uid") + ",\"deviceId\":\"" + device +
                                             "\",\"deviceSecret\":\"" + Field(answer, "deviceSecret") +
                                             "\",\"level\":7,\"status\":1,\"stars\":3,\"clearTime\":41}"));
  }
  const std::vector<std::string> ping = {"GET /ping/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"};
  constexpr long kPerClient = 200000;
  std::printf("croptangle-server load, %s, %d instance(s), %.0f s per run, loopback, keep-alive\n",
              db.rfind("postgres", 0) == 0 ? "PostgreSQL" : "SQLite", instances, seconds);
  Figures pingFigures = Run(ports, clients, seconds, kPerClient, ping);
  Print("/ping", clients, pingFigures);
  Figures one = Run(ports, 1, seconds, kPerClient, reports);
  Print("game/end", 1, one);
  Figures many = Run(ports, clients, seconds, kPerClient, reports);
  Print("game/end", clients, many);
  double ratio = pingFigures.rate > 0 ? many.rate / pingFigures.rate : 0;
  std::printf("game/end at %d clients: %.1f%% of /ping's rate (goal with SQLite: at least 50%%), p99 %.2f ms "
              "(goal: at most 10 ms)\n",
              clients, 100 * ratio, many.p99);
  for (auto& s : servers) {
    // Each server is waited for before the scratch directory, which holds the default database, is
    // removed.
    kill(s.pid, SIGTERM);
    waitpid(s.pid, nullptr, 0);
  }
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  return 0;
}
