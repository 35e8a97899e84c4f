// One row of the version list: a table's name, its sheet id in the published spreadsheet and its version.
#pragma once

#include <cstdint>
#include <string>

namespace croptangle::design_data {

struct SpecDataVersion {
  std::string table_name;
  std::string table_gid;           // only the spreadsheet refresh reads it
  std::int32_t table_version = 0;  // larger is newer
  friend bool operator==(const SpecDataVersion&, const SpecDataVersion&) = default;
};

}  // namespace croptangle::design_data
