// vorlane.cfg byte by byte: the empty file, passwords, slot places, the older
// format, exclusion blanks, the disk number, list ends and cut-off files.
#include <gtest/gtest.h>

#include <string>

#include "tests/config/config_test_util.h"

using namespace cfgtest;

namespace {

// Builds configurations in memory, saves them to byte vectors, checks chosen positions, then
// parses the bytes and compares the result, often by saving again. A version 3 file starts with a
// 53-byte header; the configuration section, the exclusion section and, if it has entries, the
// slot section follow in that order. The first two end with a zero byte and the last with 0xFF
// 0xFF, so a longer field moves what comes after it. The older format and the overlong texts are
// put together by hand. The tests share no state: each starts from its own root or bytes.
Bytes tail(const Bytes& b, std::size_t from) { return Bytes(b.begin() + static_cast<long>(from), b.end()); }

TEST(ConfigBytes, EmptyVersion3FileIsHeaderAndTwoZeroBytes) {
  Root root = fresh_root();
  set_default_header(root->header);
  Bytes file = save(root.get());
  ASSERT_EQ(file.size(), 55u);
  EXPECT_EQ(file[0], 3);
  // An empty list still writes its end byte: the configuration section is the single zero at 53,
  // so the exclusion section starts at 54. A slot offset of 0 stands for no slot section, which is
  // why the file ends at 55.
  EXPECT_EQ(word_at(file, cfg_offset::configOffset), 53);
  EXPECT_EQ(word_at(file, cfg_offset::exclusionOffset), 54);
  EXPECT_EQ(word_at(file, cfg_offset::slotOffset), 0);
  EXPECT_EQ(word_at(file, cfg_offset::keptA), 300);
  EXPECT_EQ(word_at(file, cfg_offset::keptB + 8), 3090);
  EXPECT_EQ(word_at(file, cfg_offset::keptF), 1000);
  EXPECT_EQ(tail(file, 53), (Bytes{0, 0}));
}

TEST(ConfigBytes, PasswordIsStoredScrambledAfterABar) {
  Root root = fresh_root();
  add_record(root.get(), "C:\\DATA", "abc", 0);
  Bytes file = save(root.get());
  // lead, extra, flags, 24 kept bytes, then the first text.
  std::size_t text = 53 + 28;
  // Each byte turned three bits towards the low end: 0x61 0x62 0x63 become
  // 0x2C 0x4C 0x6C, as every file written before holds them.
  Bytes expected = {'C', ':', '\\', 'D', 'A', 'T', 'A', '|', 0x2C, 0x4C, 0x6C, 0};
  // Path, bar and password share one text of 8 + 3 + 1 = 12 bytes. The 31 in the sum below is the
  // 28 bytes before this text, two string ends and the 'T'; the exclusion section then starts at
  // 103.
  EXPECT_EQ(Bytes(file.begin() + text, file.begin() + text + 12), expected);
  // 31 + "C:\DATA|abc" (11) + "A:\" (3) + 4 for the no-place form, then the end byte.
  EXPECT_EQ(word_at(file, cfg_offset::exclusionOffset), 53 + 31 + 11 + 3 + 4 + 1);

  Root back = parse(file);
  ASSERT_TRUE(back);
  EXPECT_STREQ(back->configList->path1, "C:\\DATA");
  EXPECT_STREQ(back->configList->password1, "abc");
  // The second path was written without a bar, which has to come back as an empty password.
  EXPECT_STREQ(back->configList->password2, "");
  EXPECT_EQ(save(back.get()), file);
}

TEST(ConfigBytes, ScrambleIsARotationThatKeepsZero) {
  EXPECT_EQ(scramble_password_byte(0), 0);
  // A nonzero byte that scrambled to zero would end the stored text early and cut the password.
  // Turning drops no bits: 0x61 is 01100001, its low 001 moves to the top and gives 00101100, or
  // 0x2C, and the opposite turn restores it.
  for (int c = 1; c < 256; ++c) {
    BYTE s = scramble_password_byte(static_cast<BYTE>(c));
    EXPECT_NE(s, 0);
    EXPECT_EQ(unscramble_password_byte(s), c);
  }
}

TEST(ConfigBytes, SlotPlacesAndTheirEnd) {
  struct Case {
    int places;
    std::size_t place_bytes;  // places and the place end
    bool seventeenth;         // another place stored after the sixteenth
  };
  // A place takes 4 bytes and the end 2, so 3 places give 14, 16 give 66 and a seventeenth makes
  // 70. With no places, two more bytes, the first of them zero, come before the end.
  for (Case c : {Case{0, 4, false}, Case{3, 14, false}, Case{16, 66, false}, Case{16, 70, true}}) {
    // Adding the flag tells the two cases of sixteen places apart in the trace, as 16 and 17.
    SCOPED_TRACE(c.places + c.seventeenth);
    Root root = fresh_root();
    add_record(root.get(), "C:\\X", "", c.places);
    add_exclusion(root.get(), "*.BAK", "");
    Bytes file = save(root.get());
    std::size_t places_at = 53 + 28 + 5 + 4 + 1;  // "C:\X\0", "A:\\\0", 'T'
    if (c.seventeenth) {
      // A record holds sixteen places: the reader stops after them, so this
      // place's marks word (0x0000) ends the configuration section, and the
      // exclusion section that follows is empty.
      const BYTE place[] = {0x11, 0x22, 0x00, 0x00};
      // Sixteen places end at offset 64, so the extra one goes between them and the 0xFF 0xFF. The
      // header was written before this insertion and keeps its old offsets, so the exclusion
      // offset is not compared for this case.
      file.insert(file.begin() + static_cast<long>(places_at + 64), place, place + 4);
    }
    EXPECT_EQ(file[places_at - 1], 'T');
    Bytes end(file.begin() + static_cast<long>(places_at + c.place_bytes - 2),
              file.begin() + static_cast<long>(places_at + c.place_bytes));
    EXPECT_EQ(end, (Bytes{0xFF, 0xFF}));
    if (c.places == 0) {
      EXPECT_EQ(file[places_at], 0);
    }
    if (c.places == 3) {
      // valueB, valueA, marks word of the second place: "YNYNYNY" -> bits 1, 3, 5.
      EXPECT_EQ(file[places_at + 4], 2);
      EXPECT_EQ(file[places_at + 5], 0xFD);  // -3
      // An 'N' sets its bit and a 'Y' leaves it clear, with the first mark in bit 0: 2 + 8 + 32 =
      // 0x2A.
      EXPECT_EQ(word_at(file, places_at + 6), 0x2A);
    }
    EXPECT_EQ(file[places_at + c.place_bytes], 0);  // end of the configuration section
    if (!c.seventeenth) {
      EXPECT_EQ(word_at(file, cfg_offset::exclusionOffset), places_at + c.place_bytes + 1);
    }

    Root back = parse(file);
    ASSERT_TRUE(back);
    const ConfigRecord* r = back->configList;
    for (int i = 0; i < c.places; ++i) {
      // The stored places carry no owner, so the parse has to point each used place back to its
      // record.
      EXPECT_EQ(r->slots[i].owner, r);
      EXPECT_EQ(r->slots[i].entry.valueB, i + 1);
      EXPECT_EQ(r->slots[i].entry.valueA, -i - 2);
    }
    // A null owner marks an unused place. With sixteen places in use, index 16 would lie past the
    // array, so the check is left out then.
    if (c.places < CFG_PLACES) {
      EXPECT_EQ(r->slots[c.places].owner, nullptr);
    }
    EXPECT_EQ(r->next, nullptr);
    // An empty exclusion list still has its first node, with an empty pattern, so the pattern can
    // be read here without a null check.
    EXPECT_STREQ(back->exclusionList->pattern, c.seventeenth ? "" : "*.BAK");
    if (!c.seventeenth) {
      EXPECT_EQ(save(back.get()), file);
    }
  }
}

TEST(ConfigBytes, FlagWordCarriesOptionsAndMode) {
  struct Case {
    const char* options;
    WORD mode;
    WORD flags;
  };
  // The first option works the other way round: its 'N' sets 0x8000. For the others 'Y' sets the
  // bit: 0x0100 for the second, 0x00F0 for the next four together, 0x0004 and 0x0008 for the last
  // two. The mode fills the low bits, so the last case is 0x8000 + 0x0100 + 0x00F0 + 0x000C + 2 =
  // 0x81FE.
  const Case cases[] = {
      {"YNNNNNNN", 0, 0x0000}, {"NNNNNNNN", 0, 0x8000}, {"YYNNNNNN", 0, 0x0100},
      {"YNYYYYNN", 0, 0x00F0}, {"YNNNNNYN", 0, 0x0004}, {"YNNNNNNY", 0, 0x0008},
      {"YNNNNNNN", 1, 0x0001}, {"YNNNNNNN", 2, 0x0002}, {"NYYYYYYY", 2, 0x81FE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Root root = fresh_root();
    ConfigRecord* r = add_record(root.get(), "C:\\", "", 0);
    std::memcpy(r->options, c.options, CFG_OPTIONS);
    r->mode = c.mode;
    Bytes file = save(root.get());
    // The record starts at 53 with its lead and extra bytes, which puts the flag word at 55.
    EXPECT_EQ(word_at(file, 55), c.flags);
    Root back = parse(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->configList->options, CFG_OPTIONS), c.options);
    EXPECT_EQ(back->configList->mode, c.mode);
  }
}

// An older file: 27-byte header, records without extra and kept values.
Bytes older_file() {
  Bytes b(27, 0);
  b[0] = 2;
  b[1] = 0xFF;  // flags: only bit 0 survives a save
  b[2] = 5;
  b[cfg_offset::keptA] = 0x2C;
  b[cfg_offset::keptA + 1] = 0x01;
  b[cfg_offset::configOffset] = 27;
  Bytes rec = {'B', 0x03, 0x81};  // lead, flags: bit 15 (option 1 'N'), bits 8, 1, 0 (ignored)
  const char* p1 = "C:\\OLD";
  rec.insert(rec.end(), p1, p1 + 6);
  rec.push_back(0);
  rec.push_back(0);  // empty second path
  rec.push_back('T');
  Bytes places = {7, 9, 0x01, 0x00, 0xFF, 0xFF};
  rec.insert(rec.end(), places.begin(), places.end());
  b.insert(b.end(), rec.begin(), rec.end());
  // This zero ends the configuration section. The exclusion offset in the header is not filled in,
  // so the parse has to find the exclusions directly behind this byte.
  b.push_back(0);
  const char* ex = "*.BAK OLD FILES";
  b.insert(b.end(), ex, ex + 15);
  b.push_back(0);
  b.push_back(0);
  return b;
}

TEST(ConfigBytes, OlderFormatLoadsAndIsWrittenBackAsVersion3) {
  Root root = parse(older_file());
  ASSERT_TRUE(root);
  const ConfigRecord* r = root->configList;
  EXPECT_STREQ(r->path1, "C:\\OLD");
  // Flag word 0x8103 gives 'N' from bit 15 and 'Y' from bit 8. The seventh option comes out as 'Y'
  // although its bit 0x0004 is clear, and bits 0 and 1 do not reach the mode.
  EXPECT_EQ(std::string(r->options, CFG_OPTIONS), "NYNNNNYN");
  EXPECT_EQ(r->mode, 0);
  EXPECT_EQ(r->extra, 0);
  EXPECT_EQ(r->slots[0].entry.valueB, 7);
  EXPECT_EQ(r->slots[0].entry.valueA, 9);
  EXPECT_EQ(std::string(r->slots[0].entry.marks, SLOT_MARKS), "NYYYYYY");
  EXPECT_STREQ(root->exclusionList->pattern, "*.BAK");
  EXPECT_STREQ(root->exclusionList->comment, "OLD FILES");

  // The save takes the diskette number from its argument, not from the loaded header, so the 5 has
  // to be handed on or byte 2 would become 0.
  Bytes file = save(root.get(), root->header->diskNumber);
  ASSERT_GT(file.size(), 53u);
  EXPECT_EQ(file[0], 3);
  EXPECT_EQ(file[1], 1);
  EXPECT_EQ(file[2], 5);
  EXPECT_EQ(word_at(file, cfg_offset::keptA), 300);
  EXPECT_EQ(word_at(file, cfg_offset::configOffset), 53);
  EXPECT_EQ(file[53], 'B');
  EXPECT_EQ(file[54], 0);  // extra
  EXPECT_EQ(word_at(file, 55), 0x8104);  // option 7 'Y' now stored

  Root again = parse(file);
  ASSERT_TRUE(again);
  EXPECT_EQ(std::string(again->configList->options, CFG_OPTIONS), "NYNNNNYN");
  EXPECT_EQ(save(again.get(), 5), file);
}

TEST(ConfigBytes, ExclusionBlanksAndPatternsWithABlank) {
  Root root = fresh_root();
  add_exclusion(root.get(), "*.TMP", "  TEMP FILES");  // stored with three blanks
  add_exclusion(root.get(), "MY FILE.TXT", "NOTE");
  add_exclusion(root.get(), "*.OBJ", "");
  Bytes file = save(root.get());
  std::string section(file.begin() + 54, file.end());
  // The lengths are 19 + 17 + 6 + 1 = 43. Giving the count keeps the zeros inside the literal,
  // where a plain C string would stop at the first one. An empty comment adds no blank after its
  // pattern.
  EXPECT_EQ(section, std::string("*.TMP   TEMP FILES\0MY FILE.TXT NOTE\0*.OBJ\0\0", 43));

  Root back = parse(file);
  ASSERT_TRUE(back);
  const ExclusionEntry* e = back->exclusionList;
  EXPECT_STREQ(e->pattern, "*.TMP");
  EXPECT_STREQ(e->comment, "TEMP FILES");
  e = e->next;
  // The first blank ends the pattern, so a pattern that holds one does not come back as it was:
  // its rest joins the comment.
  EXPECT_STREQ(e->pattern, "MY");
  EXPECT_STREQ(e->comment, "FILE.TXT NOTE");
  e = e->next;
  EXPECT_STREQ(e->pattern, "*.OBJ");
  EXPECT_STREQ(e->comment, "");
  EXPECT_EQ(e->next, nullptr);
  EXPECT_EQ(e->prev->prev, back->exclusionList);
}

TEST(ConfigBytes, DiskNumberIsItsLowByteSignExtended) {
  struct Case {
    short disk;
    BYTE stored;
    short back;
  };
  // 200 is 0xC8, which reads back as 200 - 256 = -56. 300 is 0x012C; the high byte is lost and
  // 0x2C gives 44.
  for (Case c : {Case{0, 0, 0}, Case{7, 7, 7}, Case{127, 127, 127}, Case{200, 200, -56}, Case{-1, 255, -1},
                 Case{300, 44, 44}}) {
    SCOPED_TRACE(c.disk);
    Root root = fresh_root();
    Bytes file = save(root.get(), c.disk);
    EXPECT_EQ(file[cfg_offset::diskNumber], c.stored);
    Root back = parse(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<short>(back->header->diskNumber), c.back);
  }
}

TEST(ConfigBytes, EmptyPathOrPatternEndsItsListOnSave) {
  Root root = fresh_root();
  add_record(root.get(), "C:\\ONE", "", 1);
  // A lead byte alone does not make a record count: its first path is empty, so the save stops
  // here and the record after it is lost, although that one has a path.
  ConfigRecord* hole = append(root->configList, host_node_maker().config_record());
  hole->lead = 'B';
  ConfigRecord* after = append(root->configList, host_node_maker().config_record());
  after->lead = 'B';
  std::strcpy(after->path1, "C:\\DROPPED");
  add_exclusion(root.get(), "*.A", "");
  ExclusionEntry* empty = append(root->exclusionList, host_node_maker().exclusion_entry());
  ExclusionEntry* lost = append(root->exclusionList, host_node_maker().exclusion_entry());
  std::strcpy(lost->pattern, "*.B");
  (void)empty;

  Bytes file = save(root.get());
  Root back = parse(file);
  ASSERT_TRUE(back);
  EXPECT_STREQ(back->configList->path1, "C:\\ONE");
  EXPECT_EQ(back->configList->next, nullptr);
  EXPECT_STREQ(back->exclusionList->pattern, "*.A");
  EXPECT_EQ(back->exclusionList->next, nullptr);
  // The parse stops at the end byte and would not show text left behind it, so the raw bytes are
  // searched too.
  EXPECT_EQ(std::string(file.begin(), file.end()).find("DROPPED"), std::string::npos);
}

TEST(ConfigBytes, SlotSectionWhenTheSlotListIsNotEmpty) {
  Root root = fresh_root();
  add_exclusion(root.get(), "*.X", "");
  // A new root already has a first slot node, so the first entry is filled in place and later ones
  // are appended.
  root->slotList->entry = SlotEntry{-3, 4, {'N', 'Y', 'Y', 'Y', 'Y', 'Y', 'N'}};
  SlotRecord* second = append(root->slotList, host_node_maker().slot_record());
  second->entry = SlotEntry{5, -6, {'Y', 'Y', 'Y', 'Y', 'Y', 'Y', 'Y'}};
  append(root->slotList, host_node_maker().slot_record());  // valueA -1: not saved
  Bytes file = save(root.get());
  // header, empty configuration section, "*.X\0" and its end, then the slots.
  EXPECT_EQ(word_at(file, cfg_offset::exclusionOffset), 54);
  EXPECT_EQ(word_at(file, cfg_offset::slotOffset), 59);
  // An entry is written as valueB, valueA, then the marks word. 'N' in the first and last of the
  // seven marks gives 0x01 + 0x40 = 0x41; -3 is stored as 0xFD and -6 as 0xFA.
  EXPECT_EQ(tail(file, 59), (Bytes{4, 0xFD, 0x41, 0x00, 0xFA, 5, 0, 0, 0xFF, 0xFF}));

  Root back = parse(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->slotList->entry.valueA, -3);
  EXPECT_EQ(back->slotList->entry.valueB, 4);
  ASSERT_NE(back->slotList->next, nullptr);
  EXPECT_EQ(back->slotList->next->entry.valueA, 5);
  EXPECT_EQ(back->slotList->next->next, nullptr);
  EXPECT_EQ(save(back.get()), file);
}

// A full file with every kind of entry, cut at every length: the parse stays
// inside the bytes, and every entry it keeps is whole.
TEST(ConfigBytes, FileCutAnywhereKeepsOnlyWholeEntries) {
  Root root = fresh_root();
  add_record(root.get(), "C:\\FIRST", "pw", 2);
  add_record(root.get(), "D:\\SECOND", "", 0);
  add_exclusion(root.get(), "*.EXE", "PROGRAMS");
  add_exclusion(root.get(), "*.SYS", "DRIVERS");
  root->slotList->entry = SlotEntry{1, 2, {'Y', 'Y', 'Y', 'Y', 'Y', 'Y', 'Y'}};
  Bytes file = save(root.get(), 3);

  // Starts at 53 because parse returns null for a version 3 file shorter than its header. The last
  // round has the whole file, where nothing may be lost.
  for (std::size_t n = 53; n <= file.size(); ++n) {
    SCOPED_TRACE(n);
    Bytes cut(file.begin(), file.begin() + static_cast<long>(n));
    Root back = parse(cut);
    ASSERT_TRUE(back);
    // After the last whole record the loop passes a null pointer to record_is_saved, so it relies
    // on that giving false.
    for (const ConfigRecord* r = back->configList; record_is_saved(r); r = r->next) {
      EXPECT_TRUE(std::strcmp(r->path1, "C:\\FIRST") == 0 || std::strcmp(r->path1, "D:\\SECOND") == 0);
      if (r->next != nullptr) {
        EXPECT_EQ(r->next->prev, r);
      }
    }
    for (const ExclusionEntry* e = back->exclusionList; exclusion_is_saved(e); e = e->next) {
      // The comment is the tail of an exclusion's text, so a cut shortens it first: "PROGR" here
      // would mean that a text without its closing zero was kept.
      EXPECT_TRUE(std::strcmp(e->comment, "PROGRAMS") == 0 || std::strcmp(e->comment, "DRIVERS") == 0);
    }
    // A shortened configuration has to be writable too. The number 3 is passed again because the
    // header byte would otherwise differ and the whole file could not match.
    Bytes again = save(back.get(), 3);
    if (n == file.size()) {
      EXPECT_EQ(again, file);
    }
  }
}

TEST(ConfigBytes, OverlongTextsAreCutToTheirFields) {
  Bytes file(53, 0);
  file[0] = 3;
  file[cfg_offset::configOffset] = 53;
  Bytes rec(28, 0);
  rec[0] = 'B';
  file.insert(file.end(), rec.begin(), rec.end());
  std::string path(120, 'P');
  path += "|";
  path += std::string(20, 'q');
  file.insert(file.end(), path.begin(), path.end());
  file.push_back(0);
  file.push_back(0);
  file.push_back('T');
  // The form without places, 0, 0, 0xFF, 0xFF, followed by the zero that ends the configuration
  // section.
  for (BYTE b : {0, 0, 0xFF, 0xFF, 0}) file.push_back(b);
  std::string pattern(200, 'X');
  file.insert(file.end(), pattern.begin(), pattern.end());
  file.push_back(0);
  file.push_back(0);

  Root back = parse(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(std::strlen(back->configList->path1), 79u);
  // The bar comes after 120 characters, past the 79 that are kept, so no password is expected.
  EXPECT_EQ(std::strlen(back->configList->password1), 0u);
  // Finding the pattern at all shows that the reader went on to the real end of the long path
  // text; resuming where the kept part stops would read the rest of the path as later fields.
  EXPECT_EQ(std::strlen(back->exclusionList->pattern), 79u);
}

}  // namespace
