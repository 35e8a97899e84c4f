// The cloud save: the saved-games service seam (sign-in, a named slot with a description and byte data,
// the conflict rule), GooglePlayManager's slot steps over it, and the local folder service used when no
// server is configured.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "player/date_time.h"

namespace croptangle::player {

// The slot the player record is copied to.
inline constexpr std::string_view kSavedGameSlotName = "UserData";

// Where an opened slot is read from.
enum class DataSource { ReadCacheOrNetwork, ReadNetworkOnly };

// Which copy wins when a slot was written elsewhere since this client opened it.
enum class ConflictResolutionStrategy { UseLongestPlaytime, UseMostRecentlySaved };

std::string_view ConflictStrategyName(ConflictResolutionStrategy strategy);
std::optional<ConflictResolutionStrategy> ParseConflictStrategy(std::string_view name);

// The metadata of a slot. `version` counts the writes (0: never written); a write names the version it was
// based on, so that the service sees a copy written in between.
struct SavedGameMetadata {
  std::string name;
  std::string description;
  double playedSeconds = 0;
  std::int64_t version = 0;
};

// One copy as a write offers it or a slot holds it.
struct SavedGameCopy {
  SavedGameMetadata metadata;
  std::string data;
};

// The copy that stays when `incoming` (based on an older version) meets `stored`. UseLongestPlaytime keeps
// the longer play time, the incoming copy on a tie; UseMostRecentlySaved keeps the incoming copy.
bool IncomingCopyWins(ConflictResolutionStrategy strategy, const SavedGameMetadata& stored,
                      const SavedGameMetadata& incoming);

// "Date : {0}\nCoin : {1}\tStar : {2}" with the date-time as "yyyy-mm-dd hh:mm:ss".
std::string SaveDescription(const DateTime& localNow, int coin, int star);

// Byte data as lower-case hex digits in the JSON of the slot files and of the transfers; none when the text
// is not an even number of hex digits.
std::string HexEncode(std::string_view bytes);
std::optional<std::string> HexDecode(std::string_view hex);

// A saved-games service. Every callback runs on the main thread, possibly before the call returns.
class ISavedGamesService {
 public:
  virtual ~ISavedGamesService() = default;
  virtual bool IsSignedIn() const = 0;
  // Asks the player to sign in (or signs in the local user); `done(true)` once signed in.
  virtual void SignIn(std::function<void(bool)> done) = 0;
  virtual void SignOut() = 0;
  // Opens the named slot (one never written opens with version 0 and an empty description).
  virtual void Open(const std::string& name, DataSource source, ConflictResolutionStrategy strategy,
                    std::function<void(std::optional<SavedGameMetadata>)> done) = 0;
  // Writes an opened slot; `done` receives the new metadata, or none when the write failed or lost against
  // a copy written since the opening (the conflict rule kept that one).
  virtual void Write(const SavedGameMetadata& opened, const std::string& description, double playedSeconds,
                     std::string data, std::function<void(std::optional<SavedGameMetadata>)> done) = 0;
  virtual void Read(const SavedGameMetadata& opened, std::function<void(std::optional<std::string>)> done) = 0;
};

// The slot steps of the cloud save over a service: open, save and load with sign-in first, at most one
// operation of each kind pending (a new one replaces the callbacks of the one before).
class GooglePlayManager {
 public:
  using Callback = std::function<void()>;
  explicit GooglePlayManager(ISavedGamesService& service) : service_(service) {}

  // Forgets the opened slot.
  void Init();
  bool IsLogin() const { return service_.IsSignedIn(); }
  void OnLogin(Callback onSuccess, Callback onFail);
  void OnLogOut();
  void OpenSave(Callback onSuccess, Callback onFail);
  void SaveGame(std::string dataString, std::string desc, std::function<void(const SavedGameMetadata&)> onSuccess,
                Callback onFail);
  void LoadGame(std::function<void(const std::string&)> onSuccess, Callback onFail);

  const std::optional<SavedGameMetadata>& loadedData() const { return loadedData_; }
  // The play time written with the next save (seconds).
  std::function<double()> playedSeconds;
  ConflictResolutionStrategy conflictStrategy = ConflictResolutionStrategy::UseLongestPlaytime;

 private:
  // True when signed in with a slot open; otherwise signs in or opens the slot, then runs `again` (or
  // `onFail`), and returns false.
  bool ReadyOrPrepare(Callback again, Callback onFail);

  ISavedGamesService& service_;
  std::optional<SavedGameMetadata> loadedData_;
  Callback onOpenSaveSuccess_, onOpenSaveFail_;
  std::function<void(const SavedGameMetadata&)> onSaveSuccess_;
  Callback onSaveFail_;
  std::function<void(const std::string&)> onLoadSuccess_;
  Callback onLoadFail_;
  // Bumped by each new operation of a kind, so that the answer of a replaced one is dropped.
  std::uint64_t openTicket_ = 0, saveTicket_ = 0, loadTicket_ = 0;
};

// Slots as files in a folder of the data folder, always signed in as the local user. A slot is one JSON
// file written atomically: {"description", "playedSeconds", "version", "data" (hex)}.
class LocalFolderSavedGames final : public ISavedGamesService {
 public:
  explicit LocalFolderSavedGames(std::filesystem::path folder) : folder_(std::move(folder)) {}

  bool IsSignedIn() const override { return true; }
  void SignIn(std::function<void(bool)> done) override { done(true); }
  void SignOut() override {}
  void Open(const std::string& name, DataSource source, ConflictResolutionStrategy strategy,
            std::function<void(std::optional<SavedGameMetadata>)> done) override;
  void Write(const SavedGameMetadata& opened, const std::string& description, double playedSeconds,
             std::string data, std::function<void(std::optional<SavedGameMetadata>)> done) override;
  void Read(const SavedGameMetadata& opened, std::function<void(std::optional<std::string>)> done) override;

 private:
  std::optional<SavedGameCopy> Load(const std::string& name) const;
  std::optional<std::filesystem::path> SlotFile(const std::string& name) const;

  std::filesystem::path folder_;
  ConflictResolutionStrategy strategy_ = ConflictResolutionStrategy::UseLongestPlaytime;
};

}  // namespace croptangle::player
