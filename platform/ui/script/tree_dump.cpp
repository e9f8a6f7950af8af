// The window tree as text, for the log of a failed script run.
#include <map>

#include "platform/ui/script/script.h"
#include "platform/win/frontend.h"

namespace ui::script {
namespace {

// Uses the escapes of the script language's double-quoted texts, so a text copied from the log can
// go into a script. The conversion to UTF-8 comes first; the escaped characters are all ASCII and
// can't be part of a longer sequence.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text_as_utf8(text)) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

void print_window_tree(std::ostream& out) {
  namespace fe = win::frontend;
  std::vector<fe::WindowInfo> tree = fe::window_tree();
  // Depth of each window printed so far, which gives its children their indent.
  std::map<HWND, int> depth;
  out << "window tree (" << tree.size() << " windows, bottom to top):\n";
  for (const fe::WindowInfo& w : tree) {
    // Works only if a parent comes before its children in the list; a window whose parent has not
    // been seen yet is printed at depth 0.
    int d = w.parent != nullptr && depth.count(w.parent) ? depth[w.parent] + 1 : 0;
    depth[w.hwnd] = d;
    out << std::string(2 + 2 * static_cast<std::size_t>(d), ' ') << w.class_name;
    if (w.parent != nullptr) out << " id=" << w.id;
    out << " " << quoted(w.text) << " (" << w.rect.left << "," << w.rect.top << ")-(" << w.rect.right << ","
        << w.rect.bottom << ")";
    if (w.active) out << " active";
    if (w.focused) out << " focus";
    if (!w.enabled) out << " disabled";
    if (!w.visible) out << " hidden";
    if (w.is_message_box) out << " msgbox";
    if (w.is_default) out << " default";
    if (w.check != 0) out << " check=" << w.check;
    if (w.pushed) out << " pushed";
    if (w.hourglass) out << " hourglass";
    out << "\n";
    // Two columns deeper than the window's own line, so the details read as belonging to it.
    std::string pad(4 + 2 * static_cast<std::size_t>(d), ' ');
    if (!w.items.empty()) {
      out << pad << "lines:";
      for (const std::string& item : w.items) out << " " << quoted(item);
      out << "\n" << pad << "selected:";
      for (int i : w.selected) out << " " << i;
      out << "\n";
    }
    // Only the text operations of the picture are logged; other drawing leaves no trace here.
    for (const fe::DrawOp& op : w.picture) {
      if (op.kind == fe::DrawOp::Kind::text) out << pad << "painted " << quoted(op.text) << "\n";
    }
  }
}

}  // namespace ui::script
