// Buffered streams: DOS text mode in both directions, binary mode, append,
// positions and mixed reading and writing.
#include "tests/dos/fixture.h"

namespace {

class DosStreams : public DosTest {};

TEST_F(DosStreams, TextModeWritesCrLfAndReadsBothEndings) {
  dos::FILE* f = dos::fopen("C:\\T.CFG", "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dos::fprintf(f, "$%02d-%s\n", 7, "stamp"), 10);
  EXPECT_EQ(dos::fputs("second\n", f), 0);
  EXPECT_EQ(dos::fputc('x', f), 'x');
  EXPECT_EQ(dos::fclose(f), 0);
  EXPECT_EQ(get("C:\\T.CFG"), "$07-stamp\r\nsecond\r\nx");

  // CR LF and LF both read as '\n'; a lone CR stays; Ctrl-Z ends the input.
  ASSERT_TRUE(put("C:\\IN.TXT", std::string("one\r\ntwo\nthr\ree\r\n\x1a" "after")));
  f = dos::fopen("C:\\IN.TXT", "rt");
  ASSERT_NE(f, nullptr);
  char line[64];
  ASSERT_NE(dos::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "one\n");
  ASSERT_NE(dos::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "two\n");
  ASSERT_NE(dos::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "thr\ree\n");
  EXPECT_EQ(dos::fgets(line, sizeof line, f), nullptr);
  EXPECT_EQ(dos::feof(f), 1);
  EXPECT_EQ(dos::fgetc(f), dos::EOF_);
  dos::fclose(f);

  f = dos::fopen("C:\\IN.TXT", "rb");  // binary: every byte, Ctrl-Z included
  char all[64];
  EXPECT_EQ(dos::fread(all, 1, sizeof all, f), 23u);
  dos::fclose(f);
}

TEST_F(DosStreams, LongLinesSplitAndBufferBoundaries) {
  // A CR LF pair that straddles the 4096-byte read buffer still reads as one '\n'.
  std::string data(4095, 'a');
  data += "\r\nend\n";
  ASSERT_TRUE(put("C:\\L.TXT", data));
  dos::FILE* f = dos::fopen("C:\\L.TXT", "r");
  std::string text;
  for (int c; (c = dos::fgetc(f)) != dos::EOF_;) text.push_back(static_cast<char>(c));
  dos::fclose(f);
  EXPECT_EQ(text, std::string(4095, 'a') + "\nend\n");
  f = dos::fopen("C:\\L.TXT", "r");
  char small[8];
  ASSERT_NE(dos::fgets(small, sizeof small, f), nullptr);
  EXPECT_STREQ(small, "aaaaaaa");  // cut at size - 1
  dos::fclose(f);
}

TEST_F(DosStreams, AppendPositionsAndUpdate) {
  ASSERT_TRUE(put("C:\\A.TXT", "head\r\n"));
  dos::FILE* f = dos::fopen("C:\\A.TXT", "a");
  ASSERT_NE(f, nullptr);
  dos::fputs("tail\n", f);
  dos::fclose(f);
  EXPECT_EQ(get("C:\\A.TXT"), "head\r\ntail\r\n");

  f = dos::fopen("C:\\A.TXT", "r+b");
  ASSERT_NE(f, nullptr);
  char four[5] = {};
  EXPECT_EQ(dos::fread(four, 1, 4, f), 4u);
  EXPECT_EQ(dos::ftell(f), 4);
  EXPECT_EQ(dos::fseek(f, 0, 0), 0);
  dos::fputs("HE", f);
  EXPECT_EQ(dos::ftell(f), 2);
  EXPECT_EQ(dos::fgetc(f), 'a');  // reading after writing continues at the position
  dos::rewind(f);
  EXPECT_EQ(dos::fgetc(f), 'H');
  EXPECT_EQ(dos::_fileno(f) >= 5, true);
  dos::fclose(f);
  EXPECT_EQ(get("C:\\A.TXT"), "HEad\r\ntail\r\n");

  EXPECT_EQ(dos::fopen("C:\\NONE.TXT", "r"), nullptr);
  EXPECT_EQ(dos::_doserrno, dos::ERROR_FILE_NOT_FOUND);
  f = dos::fopen("C:\\A.TXT", "r");
  EXPECT_EQ(dos::fputc('x', f), dos::EOF_);  // not open for writing
  EXPECT_EQ(dos::ferror(f), 1);
  dos::fclose(f);
}

TEST_F(DosStreams, HandleClosedUnderneathIsAnErrorNotACrash) {
  dos::FILE* f = dos::fopen("C:\\U.TXT", "w");
  ASSERT_NE(f, nullptr);
  dos::fputs("text", f);
  ASSERT_EQ(dos::_close(dos::_fileno(f)), 0);
  EXPECT_EQ(dos::fflush(f), dos::EOF_);
  EXPECT_EQ(dos::ftell(f), -1);
  EXPECT_EQ(dos::fgetc(f), dos::EOF_);
  EXPECT_EQ(dos::fclose(f), dos::EOF_);
}

TEST_F(DosStreams, FullMediumIsAnErrorAtFlush) {
  a->sw.capacity = 8;
  dos::FILE* f = dos::fopen("A:\\F.TXT", "wb");
  ASSERT_NE(f, nullptr);
  dos::fputs("0123456789", f);
  EXPECT_EQ(dos::fclose(f), dos::EOF_);
}

}  // namespace
