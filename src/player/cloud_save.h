// The cloud save: a saved-games service seam (sign-in, a named slot with a description and byte data, a
// conflict rule), the manager that opens, writes and reads the slot "UserData" in the order the save and
// load buttons need (GooglePlayManager), and the desktop's local-folder service.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "player/date_time.h"

namespace croptangle::player {

// How two conflicting copies of a slot are settled: the one with the longer play time is kept.
enum class ConflictResolution { UseLongestPlaytime };
enum class DataSource { ReadCacheOrNetwork };

struct SavedGameMetadata {
  std::string name;
  std::string description;
  long long playedSeconds = 0;
};

class ISavedGameService {
 public:
  virtual ~ISavedGameService() = default;
  virtual bool IsSignedIn() const = 0;
  virtual void SignIn(std::function<void(bool signedIn)> done) = 0;
  virtual void SignOut() = 0;
  virtual void Open(const std::string& slot, DataSource source, ConflictResolution rule,
                    std::function<void(std::optional<SavedGameMetadata>)> done) = 0;
  virtual void Write(const SavedGameMetadata& slot, const std::string& description, const std::string& bytes,
                     long long playedSeconds, std::function<void(std::optional<SavedGameMetadata>)> done) = 0;
  virtual void Read(const SavedGameMetadata& slot, std::function<void(std::optional<std::string>)> done) = 0;
};

// The slot's description: "Date : {0}\nCoin : {1}\tStar : {2}" with the local date-time in the general
// form (month/day/year hours:minutes:seconds).
std::string CloudSaveDescription(const DateTime& localNow, int coin, int star);

class GooglePlayManager {
 public:
  static constexpr const char* kSlotName = "UserData";
  explicit GooglePlayManager(ISavedGameService& service) : service_(service) {}

  // Forgets the opened slot (after every completed write or read).
  void Init() { loadedData.reset(); }
  bool IsLogin() const { return service_.IsSignedIn(); }
  void OnLogin(std::function<void()> onSuccess, std::function<void()> onFail);
  void OnLogOut() { service_.SignOut(); }
  void OpenSave(std::function<void()> onSuccess, std::function<void()> onFail);
  void SaveGame(std::string dataString, std::string desc, long long playedSeconds,
                std::function<void(const SavedGameMetadata&)> onSuccess, std::function<void()> onFail);
  void LoadGame(std::function<void(const std::string&)> onSuccess, std::function<void()> onFail);

  // The opened slot's metadata; none when no slot is open.
  std::optional<SavedGameMetadata> loadedData;

 private:
  ISavedGameService& service_;
};

// The desktop's saved games: a folder holding the slot's data and its metadata, signed in as the local user.
// Each write replaces the slot in one rename, so a crash leaves the old copy or the new one.
class LocalFolderSavedGames final : public ISavedGameService {
 public:
  explicit LocalFolderSavedGames(std::filesystem::path folder) : folder_(std::move(folder)) {}
  bool IsSignedIn() const override { return true; }
  void SignIn(std::function<void(bool)> done) override { done(true); }
  void SignOut() override {}
  void Open(const std::string& slot, DataSource source, ConflictResolution rule,
            std::function<void(std::optional<SavedGameMetadata>)> done) override;
  void Write(const SavedGameMetadata& slot, const std::string& description, const std::string& bytes,
             long long playedSeconds, std::function<void(std::optional<SavedGameMetadata>)> done) override;
  void Read(const SavedGameMetadata& slot, std::function<void(std::optional<std::string>)> done) override;

 private:
  std::filesystem::path SlotFile(const std::string& slot) const;
  std::filesystem::path folder_;
};

}  // namespace croptangle::player
