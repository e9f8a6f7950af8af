// The date groups in the Purge, Move and Backup dialogs: whether a group is
// filled in, its validation with the message and the caret placed after a
// failure, the future warning, and the window read from both groups with
// each dialog's own rules after it.
#include <cstdio>
#include <initializer_list>

#include "vrlite/app/app.h"
#include "vrlite/fs/date_window.h"
#include "vrlite/resources/vrlite_ids.h"

namespace {

// String ids.
constexpr int MSG_IN_FUTURE = 72;
constexpr int MSG_OLDER_NOT_AFTER_NEWER = 70;
constexpr int MSG_MUST_LIE_BETWEEN = 71;
constexpr int MSG_NEWER_NEEDS_OLDER = 256;

// A field's text; one too long for the buffer reads as no number at all.
constexpr int FIELD_SIZE = 64;
struct FieldText {
  char text[FIELD_SIZE];
};
FieldText read_field(HWND dialog, int id) {
  FieldText field{};
  HWND control = GetDlgItem(dialog, id);
  if (control != nullptr && GetWindowTextLength(control) >= FIELD_SIZE) {
    std::snprintf(field.text, sizeof field.text, "%s", "?");
    return field;
  }
  GetDlgItemText(dialog, id, field.text, FIELD_SIZE);
  return field;
}

struct GroupText {
  FieldText month, day, year, hour, minute;
  bool am, pm;
};
GroupText read_group(HWND dialog, const DateGroup& group) {
  GroupText g{read_field(dialog, group.month), read_field(dialog, group.day), read_field(dialog, group.year),
              read_field(dialog, group.hour),  read_field(dialog, group.minute),
              IsDlgButtonChecked(dialog, group.am) == BST_CHECKED, IsDlgButtonChecked(dialog, group.pm) == BST_CHECKED};
  return g;
}

DateCheck check_group(HWND dialog, const DateGroup& group) {
  GroupText g = read_group(dialog, group);
  DateFields fields{g.month.text, g.day.text, g.year.text, g.hour.text, g.minute.text, g.am, g.pm};
  return check_date_fields(fields, group.second_row);
}

int field_id(const DateGroup& group, DateField field) {
  switch (field) {
    case DateField::month: return group.month;
    case DateField::day: return group.day;
    case DateField::year: return group.year;
    case DateField::hour: return group.hour;
    case DateField::minute: return group.minute;
    case DateField::none: break;
  }
  return 0;
}

// The whole text of a field selected, the focus there.
void select_field(HWND dialog, int id) {
  SendDlgItemMessage(dialog, id, EM_SETSEL, 0, -1);
  SetFocus(GetDlgItem(dialog, id));
}

// The caret at the start of a field, nothing selected, the focus there.
void caret_to_start(HWND dialog, int id) {
  SendDlgItemMessage(dialog, id, EM_SETSEL, 0, 0);
  SetFocus(GetDlgItem(dialog, id));
}

// A message of the date checks: beep, then the box, owned by the dialog,
// without a title of its own.
void tell(HWND owner, const char* text, UINT icon) {
  MessageBeep(0);
  MessageBox(owner, text, nullptr, MB_OK | icon);
}

const DateGroup& newer_group(const DateDialog& dates) {
  return dates.firstMeans == DateMeaning::newer_than ? dates.first : dates.second;
}


constexpr DateGroup PURGE_FIRST = {IDC_PURGE_DATE1_MONTH, IDC_PURGE_DATE1_DAY, IDC_PURGE_DATE1_YEAR,
                                   IDC_PURGE_DATE1_HOUR,  IDC_PURGE_DATE1_MINUTE, IDC_PURGE_DATE1_AM,
                                   IDC_PURGE_DATE1_PM,    false};
constexpr DateGroup PURGE_SECOND = {IDC_PURGE_DATE2_MONTH, IDC_PURGE_DATE2_DAY, IDC_PURGE_DATE2_YEAR,
                                    IDC_PURGE_DATE2_HOUR,  IDC_PURGE_DATE2_MINUTE, IDC_PURGE_DATE2_AM,
                                    IDC_PURGE_DATE2_PM,    true};
// Move and Backup share their control numbers.
constexpr DateGroup UTILITY_FIRST = {IDC_DATE1_MONTH,  IDC_DATE1_DAY, IDC_DATE1_YEAR, IDC_DATE1_HOUR,
                                     IDC_DATE1_MINUTE, IDC_DATE1_AM,  IDC_DATE1_PM,   false};
constexpr DateGroup UTILITY_SECOND = {IDC_DATE2_MONTH,  IDC_DATE2_DAY, IDC_DATE2_YEAR, IDC_DATE2_HOUR,
                                      IDC_DATE2_MINUTE, IDC_DATE2_AM,  IDC_DATE2_PM,   true};

}  // namespace

// Each: the two groups, what the first means, whether a Newer-than bound
// needs an Older-than bound, whether the order message adds string 71.
const DateDialog PURGE_DATES = {PURGE_FIRST, PURGE_SECOND, DateMeaning::older_than, true, true};
const DateDialog MOVE_DATES = {UTILITY_FIRST, UTILITY_SECOND, DateMeaning::older_than, false, false};
const DateDialog BACKUP_DATES = {UTILITY_FIRST, UTILITY_SECOND, DateMeaning::newer_than, false, false};

bool date_group_present(HWND dialog, const DateGroup& group) {
  for (int id : {group.month, group.day, group.year, group.hour, group.minute}) {
    HWND field = GetDlgItem(dialog, id);
    if (field != nullptr && GetWindowTextLength(field) > 0) return true;
  }
  return false;
}

bool validate_date_group(HWND dialog, const DateGroup& group) {
  DateCheck check = check_group(dialog, group);
  if (check.message != 0) {
    tell(dialog, load_string(check.message, 0), MB_ICONINFORMATION);
    if (check.field != DateField::none) select_field(dialog, field_id(group, check.field));
    return false;
  }
  const DateMoment& m = check.moment;
  if (warn_if_future(dialog, m.month, m.day, m.year, m.hour, m.minute)) {
    caret_to_start(dialog, group.month);
    return false;
  }
  return true;
}

DateStamp read_date_group(HWND dialog, const DateGroup& group) {
  DateCheck check = check_group(dialog, group);
  if (check.message != 0) return DateStamp{0, 0};
  return pack_date_moment(check.moment);
}

bool warn_if_future(HWND owner, int month, int day, unsigned long year, int hour, int minute) {
  if (!moment_in_future(DateMoment{year, month, day, hour, minute})) return false;
  MessageBeep(0);
  MessageBox(owner, load_string(MSG_IN_FUTURE, 0), "Warning", MB_OK | MB_ICONEXCLAMATION);
  return true;
}

bool read_date_window(HWND dialog, const DateDialog& dates, DateWindow* window) {
  *window = NO_DATE_LIMITS;
  struct Row {
    const DateGroup& group;
    DateMeaning means;
  };
  DateMeaning other = dates.firstMeans == DateMeaning::older_than ? DateMeaning::newer_than : DateMeaning::older_than;
  for (const Row& row : {Row{dates.first, dates.firstMeans}, Row{dates.second, other}}) {
    if (!date_group_present(dialog, row.group)) continue;
    if (!validate_date_group(dialog, row.group)) return false;
    DateStamp bound = read_date_group(dialog, row.group);
    if (row.means == DateMeaning::older_than) {
      window->upperDate = bound.date;
      window->upperTime = bound.time;
    } else {
      window->lowerDate = bound.date;
      window->lowerTime = bound.time;
    }
  }
  return true;
}

bool check_date_window(HWND dialog, const DateDialog& dates, const DateWindow& window) {
  bool older_given = window.upperDate != NO_DATE_LIMITS.upperDate;
  bool newer_given = window.lowerDate != NO_DATE_LIMITS.lowerDate;
  if (dates.newerNeedsOlder && newer_given && !older_given) {
    tell(dialog, load_string(MSG_NEWER_NEEDS_OLDER, 0), MB_ICONINFORMATION);
    caret_to_start(dialog, newer_group(dates).month);
    return false;
  }
  if (window_in_order(window)) return true;
  if (dates.orderHint) {
    char text[2 * STRING_SLOT_SIZE];
    std::snprintf(text, sizeof text, "%s%s", load_string(MSG_OLDER_NOT_AFTER_NEWER, 0),
                  load_string(MSG_MUST_LIE_BETWEEN, 1));
    tell(dialog, text, MB_ICONINFORMATION);
  } else {
    tell(dialog, load_string(MSG_OLDER_NOT_AFTER_NEWER, 0), MB_ICONEXCLAMATION);
  }
  caret_to_start(dialog, dates.first.month);
  return false;
}

bool take_date_window(HWND dialog, const DateDialog& dates, DateWindow* window) {
  return read_date_window(dialog, dates, window) && check_date_window(dialog, dates, *window);
}
