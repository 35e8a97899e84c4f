// A durable queue of outgoing analytics events: one SQLite file in the data folder, kept until the
// collector has acknowledged each event.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/status.h"

struct sqlite3;

namespace croptangle::engine {

// The queue's usual file name inside the data folder.
inline constexpr const char* kEventQueueFileName = "events.db";

// Every event gets an id when it is appended: the queue's own random prefix (made when the file is made)
// and a sequence number, so ids never repeat on one device, not even after the file was deleted. An append
// is one transaction with a full sync, so an event that Append accepted survives a kill; an event leaves
// the queue only by Acknowledge. A receiver that ignores ids it already has therefore stores every event
// exactly once, however often a send is repeated after a crash.
//
// The queue holds at most `capacity` events: appending to a full queue drops the oldest and counts it,
// so a device that stays offline for months never fills its disk. The size and the drop count are read
// from the file once when it is opened and then kept in memory, so asking for them costs no query; the
// queue must therefore be the file's only writer. Main thread only.
class DurableEventQueue {
 public:
  struct Entry {
    std::int64_t seq = 0;
    std::string id;
    std::string body;
  };

  static constexpr std::size_t kDefaultCapacity = 20000;

  // Opens (creating the file and its folder if needed). Returns null and sets `status` when the file
  // cannot be opened or is not a queue.
  static std::unique_ptr<DurableEventQueue> Open(const std::filesystem::path& file, Status* status = nullptr,
                                                 std::size_t capacity = kDefaultCapacity);
  ~DurableEventQueue();
  DurableEventQueue(const DurableEventQueue&) = delete;
  DurableEventQueue& operator=(const DurableEventQueue&) = delete;

  // Appends one event body (any text; the sender decides its form). Returns the event's id, or an empty
  // text when the write failed (the reason is in LastError).
  std::string Append(std::string_view body);
  // The oldest `max` events, oldest first.
  std::vector<Entry> Peek(std::size_t max) const;
  // Removes the events with these sequence numbers (those not present are ignored).
  bool Acknowledge(const std::vector<std::int64_t>& seqs);
  // Removes every event and the drop count (the player turned analytics off).
  bool Clear();

  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return capacity_; }
  // Events dropped because the queue was full, since the count was last taken.
  std::int64_t DroppedCount() const { return dropped_; }
  // How many events were appended since the file was opened: a reader that remembers it can tell whether
  // anything new came in without reading the file.
  std::uint64_t AppendCount() const { return appends_; }
  // How many SQL statements the queue has run on its file since it was opened (for tests and tools).
  std::int64_t StatementsRun() const { return statements_; }
  // Appends `body` and resets the drop count in one transaction, so a report of the drops is neither lost
  // nor made twice (an event dropped to make room for the report counts towards the next one). Returns the
  // new event's id, or empty on failure.
  std::string AppendDropReport(std::string_view body);

  const std::string& LastError() const { return lastError_; }
  const std::string& IdPrefix() const { return prefix_; }

 private:
  DurableEventQueue(sqlite3* db, std::size_t capacity);
  std::string AppendInTransaction(std::string_view body, bool resetDrops);

  sqlite3* db_;
  std::size_t capacity_;
  std::string prefix_;
  std::size_t size_ = 0;
  std::int64_t dropped_ = 0;
  std::uint64_t appends_ = 0;
  std::int64_t statements_ = 0;
  mutable std::string lastError_;
};

}  // namespace croptangle::engine
