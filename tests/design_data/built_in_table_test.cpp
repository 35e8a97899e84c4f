// The shipped table data reads under the table rules: the built-in file, or the content files it is made of
// while it does not exist yet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "design_data/spec_data_json.h"
#include "design_data/spec_tables.h"

namespace croptangle::design_data {
namespace {

namespace fs = std::filesystem;

// An environment variable that is set and not empty wins over the path compiled in, so the same
// test binary can run against another source tree.
fs::path AssetsDir() {
  const char* dir = std::getenv("CROPTANGLE_SOURCE_DIR");
  return dir && *dir ? fs::path(dir) / "assets" : fs::path(CROPTANGLE_ASSETS_DIR);
}

// The false turns off exceptions: a missing, empty or malformed file gives a discarded value, and
// it is left to the reader that receives it to report the error under the file's name.
nlohmann::json ReadJson(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return nlohmann::json::parse(text, nullptr, false);
}

TEST(BuiltInTableTest, TheShippedTablesRead) {
  fs::path builtIn = AssetsDir() / "spec_data.json";
  if (fs::exists(builtIn)) {
    auto data = ReadSpecDataFile(builtIn);
    // Stops the test on failure, because the rows below can be reached only through a successful
    // result.
    ASSERT_TRUE(data) << data.error();
    for (const auto& row : data.value().specDataVersion) {
      EXPECT_TRUE(IsSpecTableName(row.table_name))
          << "version row \"" << row.table_name << "\" names no table";
    }
    // Once the built-in file exists it is the only thing checked; the content files are not read
    // then.
    return;
  }
  fs::path content = AssetsDir() / "content";
  if (!fs::exists(content)) GTEST_SKIP() << "neither the built-in file nor the content files exist yet";
  // Each content file is checked only if it is there, and with EXPECT, so one bad file doesn't
  // hide errors in the next.
  if (fs::exists(content / "localize.json")) {
    auto rows = RecordsFromJson<SpecLocalize>(ReadJson(content / "localize.json"), "localize.json");
    EXPECT_TRUE(rows) << rows.error();
  }
  if (fs::exists(content / "options.json")) {
    auto rows = RecordsFromJson<SpecOption>(ReadJson(content / "options.json"), "options.json");
    EXPECT_TRUE(rows) << rows.error();
  }
  if (fs::exists(content / "tables.json")) {
    auto tables = SpecDataFromJson(ReadJson(content / "tables.json"));
    EXPECT_TRUE(tables) << tables.error();
  }
}

}  // namespace
}  // namespace croptangle::design_data
