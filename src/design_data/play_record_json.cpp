// Play records as JSON: writing, reading with version and member checks, and the files.
#include "design_data/play_record_json.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace croptangle::design_data {

namespace {

using Json = nlohmann::ordered_json;
using puzzle::GameItemType;
using puzzle::PlayInput;
using puzzle::PlayRecord;
using puzzle::PlayRecordFinal;
using puzzle::PlayTuning;
using puzzle::TrayFlightRule;

// The reader does not call this function: PlayRecordFromJson spells the same six words in its own
// chain of comparisons. A new kind, or a changed word, has to be entered in both places, or files
// written here are refused there as an unknown input.
const char* InputName(PlayInput::Kind kind) {
  switch (kind) {
    case PlayInput::Kind::Tap:
      return "tap";
    case PlayInput::Kind::Over:
      return "over";
    case PlayInput::Kind::Item:
      return "item";
    case PlayInput::Kind::Revive:
      return "revive";
    case PlayInput::Kind::Pause:
      return "pause";
    case PlayInput::Kind::Resume:
      return "resume";
  }
  return "";
}

// Serves both directions, as the reader finds an item by comparing its text with the names given
// here. A type without a case yields an empty name, which the reader refuses, so a new item needs
// a case here and a place in the reader's list of types.
const char* ItemName(GameItemType type) {
  switch (type) {
    case GameItemType::UNDO:
      return "undo";
    case GameItemType::HINT:
      return "hint";
    case GameItemType::SHUFFLE:
      return "shuffle";
    case GameItemType::STOCK_OVER:
      return "stock_over";
    default:
      return "";
  }
}

// The array's length N is part of the format: GetList refuses a list of any other length.
template <std::size_t N>
Json IntList(const std::array<int, N>& a) {
  Json out = Json::array();
  for (int v : a) out.push_back(v);
  return out;
}

// Reads member `key` of `j` into `out`; a failure names the member.
struct Reader {
  // The first failure stays here and turns every later Get or GetList into a no-op. A caller can
  // therefore read many members in a row, ignore the results and test `error` once, and the
  // message names the first member that went wrong.
  std::string error;

  // On failure `out` keeps its former value. Members nobody asks for are ignored, so extra ones in
  // a file do no harm.
  template <class T>
  bool Get(const Json& j, const char* key, T& out, const std::string& where) {
    if (!error.empty()) return false;
    // On a value that is not an object, find returns end(). A "level" that is a plain number is
    // thus reported as lacking its "id".
    auto it = j.find(key);
    if (it == j.end()) {
      error = where + ": the member \"" + key + "\" is missing";
      return false;
    }
    // The library reports a wrong type by throwing; the exception ends here and becomes a message
    // like the others.
    try {
      out = it->template get<T>();
    } catch (const nlohmann::json::exception&) {
      error = where + ": the member \"" + key + "\" has the wrong type";
      return false;
    }
    return true;
  }

  // Goes through a vector so that the length can be compared before anything is copied: with N =
  // 3, a list of 2 or of 4 numbers fails and `out` stays untouched.
  template <std::size_t N>
  bool GetList(const Json& j, const char* key, std::array<int, N>& out, const std::string& where) {
    std::vector<int> v;
    if (!Get(j, key, v, where)) return false;
    if (v.size() != N) {
      error = where + ": \"" + key + "\" needs " + std::to_string(N) + " numbers";
      return false;
    }
    for (std::size_t i = 0; i < N; ++i) out[i] = v[i];
    return true;
  }
};

}  // namespace

// The member names and nesting must match what PlayRecordFromJson asks for, since it requires each
// member written here. The ordered JSON type keeps members in the order they are listed.
std::string PlayRecordToJson(const PlayRecord& record) {
  // A braced list becomes an object only while each element is a pair starting with a string; any
  // other element would turn the whole into an array.
  Json level{{"id", record.level.id},
             {"gid", record.level.gid},
             {"difficulty", record.level.difficulty},
             {"size", record.level.size},
             {"rewardCoin", record.level.rewardCoin},
             {"exp", record.level.exp},
             {"maps", record.level.maps}};
  const PlayTuning& t = record.tuning;
  Json tuning{{"starRates", IntList(t.starRates)},
              {"coinMatch", t.coinMatch},
              {"itemCostPercent", IntList(t.itemCostPercent)},
              {"itemReleaseLevel", IntList(t.itemReleaseLevel)},
              {"starBonusPercent", IntList(t.starBonusPercent)},
              {"bettingLevel2OpenLevel", t.bettingLevel2OpenLevel},
              {"bettingLevel3OpenLevel", t.bettingLevel3OpenLevel}};
  // Made an array explicitly, so that a play without inputs is written as [] and not as null,
  // which the reader refuses.
  Json inputs = Json::array();
  for (const PlayInput& in : record.inputs) {
    Json j{{"tick", in.tick}, {"input", InputName(in.kind)}};
    // Just the members a kind needs are written: a pause has "tick" and "input" alone, a tap also
    // "pos". The reader demands the same ones per kind.
    if (in.kind == PlayInput::Kind::Tap)
      j["pos"] = Json{{"floor", in.pos.floor}, {"stack", in.pos.stack}, {"x", in.pos.x}, {"y", in.pos.y}};
    if (in.kind == PlayInput::Kind::Over) j["index"] = in.index;
    if (in.kind == PlayInput::Kind::Item) j["item"] = ItemName(in.item);
    inputs.push_back(std::move(j));
  }
  const PlayRecordFinal& f = record.final;
  Json final{{"gameTicks", f.gameTicks},
             {"phase", f.phase},
             {"coin", f.coin},
             {"exp", f.exp},
             {"stars", f.stars},
             {"reward", f.reward},
             {"ended", f.ended},
             {"result", f.result},
             {"tray", f.tray},
             {"row", f.row},
             {"boardTiles", f.boardTiles}};
  // Ticks mean nothing without their length, so the rate goes into the file for the reader to
  // compare. The parts built above are moved in and must not be used afterwards.
  Json doc{
      {"format", kPlayRecordFormat},
      {"version", record.version},
      {"ticksPerSecond", puzzle::kTicksPerSecond},
      {"level", std::move(level)},
      {"seed", record.seed},
      {"bettingLevel", record.bettingLevel},
      {"flight", Json{{"rule", record.flight.kind() == TrayFlightRule::Kind::Layout ? "layout" : "fixed"},
                      {"seconds", record.flight.seconds()}}},
      {"tuning", std::move(tuning)},
      {"inputs", std::move(inputs)},
      {"endTick", record.endTick},
      {"final", std::move(final)}};
  // Indents by one blank per level. dump throws if a string in the record is not valid UTF-8.
  return doc.dump(1) + "\n";
}

Result<PlayRecord> PlayRecordFromJson(const std::string& text) {
  // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return Result<PlayRecord>::Fail("not a JSON object");
  if (doc.value("format", std::string()) != kPlayRecordFormat)
    return Result<PlayRecord>::Fail(std::string("not a play record (no \"format\": \"") + kPlayRecordFormat +
                                    "\")");
  Reader r;
  PlayRecord record;
  int version = 0;
  // The version is settled before other members are read, so that a file of another version is
  // reported as such and not as lacking some member.
  if (!r.Get(doc, "version", version, "record")) return Result<PlayRecord>::Fail(r.error);
  if (version != PlayRecord::kFormatVersion) {
    return Result<PlayRecord>::Fail("play record version " + std::to_string(version) +
                                    " is not supported (this build reads version " +
                                    std::to_string(PlayRecord::kFormatVersion) + ")");
  }
  record.version = version;
  puzzle::Ticks tps = 0;
  r.Get(doc, "ticksPerSecond", tps, "record");
  if (r.error.empty() && tps != puzzle::kTicksPerSecond)
    r.error = "record: ticksPerSecond " + std::to_string(tps) + " is not " +
              std::to_string(puzzle::kTicksPerSecond);
  // Fetched as raw JSON, a section passes here whatever its type; a wrong one shows when its own
  // members are read.
  Json level, flight, tuning, inputs, final;
  r.Get(doc, "level", level, "record");
  r.Get(doc, "seed", record.seed, "record");
  r.Get(doc, "bettingLevel", record.bettingLevel, "record");
  r.Get(doc, "flight", flight, "record");
  r.Get(doc, "tuning", tuning, "record");
  r.Get(doc, "inputs", inputs, "record");
  r.Get(doc, "endTick", record.endTick, "record");
  r.Get(doc, "final", final, "record");
  if (!r.error.empty()) return Result<PlayRecord>::Fail(r.error);

  r.Get(level, "id", record.level.id, "level");
  r.Get(level, "gid", record.level.gid, "level");
  r.Get(level, "difficulty", record.level.difficulty, "level");
  r.Get(level, "size", record.level.size, "level");
  r.Get(level, "rewardCoin", record.level.rewardCoin, "level");
  r.Get(level, "exp", record.level.exp, "level");
  r.Get(level, "maps", record.level.maps, "level");

  std::string rule;
  double seconds = 0;
  r.Get(flight, "rule", rule, "flight");
  r.Get(flight, "seconds", seconds, "flight");
  if (r.error.empty()) {
    // Both ends are allowed. The range holds for "layout" too, although Layout() takes no seconds,
    // because the writer stores them for either rule.
    if (!(seconds >= 0 && seconds <= 3600)) {
      r.error = "flight: seconds must be from 0 to 3600";
    } else if (rule == "layout") {
      record.flight = TrayFlightRule::Layout();
    } else if (rule == "fixed") {
      record.flight = TrayFlightRule::Fixed(seconds);
    } else {
      r.error = "flight: unknown rule \"" + rule + "\"";
    }
  }

  PlayTuning& t = record.tuning;
  r.GetList(tuning, "starRates", t.starRates, "tuning");
  r.Get(tuning, "coinMatch", t.coinMatch, "tuning");
  r.GetList(tuning, "itemCostPercent", t.itemCostPercent, "tuning");
  r.GetList(tuning, "itemReleaseLevel", t.itemReleaseLevel, "tuning");
  r.GetList(tuning, "starBonusPercent", t.starBonusPercent, "tuning");
  r.Get(tuning, "bettingLevel2OpenLevel", t.bettingLevel2OpenLevel, "tuning");
  r.Get(tuning, "bettingLevel3OpenLevel", t.bettingLevel3OpenLevel, "tuning");

  // Needed before the loop: null has size 0 and would pass as a play without inputs, and indexing
  // an object by number throws.
  if (r.error.empty() && !inputs.is_array()) r.error = "record: \"inputs\" must be a list";
  puzzle::Ticks last = 0;
  for (std::size_t i = 0; r.error.empty() && i < inputs.size(); ++i) {
    const Json& j = inputs[i];
    const std::string where = "input " + std::to_string(i);
    PlayInput in;
    std::string name;
    r.Get(j, "tick", in.tick, where);
    r.Get(j, "input", name, where);
    if (!r.error.empty()) break;
    // Equal ticks are fine: 5, 5, 7 passes, while 5, 4 fails at the second. The first tick is
    // compared with 0.
    if (in.tick < last) {
      r.error = where + ": ticks must not go back";
      break;
    }
    last = in.tick;
    if (name == "tap") {
      Json pos;
      in.kind = PlayInput::Kind::Tap;
      if (r.Get(j, "pos", pos, where)) {
        r.Get(pos, "floor", in.pos.floor, where);
        r.Get(pos, "stack", in.pos.stack, where);
        r.Get(pos, "x", in.pos.x, where);
        r.Get(pos, "y", in.pos.y, where);
      }
    } else if (name == "over") {
      in.kind = PlayInput::Kind::Over;
      r.Get(j, "index", in.index, where);
    } else if (name == "item") {
      in.kind = PlayInput::Kind::Item;
      std::string item;
      r.Get(j, "item", item, where);
      bool known = false;
      for (GameItemType type :
           {GameItemType::UNDO, GameItemType::HINT, GameItemType::SHUFFLE, GameItemType::STOCK_OVER}) {
        if (item == ItemName(type)) in.item = type, known = true;
      }
      // Testing the error first keeps the message about a missing "item" from being replaced by
      // this one.
      if (r.error.empty() && !known) r.error = where + ": unknown item \"" + item + "\"";
    } else if (name == "revive") {
      in.kind = PlayInput::Kind::Revive;
    } else if (name == "pause") {
      in.kind = PlayInput::Kind::Pause;
    } else if (name == "resume") {
      in.kind = PlayInput::Kind::Resume;
    } else {
      r.error = where + ": unknown input \"" + name + "\"";
    }
    record.inputs.push_back(in);
  }
  // endTick may equal the last input's tick; without inputs it is compared with 0.
  if (r.error.empty() && record.endTick < last) r.error = "record: endTick lies before the last input";

  // These values are checked for presence and type only, not against the inputs.
  PlayRecordFinal& f = record.final;
  r.Get(final, "gameTicks", f.gameTicks, "final");
  r.Get(final, "phase", f.phase, "final");
  r.Get(final, "coin", f.coin, "final");
  r.Get(final, "exp", f.exp, "final");
  r.Get(final, "stars", f.stars, "final");
  r.Get(final, "reward", f.reward, "final");
  r.Get(final, "ended", f.ended, "final");
  r.Get(final, "result", f.result, "final");
  r.Get(final, "tray", f.tray, "final");
  r.Get(final, "row", f.row, "final");
  r.Get(final, "boardTiles", f.boardTiles, "final");
  if (!r.error.empty()) return Result<PlayRecord>::Fail(r.error);
  return Result<PlayRecord>::Ok(std::move(record));
}

// Writes a temporary file first and then renames it, so a failed write leaves an existing file at
// `path` as it was.
Result<bool> WritePlayRecordFile(const PlayRecord& record, const std::filesystem::path& path) {
  std::filesystem::path temp = path;
  // Appends to the whole name, "run.json" giving "run.json.tmp" in the same directory, so the
  // rename does not cross file systems.
  temp += ".tmp";
  {
    // The enclosing block closes the stream before the rename, which Windows may refuse for an
    // open file.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return Result<bool>::Fail("cannot open " + temp.string());
    out << PlayRecordToJson(record);
    // Output is buffered, so a full disk may show only at the flush; it must be tested before the
    // old file is replaced.
    if (!out.flush()) return Result<bool>::Fail("cannot write " + temp.string());
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) return Result<bool>::Fail("cannot replace " + path.string() + ": " + ec.message());
  return Result<bool>::Ok(true);
}

Result<PlayRecord> ReadPlayRecordFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Result<PlayRecord>::Fail("cannot read " + path.string());
  std::ostringstream text;
  // An empty file leaves the text empty, and parsing then fails with "not a JSON object".
  text << in.rdbuf();
  auto record = PlayRecordFromJson(text.str());
  if (!record) return Result<PlayRecord>::Fail(path.string() + ": " + record.error());
  return record;
}

}  // namespace croptangle::design_data
