// An exclusion list in configRoot for one test: the patterns in order, then
// the empty entry that ends the list. configRoot is null again at its end.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "vrlite/config/config_records.h"

namespace fstest {

class ExclusionList {
 public:
  explicit ExclusionList(const std::vector<std::string>& patterns) : entries_(patterns.size() + 1) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (i < patterns.size()) std::snprintf(entries_[i].pattern, EXCL_TEXT_SIZE, "%s", patterns[i].c_str());
      if (i + 1 < entries_.size()) entries_[i].next = &entries_[i + 1];
      if (i > 0) entries_[i].prev = &entries_[i - 1];
    }
    root_.exclusionList = entries_.data();
    configRoot = &root_;
  }
  ~ExclusionList() { configRoot = nullptr; }
  ExclusionList(const ExclusionList&) = delete;
  ExclusionList& operator=(const ExclusionList&) = delete;

 private:
  std::vector<ExclusionEntry> entries_;
  ConfigRoot root_{};
};

}  // namespace fstest
