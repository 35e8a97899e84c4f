// The cloud save's steps and the local-folder service.
#include "player/cloud_save.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/base/logging.h"

namespace croptangle::player {

std::string CloudSaveDescription(const DateTime& t, int coin, int star) {
  char date[32];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d %02d:%02d:%02d", t.month, t.day, t.year, t.hour, t.minute,
                t.second);
  return std::string("Date : ") + date + "\nCoin : " + std::to_string(coin) + "\tStar : " + std::to_string(star);
}

void GooglePlayManager::OnLogin(std::function<void()> onSuccess, std::function<void()> onFail) {
  if (service_.IsSignedIn()) {
    if (onSuccess) onSuccess();
    return;
  }
  service_.SignIn([onSuccess, onFail](bool ok) {
    if (ok && onSuccess) onSuccess();
    if (!ok && onFail) onFail();
  });
}

void GooglePlayManager::OpenSave(std::function<void()> onSuccess, std::function<void()> onFail) {
  if (loadedData) {
    if (onSuccess) onSuccess();
    return;
  }
  if (!service_.IsSignedIn()) {
    OnLogin([this, onSuccess, onFail] { OpenSave(onSuccess, onFail); }, onFail);
    return;
  }
  service_.Open(kSlotName, DataSource::ReadCacheOrNetwork, ConflictResolution::UseLongestPlaytime,
                [this, onSuccess, onFail](std::optional<SavedGameMetadata> slot) {
                  if (slot) {
                    loadedData = std::move(slot);
                    if (onSuccess) onSuccess();
                  } else if (onFail) {
                    onFail();
                  }
                });
}

void GooglePlayManager::SaveGame(std::string dataString, std::string desc, long long playedSeconds,
                                 std::function<void(const SavedGameMetadata&)> onSuccess,
                                 std::function<void()> onFail) {
  auto again = [this, dataString, desc, playedSeconds, onSuccess, onFail] {
    SaveGame(dataString, desc, playedSeconds, onSuccess, onFail);
  };
  if (!service_.IsSignedIn()) {
    OnLogin(again, onFail);
    return;
  }
  if (!loadedData) {
    OpenSave(again, onFail);
    return;
  }
  service_.Write(*loadedData, desc, dataString, playedSeconds,
                 [this, onSuccess, onFail](std::optional<SavedGameMetadata> slot) {
                   if (slot && onSuccess) onSuccess(*slot);
                   if (!slot && onFail) onFail();
                   Init();
                 });
}

void GooglePlayManager::LoadGame(std::function<void(const std::string&)> onSuccess, std::function<void()> onFail) {
  auto again = [this, onSuccess, onFail] { LoadGame(onSuccess, onFail); };
  if (!service_.IsSignedIn()) {
    OnLogin(again, onFail);
    return;
  }
  if (!loadedData) {
    OpenSave(again, onFail);
    return;
  }
  if (loadedData->description.empty()) {  // nothing was ever saved
    if (onFail) onFail();
    return;
  }
  service_.Read(*loadedData, [this, onSuccess, onFail](std::optional<std::string> text) {
    if (text && onSuccess) onSuccess(*text);
    if (!text && onFail) onFail();
    Init();
  });
}

// ---- the local folder --------------------------------------------------------------------------------------

std::filesystem::path LocalFolderSavedGames::SlotFile(const std::string& slot) const {
  return folder_ / (slot + ".json");
}

namespace {
std::optional<nlohmann::json> ReadSlot(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nlohmann::json::object();  // never written: an empty slot
  std::stringstream text;
  text << in.rdbuf();
  auto doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (!doc.is_object()) return std::nullopt;
  return doc;
}
}  // namespace

void LocalFolderSavedGames::Open(const std::string& slot, DataSource, ConflictResolution,
                                 std::function<void(std::optional<SavedGameMetadata>)> done) {
  // One folder has one copy of a slot, so there is never a conflict to settle here.
  std::optional<nlohmann::json> doc = ReadSlot(SlotFile(slot));
  if (!doc) {
    engine::LogWarn("cloud save: {} cannot be read", SlotFile(slot).string());
    done(std::nullopt);
    return;
  }
  SavedGameMetadata meta;
  meta.name = slot;
  meta.description = doc->value("description", "");
  meta.playedSeconds = doc->value("playedSeconds", 0LL);
  done(meta);
}

void LocalFolderSavedGames::Write(const SavedGameMetadata& slot, const std::string& description,
                                  const std::string& bytes, long long playedSeconds,
                                  std::function<void(std::optional<SavedGameMetadata>)> done) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const std::filesystem::path file = SlotFile(slot.name), temp = file.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << nlohmann::json{{"description", description}, {"playedSeconds", playedSeconds}, {"data", bytes}}.dump();
    out.flush();
    if (!out) {
      done(std::nullopt);
      return;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    engine::LogWarn("cloud save: {} cannot be written: {}", file.string(), ec.message());
    done(std::nullopt);
    return;
  }
  done(SavedGameMetadata{slot.name, description, playedSeconds});
}

void LocalFolderSavedGames::Read(const SavedGameMetadata& slot, std::function<void(std::optional<std::string>)> done) {
  std::optional<nlohmann::json> doc = ReadSlot(SlotFile(slot.name));
  if (!doc || !doc->contains("data") || !(*doc)["data"].is_string()) {
    done(std::nullopt);
    return;
  }
  done((*doc)["data"].get<std::string>());
}

}  // namespace croptangle::player
