// A state answer of the page server completed as the page completes it: a
// whole state as it is; what changed from the state held ("base") takes the
// keys it gives from itself and the others from the held state, and each
// {"same":[first, count]} of its window list is that run of the held windows.
#pragma once

#include <nlohmann/json.hpp>

namespace webtest {

inline nlohmann::json completed_state(const nlohmann::json& held, const nlohmann::json& changes) {
  nlohmann::json out = held;
  for (const auto& [key, value] : changes.items()) {
    if (key != "windows") out[key] = value;
  }
  out["windows"] = nlohmann::json::array();
  for (const auto& w : changes["windows"]) {
    if (!w.contains("same")) {
      out["windows"].push_back(w);
      continue;
    }
    const std::size_t first = w["same"][0], count = w["same"][1];
    for (std::size_t i = first; i < first + count; ++i) out["windows"].push_back(held["windows"].at(i));
  }
  return out;
}

}  // namespace webtest
