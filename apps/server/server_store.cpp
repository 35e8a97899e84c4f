// Opening the server store: the back end is chosen by the form of the address.
#include "server_store.h"

#include "postgres_server_store.h"
#include "sqlite_server_store.h"

namespace croptangle::server {

bool IsPostgresAddress(const std::string& where) {
  return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

std::unique_ptr<ServerStore> OpenServerStore(const std::string& where, int connections, std::string& error) {
  if (IsPostgresAddress(where)) {
    auto store = std::make_unique<PostgresServerStore>();
    error = store->Open(where, connections);
    if (!error.empty()) return nullptr;
    return store;
  }
  auto store = std::make_unique<SqliteServerStore>();
  error = store->Open(where);
  if (!error.empty()) return nullptr;
  return store;
}

}  // namespace croptangle::server
