// Menus: built from the program's MENU templates or by AppendMenu, attached
// to top-level windows, with grayed and checked items. The front end shows
// them (MenuItemInfo) and chooses commands with frontend::choose_menu.
#include <algorithm>
#include <cstring>

#include "platform/win/internal.h"

namespace win::detail {

namespace {

// The kernel's map owns the menu through a unique_ptr, so a Menu pointer stays valid while other
// menus come and go, until its own entry is erased. The handle is read out before m is moved away.
HMENU new_menu(bool popup) {
  auto& k = kernel();
  auto m = std::make_unique<Menu>();
  m->handle = reinterpret_cast<HMENU>(k.next_menu);
  m->is_popup = popup;
  k.next_menu += 4;
  HMENU h = m->handle;
  k.menus.emplace(reinterpret_cast<std::uintptr_t>(h), std::move(m));
  return h;
}

void build(Menu* menu, const win::res::MenuItemTemplate* items, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto& t = items[i];
    MenuItem item;
    item.text = t.text ? t.text : "";
    item.id = t.id;
    // The count already says where the items end, so the end mark is not kept as item state.
    item.flags = t.flags & ~MF_END;
    // An entry with neither text nor popup is how a template expresses a separator.
    if (!t.text && !(t.flags & MF_POPUP)) item.flags |= MF_SEPARATOR;
    if (t.flags & MF_POPUP) {
      item.popup = find_menu(new_menu(true));
      // Recursion fills the nested levels. The new popup is registered in the same map as top
      // menus, so it has a handle that GetSubMenu can return.
      build(item.popup, t.items, t.item_count);
    }
    menu->items.push_back(std::move(item));
  }
}

// The item addressed by command id (searching popups) or by position.
MenuItem* locate(Menu* menu, UINT item, UINT flags) {
  if (!menu) return nullptr;
  // A position refers to this menu alone, while a command id is searched through all levels.
  if (flags & MF_BYPOSITION) return item < menu->items.size() ? &menu->items[item] : nullptr;
  // Depth first, in item order. An item that opens a popup is not matched by id, and separators
  // are skipped so that their id cannot pass for a command. The pointer returned goes into the
  // items vector and lasts until that vector changes.
  for (auto& i : menu->items) {
    if (i.popup) {
      if (MenuItem* found = locate(i.popup, item, flags)) return found;
    } else if (!(i.flags & MF_SEPARATOR) && i.id == item) {
      return &i;
    }
  }
  return nullptr;
}

// With MF_POPUP the third argument is a menu handle, otherwise a command id. Flags outside the
// mask, MF_BYPOSITION among them, say how to perform the call and are not stored.
MenuItem make_item(UINT flags, UINT_PTR id_or_popup, LPCSTR text) {
  MenuItem item;
  item.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_HELP |
                        MF_MENUBARBREAK | MF_MENUBREAK);
  if (flags & MF_POPUP)
    item.popup = find_menu(reinterpret_cast<HMENU>(id_or_popup));
  else
    item.id = static_cast<UINT>(id_or_popup);
  // For bitmap and owner-drawn items the text argument is not a string, so it must not be read as
  // one.
  if (!(flags & MF_SEPARATOR) && text && !(flags & (MF_BITMAP | MF_OWNERDRAW))) item.text = text;
  // Null text without a popup makes a separator, so AppendMenu with flags 0 and no text adds one.
  if (!(flags & MF_POPUP) && !text && !(flags & (MF_BITMAP | MF_OWNERDRAW))) item.flags |= MF_SEPARATOR;
  return item;
}

void changed_menu() { notify_change(); }

}  // namespace

// The pointer is borrowed from the kernel's map; null stands for an unknown or destroyed handle.
Menu* find_menu(HMENU menu) {
  auto& k = kernel();
  auto it = k.menus.find(reinterpret_cast<std::uintptr_t>(menu));
  return it == k.menus.end() ? nullptr : it->second.get();
}

// Popups go first, since the items that lead to them vanish with this menu. Windows that show the
// menu are then detached, because the erase frees it and would leave them a dangling pointer.
void destroy_menu_tree(Menu* menu) {
  if (!menu) return;
  auto& k = kernel();
  for (auto& i : menu->items) destroy_menu_tree(i.popup);
  for (auto& [h, w] : k.windows)
    if (w->menu == menu) w->menu = nullptr;
  k.menus.erase(reinterpret_cast<std::uintptr_t>(menu->handle));
}

void reset_menus() {
  auto& k = kernel();
  k.menus.clear();
}

// Builds an independent copy of the whole tree, so the receiver holds no pointers into the menus.
// Disabled and grayed items are both reported as grayed.
std::vector<frontend::MenuItemInfo> menu_info(const Menu* menu) {
  std::vector<frontend::MenuItemInfo> out;
  if (!menu) return out;
  for (auto& i : menu->items) {
    frontend::MenuItemInfo info;
    info.separator = (i.flags & MF_SEPARATOR) != 0;
    info.text = info.separator ? "" : i.text;
    info.id = i.id;
    info.popup = i.popup != nullptr;
    info.grayed = (i.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    info.checked = (i.flags & MF_CHECKED) != 0;
    info.help = (i.flags & MF_HELP) != 0;
    if (i.popup) info.items = menu_info(i.popup);
    out.push_back(std::move(info));
  }
  return out;
}

// Whether a command can be chosen: it exists, it and its popups are enabled.
bool menu_command_enabled(const Menu* menu, UINT id, bool* found) {
  if (!menu) return false;
  for (auto& i : menu->items) {
    bool enabled = !(i.flags & (MF_GRAYED | MF_DISABLED));
    if (i.popup) {
      // inner tells "not in this popup" from "found there but disabled", both of which return
      // false. An enabled command in a grayed popup thus ends the search with found set and the
      // result false. found is not cleared here, so the caller has to start it at false.
      bool inner = false;
      bool ok = menu_command_enabled(i.popup, id, &inner);
      if (inner) {
        *found = true;
        return enabled && ok;
      }
    } else if (!(i.flags & MF_SEPARATOR) && i.id == id) {
      *found = true;
      return enabled;
    }
  }
  return false;
}

}  // namespace win::detail

using namespace win::detail;

// Each call builds a fresh menu from the template, so changes to one loaded copy do not show in
// another.
HMENU LoadMenu(HINSTANCE, LPCSTR name) {
  const win::res::MenuTemplate* t = find_menu_template(name);
  if (!t) return nullptr;
  HMENU h = new_menu(false);
  build(find_menu(h), t->items, t->item_count);
  return h;
}

HMENU CreateMenu() { return new_menu(false); }
HMENU CreatePopupMenu() { return new_menu(true); }

BOOL DestroyMenu(HMENU menu) {
  Menu* m = find_menu(menu);
  if (!m) return FALSE;
  destroy_menu_tree(m);
  changed_menu();
  return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id_or_popup, LPCSTR text) {
  Menu* m = find_menu(menu);
  if (!m) return FALSE;
  m->items.push_back(make_item(flags, id_or_popup, text));
  changed_menu();
  return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id_or_popup, LPCSTR text) {
  Menu* m = find_menu(menu);
  if (!m) return FALSE;
  // Starting at the end makes appending the fallback for a position or id that is not found.
  // Position 1 in File, Edit puts the new item between the two.
  std::size_t index = m->items.size();
  if (flags & MF_BYPOSITION) {
    if (position < m->items.size()) index = position;
  } else {
    for (std::size_t i = 0; i < m->items.size(); ++i)
      if (!m->items[i].popup && m->items[i].id == position) index = i;
  }
  m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(index), make_item(flags, id_or_popup, text));
  changed_menu();
  return TRUE;
}

// By position it looks at this menu alone; by command id it also goes down into popups, whose own
// entries cannot be hit by id.
static bool remove_item(Menu* m, UINT position, UINT flags, bool destroy) {
  if (!m) return false;
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& item = m->items[i];
    bool hit = (flags & MF_BYPOSITION) ? i == position : (!item.popup && !(item.flags & MF_SEPARATOR) && item.id == position);
    if (hit) {
      // The popup has to be destroyed while item still refers to a live element; the erase on the
      // next line ends that reference, hence the immediate return.
      if (destroy && item.popup) destroy_menu_tree(item.popup);
      m->items.erase(m->items.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
    if (!(flags & MF_BYPOSITION) && item.popup && remove_item(item.popup, position, flags, destroy)) return true;
  }
  return false;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  bool ok = remove_item(find_menu(menu), position, flags, true);
  if (ok) changed_menu();
  return ok ? TRUE : FALSE;
}

// MF_BYPOSITION serves to locate the item and is then dropped. The item is replaced as a whole, so
// a check mark or gray state that is not repeated in flags is lost.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id_or_popup, LPCSTR text) {
  MenuItem* item = locate(find_menu(menu), position, flags);
  if (!item) return FALSE;
  *item = make_item(flags & ~MF_BYPOSITION, id_or_popup, text);
  changed_menu();
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  Window* w = find_window(hwnd);
  return w && w->menu && !is_child_window(*w) ? w->menu->handle : nullptr;
}

// A null handle removes the menu, and so does an unknown one. The previous menu is detached but
// not destroyed, so the program can attach it again later.
BOOL SetMenu(HWND hwnd, HMENU menu) {
  Window* w = find_window(hwnd);
  if (!w || is_child_window(*w)) return FALSE;
  bool had = w->menu != nullptr;
  w->menu = menu ? find_menu(menu) : nullptr;
  changed_menu();
  // Exchanging one menu for another leaves the client area alone; just the appearance or
  // disappearance of the bar triggers the repaint and WM_SIZE. These come last because the
  // window's procedure runs in response.
  if (had != (w->menu != nullptr) && w->created) {
    // The menu bar takes or gives back client area.
    RECT c{};
    GetClientRect(hwnd, &c);
    invalidate(*w, nullptr, true, false);
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
  }
  return TRUE;
}

HMENU GetSubMenu(HMENU menu, int position) {
  Menu* m = find_menu(menu);
  if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return nullptr;
  Menu* p = m->items[static_cast<std::size_t>(position)].popup;
  return p ? p->handle : nullptr;
}

HMENU GetSystemMenu(HWND, BOOL) { return nullptr; }

int GetMenuItemCount(HMENU menu) {
  Menu* m = find_menu(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

// A popup item has no command id and gives -1, the same as a position out of range.
UINT GetMenuItemID(HMENU menu, int position) {
  Menu* m = find_menu(menu);
  if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
  const MenuItem& i = m->items[static_cast<std::size_t>(position)];
  return i.popup ? static_cast<UINT>(-1) : i.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuItem* i = locate(find_menu(menu), item, flags);
  if (!i) return static_cast<UINT>(-1);
  UINT state = i->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_HELP | MF_POPUP);
  // For a popup the number of its items goes above the low byte of flags: 3 items add 0x300.
  if (i->popup) state |= static_cast<UINT>(i->popup->items.size()) << 8;
  return state;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  MenuItem* i = locate(find_menu(menu), item, flags);
  if (!i) return 0;
  return static_cast<int>(copy_text(i->text, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

// The enable argument carries both how to find the item (MF_BYPOSITION) and the new state.
// MF_ENABLED is 0, so passing it just clears both bits. Returns the bits set before, or -1 if
// there is no such item.
int EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  MenuItem* i = locate(find_menu(menu), item, enable);
  if (!i) return -1;
  int previous = static_cast<int>(i->flags & (MF_GRAYED | MF_DISABLED));
  i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  changed_menu();
  return previous;
}

// As with EnableMenuItem, one argument holds both the lookup mode and the new state, and the
// previous state is returned.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  MenuItem* i = locate(find_menu(menu), item, check);
  if (!i) return static_cast<DWORD>(-1);
  DWORD previous = i->flags & MF_CHECKED;
  i->flags = (i->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  changed_menu();
  return previous;
}

void DrawMenuBar(HWND) { changed_menu(); }
