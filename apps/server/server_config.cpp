// Loading the local game server's configuration and served tables, and the admin credential check.
#include "server_config.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "design_data/spec_data_json.h"
#include "server/packet_json.h"

namespace croptangle::server {

namespace {

// Turns a JSON file and the environment into a ServerConfig, loads the served tables, and checks
// the admin's Authorization header. The loaders return an error text, empty on success, and write
// their result only at the end, so a failed load leaves the caller's object as it was. The small
// readers above them share one rule: a key that is absent or null keeps its default, and a wrong
// type is an error that names the key.
bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  // An empty file counts as read, with empty text: inserting nothing sets the fail bit of buffer,
  // not of in.
  return !in.bad();
}

template <class R>
std::string ReadList(const nlohmann::json& root, const char* name, std::vector<R>& out) {
  auto it = root.find(name);
  if (it == root.end() || it->is_null()) return {};
  if (!it->is_array()) return std::string(name) + ": expected an array";
  // A list in the file replaces the default entries instead of adding to them, so [] empties it.
  out.clear();
  for (std::size_t i = 0; i < it->size(); ++i) {
    auto item = PacketFromJsonValue<R>((*it)[i]);
    // A bad third entry of xpromo is reported as "xpromo[2]: " and the parser's reason.
    if (!item) return std::string(name) + "[" + std::to_string(i) + "]: " + item.error();
    out.push_back(std::move(item).value());
  }
  return {};
}

std::string ReadString(const nlohmann::json& root, const char* name, std::string& out) {
  auto it = root.find(name);
  if (it == root.end() || it->is_null()) return {};
  if (!it->is_string()) return std::string(name) + ": expected a string";
  out = it->get<std::string>();
  return {};
}

// Takes whole numbers and fractions alike; 0 is allowed and anything below it is refused.
std::string ReadNumber(const nlohmann::json& root, const char* name, double& out) {
  auto it = root.find(name);
  if (it == root.end() || it->is_null()) return {};
  if (!it->is_number() || it->get<double>() < 0) return std::string(name) + ": expected a number from 0";
  out = it->get<double>();
  return {};
}

// A variable that is set but empty counts as unset, so it cannot blank a value from the file.
void FromEnvironment(const char* name, std::string& out) {
  if (const char* value = std::getenv(name); value != nullptr && *value != '\0') out = value;
}

}  // namespace

std::string LoadServerConfig(const std::string& path, ServerConfig& out) {
  ServerConfig config;
  if (!path.empty()) {
    std::string text;
    if (!ReadFile(path, text)) return "cannot read the configuration file " + path;
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // line catches.
    auto root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return path + ": expected one JSON object";
    // The braced list runs every reader, in the order written, before the loop starts; the first
    // error in that order is the one returned.
    for (const auto& error :
         {ReadList(root, "mobileVersion", config.mobileVersion), ReadList(root, "xpromo", config.xpromo),
          ReadString(root, "adminToken", config.adminToken),
          ReadString(root, "collectorToken", config.collectorToken),
          ReadString(root, "xpromoPictureDir", config.xpromoPictureDir),
          ReadString(root, "database", config.database), ReadNumber(root, "reportsPerSecond", config.reportsPerSecond),
          ReadNumber(root, "reportBurst", config.reportBurst),
          ReadNumber(root, "signInPerSecond", config.signInPerSecond),
          ReadNumber(root, "signInBurst", config.signInBurst)}) {
      if (!error.empty()) return path + ": " + error;
    }
    // A relative picture folder is taken from the configuration file's folder, not the working
    // one: "pics" in "conf/server.json" becomes "conf/pics".
    if (!config.xpromoPictureDir.empty() && std::filesystem::path(config.xpromoPictureDir).is_relative())
      config.xpromoPictureDir = (std::filesystem::path(path).parent_path() / config.xpromoPictureDir).string();
  }
  // Applied after the file so that the environment wins, and also when no file was given.
  FromEnvironment("CROPTANGLE_ADMIN_TOKEN", config.adminToken);
  FromEnvironment("CROPTANGLE_COLLECTOR_TOKEN", config.collectorToken);
  FromEnvironment("CROPTANGLE_SERVER_DATABASE", config.database);
  out = std::move(config);
  return {};
}

std::string LoadServedTables(const std::string& path, bool missingIsEmpty, design_data::SpecData& out) {
  std::error_code ec;
  // The error_code form does not throw; a path whose lookup fails counts as missing.
  if (!std::filesystem::exists(path, ec)) {
    if (!missingIsEmpty) return "the table file " + path + " does not exist";
    out = design_data::SpecData{};
    return {};
  }
  std::string text;
  if (!ReadFile(path, text)) return "cannot read the table file " + path;
  auto tables = design_data::ParseSpecDataJson(text);
  if (!tables) return path + ": " + tables.error();
  out = std::move(tables).value();
  return {};
}

bool ConstantTimeEquals(const std::string& a, const std::string& b) {
  // Every byte of the longer text is looked at, so the time tells nothing about the first difference.
  std::size_t n = std::max(a.size(), b.size());
  // Unequal lengths must set a bit here: the shorter text is padded with zero bytes below, so "a"
  // and "a" followed by a zero byte would otherwise match.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    // Differences are gathered with OR and never end the loop early.
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

bool AdminAuthorized(const std::string& authorizationHeader, const std::string& adminToken) {
  constexpr std::string_view kScheme = "Bearer ";
  // Without this, a header of just "Bearer " would match an unset token, since both sides would be
  // empty.
  if (adminToken.empty()) return false;
  // The scheme must match exactly, capital letter and single space included; the size check also
  // keeps the substr below within range.
  if (authorizationHeader.size() < kScheme.size() ||
      authorizationHeader.compare(0, kScheme.size(), kScheme) != 0) {
    return false;
  }
  return ConstantTimeEquals(authorizationHeader.substr(kScheme.size()), adminToken);
}

}  // namespace croptangle::server
