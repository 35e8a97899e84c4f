// The cloud save's slot steps, its conflict rule and description text, and the local folder service.
#include "player/cloud_save.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/base/file_util.h"
#include "engine/base/logging.h"

namespace croptangle::player {

// Runs the open, save and load steps against a saved-games service, and supplies a service that
// keeps each slot as a JSON file in a folder. Save and load pass through ReadyOrPrepare, which
// signs in or opens the slot and then re-enters the same operation, so a caller may start with
// either. The metadata in loadedData_ carries the version a write is based on, and it is dropped
// once a write or read is answered. The folder service compares that version with the one in the
// file and applies the conflict rule when they differ.
std::string_view ConflictStrategyName(ConflictResolutionStrategy strategy) {
  switch (strategy) {
    case ConflictResolutionStrategy::UseLongestPlaytime:
      return "UseLongestPlaytime";
    case ConflictResolutionStrategy::UseMostRecentlySaved:
      return "UseMostRecentlySaved";
  }
  return "UseLongestPlaytime";
}

// Compares against ConflictStrategyName, so both directions share one spelling, and the match is
// case-sensitive. A strategy added to the enum must also join this list, or its name parses to
// none.
std::optional<ConflictResolutionStrategy> ParseConflictStrategy(std::string_view name) {
  for (auto s : {ConflictResolutionStrategy::UseLongestPlaytime, ConflictResolutionStrategy::UseMostRecentlySaved})
    if (ConflictStrategyName(s) == name) return s;
  return std::nullopt;
}

bool IncomingCopyWins(ConflictResolutionStrategy strategy, const SavedGameMetadata& stored,
                      const SavedGameMetadata& incoming) {
  if (strategy == ConflictResolutionStrategy::UseMostRecentlySaved) return true;
  return incoming.playedSeconds >= stored.playedSeconds;
}

// The text is never empty, even with zero coins and stars. LoadGame depends on that, since it
// takes an empty description as a slot that was never written.
std::string SaveDescription(const DateTime& localNow, int coin, int star) {
  return fmt::format("Date : {:04}-{:02}-{:02} {:02}:{:02}:{:02}\nCoin : {}\tStar : {}", localNow.year,
                     localNow.month, localNow.day, localNow.hour, localNow.minute, localNow.second, coin, star);
}

std::string HexEncode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The unsigned type matters: a signed char from 0x80 up would shift to a negative index. Byte
  // 0xAF gives 10 and 15, written "af".
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// An empty text has an even length and decodes to empty data, not to none.
std::optional<std::string> HexDecode(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    // One bad digit rejects the whole text; the bytes decoded so far are discarded.
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

// ---- GooglePlayManager ------------------------------------------------------------------------------------

void GooglePlayManager::Init() {
  loadedData_.reset();
}

void GooglePlayManager::OnLogin(Callback onSuccess, Callback onFail) {
  if (service_.IsSignedIn()) {
    if (onSuccess) onSuccess();
    return;
  }
  service_.SignIn([onSuccess = std::move(onSuccess), onFail = std::move(onFail)](bool ok) {
    if (ok && onSuccess) onSuccess();
    if (!ok && onFail) onFail();
  });
}

void GooglePlayManager::OnLogOut() {
  service_.SignOut();
  // The opened slot belongs to the session that ended; the next save or load has to sign in and
  // open again.
  Init();
}

void GooglePlayManager::OpenSave(Callback onSuccess, Callback onFail) {
  if (loadedData_) {
    if (onSuccess) onSuccess();
    return;
  }
  if (!service_.IsSignedIn()) {
    // Re-enters OpenSave after the sign-in. The service must report IsSignedIn() as true before it
    // calls done(true), or this branch would repeat.
    OnLogin([this, onSuccess, onFail] { OpenSave(onSuccess, onFail); },
            [onFail] {
              if (onFail) onFail();
            });
    return;
  }
  // The callbacks and the ticket are set before the service call because the answer may arrive
  // before Open returns.
  onOpenSaveSuccess_ = std::move(onSuccess);
  onOpenSaveFail_ = std::move(onFail);
  const std::uint64_t ticket = ++openTicket_;
  service_.Open(std::string(kSavedGameSlotName), DataSource::ReadCacheOrNetwork, conflictStrategy,
                [this, ticket](std::optional<SavedGameMetadata> slot) {
                  // If a second OpenSave raises the ticket from 1 to 2 while the first is pending,
                  // the first answer still carries 1 and is dropped; neither of its callbacks
                  // runs.
                  if (ticket != openTicket_) return;
                  // Moved out before either one runs, so a callback can start another OpenSave
                  // without having its new callbacks cleared here.
                  Callback success = std::move(onOpenSaveSuccess_), fail = std::move(onOpenSaveFail_);
                  onOpenSaveSuccess_ = onOpenSaveFail_ = nullptr;
                  if (slot) {
                    // Stored before success runs: success may be a save or load starting again,
                    // which checks loadedData_ and would otherwise open the slot once more.
                    loadedData_ = std::move(slot);
                    if (success) success();
                  } else if (fail) {
                    fail();
                  }
                });
}

// Takes one step per pass. Signed out with no slot, the first pass signs in, `again` comes back
// and opens the slot, and the third pass returns true.
bool GooglePlayManager::ReadyOrPrepare(Callback again, Callback onFail) {
  if (service_.IsSignedIn() && loadedData_) return true;
  auto failed = [onFail = std::move(onFail)] {
    if (onFail) onFail();
  };
  if (!service_.IsSignedIn()) OnLogin(std::move(again), std::move(failed));
  else OpenSave(std::move(again), std::move(failed));
  return false;
}

void GooglePlayManager::SaveGame(std::string dataString, std::string desc,
                                 std::function<void(const SavedGameMetadata&)> onSuccess, Callback onFail) {
  // Sign-in and the slot's opening come first; each then starts the save again.
  if (!ReadyOrPrepare([this, dataString, desc, onSuccess, onFail] { SaveGame(dataString, desc, onSuccess, onFail); },
                      onFail))
    return;
  onSaveSuccess_ = std::move(onSuccess);
  onSaveFail_ = std::move(onFail);
  const std::uint64_t ticket = ++saveTicket_;
  // Read when the write starts, not when the save was requested. Without a playedSeconds function
  // the save counts as 0 seconds and loses a longest-playtime conflict to a stored copy with more.
  const double played = playedSeconds ? playedSeconds() : 0;
  service_.Write(*loadedData_, desc, played, std::move(dataString),
                 [this, ticket](std::optional<SavedGameMetadata> written) {
                   if (ticket != saveTicket_) return;
                   auto success = std::move(onSaveSuccess_);
                   auto fail = std::move(onSaveFail_);
                   onSaveSuccess_ = nullptr;
                   onSaveFail_ = nullptr;
                   // The opened version is out of date after a write. If the slot was opened at 4
                   // and the write stored 5, reusing 4 would make the next save look like a
                   // conflict with this one. Dropping it before the callbacks lets them save again
                   // on a fresh opening.
                   Init();
                   if (written && success) success(*written);
                   if (!written && fail) fail();
                 });
}

void GooglePlayManager::LoadGame(std::function<void(const std::string&)> onSuccess, Callback onFail) {
  if (!ReadyOrPrepare([this, onSuccess, onFail] { LoadGame(onSuccess, onFail); }, onFail)) return;
  // A slot that was never written has nothing to load.
  if (loadedData_->description.empty()) {
    if (onFail) onFail();
    return;
  }
  onLoadSuccess_ = std::move(onSuccess);
  onLoadFail_ = std::move(onFail);
  const std::uint64_t ticket = ++loadTicket_;
  service_.Read(*loadedData_, [this, ticket](std::optional<std::string> data) {
    if (ticket != loadTicket_) return;
    auto success = std::move(onLoadSuccess_);
    auto fail = std::move(onLoadFail_);
    onLoadSuccess_ = nullptr;
    onLoadFail_ = nullptr;
    Init();
    // Success depends on a value being present, not on its length: empty data still reaches
    // onSuccess.
    if (data && success) success(*data);
    if (!data && fail) fail();
  });
}

// ---- LocalFolderSavedGames --------------------------------------------------------------------------------

std::optional<std::filesystem::path> LocalFolderSavedGames::SlotFile(const std::string& name) const {
  // A slot name must be a single file name. Callers report none as a failed operation.
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  return engine::SafeChildPath(folder_, name + ".json");
}

// Has three results: none for an unusable name or file, a copy with version 0 when no file exists,
// and the full copy otherwise. Open accepts version 0 as a new slot, while Read refuses it.
std::optional<SavedGameCopy> LocalFolderSavedGames::Load(const std::string& name) const {
  auto file = SlotFile(name);
  if (!file) return std::nullopt;
  SavedGameCopy copy;
  copy.metadata.name = name;
  std::error_code ec;
  if (!std::filesystem::exists(*file, ec)) return copy;  // never written
  std::string text;
  if (auto s = engine::ReadWholeFile(*file, text); !s) {
    engine::LogWarn("saved games: {}", s.error());
    return std::nullopt;
  }
  // With exceptions off, malformed text yields a discarded value, which is not an object, so the
  // check below covers both broken JSON and a wrong top-level type.
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) {
    engine::LogWarn("saved games: {} does not read", file->string());
    return std::nullopt;
  }
  auto data = HexDecode(json.value("data", std::string()));
  if (!data) return std::nullopt;
  copy.metadata.description = json.value("description", std::string());
  copy.metadata.playedSeconds = json.value("playedSeconds", 0.0);
  copy.metadata.version = json.value("version", std::int64_t{0});
  copy.data = std::move(*data);
  return copy;
}

void LocalFolderSavedGames::Open(const std::string& name, DataSource, ConflictResolutionStrategy strategy,
                                 std::function<void(std::optional<SavedGameMetadata>)> done) {
  // Kept for Write, which receives no strategy of its own. The data source is ignored because a
  // folder has no cache to choose.
  strategy_ = strategy;
  auto copy = Load(name);
  if (!copy) return done(std::nullopt);
  done(copy->metadata);
}

void LocalFolderSavedGames::Write(const SavedGameMetadata& opened, const std::string& description,
                                  double playedSeconds, std::string data,
                                  std::function<void(std::optional<SavedGameMetadata>)> done) {
  auto file = SlotFile(opened.name);
  // The file is read again here because another run may have written it since the opening.
  auto stored = Load(opened.name);
  if (!file || !stored) return done(std::nullopt);
  // Counts on from the version in the file, not the opened one. Opened at 3 with the file now at
  // 5, a winning write becomes 6, so versions keep rising.
  SavedGameMetadata incoming{opened.name, description, playedSeconds, stored->metadata.version + 1};
  // Written by another run since this one opened it: the conflict rule picks the copy that stays. A write
  // that loses is a failed write (the slot keeps the other copy).
  if (stored->metadata.version != opened.version && !IncomingCopyWins(strategy_, stored->metadata, incoming)) {
    engine::LogWarn("saved games: the slot holds a copy with a longer play time; this one was not written");
    return done(std::nullopt);
  }
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  // Hex keeps the data plain ASCII. A JSON string must be valid UTF-8 for dump(), which arbitrary
  // bytes need not be.
  nlohmann::json json{{"description", incoming.description},
                      {"playedSeconds", incoming.playedSeconds},
                      {"version", incoming.version},
                      {"data", HexEncode(data)}};
  if (auto s = engine::WriteFileAtomically(*file, json.dump()); !s) {
    engine::LogWarn("saved games: {}", s.error());
    return done(std::nullopt);
  }
  done(incoming);
}

void LocalFolderSavedGames::Read(const SavedGameMetadata& opened,
                                 std::function<void(std::optional<std::string>)> done) {
  auto copy = Load(opened.name);
  // The opened version is not compared, so the data returned is whatever the file holds now.
  if (!copy || copy->metadata.version == 0) return done(std::nullopt);
  done(std::move(copy->data));
}

}  // namespace croptangle::player
