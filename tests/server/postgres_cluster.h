// Test helper: a throwaway PostgreSQL cluster (Debian's initdb and pg_ctl) in a scratch folder, listening
// only on a unix socket there, stopped and removed at the end. Under root the cluster runs as the
// "postgres" system user, since PostgreSQL refuses to run as root.
#pragma once

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "server/server_process.h"

namespace croptangle::server::testing {

class PostgresCluster {
 public:
  PostgresCluster() {
    bin_ = FindBinDir();
    if (bin_.empty() || scratch_.path.empty()) {
      problem = "no PostgreSQL server binaries (initdb, pg_ctl) under /usr/lib/postgresql";
      return;
    }
    std::string data = scratch_.File("data");
    std::string user;
    if (geteuid() == 0) {
      passwd* pw = getpwnam("postgres");
      if (pw == nullptr) {
        problem = "running as root and there is no postgres user to run the cluster";
        return;
      }
      chown(scratch_.path.c_str(), pw->pw_uid, pw->pw_gid);
      chmod(scratch_.path.c_str(), 0700);
      user = "postgres";
    }
    const std::string asUser = user.empty() ? "" : "runuser -u " + user + " -- ";
    // Quiet and quick: no fsync for a cluster that lives as long as one test binary.
    if (!Run(asUser + bin_ + "/initdb -A trust -U postgres -N -D '" + data + "'")) {
      problem = "initdb failed";
      return;
    }
    const std::string options = "-c listen_addresses='' -k " + scratch_.path + " -p 5432 -c fsync=off";
    if (!Run(asUser + bin_ + "/pg_ctl -w -t 30 -D '" + data + "' -l '" + scratch_.File("log") + "' -o \"" +
             options + "\" start")) {
      problem = "pg_ctl start failed";
      return;
    }
    stop_ = asUser + bin_ + "/pg_ctl -w -t 30 -D '" + data + "' -m fast stop";
    uri = "postgresql://postgres@/postgres?host=" + scratch_.path + "&port=5432";
  }
  ~PostgresCluster() {
    if (!stop_.empty()) Run(stop_);
  }
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  bool ok() const { return problem.empty(); }

  // A new empty database of the cluster and its address.
  std::string NewDatabase(const std::string& name) {
    if (!ok()) return {};
    std::string asUser = geteuid() == 0 ? "runuser -u postgres -- " : "";
    if (!Run(asUser + bin_ + "/createdb -h " + scratch_.path + " -p 5432 -U postgres " + name)) return {};
    return "postgresql://postgres@/" + name + "?host=" + scratch_.path + "&port=5432";
  }

  std::string uri;      // the cluster's "postgres" database
  std::string problem;  // why there is no cluster; empty when it runs

 private:
  static std::string FindBinDir() {
    std::error_code ec;
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
      if (std::filesystem::exists(entry.path() / "bin" / "pg_ctl", ec)) found.push_back(entry.path() / "bin");
    }
    if (found.empty()) return {};
    std::sort(found.begin(), found.end());
    return found.back().string();
  }
  static bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }

  ScratchDir scratch_;
  std::string bin_;
  std::string stop_;
};

}  // namespace croptangle::server::testing
