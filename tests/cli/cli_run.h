// Runs croptangle-cli (from CROPTANGLE_BIN_DIR) as a subprocess with a given standard input.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace croptangle::cli_tests {

struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;

  std::vector<nlohmann::json> Lines() const {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A path below the source tree: from CROPTANGLE_SOURCE_DIR when the environment has it, otherwise from
// the assets folder the build was configured with.
inline std::string SourcePath(const std::string& relative) {
  if (const char* dir = std::getenv("CROPTANGLE_SOURCE_DIR")) return std::string(dir) + "/" + relative;
  return std::string(CROPTANGLE_ASSETS_DIR) + "/../" + relative;
}

// `args` are passed one by one, shell-quoted.
inline CliResult RunCli(const std::vector<std::string>& args, const std::string& input = "") {
  const char* bin = std::getenv("CROPTANGLE_BIN_DIR");
  EXPECT_NE(bin, nullptr) << "CROPTANGLE_BIN_DIR is not set";
  const std::string dir = ::testing::TempDir();
  static int counter = 0;
  const std::string base = dir + "/cli_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  {
    std::ofstream in(base + ".in", std::ios::binary);
    in << input;
  }
  std::string command = Quote(std::string(bin ? bin : ".") + "/croptangle-cli");
  for (const std::string& a : args) command += " " + Quote(a);
  command += " < " + Quote(base + ".in") + " > " + Quote(base + ".out") + " 2> " + Quote(base + ".err");
  const int status = std::system(command.c_str());
  CliResult r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadAll(base + ".out");
  r.err = ReadAll(base + ".err");
  std::remove((base + ".in").c_str());
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return r;
}

}  // namespace croptangle::cli_tests
