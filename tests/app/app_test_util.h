// The vrlite program for the tests, and helpers to look at its windows.
#pragma once

#include <string>
#include <vector>

#include "platform/machine/program.h"
#include "platform/win/frontend.h"
#include "tests/support/test_machine.h"

extern const win::res::ResourceTable vrlite_resources;
extern const machine::ShippedFile vrlite_shipped_files[];
extern const std::size_t vrlite_shipped_files_count;

namespace apptest {

inline const char* const CONFIG = "C:\\VRLITE\\VORLANE.CFG";
inline const char* const SETTINGS = "C:\\VRLITE\\VORLANEL.CFG";

machine::Program vrlite_program();

// The top-level window of that class, or null.
HWND find_top(const std::string& class_name);
// The children of a window, in z-order.
std::vector<win::frontend::WindowInfo> children(HWND parent);
// The texts the window's picture holds.
std::vector<std::string> painted_texts(HWND hwnd);

}  // namespace apptest
