// A list parsed from a record's text column on first use and kept until that column changes.
#pragma once

#include <string>
#include <vector>

namespace croptangle::design_data {

// The cache remembers the text it was built from, so a record refreshed in place (a server answer or a
// spreadsheet download assigning new column texts) rebuilds its list on the next read without anyone having
// to remember to drop it. Drop() forgets the list explicitly.
template <class T>
class DerivedList {
 public:
  template <class Parse>
  const std::vector<T>& Get(const std::string& source, Parse parse) const {
    if (!built_ || source != source_) {
      list_ = parse(source);
      source_ = source;
      built_ = true;
    }
    return list_;
  }
  void Drop() {
    built_ = false;
    list_.clear();
    source_.clear();
  }

 private:
  mutable bool built_ = false;
  mutable std::string source_;
  mutable std::vector<T> list_;
};

}  // namespace croptangle::design_data
