// Opening the page in the user's browser, when there is one.
#pragma once

#include <string>

namespace ui::web {

// Starts xdg-open, else a chromium found on PATH, on a private redirect file
// that leads to address (so the secret does not show in the process list).
// Never fails: without a browser nothing happens. Returns the redirect
// file's folder, to be removed with remove_browser_files when the program
// ends. Should the program end without that (killed, crashed), a small
// watcher process it leaves behind removes the folder as soon as the program
// is gone.
std::string open_in_browser(const std::string& address);
void remove_browser_files(const std::string& folder);

}  // namespace ui::web
