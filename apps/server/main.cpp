// croptangle-server: the game server, level store, event collector and saved games, over SQLite or PostgreSQL.
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>

#include <CLI/CLI.hpp>

#include "cloud_save_service.h"
#include "game_server.h"

namespace {

#ifndef CROPTANGLE_ASSETS_DIR
#define CROPTANGLE_ASSETS_DIR "assets"
#endif

// Runs the server process from its command line to its exit code. Options start from the defaults
// here, the command line overrides them, and the configuration may then name the store if --db was
// not given. The store is opened next, and an earlier saved-games file is taken into it, before
// the migrate subcommand exits or the tables are loaded. The server then listens on the main
// thread while a second thread waits for the stop signal. Setup errors end with 2, a failure to
// bind or listen with 1.
struct Options {
  std::string host = "127.0.0.1";
  int port = 7780;
  std::string db = "croptangle-server.sqlite";
  std::string table = std::string(CROPTANGLE_ASSETS_DIR) + "/spec_data.json";
  std::string config;
  // Empty means that main derives the name from db, except for ":memory:", which gets no
  // saved-games file.
  std::string cloudDb;
  int threads = 8;
  int dbConnections = 8;
  double requestTimeout = 5.0;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace croptangle::server;
  Options options;
  CLI::App app{
      "croptangle-server: the game server, level store and event collector for local play and tests"};
  app.add_option("--host", options.host, "address to listen on")->capture_default_str();
  app.add_option("--port", options.port, "port to listen on; 0 picks a free port")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  // The option is kept because its count() later tells a --db that was typed from the default
  // text, which look the same in options.db.
  auto* dbOption =
      app.add_option("--db", options.db,
                     "the store: an SQLite file (made on first use) or a postgresql:// address; the schema is "
                     "migrated at start")
          ->capture_default_str();
  app.add_option("--db-connections", options.dbConnections, "PostgreSQL connections in the pool")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();
  app.add_option("--cloud-db", options.cloudDb,
                 "saved-games file of an earlier server, taken into the store at start (default: beside --db, "
                 "ending -cloud.sqlite)");
  app.add_option("--table", options.table, "table file to serve (JSON); a missing file serves no tables")
      ->capture_default_str();
  app.add_option("--config", options.config,
                 "configuration file (JSON: mobileVersion, xpromo, adminToken, collectorToken)");
  app.add_option("--threads", options.threads, "worker threads")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  app.add_option("--request-timeout", options.requestTimeout,
                 "seconds a client has to send a whole request (headers and body)")
      ->check(CLI::Range(0.1, 600.0))
      ->capture_default_str();
  auto* migrate = app.add_subcommand("migrate", "bring the store's schema to this build's version and exit");
  // Lets the main options follow the subcommand too, as in "migrate --db other.sqlite".
  migrate->fallthrough();
  // The macro returns from main by itself on a parse error and for --help, so nothing below runs
  // then.
  CLI11_PARSE(app, argc, argv);

  ServerConfig config;
  if (auto error = LoadServerConfig(options.config, config); !error.empty()) {
    std::fprintf(stderr, "croptangle-server: %s\n", error.c_str());
    return 2;
  }
  // The configuration's store unless --db was given.
  if (dbOption->count() == 0 && !config.database.empty()) options.db = config.database;
  std::string storeError;
  auto store = OpenServerStore(options.db, options.dbConnections, storeError);
  if (!store) {
    std::fprintf(stderr, "croptangle-server: %s\n", storeError.c_str());
    return 2;
  }
  // The saved games are in the store. Earlier servers kept them in a file of their own beside an SQLite
  // store (or in the working folder beside a PostgreSQL one): one left there is taken into the store once.
  if (options.cloudDb.empty() && options.db != ":memory:") {
    if (IsPostgresAddress(options.db)) {
      options.cloudDb = "croptangle-server-cloud.sqlite";
    } else {
      // "croptangle-server.sqlite" gives "croptangle-server-cloud.sqlite". The name is cut at the
      // last ".sqlite" and loses whatever follows it; a name without it is kept whole, so
      // "data.db" gives "data.db-cloud.sqlite".
      const auto dot = options.db.rfind(".sqlite");
      options.cloudDb = (dot == std::string::npos ? options.db : options.db.substr(0, dot)) + "-cloud.sqlite";
    }
  }
  // A --cloud-db equal to --db is skipped, as the store must not be imported into itself.
  if (!options.cloudDb.empty() && options.cloudDb != options.db) {
    auto imported = ImportCloudFile(options.cloudDb, *store);
    if (!imported.error.empty()) {
      std::fprintf(stderr, "croptangle-server: %s\n", imported.error.c_str());
      return 2;
    }
    // Conflicts alone also bring this message, with 0 accounts, so that the file's new name is
    // still reported.
    if (imported.accounts + imported.conflicts > 0) {
      std::fprintf(stderr,
                   "croptangle-server: took %d saved-games accounts, %d slots and %d sessions from %s into the "
                   "store (the file is now %s.imported)\n",
                   imported.accounts, imported.slots, imported.sessions, options.cloudDb.c_str(),
                   options.cloudDb.c_str());
    }
    if (imported.conflicts > 0) {
      std::fprintf(stderr,
                   "croptangle-server: %d saved-games accounts of %s were left out: the store has those names "
                   "with other passwords\n",
                   imported.conflicts, options.cloudDb.c_str());
    }
  }
  // The schema and the import are done by now, so the subcommand only prints the version as JSON
  // on stdout; errors go to stderr.
  if (migrate->parsed()) {
    std::printf("{\"schemaVersion\":%d}\n", store->SchemaVersion());
    return 0;
  }
  croptangle::design_data::SpecData tables;
  if (auto error = LoadServedTables(options.table, /*missingIsEmpty=*/true, tables); !error.empty()) {
    std::fprintf(stderr, "croptangle-server: %s\n", error.c_str());
    return 2;
  }
  // A missing table file arrives here as empty tables and gets only a warning, while one that
  // cannot be read or parsed has already ended the program.
  if (tables.specDataVersion.empty()) {
    std::fprintf(stderr, "croptangle-server: no tables to serve from %s\n", options.table.c_str());
  }
  if (config.adminToken.empty()) {
    std::fprintf(stderr,
                 "croptangle-server: no admin token configured; the admin endpoints refuse all requests\n");
  }

  // SIGINT and SIGTERM stop the server from a thread of their own, outside any signal handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Must come before any thread is started: new threads inherit the mask, and a thread without it
  // could take the signal with its default action and end the process at once. sigwait below also
  // needs the signals blocked.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A write to a socket whose client has gone then fails with an error instead of killing the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  // Every client connection is a descriptor: take what the system allows.
  rlimit files{};
  // Raises the soft limit to the hard one. A failure is ignored, and the server runs with the
  // limit it had.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  GameServerLimits limits;
  limits.workers = options.threads;
  limits.requestSeconds = options.requestTimeout;
  // Copied out first, because the next line moves config away.
  const double signInPerSecond = config.signInPerSecond, signInBurst = config.signInBurst;
  GameServer server(*store, std::move(config), std::move(tables), stdout, limits);
  CloudSaveService cloud(*store, signInPerSecond, signInBurst);
  cloud.Register(server.Routes());
  int port = server.Bind(options.host, options.port);
  if (port <= 0) {
    std::fprintf(stderr, "croptangle-server: cannot listen on %s:%d\n", options.host.c_str(), options.port);
    return 1;
  }
  // Logs the bound port rather than the option, since with --port 0 the number is known only after
  // Bind.
  server.WriteLogLine("{\"listening\":" + std::to_string(port) + "}");

  // sigwait takes the signal in an ordinary thread, so Stop() may lock and allocate, which a
  // signal handler must not do.
  std::thread stopper([&server, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
  });
  bool ok = server.Listen();
  // Wake the stopper when the server ended on its own.
  kill(getpid(), SIGTERM);
  // The join is required, as destroying a joinable std::thread terminates the program. If the
  // stopper had already taken a signal, the extra SIGTERM just stays pending, blocked in every
  // thread.
  stopper.join();
  return ok ? 0 : 1;
}
