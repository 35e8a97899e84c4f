// The CSV reader and the mapping of sheet columns to record fields.
#include <gtest/gtest.h>

#include "design_data/csv_table.h"
#include "design_data/spec_csv.h"

namespace croptangle::design_data {
namespace {

using CsvRows = std::vector<std::vector<std::string>>;

TEST(CsvTest, ReadsQuotedFieldsEscapesAndLineBreaks) {
  struct Case {
    const char* text;
    std::vector<std::string> header;
    CsvRows rows;
  };
  // A final line break adds no row, and a missing one loses none. The three bytes EF BB BF at the
  // start are a UTF-8 byte order mark and must not end up in the first column name. Within quotes
  // a doubled quote stands for one, and line breaks stay as written, CRLF included. A line holding
  // just a pair of quotes is a row with one empty field.
  for (const auto& c : {
           Case{"a,b\n1,2\n", {"a", "b"}, {{"1", "2"}}},
           Case{"a,b\r\n1,2\r\n3,4", {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
           Case{"\xEF\xBB\xBFkey,kr\nx,y", {"key", "kr"}, {{"x", "y"}}},
           Case{"k,t\nA,\"Hello, \"\"you\"\"\"\n", {"k", "t"}, {{"A", "Hello, \"you\""}}},
           Case{"k,t\nA,\"two\nlines\"\nB,plain", {"k", "t"}, {{"A", "two\nlines"}, {"B", "plain"}}},
           Case{"k,t\nA,\"crlf\r\ninside\"", {"k", "t"}, {{"A", "crlf\r\ninside"}}},
           Case{"a,b,c\n,,\nx,,", {"a", "b", "c"}, {{"", "", ""}, {"x", "", ""}}},
           Case{"a\n\"\"\n", {"a"}, {{""}}},
           Case{"", {}, {}},
       }) {
    auto table = ParseCsv(c.text);
    ASSERT_TRUE(table) << c.text << ": " << table.error();
    EXPECT_EQ(table.value().header, c.header) << c.text;
    EXPECT_EQ(table.value().rows, c.rows) << c.text;
  }
}

TEST(CsvTest, RefusesBrokenQuotesAndNamesTheLine) {
  auto open = ParseCsv("a,b\n1,2\n3,\"never closed\n4,5");
  ASSERT_FALSE(open);
  EXPECT_NE(open.error().find("line 3"), std::string::npos) << open.error();
  // After a closing quote only a comma or the end of the line may follow.
  auto junk = ParseCsv("a,b\n\"x\"y,2");
  ASSERT_FALSE(junk);
  EXPECT_NE(junk.error().find("line 2"), std::string::npos) << junk.error();
}

TEST(SpecCsvTest, ColumnsFillFieldsOfTheSameName) {
  CsvTable table;
  // Names are matched after trimming, so " gid " fills gid. The unknown column extra is ignored,
  // and the order of columns doesn't matter.
  table.header = {"extra", " gid ", "maps", "id", "rewardCoin", "gid"};
  // The cell " 500 " is trimmed before it is read as an integer. The 99 under the second gid
  // column is dropped.
  table.rows = {{"ignored", "3", "1|-1|||", "0", " 500 ", "99"},
                {"", "", "", "", "", ""},  // a blank row: skipped
                {"x", "4", "a,b", "", "", ""}};
  auto rows = RecordsFromCsv<MapPacketData>(table, "map");
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows.value().size(), 2u);
  EXPECT_EQ(rows.value()[0].gid, 3);  // the first of two columns named gid
  EXPECT_EQ(rows.value()[0].rewardCoin, 500);
  EXPECT_EQ(rows.value()[0].maps, "1|-1|||");
  EXPECT_EQ(rows.value()[1].rewardCoin, 0);  // blank cell keeps the default
  EXPECT_EQ(rows.value()[1].maps, "a,b");
  EXPECT_EQ(rows.value()[1].size, 0);  // no such column

  CsvTable shortRow;
  shortRow.header = {"table_name", "table_gid", "table_version"};
  shortRow.rows = {{"farm", "12"}};
  auto versions = RecordsFromCsv<SpecDataVersion>(shortRow, "version");
  ASSERT_TRUE(versions);
  // The row is one cell shorter than the header, and the missing table_version keeps its default 0
  // just as a blank cell does.
  EXPECT_EQ(versions.value()[0], (SpecDataVersion{"farm", "12", 0}));
}

TEST(SpecCsvTest, AnUnreadableIntegerIsAnErrorNamingSheetRowAndColumn) {
  CsvTable table;
  table.header = {"id", "goalAmount"};
  table.rows = {{"1", "10"}, {"2", "twenty"}};
  auto rows = RecordsFromCsv<SpecStarPass>(table, "starpass");
  ASSERT_FALSE(rows);
  // Rows are counted as in the sheet, with the header as row 1, so the second data row is row 3.
  // One bad cell fails the whole read, and the good row before it isn't returned.
  EXPECT_EQ(rows.error(), "sheet starpass row 3 column goalAmount: \"twenty\" is not an integer");
}

}  // namespace
}  // namespace croptangle::design_data
