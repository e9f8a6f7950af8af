// The vrlite program for the tests, and helpers to look at its windows.
#include "tests/app/app_test_util.h"

#include "vrlite/app/app.h"

namespace apptest {

namespace fe = win::frontend;

// Packs WinMain, the resources and the shipped files into the program the tests run, and answers
// questions about its windows by filtering the front end's window list and pictures.
machine::Program vrlite_program() {
  return machine::Program{"vrlite", WinMain, &vrlite_resources, vrlite_shipped_files, vrlite_shipped_files_count};
}

HWND find_top(const std::string& class_name) {
  for (const fe::WindowInfo& w : fe::window_tree()) {
    if (w.parent == nullptr && w.class_name == class_name) return w.hwnd;
  }
  return nullptr;
}

std::vector<fe::WindowInfo> children(HWND parent) {
  std::vector<fe::WindowInfo> out;
  for (const fe::WindowInfo& w : fe::window_tree()) {
    if (w.parent == parent) out.push_back(w);
  }
  return out;
}

std::vector<std::string> painted_texts(HWND hwnd) {
  std::vector<std::string> out;
  // Texts keep their order in the picture, so a caller can pick one by index.
  for (const fe::DrawOp& op : fe::window_info(hwnd).picture) {
    if (op.kind == fe::DrawOp::Kind::text) out.push_back(op.text);
  }
  return out;
}

}  // namespace apptest
