// libFuzzer target for the spreadsheet reader: any CSV export is split into cells and turned into the
// records of every table without crashing; a table that reads has one row per record at most.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "design_data/csv_table.h"
#include "design_data/spec_csv.h"
#include "design_data/spec_data.h"

namespace {

using namespace croptangle::design_data;

template <class R>
void Records(const CsvTable& table) {
  auto records = RecordsFromCsv<R>(table, "fuzz");
  if (records && records.value().size() > table.rows.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto table = ParseCsv(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!table) return 0;
  Records<SpecDataVersion>(table.value());
  Records<MapPacketData>(table.value());
  Records<SpecOption>(table.value());
  Records<SpecSkin>(table.value());
  Records<SpecShopProduct>(table.value());
  Records<SpecLocalize>(table.value());
  Records<SpecMission>(table.value());
  Records<SpecFarm>(table.value());
  Records<SpecStarBox>(table.value());
  Records<SpecPickGame>(table.value());
  Records<SpecTargetBonus>(table.value());
  Records<SpecStarPass>(table.value());
  return 0;
}
