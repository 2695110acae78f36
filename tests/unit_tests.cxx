// Unit tests of the pure helpers: the flag table, path text and files,
// output file naming, URLs, the decoders, content models, the UTF-8
// stream and the SDATA character table.
#include "text/OutputStreams.h"
#include "files/Paths.h"
#include "files/PendingFiles.h"
#include "entities/ElementScan.h"
#include "entities/SdataCharTable.h"
#include "entities/TextScan.h"
#include "files/SourceFiles.h"
#include "core/Fatal.h"
#include "core/Utf8.h"
#include "core/XmlOutputOptions.h"
#include "text/XmlChars.h"
#include "app/trexl.h"
#include "dtd/ContentModel.h"
#include "dtd/DtdFileHeader.h"
#include "text/ContentWriter.h"
#include "text/NameSpeller.h"
#include "input/InputDecoders.h"
#include "input/EncodingNames.h"
#include "input/InputEncodings.h"
#include "entities/InternalEntities.h"
#include "files/OutputFiles.h"
#include "files/SystemIdUrls.h"
#include "text/XmlOutputCommon.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>


namespace {

// `statement` ends the run with a fatal condition whose message holds `text`.
#define EXPECT_FATAL(statement, text)                                               \
  do {                                                                              \
    testing::internal::CaptureStderr();                                             \
    EXPECT_THROW(statement, trexl::FatalError);                                     \
    EXPECT_NE(testing::internal::GetCapturedStderr().find(text), std::string::npos); \
  } while (0)

// Each flag's member is its keyword spelled as an identifier, and the
// nearest keyword is offered for a mistyped one.
TEST(OutputFlags, MembersAreTheKeywordsAsIdentifiers)
{
  // Turns the keyword into its identifier and compares it with the table's memberName: at a hyphen
  // the pointer moves on one more character, which is added in upper case, so "nl-in-tag" gives
  // "nlInTag". The pre-increment relies on each hyphen having a character after it.
  for (size_t i = 0; i < OpenSP::outputFlagCount; i++) {
    const OpenSP::OutputFlag &flag = OpenSP::outputFlags[i];
    std::string camel;
    for (const char *p = flag.keyword; *p; p++)
      if (*p == '-')
        camel += char(toupper((unsigned char)*++p));
      else
        camel += *p;
    EXPECT_EQ(camel, flag.memberName);
    // Compares addresses, not contents: the lookup has to return this very table entry. Two
    // entries with the same keyword would fail here for at least one of them.
    EXPECT_EQ(OpenSP::findOutputFlag(flag.keyword), &flag);
  }
  // The exact lookup is case-sensitive, so an upper-case keyword finds nothing. The
  // nearest-keyword test below expects the same spelling to be offered as "nl-in-tag".
  EXPECT_EQ(OpenSP::findOutputFlag("NL-IN-TAG"), nullptr);
}

TEST(OutputFlags, NearestKeyword)
{
  // A null nearest means that no suggestion may be made. That is expected for the empty string,
  // for one letter and for a word unlike any keyword, while a dropped letter, an underscore for a
  // hyphen, an extra plural s or a leading "no-" must still find its keyword.
  const struct { const char *given, *nearest; } cases[] = {
    { "lowr", "lower" }, { "NL-IN-TAG", "nl-in-tag" }, { "preserve_case", "preserve-case" },
    { "expand-externals", "expand-external" }, { "no-overwrite", "overwrite" },
    { "x", nullptr }, { "", nullptr }, { "frobnicate", nullptr },
  };
  for (const auto &c : cases) {
    const char *got = OpenSP::nearestOutputFlag(c.given);
    // A null pointer on either side becomes the text "(none)", so that a missing suggestion and an
    // expected absence compare equal and a mismatch prints readably.
    EXPECT_STREQ(got ? got : "(none)", c.nearest ? c.nearest : "(none)") << c.given;
  }
}

TEST(Paths, DirName)
{
  // Trailing slashes do not make an empty last component: "a/b/" has the directory "a", as "a/b"
  // has. A run of slashes before the last component goes as a whole ("a//b" gives "a"), but one at
  // the start stays as written ("//x//y//" gives "//x"). A path without a directory gives ".", so
  // the result can be used as a directory.
  const struct { const char *path, *dir; } cases[] = {
    { "a/b/c", "a/b" }, { "a", "." }, { "", "." }, { "/", "/" }, { "/x", "/" },
    { "a/b/", "a" }, { "a//b", "a" }, { "./doc.sgml", "." }, { "//x//y//", "//x" },
  };
  for (const auto &c : cases)
    EXPECT_EQ(trexl::dirName(c.path), c.dir) << c.path;
}

TEST(Paths, FullPathIsLexical)
{
  // With a null buffer getcwd allocates the result itself, so it is copied into a string and then
  // freed.
  char *cwd = getcwd(0, 0);
  std::string here(cwd);
  free(cwd);
  EXPECT_EQ(trexl::fullPath("/a/./b/../c//d/"), "/a/c/d");
  EXPECT_EQ(trexl::fullPath("/.."), "/");
  EXPECT_EQ(trexl::fullPath("."), here);
  // None of these directories exists, so the ".." has to be taken off in the text alone:
  // "no/such/dir/.." loses "dir" and nothing is looked up on disk.
  EXPECT_EQ(trexl::fullPath("no/such/dir/.."), here + "/no/such");
  // Two hundred components of nine characters make a path of 1800 characters. The "/x/.." added
  // below must cancel out and leave it whole, which a short fixed-size buffer would not allow.
  std::string longPath;
  for (int i = 0; i < 200; i++)
    longPath += "/abcdefgh";
  EXPECT_EQ(trexl::fullPath(longPath + "/x/.."), longPath);
}

TEST(Paths, RelativePath)
{
  // The second column is a directory, not a file beside which the path lies. Both sides are
  // normalised before they are compared: "/a/b/.." becomes "/a" and "/a/./out//x.dtf" becomes
  // "/a/out/x.dtf", which gives "out/x.dtf". One ".." is expected for each component of the
  // directory that the path does not share, and "." where the two are equal.
  const struct { const char *path, *from, *relative; } cases[] = {
    { "/a/out/x.dtf", "/a/out", "x.dtf" }, { "/a/out/x.dtf", "/a", "out/x.dtf" },
    { "/a/out/x.dtf", "/a/res", "../out/x.dtf" }, { "/x.dtf", "/a/b", "../../x.dtf" },
    { "/a/./out//x.dtf", "/a/b/..", "out/x.dtf" }, { "/a", "/a", "." },
  };
  for (const auto &c : cases)
    EXPECT_EQ(trexl::relativePath(c.path, c.from), c.relative) << c.path << " from " << c.from;
}

TEST(Paths, Within)
{
  EXPECT_TRUE(trexl::pathWithin("/a/out", "/a/out"));
  EXPECT_TRUE(trexl::pathWithin("/a/out/x", "/a/out"));
  // "/a/outside" starts with the characters of "/a/out", yet is not inside it: the match has to
  // end at a slash or at the end of the path. The root, tested below, already ends in a slash and
  // needs care for that reason.
  EXPECT_FALSE(trexl::pathWithin("/a/outside", "/a/out"));
  EXPECT_FALSE(trexl::pathWithin("/a", "/a/out"));
  EXPECT_TRUE(trexl::pathWithin("/anything", "/"));
}

// A scratch directory, current for the test's duration.
class InScratchDir : public ::testing::Test {
protected:
  // Prepares the directory in a fixed order: it is created, the old one is remembered for
  // TearDown, the process moves into the new one, and only then is the OutputFiles object made,
  // after setup_.pending has been pointed at the fixture's own PendingFiles. The tests can then
  // use plain relative names.
  void SetUp() override
  {
    // The template has to be a writable array, because mkdtemp puts the generated name in place of
    // the X characters.
    char tmpl[] = "/tmp/trexl-unit-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
    char *cwd = getcwd(0, 0);
    old_ = cwd;
    free(cwd);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    setup_.pending = &pending_;
    files_ = new OpenSP::OutputFiles(options_, setup_, OpenSP::StringC(), app_);
  }
  // Undoes SetUp in reverse. The OutputFiles object goes first, while the members it was made from
  // still exist, and the process leaves the directory before it is removed. The single quotes in
  // the command suffice because the path is the fixed template with the characters mkdtemp chose.
  void TearDown() override
  {
    delete files_;
    ASSERT_EQ(chdir(old_.c_str()), 0);
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  // Creates an empty file, or leaves an existing one with its contents, since O_TRUNC is not
  // given. A failed assertion returns from this function only, not from the test that called it.
  static void touch(const std::string &path)
  {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0666);
    ASSERT_GE(fd, 0) << path;
    close(fd);
  }
  // stat follows symbolic links, so a link to a directory counts as a directory, and a missing
  // path gives false.
  static bool isDir(const std::string &path)
  {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  // The objects that files_ is built from are members of the fixture, so they outlive it: TearDown
  // deletes files_, and they are destroyed with the fixture afterwards.
  OpenSP::TrexlApp app_;
  OpenSP::XmlOutputOptions options_;
  OpenSP::XmlOutputSetup setup_;
  trexl::PendingFiles pending_;
  OpenSP::OutputFiles *files_ = 0;
  std::string dir_, old_;
};

TEST_F(InScratchDir, RealLocationFollowsLinksOfTheExistingPart)
{
  ASSERT_EQ(mkdir("real", 0777), 0);
  ASSERT_EQ(symlink("real", "link"), 0);
  // The scratch directory's own path is resolved first, because /tmp can itself be a symbolic link
  // on some systems. Without this the comparisons below would fail there for a reason that has
  // nothing to do with "link".
  std::string here = trexl::realLocation(trexl::fullPath("."));
  // Only "link" exists. It is replaced by its target, and the rest, "not/yet", is appended as it
  // stands.
  EXPECT_EQ(trexl::realLocation(trexl::fullPath("link/not/yet")), here + "/real/not/yet");
  EXPECT_EQ(trexl::realLocation(trexl::fullPath("real")), here + "/real");
}

TEST_F(InScratchDir, ConvertSuffix)
{
  // A suffix is replaced only if it is ".sgm" or ".sgml" in lower case, and ".xml" is kept.
  // Anything else gets ".xml" added, so "doc.SGM" becomes "doc.SGM.xml" and "doc." becomes
  // "doc..xml". Just the last component counts: the suffix in "dir.sgm/doc" belongs to the
  // directory and stays.
  const struct { const char *in, *out; } cases[] = {
    { "doc", "doc.xml" }, { "doc.sgm", "doc.xml" }, { "doc.sgml", "doc.xml" },
    { "doc.xml", "doc.xml" }, { "doc.SGM", "doc.SGM.xml" }, { "doc.txt", "doc.txt.xml" },
    { "archive.tar.sgml", "archive.tar.xml" }, { "doc.", "doc..xml" },
    { "a.b/doc", "a.b/doc.xml" }, { "dir.sgm/doc", "dir.sgm/doc.xml" },
  };
  for (const auto &c : cases) {
    std::string name(c.in);
    OpenSP::EntityFileNames::convertSuffix(name);
    EXPECT_EQ(name, c.out) << c.in;
  }
}

TEST_F(InScratchDir, MaybeCreateDirectoriesMakesEveryLevel)
{
  EXPECT_EQ(files_->maybeCreateDirectories("a/b/c"), 0);
  EXPECT_TRUE(isDir("a/b/c"));
  // Asking again for directories that already exist is a success, not an error.
  EXPECT_EQ(files_->maybeCreateDirectories("a/b/c"), 0);
  EXPECT_EQ(files_->maybeCreateDirectories("d/"), 0);
  EXPECT_TRUE(isDir("d"));
  // Backslashes are ordinary characters: one directory of that name.
  EXPECT_EQ(files_->maybeCreateDirectories("e\\f"), 0);
  EXPECT_TRUE(isDir("e\\f"));
}

TEST_F(InScratchDir, MaybeCreateDirectoriesOverARegularFile)
{
  // A regular file now stands where the first directory would have to be, so nothing can be made
  // below it.
  touch("a");
  testing::internal::CaptureStderr();
  EXPECT_EQ(files_->maybeCreateDirectories("a/b/c"), -1);
  std::string err = testing::internal::GetCapturedStderr();
  // Both levels are reported, so the walk goes on after a level has failed. The closing quote and
  // the newline in the searched text keep the message for "a/b" from being found inside the one
  // for "a/b/c".
  EXPECT_NE(err.find("cannot create directory \"a/b\"\n"), std::string::npos) << err;
  EXPECT_NE(err.find("cannot create directory \"a/b/c\"\n"), std::string::npos) << err;
}

TEST_F(InScratchDir, UniqueFilenameFillsGaps)
{
  // firstFreeName writes its answer into the string it is given. A name that is free comes back
  // unchanged, and numbers are added only when it is taken.
  std::string name("doc.xml");
  ASSERT_TRUE(trexl::firstFreeName(name));
  EXPECT_EQ(name, "doc.xml");
  touch("doc.xml");
  touch("doc.xml.1");
  ASSERT_TRUE(trexl::firstFreeName(name));
  EXPECT_EQ(name, "doc.xml.2");
  // Leaves a gap: "doc.xml" and "doc.xml.2" exist, "doc.xml.1" does not. The search has to start
  // from 1 again and fill the gap rather than go on after the highest number. The name is reset
  // first because the previous call left "doc.xml.2" in it.
  unlink("doc.xml.1");
  touch("doc.xml.2");
  name = "doc.xml";
  ASSERT_TRUE(trexl::firstFreeName(name));
  EXPECT_EQ(name, "doc.xml.1");
}

TEST_F(InScratchDir, UniqueFilenameSkipsNamesAnotherRunClaimed)
{
  touch("doc.xml");
  // Only the claim file of "doc.xml.1" is made, not "doc.xml.1" itself. The name must count as
  // taken all the same, which sends the search on to 2.
  touch(trexl::claimName("doc.xml.1"));
  std::string name("doc.xml");
  ASSERT_TRUE(trexl::firstFreeName(name));
  EXPECT_EQ(name, "doc.xml.2");
  // The claim lies in the directory of the name it claims, with a dot before the last component
  // and a suffix after it.
  EXPECT_EQ(trexl::claimName("out/doc.xml.1"), "out/.doc.xml.1.trexl-claim");
}

TEST(PendingFiles, ClaimNamesOfLongNamesStayWithinNameMax)
{
  // Two names of 250 characters that differ in the last one only. A leading dot and the suffix
  // ".trexl-claim" would make 263 characters, more than a NAME_MAX of 255 allows, so the claim
  // name has to be shortened, and in a way that still tells the two names apart.
  std::string a(250, 'a'), b = std::string(249, 'a') + "b";
  std::string claimA = trexl::claimName("out/" + a), claimB = trexl::claimName("out/" + b);
  // The 4 takes off "out/", since NAME_MAX limits one component and not the path. The next line
  // asks for the same claim twice: separate runs can only see each other's claims if the name
  // depends on nothing but the input.
  EXPECT_LE(claimA.size() - 4, size_t(NAME_MAX));
  EXPECT_EQ(claimA, trexl::claimName("out/" + a));
  EXPECT_NE(claimA, claimB);
}

TEST_F(InScratchDir, SourcesAreFilesNotNames)
{
  touch("doc.sgm");
  // "other.xml" becomes a second directory entry of the same file and "link.xml" a symbolic link
  // to it. Both must be recognised as the source, although no path in them matches the one that
  // was added.
  ASSERT_EQ(link("doc.sgm", "other.xml"), 0);
  ASSERT_EQ(symlink("doc.sgm", "link.xml"), 0);
  touch("new.xml");
  trexl::SourceFiles sources;
  sources.addPath("./doc.sgm");
  ASSERT_TRUE(sources.find("other.xml"));
  // The answer is the name under which the source was added, not the one that was asked about.
  EXPECT_EQ(*sources.find("other.xml"), "./doc.sgm");
  EXPECT_TRUE(sources.find("link.xml"));
  EXPECT_FALSE(sources.find("new.xml"));
  EXPECT_FALSE(sources.find("absent.xml"));
}

TEST_F(InScratchDir, SourcesCountEachObjectOnceAndRereadingAsExpansion)
{
  touch("a");
  touch("b");
  struct stat a, b;
  ASSERT_EQ(stat("a", &a), 0);
  ASSERT_EQ(stat("b", &b), 0);
  trexl::SourceFiles sources;
  // This source is added and read before beginCounting, so its bytes stay out of the totals, and
  // so do those read from it later: the read of 500 more bytes at the end must leave distinctBytes
  // at 150.
  trexl::SourceFiles::Source &catalog = sources.add(b, "b");
  sources.noteRead(catalog, 0, 500);
  sources.beginCounting();
  trexl::SourceFiles::Source &file = sources.add(a, "a");
  // The arguments are an offset and a length. The first two reads cover bytes 0 to 100 and 100 to
  // 150, so 150 bytes are distinct. The third reads the same 150 again, and the fourth does so
  // under another name but with the same stat data, hence the same object: 150 + 150 = 300 bytes
  // reread.
  sources.noteRead(file, 0, 100);
  sources.noteRead(file, 100, 50);
  sources.noteRead(file, 0, 150);
  sources.noteRead(sources.add(a, "a, by another name"), 0, 150);
  EXPECT_EQ(sources.distinctBytes(), 150u);
  EXPECT_EQ(sources.rereadBytes(), 300u);
  sources.noteRead(catalog, 500, 500);
  EXPECT_EQ(sources.distinctBytes(), 150u);
}

TEST_F(InScratchDir, UniqueFilenameCountsDirectoriesAndDanglingLinks)
{
  ASSERT_EQ(mkdir("d", 0777), 0);
  // The link points at nothing, so a check that follows links would call "d.1" free. The name is
  // in use nevertheless, and "d.2" is expected.
  ASSERT_EQ(symlink("nowhere", "d.1"), 0);
  std::string name("d");
  ASSERT_TRUE(trexl::firstFreeName(name));
  EXPECT_EQ(name, "d.2");
}

TEST_F(InScratchDir, UniqueFilenameGivesUpAfter99)
{
  touch("x");
  // With "x" itself and "x.1" to "x.99" taken there are no more names to try. The search fails and
  // leaves the string as it was, and openNumbered reports the same condition as -1 with errno set
  // to EEXIST.
  for (int i = 1; i <= 99; i++)
    touch("x." + std::to_string(i));
  std::string name("x");
  EXPECT_FALSE(trexl::firstFreeName(name));
  EXPECT_EQ(name, "x");
  std::string temp;
  EXPECT_EQ(pending_.openNumbered(name, false, temp), -1);
  EXPECT_EQ(errno, EEXIST);
}

TEST(InternalEntities, FirstSeenOncePerName)
{
  OpenSP::TrexlApp app;
  OpenSP::XmlOutputOptions options;
  OpenSP::ContentWriter content(new OpenSP::StrOutputCharStream, 0, app);
  OpenSP::NameSpeller names(false, false);
  OpenSP::InternalEntities internal(options, 0, content, names);
  OpenSP::StringC a, b, empty;
  // The names "a" and "A" are different entities, so each is seen for the first time once. The
  // empty name is treated like any other: first seen once, and not again.
  a += 'a';
  b += 'A';
  EXPECT_TRUE(internal.checkFirstSeen(a));
  EXPECT_FALSE(internal.checkFirstSeen(a));
  EXPECT_TRUE(internal.checkFirstSeen(b));
  EXPECT_TRUE(internal.checkFirstSeen(empty));
  EXPECT_FALSE(internal.checkFirstSeen(empty));
  content.finish();
}

static std::string url(const std::u32string &name)
{
  // Works on characters, one per element of the string, not on UTF-8 bytes. A character above 127
  // in the result is shown as "?", so "caf?" in the test below means that the last letter passed
  // through unescaped, as one character.
  OpenSP::StringC in, out;
  for (char32_t c : name)
    in += OpenSP::Char(c);
  OpenSP::SystemIdUrls::filenameToUrl(in, out);
  std::string result;
  for (size_t i = 0; i < out.size(); i++)
    result += out[i] < 128 ? char(out[i]) : '?';
  return result;
}

TEST(FilenameToUrl, EscapesUnsafeCharacters)
{
  EXPECT_EQ(url(U"dir/chap-1_a.sgm"), "dir/chap-1_a.sgm");
  // The percent sign is escaped too, as "%25", so that a name which already looks escaped is not
  // read back as something else. Colon and backslash are escaped as well, while the apostrophe,
  // comma and parentheses of the next case stay.
  EXPECT_EQ(url(U"a b%c\"d#e:f\\g"), "a%20b%25c%22d%23e%3Af%5Cg");
  EXPECT_EQ(url(U"it's,(x)"), "it's,(x)");
  EXPECT_EQ(url(U"caf\u00e9"), "caf?");
  EXPECT_EQ(url(U""), "");
  EXPECT_EQ(url(U"\x01\x7f"), "%01%7F");
}

// Decodes `bytes` in two pieces split at `split`, as the entity manager
// hands a decoder what it has read so far and the rest later.
static std::u32string decodeSplit(const OpenSP::InputCodingSystem &coding,
                                  const std::string &bytes, size_t split)
{
  // makeDecoder hands over a new decoder, which is deleted at the end. The same one has to serve
  // both pieces, because it can carry state from the first to the second.
  OpenSP::Decoder *decoder = coding.makeDecoder();
  std::u32string result;
  std::string buffer;
  for (const std::string &piece : { bytes.substr(0, split), bytes.substr(split) }) {
    buffer += piece;
    std::vector<OpenSP::Char> chars(buffer.size() + 1);
    const char *rest;
    // The decoder sets rest to the first byte it did not use. What lies before it is erased and
    // the tail stays at the front of the buffer, so a multibyte sequence cut by the split can be
    // completed by the next piece.
    size_t n = decoder->decode(chars.data(), buffer.data(), buffer.size(), &rest);
    result.append(chars.begin(), chars.begin() + n);
    buffer.erase(0, rest - buffer.data());
  }
  delete decoder;
  return result;
}

// An entity's text is one element, blanks around it aside, or the scan
// says why not, wherever the text is split into pieces.
TEST(ElementScan, OneElementOrWhyNotWhereverTheTextIsSplit)
{
  // In the texts a "<", ">" or end tag also stands inside attribute values, comments, processing
  // instructions and CDATA sections, where it must not count. In "<!--->-->" the two hyphens that
  // open the comment do not also close it: the comment ends at the second ">".
  const struct {
    std::string text;
    const char *why;  // null: one element
    std::string name, element;
  } cases[] = {
    { "\n <CH A=\"a>/b\" B='\"'><P>x<!-- <a> -->y</P><?pi <b>?><![CDATA[</CH>]]></CH>\n", 0,
      "CH", "<CH A=\"a>/b\" B='\"'><P>x<!-- <a> -->y</P><?pi <b>?><![CDATA[</CH>]]></CH>" },
    { "<E/>", 0, "E", "<E/>" },
    { "<E><!-- -> </E> --><?pi ? > </E> ?><![CDATA[ ]> ] ]> </E> ]]></E>", 0, "E",
      "<E><!-- -> </E> --><?pi ? > </E> ?><![CDATA[ ]> ] ]> </E> ]]></E>" },
    { "<E A=\"/\">t<F/></E>", 0, "E", "<E A=\"/\">t<F/></E>" },
    { "<!--->--><E/>", "it holds a comment or processing instruction outside its element" },
    { "<E/><?pi?>", "it holds a comment or processing instruction outside its element" },
    { "<E/><F/>", "it holds more than one element" },
    { "x<E/>", "it holds text outside its element" },
    { "<E/>&r;", "it holds text outside its element" },
    { "<![CDATA[x]]><E/>", "it holds text outside its element" },
    { " \n", "it holds no element" },
    { "", "it holds no element" },
    { "<E><F>", "it holds an element it does not end" },
    { "<E/>" + std::string(OpenSP::ElementScan::maxBlanks + 1, ' '),
      "it holds more than 65536 blanks around its element" },
  };
  for (const auto &c : cases) {
    OpenSP::StringC text;
    for (char ch : c.text)
      text += OpenSP::Char((unsigned char)ch);
    // A text of up to 100 characters is cut at every pair of positions. The one with 65537 blanks
    // has 65541 characters, so it is cut in steps of 65541 / 7 = 9363, which gives 8 cut points
    // and 36 pairs instead of some two billion.
    size_t step = text.size() > 100 ? text.size() / 7 : 1;
    for (size_t first = 0; first <= text.size(); first += step)
      for (size_t second = first; second <= text.size(); second += step) {
        // A new scan for each pair of cuts, given the text in three pieces, of which some are
        // empty when cuts coincide or lie at an end. The verdict is asked for only after the last
        // piece, since more text can still change it.
        OpenSP::ElementScan scan;
        scan.scan(OpenSP::StringC(text.data(), first));
        scan.scan(OpenSP::StringC(text.data() + first, second - first));
        scan.scan(OpenSP::StringC(text.data() + second, text.size() - second));
        std::string where = c.text.substr(0, 40) + " split at " + std::to_string(first) + ", "
                            + std::to_string(second);
        const char *why = scan.verdict();
        EXPECT_EQ(why ? std::string(why) : "", c.why ? std::string(c.why) : "") << where;
        if (c.why || why)
          continue;
        std::string name(scan.name().data(), scan.name().data() + scan.name().size());
        EXPECT_EQ(name, c.name) << where;
        // begin and end are positions in the whole text, not in the piece where they were found.
        // The blanks around the element are kept apart in before and after: in the first case the
        // text has 75 characters and the element 72, which leaves two blanks before it and one
        // after.
        EXPECT_EQ(c.text.substr(scan.begin(), scan.end() - scan.begin()), c.element) << where;
        EXPECT_EQ(scan.before().size() + scan.after().size(),
                  c.text.size() - c.element.size()) << where;
      }
  }
}

TEST(DetectingDecoder, DecidesAtTheFirstNonAsciiByteWhereverTheInputIsSplit)
{
  OpenSP::TrexlApp app;
  trexl::FatalLatch fatal;
  OpenSP::DecodeReporter reporter(app, fatal);
  OpenSP::DetectingCodingSystem detect(OpenSP::DetectingCodingSystem::detect, reporter);
  // Bytes are ASCII until the first one above 127 decides. If that starts valid UTF-8 the input is
  // UTF-8, otherwise Latin-1 to the end, so "\xe9 \xc3" gives two Latin-1 letters. A byte order
  // mark decides at once and is not passed on. The UTF-16 strings carry an explicit length because
  // they contain NUL bytes; "=\xd8" and "\0\xde" are the units D83D and DE00, which pair to
  // U+1F600.
  const struct { std::string bytes; std::u32string chars; } cases[] = {
    { "plain ASCII text", U"plain ASCII text" },
    { "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80", U"caf\u00e9 \u2014 \U0001F600" },
    { "caf\xe9 \xc3", U"caf\u00e9 \u00c3" },
    { "\xef\xbb\xbf" "bom", U"bom" },
    { std::string("\xff\xfe" "a\0" "\xe9\0" "=\xd8" "\0\xde", 10), U"a\u00e9\U0001F600" },
    { std::string("\xfe\xff" "\0" "b", 4), U"b" },
    { std::string(40, 'x') + "\xc3\xa9", std::u32string(40, U'x') + U"\u00e9" },
  };
  for (const auto &c : cases)
    for (size_t split = 0; split <= c.bytes.size(); split++)
      EXPECT_EQ(decodeSplit(detect, c.bytes, split), c.chars) << c.bytes << " split at " << split;
}

// The decoder reports bytes that are not valid, gives nothing from there
// on, and records the end of the run, which the parser library's frames
// between it and the application must not see raised.
TEST(DetectingDecoder, ABytePastTheDecisionThatIsNotUtf8EndsTheRun)
{
  OpenSP::TrexlApp app;
  // In the first case the valid pair C3 A9 has settled on UTF-8, so the later EF, followed by a
  // plain "v", is an error and no longer a hint of Latin-1. In the second the mode leaves nothing
  // to detect: ED A0 80 would encode the surrogate D800, which UTF-8 does not allow, and the split
  // after its first byte must not hide that.
  const struct {
    OpenSP::DetectingCodingSystem::Mode mode;
    std::string bytes;
    size_t split;
    const char *message;
  } cases[] = {
    { OpenSP::DetectingCodingSystem::detect, "caf\xc3\xa9 na\xefve", 3,
      "the bytes \"0xEF\" are not valid UTF-8" },
    { OpenSP::DetectingCodingSystem::utf8, "\xed\xa0\x80", 1,
      "0xED 0xA0 0x80\" are not valid \"UTF-8\"" },
  };
  for (const auto &c : cases) {
    // Each case gets a latch of its own, so that the failure recorded by one is not found by the
    // next.
    trexl::FatalLatch fatal;
    OpenSP::DecodeReporter reporter(app, fatal);
    OpenSP::DetectingCodingSystem coding(c.mode, reporter);
    testing::internal::CaptureStderr();
    std::u32string got;
    EXPECT_NO_THROW(got = decodeSplit(coding, c.bytes, c.split));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos);
    // The decoder has returned normally with the failure in the latch. Only raise, called from
    // outside the decoder, turns it into the exception.
    EXPECT_TRUE(fatal.isSet());
    EXPECT_THROW(fatal.raise(), trexl::FatalError);
  }
}

// Decodes `bytes` as a storage object delivers them to its decoder: in
// two reads split at `split`, then the padding its end adds while the
// decoder wants it. The characters, or "error: " and the message.
static std::u32string decodeStored(const OpenSP::InputCodingSystem *coding,
                                   OpenSP::DecodeReporter &reporter, const std::string &bytes,
                                   size_t split)
{
  // The state is shared between this function and the reporter: reads are noted in it, the padding
  // is worked out from it, and its failed member tells at the end whether the bytes were refused.
  std::shared_ptr<OpenSP::DecodeState> state = std::make_shared<OpenSP::DecodeState>();
  std::unique_ptr<OpenSP::Decoder> decoder(coding->makeDecoder());
  std::u32string result;
  std::string buffer;
  auto deliver = [&](const std::string &piece) {
    buffer.reserve(bytes.size() + 2 * sizeof(OpenSP::DecodeReporter::paddingBytes) + 64);
    buffer += piece;
    // The reporter learns of the new bytes before they are decoded, at the address where the
    // decoder will read them. Bytes left over from an earlier piece stand before them in the
    // buffer and were reported when they came.
    reporter.read(state, buffer.data() + buffer.size() - piece.size(), piece.size());
    std::vector<OpenSP::Char> chars(buffer.size() + 1);
    const char *rest;
    size_t n = decoder->decode(chars.data(), buffer.data(), buffer.size(), &rest);
    result.append(chars.begin(), chars.begin() + n);
    buffer.erase(0, rest - buffer.data());
  };
  testing::internal::CaptureStderr();
  for (const std::string &piece : { bytes.substr(0, split), bytes.substr(split) })
    if (!piece.empty())
      deliver(piece);
  char padding[OpenSP::DecodeReporter::paddingBytes];
  // ended fills in padding and returns its length, or 0 when nothing more is wanted. Each portion
  // takes the same way as a real read, so a character that the decoder held back comes out here.
  for (size_t n; (n = reporter.ended(*state, padding, sizeof(padding))) > 0;)
    deliver(std::string(padding, n));
  std::string messages = testing::internal::GetCapturedStderr();
  // After a failure the characters decoded so far are dropped and the first line of the message is
  // returned behind the marker. The tests compare only the seven characters of "error: ", and the
  // rest is there to be read when one fails.
  if (state->failed) {
    std::u32string error = U"error: ";
    for (char c : messages.substr(0, messages.find('\n')))
      error += char32_t((unsigned char)c);
    return error;
  }
  return result;
}

// Decodes `bytes` as the library's input source does, `block` bytes a
// read: in place, each read's bytes (after those the decoder left) at the
// end of the room for as many characters, where the characters are
// written from the start.
static std::u32string decodeInPlace(const OpenSP::InputCodingSystem *coding,
                                    OpenSP::DecodeReporter &reporter, const std::string &bytes,
                                    size_t block)
{
  std::shared_ptr<OpenSP::DecodeState> state = std::make_shared<OpenSP::DecodeState>();
  std::unique_ptr<OpenSP::Decoder> decoder(coding->makeDecoder());
  std::u32string result;
  std::string left;
  auto deliver = [&](const std::string &piece) {
    std::string unread = left + piece;
    std::vector<OpenSP::Char> buffer(unread.size() + 1);
    // Puts the unread bytes at the very end of the character buffer. With 7 bytes and four-byte
    // characters the buffer has 8 * 4 = 32 bytes and the input starts at byte 25. The decoder
    // writes from byte 0 towards it, and must not write over input it has yet to read.
    char *at = (char *)buffer.data() + buffer.size() * sizeof(OpenSP::Char) - unread.size();
    memcpy(at, unread.data(), unread.size());
    reporter.read(state, at + left.size(), piece.size());
    const char *rest;
    size_t n = decoder->decode(buffer.data(), at, unread.size(), &rest);
    // What is left is moved before the characters are taken: the source's
    // buffer holds both.
    left.assign(rest, at + unread.size() - rest);
    result.append(buffer.begin(), buffer.begin() + n);
  };
  testing::internal::CaptureStderr();
  for (size_t at = 0; at < bytes.size(); at += block)
    deliver(bytes.substr(at, block));
  char padding[OpenSP::DecodeReporter::paddingBytes];
  for (size_t n; (n = reporter.ended(*state, padding, sizeof(padding))) > 0;)
    deliver(std::string(padding, n));
  testing::internal::GetCapturedStderr();
  // The marker alone is enough here, without the message: the caller skips the cases that are
  // meant to fail, so any failure is a mismatch.
  return state->failed ? U"error: " : result;
}

// Every encoding in force refuses bytes that are not valid in it, however
// the storage object's reads split them, and the end of a file writes out
// what a decoder held back.
TEST(Decoders, EachEncodingDecodesOrRefusesWhereverTheInputIsSplit)
{
  OpenSP::TrexlApp app;
  // "detect" is a word of this table, not an encoding name: it selects the default coding system.
  // "error: " as the expected text means that the bytes must be refused. The 00 00 11 00 of UCS-4
  // has no byte order mark and is taken as little-endian, which makes it 0x110000, one past the
  // last Unicode character; in the other order it would have been U+1100.
  const struct { const char *encoding; std::string bytes; std::u32string chars; } cases[] = {
    // A character that waited for a combining mark, at the end of a file.
    { "CP1258", "Viet", U"Viet" }, { "TCVN5712-1", "Viet", U"Viet" },
    { "CP1255", "\xf9\xec", U"\u05e9\u05dc" },
    // One byte, four characters, at the end and inside.
    { "TSCII", "abc\x82", U"abc\u0bb8\u0bcd\u0bb0\u0bc0" },
    { "TSCII", "a\x82" "b", U"a\u0bb8\u0bcd\u0bb0\u0bc0" "b" },
    // The only non-ASCII byte, the last: Latin-1.
    { "detect", "caf\xe9", U"caf\u00e9" },
    { "detect", "caf\xc3\xa9 \xc3", U"error: " },
    // What the library's decoders took silently.
    { "SJIS", "a\x80", U"error: " }, { "SJIS", "\xff\xff", U"error: " },
    { "SJIS", "\x82\xa0", U"\u3042" }, { "EUC-JP", "\xa1\x79", U"error: " },
    { "EUC-JP", "\xa4\xa2", U"\u3042" }, { "XML", "a\xff\xfe" "b", U"error: " },
    { "XML", "<?xml encoding='ISO-8859-1'?>\xe9", U"<?xml encoding='ISO-8859-1'?>\u00e9" },
    { "XML", std::string("\xff\xfe<\0?\0", 6), U"<?" },
    // A byte order mark of either order; without one, the default order.
    { "UNICODE", std::string("\xfe\xff\0a", 4), U"a" },
    { "UNICODE", std::string("\xff\xfe" "a\0", 4), U"a" },
    { "UNICODE", std::string("\0a", 2), U"a" },
    { "UCS-2", std::string("\xfe\xff\0a", 4), U"a" },
    { "UCS-2", std::string("a\0", 2), U"a" },
    { "UCS-4", std::string("\0\0\xfe\xff\0\0\0a", 8), U"a" },
    { "UCS-4", std::string("a\0\0\0", 4), U"a" },
    { "UCS-4", std::string("\0\0\x11\0", 4), U"error: " },
    { "UTF-16", std::string("\xfe\xff\xdc\0", 4), U"error: " },
  };
  for (const auto &c : cases)
    for (size_t split = 0; split <= c.bytes.size(); split++) {
      trexl::FatalLatch fatal;
      OpenSP::InputEncodings encodings;
      // The kit is made before the default coding system, the lookup and the reporter are asked
      // for, all of which come from the same encodings object. All of it is new for every split,
      // so no failure or decoder state is carried over.
      OpenSP::Ptr<OpenSP::CodingSystemKit> kit(encodings.makeKit(
        OpenSP::Ptr<OpenSP::CodingSystemKit>(OpenSP::CodingSystemKit::make(0)), app, fatal));
      const char *staticName;
      const OpenSP::InputCodingSystem *coding = c.encoding == std::string("detect")
                                                  ? encodings.defaultCodingSystem(app)
                                                  : encodings.lookup(c.encoding, staticName);
      ASSERT_TRUE(coding) << c.encoding;
      std::u32string got = decodeStored(coding, encodings.reporter(), c.bytes, split);
      if (c.chars == U"error: ")
        EXPECT_EQ(got.substr(0, 7), c.chars) << c.encoding << " " << c.bytes << " split " << split;
      else
        EXPECT_EQ(got, c.chars) << c.encoding << " " << c.bytes << " split " << split;
    }
  // Longer than a read, decoded in place: every character kept wherever a
  // read ends, however many one byte gives.
  for (const auto &c : cases) {
    if (c.chars == U"error: ")
      continue;
    // Each repetition of a case with a byte order mark is no longer one.
    std::string bytes;
    std::u32string chars;
    // Besides the inputs with a byte order mark, those of the "XML" encoding are used once only,
    // because their encoding declaration has its meaning at the start of the input alone.
    bool repeats = c.bytes.find("\xfe") == std::string::npos && c.encoding[0] != 'X';
    for (int i = 0; i < (repeats ? 3000 : 1); i++) {
      bytes += c.bytes;
      chars += c.chars;
    }
    // Repeating "abc\x82" 3000 times gives 12000 bytes, three reads of 4096 or twelve of 1000.
    // Reads of 7 bytes do not line up with that four-byte pattern, so a read ends at each position
    // in it in turn.
    for (size_t block : { size_t(4096), size_t(1000), size_t(7) }) {
      trexl::FatalLatch fatal;
      OpenSP::InputEncodings encodings;
      OpenSP::Ptr<OpenSP::CodingSystemKit> kit(encodings.makeKit(
        OpenSP::Ptr<OpenSP::CodingSystemKit>(OpenSP::CodingSystemKit::make(0)), app, fatal));
      const char *staticName;
      const OpenSP::InputCodingSystem *coding = c.encoding == std::string("detect")
                                                  ? encodings.defaultCodingSystem(app)
                                                  : encodings.lookup(c.encoding, staticName);
      // Compared with == inside EXPECT_TRUE, so that a failure prints the encoding and the read
      // size and not two strings of thousands of characters.
      EXPECT_TRUE(decodeInPlace(coding, encodings.reporter(), bytes, block) == chars)
        << c.encoding << " " << c.bytes << " x3000, reads of " << block;
    }
  }
}

// A name's number in `names`, which gains it where it is new.
static unsigned nameId(const std::string &name, std::vector<OpenSP::StringC> &names)
{
  OpenSP::StringC s;
  for (char c : name)
    s += OpenSP::Char(c);
  for (size_t i = 0; i < names.size(); i++)
    if (names[i] == s)
      return unsigned(i);
  // A name's number is its index in the vector, and names are only ever added at the end, so
  // numbers given earlier stay valid. The model, the inclusions and the exclusions of one case
  // must share a vector, or equal numbers would stand for different names.
  names.push_back(s);
  return unsigned(names.size() - 1);
}

// A model group in SGML's syntax, for the table below: names, #PCDATA,
// the connectors , | & and the occurrence indicators ? + *.
static OpenSP::ModelNode parseModel(const std::string &text, size_t &i,
                                    std::vector<OpenSP::StringC> &names)
{
  using OpenSP::ModelNode;
  // Parses one node, a group or a name, with its occurrence indicator, and leaves i just after it;
  // the recursion for a group's members depends on that. The text has to be well formed, with
  // every group closed, since errors are not looked for.
  ModelNode node;
  if (text[i] == '(') {
    i++;
    node.kind = ModelNode::seq;
    for (;;) {
      node.members.push_back(parseModel(text, i, names));
      char c = text[i++];
      if (c == ')')
        break;
      // The kind of a group follows from its connector, so a group of one member, which has none,
      // remains a sequence. Connectors are not mixed within a group; if they were, the last would
      // decide.
      node.kind = c == '|' ? ModelNode::choice : c == '&' ? ModelNode::all : ModelNode::seq;
    }
  }
  else {
    size_t start = i;
    while (i < text.size() && (isalnum((unsigned char)text[i]) || text[i] == '#'))
      i++;
    std::string name = text.substr(start, i - start);
    node.kind = name == "#PCDATA" ? ModelNode::pcdata : ModelNode::element;
    // #PCDATA gets a number like an element name, so it also takes a place in the names.
    node.name = nameId(name, names);
  }
  // The indicator is consumed in two places. For "+" and "*" the i++ in the inner comparison moves
  // past it, but for "?" the first comparison succeeds and that i++ is never evaluated, so the
  // statement after this one does it. In "(a,b?,c*)" both ways leave i on the character that
  // follows. The size check has to come first, because strchr also finds the terminating NUL.
  if (i < text.size() && strchr("?+*", text[i]))
    node.occurrence = text[i] == '?' ? ModelNode::opt
                      : text[i++] == '+' ? ModelNode::plus : ModelNode::rep;
  if (node.occurrence == ModelNode::opt)
    i++;
  return node;
}

static std::string ascii(const OpenSP::StringC &s)
{
  std::string result;
  for (size_t i = 0; i < s.size(); i++)
    result += char(s[i]);
  return result;
}

// The names of a comma-separated list, numbered in `names`.
static std::vector<unsigned> nameList(const std::string &list, std::vector<OpenSP::StringC> &names)
{
  // An empty list gives no numbers, as the loop is not entered. For the last name no comma is
  // found, and npos as the length takes the rest of the string.
  std::vector<unsigned> ids;
  for (size_t start = 0; start < list.size();) {
    size_t comma = list.find(',', start);
    ids.push_back(nameId(list.substr(start, comma == std::string::npos ? comma : comma - start),
                         names));
    start = comma == std::string::npos ? list.size() : comma + 1;
  }
  return ids;
}

// Inclusions as SGML takes them: one that the model can take at a point is
// the model's there, any other may come before and after each element; a
// type's own exclusions leave its model.
TEST(ContentModel, ConvertsExactlyWhereXmlCanAndLoosensWhereItCannot)
{
  // Why some models are not exact: "(a&b?)+" would expand to "((a,b?)|(b,a))+", where a "b" after
  // an "a" could belong to either round, so it is loosened to "(a|b)*". Five members joined by &
  // are loosened too. Excluding a required element, as b in "(a,b)", leaves the model as it was,
  // while excluding an optional one removes it, down to EMPTY. With conref the content may also be
  // empty, so a "?" is added unless the model allows that already.
  const struct {
    const char *sgml, *inclusions, *exclusions;
    bool conref;
    const char *xml;
    bool exact;
  } cases[] = {
    { "(a,b?,c*)", "", "", false, "(a,b?,c*)", true },
    { "(a|b)+", "", "", false, "(a|b)+", true },
    { "(a)", "", "", false, "(a)", true },
    { "(#PCDATA)", "", "", false, "(#PCDATA)", true },
    { "(#PCDATA)*", "", "", false, "(#PCDATA)", true },
    { "(#PCDATA|a|b)*", "", "", false, "(#PCDATA|a|b)*", true },
    { "(a,(#PCDATA|b)*)", "", "", false, "(#PCDATA|a|b)*", false },
    { "(#PCDATA)", "x", "", false, "(#PCDATA|x)*", true },
    { "(#PCDATA|x)*", "x,y", "", false, "(#PCDATA|x|y)*", true },
    { "(title&base?)", "", "", false, "((title,base?)|(base,title))", true },
    { "(a?&b?)", "", "", false, "((a,b?)|(b,a?))?", true },
    { "(a&b)+", "", "", false, "((a,b)|(b,a))+", true },
    { "(a&b?)+", "", "", false, "(a|b)*", false },
    { "(a&b&c&d&e)", "", "", false, "(a|b|c|d|e)*", false },
    { "((a,b)&(a,c))", "", "", false, "(a|b|c)*", false },
    { "(x,(a&b))", "", "", false, "(x,((a,b)|(b,a)))", true },
    { "(a,b)", "i", "", false, "(i*,(a,i*),(b,i*))", true },
    { "(a|b)*", "i,j", "", false, "((i|j)*,((a,(i|j)*)|(b,(i|j)*))*)", true },
    // An inclusion that the model names is the model's where it can take it.
    { "(info?,title,sub?,(p|i)+)", "i", "", false, "(i*,(info,i*)?,title,sub?,(p|i)+)", true },
    { "((p|i)+)", "i", "", false, "(p|i)+", true },
    { "(a,b?)", "b", "", false, "(b*,a,(b,b*)?)", true },
    // Own exclusions leave the model, and the inclusions it receives.
    { "(#PCDATA|a|b)*", "", "a", false, "(#PCDATA|b)*", true },
    { "(a,b?)", "", "b", false, "(a)", true },
    { "(a,b?)", "b", "b", false, "(a)", true },
    { "(a?)", "", "a", false, "EMPTY", true },
    { "(a,b)", "", "b", false, "(a,b)", false },
    { "(a,b)", "", "", true, "(a,b)?", true },
    { "(a*)", "", "", true, "(a*)", true },
  };
  for (const auto &c : cases) {
    size_t at = 0;
    std::vector<OpenSP::StringC> names;
    OpenSP::ModelNode sgml = parseModel(c.sgml, at, names);
    std::vector<unsigned> inclusions = nameList(c.inclusions, names);
    std::vector<unsigned> exclusions = nameList(c.exclusions, names);
    OpenSP::ContentModel::Result result
      = OpenSP::ContentModel::convert(sgml, inclusions, exclusions, c.conref, names);
    // The expected text depends on the mixed flag as well as on the model. Whether the result is
    // exact is read from the loosened member, which is empty when nothing was given up.
    EXPECT_EQ(ascii(OpenSP::ContentModel::text(result.model, result.mixed, names)), c.xml) << c.sgml;
    EXPECT_EQ(result.loosened.empty(), c.exact) << c.sgml;
    // Holds for the loosened models too: loosening has to end in something XML accepts.
    EXPECT_TRUE(OpenSP::ContentModel::deterministic(result.model)) << c.sgml;
    // Writing the parsed model back must give the input text. This checks parseModel itself, and
    // that the conversion has left its argument unchanged.
    EXPECT_EQ(ascii(OpenSP::ContentModel::sgmlText(sgml, names)), c.sgml);
  }
}

// Nested & groups, and inclusions after each of many tokens, stop at a
// bound instead of growing without one.
TEST(ContentModel, LoosensPastItsBound)
{
  // Builds three levels of & groups with four members each, 64 names from e000 to e333, beginning
  // "(((e000&e001&e002&e003)&(e010". One group of four already has 24 orders, and the levels
  // multiply.
  std::string nested = "(";
  for (int i = 0; i < 4; i++) {
    nested += i ? "&(" : "(";
    for (int j = 0; j < 4; j++) {
      nested += j ? "&(" : "(";
      for (int k = 0; k < 4; k++)
        nested += std::string(k ? "&" : "") + "e" + std::to_string(i) + std::to_string(j) + std::to_string(k);
      nested += ")";
    }
    nested += ")";
  }
  nested += ")";
  // The other way to grow: 300 tokens in a sequence and 300 inclusions. Writing all inclusions
  // after each token would take 300 * 300 = 90000 positions.
  std::string many = "(", inclusions;
  for (int i = 0; i < 300; i++) {
    many += std::string(i ? "," : "") + "t" + std::to_string(i);
    inclusions += std::string(i ? "," : "") + "i" + std::to_string(i);
  }
  many += ")";
  for (const auto &c : { std::make_pair(nested, std::string()), std::make_pair(many, inclusions) }) {
    size_t at = 0;
    std::vector<OpenSP::StringC> names;
    OpenSP::ModelNode sgml = parseModel(c.first.c_str(), at, names);
    std::vector<unsigned> included = nameList(c.second, names);
    OpenSP::ContentModel::Result result
      = OpenSP::ContentModel::convert(sgml, included, std::vector<unsigned>(), false, names);
    EXPECT_FALSE(result.loosened.empty());
    // The size of the result is measured, not just the fact that it was loosened, because a
    // loosened model could still be too large.
    EXPECT_LE(OpenSP::ContentModel::tokens(result.model), size_t(OpenSP::ContentModel::maxPositions));
  }
}

TEST(ContentModel, DeterminismIsXmlsRule)
{
  // A model fails if the next name could match two places in it. In "(a?,a)" the first a may be
  // the optional or the required one, and in "((a|b)*,a)" an a may continue the repetition or end
  // it. "(a,(b,a)*)" repeats names too, but each is settled by what came before.
  const struct { const char *model; bool deterministic; } cases[] = {
    { "(a,b)", true }, { "(a?,a)", false }, { "((a,b)|(a,c))", false }, { "((a,b?)|(b,a))+", false },
    { "(a*,b)", true }, { "((a|b)*,a)", false }, { "(a,(b,a)*)", true },
  };
  for (const auto &c : cases) {
    size_t at = 0;
    std::vector<OpenSP::StringC> names;
    EXPECT_EQ(OpenSP::ContentModel::deterministic(parseModel(c.model, at, names)),
              c.deterministic) << c.model;
  }
}

static OpenSP::StringC chars(const std::string &s)
{
  OpenSP::StringC out;
  // The loop goes through unsigned char, so that a byte above 127 becomes a value from 128 to 255
  // and not a sign-extended one.
  for (unsigned char c : s)
    out += OpenSP::Char(c);
  return out;
}

// The header's lines as a file holds them: record ends as line feeds.
static std::string headerFile(const OpenSP::DtdFileHeader &header, const char *before)
{
  // Surrounds the header with text of the caller's choice before it and an element declaration
  // after it, so the reader has to find the header among other content. The header's carriage
  // returns become line feeds on the way.
  std::string file(before);
  for (char c : ascii(header.text()))
    file += c == '\r' ? '\n' : c;
  return file + "<!ELEMENT a EMPTY>\n";
}

TEST(DtdFileHeader, ReadsWhatItWritesInEachEncodingOfAscii)
{
  OpenSP::DtdFileHeader header;
  // The identifier contains "--", which may not stand in an XML comment. The file therefore shows
  // "- -", and the comparisons below require that the identifier still counts as the same after it
  // has been read back.
  header.publicId = chars("-//ACME--X//DTD Book//EN");
  header.systemId = chars("../dtd/book.dtd");
  header.flags = chars("-x lower -i draft");
  // One number has a zero as its first hexadecimal digit and the other has its top bit set, so a
  // lost leading digit or a value cut to 32 bits or read as signed would show.
  header.fingerprint = 0x0123456789abcdefULL;
  header.declarations = 0xfedcba9876543210ULL;
  std::string utf8 = headerFile(header, "<?xml encoding=\"UTF-8\"?>\n<!-- by trexl -->\n");
  // A comment holds no "--".
  EXPECT_NE(utf8.find("-//ACME- -X//DTD Book//EN"), std::string::npos);
  // The same text in little-endian UTF-16: the mark FF FE, then a NUL after each ASCII byte. The
  // declaration in it still says UTF-8, so the reader has to go by the bytes.
  std::string utf16("\xFF\xFE");
  for (char c : utf8)
    utf16 += std::string(1, c) + '\0';
  for (const std::string &file : { utf8, utf16 }) {
    OpenSP::DtdFileHeader read;
    ASSERT_TRUE(OpenSP::DtdFileHeader::read(file, read));
    EXPECT_TRUE(read.sameDtd(header));
    EXPECT_TRUE(read.sameFlags(header));
    EXPECT_EQ(ascii(read.systemId), "../dtd/book.dtd");
    EXPECT_EQ(read.fingerprint, header.fingerprint);
    EXPECT_EQ(read.declarations, header.declarations);
    // Compares the header as a whole once more by its text, which covers what the single checks
    // above do not look at.
    EXPECT_EQ(ascii(read.text()), ascii(header.text()));
  }
}

TEST(DtdFileHeader, TheSameDtdByPublicIdentifierElseByFile)
{
  OpenSP::DtdFileHeader a, b;
  // While public identifiers are present they alone decide: equal ones make the same DTD although
  // the system identifiers differ, and V4.1 against V4.2 does not match. Once both are emptied
  // below, the system identifiers take over, and the answer changes when these are made equal.
  a.publicId = b.publicId = chars("-//OASIS//DTD DocBook V4.1//EN");
  a.systemId = chars("/usr/share/a/docbook.dtd");
  b.systemId = chars("docbook.dtd");
  EXPECT_TRUE(a.sameDtd(b));
  b.publicId = chars("-//OASIS//DTD DocBook V4.2//EN");
  EXPECT_FALSE(a.sameDtd(b));
  a.publicId.resize(0);
  b.publicId.resize(0);
  EXPECT_FALSE(a.sameDtd(b));
  b.systemId = a.systemId;
  EXPECT_TRUE(a.sameDtd(b));
  EXPECT_EQ(ascii(a.flagsName()), "(none)");
}

TEST(DtdFileHeader, NoneInAFileWithoutOne)
{
  OpenSP::DtdFileHeader read;
  // A partial header counts as none. The third text has no fingerprint line, and the fourth has
  // one but is still not a full header, so read must return false for both.
  for (const char *file : { "", "<!ELEMENT doc (p+)>\n",
                            "<?xml encoding=\"UTF-8\"?>\n<!-- DTD: none -->\n<!-- flags: none -->\n",
                            "<!-- DTD: none -->\n<!-- flags: none -->\n<!-- fingerprint: 12 -->\n" })
    EXPECT_FALSE(OpenSP::DtdFileHeader::read(file, read)) << file;
}

TEST(PathToUrl, EscapesEveryByteButSafeOnesAndSlashes)
{
  // Unlike filenameToUrl, this works on the bytes of the path, so the two UTF-8 bytes of an
  // accented letter become "%C3%A9". A percent sign in the path is escaped as "%25", otherwise
  // "a%41b" would be read back as "aAb".
  const struct { const char *path, *url; } cases[] = {
    { "./ch 1.xml", "./ch%201.xml" }, { "a%41b#c", "a%2541b%23c" }, { "o\"q/x", "o%22q/x" },
    { "caf\xc3\xa9.xml", "caf%C3%A9.xml" }, { "", "" }, { "it's,(x)", "it's,(x)" },
  };
  for (const auto &c : cases) {
    OpenSP::StringC url = OpenSP::SystemIdUrls::pathToUrl(c.path);
    std::string got;
    for (size_t i = 0; i < url.size(); i++)
      got += char(url[i]);
    EXPECT_EQ(got, c.url) << c.path;
  }
}

TEST(GetQuoteMark, ApostropheOnlyForDoubleQuotes)
{
  OpenSP::StringC plain, quoted;
  // An apostrophe in the text does not change the choice, as it can stand inside double quotes.
  plain += 'x';
  plain += '\'';
  quoted += '"';
  EXPECT_EQ(OpenSP::getQuoteMark(&plain), '"');
  EXPECT_EQ(OpenSP::getQuoteMark(&quoted), '\'');
}

// The UTF-8 stream writes into a byte stream that keeps what it gets: one
// with a buffer, as the program's are, or (`unbuffered`) the library's
// string stream, which has none until written to.
struct Utf8Output {
  explicit Utf8Output(bool records, bool unbuffered = false)
  : chars(unbuffered ? static_cast<OpenSP::OutputByteStream *>(&strBytes) : &bytes, records),
    unbuffered_(unbuffered)
  {
  }
  std::string text()
  {
    // The character stream may still hold encoded output, so it is flushed before either byte
    // stream is read.
    chars.flush();
    if (!unbuffered_)
      return bytes.bytes();
    OpenSP::String<char> s;
    strBytes.extractString(s);
    return std::string(s.data(), s.size());
  }
  // The using-declaration gives extractString public access in this type, so that text can call
  // it.
  struct StrBytes : OpenSP::StrOutputByteStream {
    using OpenSP::StrOutputByteStream::extractString;
  } strBytes;
  // Both byte streams are declared before chars, which keeps a pointer to one of them. Members are
  // constructed in this order and destroyed in the reverse one, so the target exists for as long
  // as the pointer is used.
  OpenSP::MemoryOutputByteStream bytes;
  OpenSP::Utf8OutputCharStream chars;
  bool unbuffered_;
};

TEST(Utf8OutputCharStream, EncodesEveryLength)
{
  Utf8Output out(false);
  // The first four characters take one, two, three and four bytes. Carriage return and line feed
  // pass unchanged because the stream was made without record translation.
  const OpenSP::Char s[] = { 'a', 0xE9, 0x20AC, 0x1F600, 13, 10 };
  out.chars.write(s, 6);
  EXPECT_EQ(out.text(), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\n");
}

TEST(Utf8OutputCharStream, RecordsBecomeLineEnds)
{
  Utf8Output out(true);
  // With record translation a carriage return, the record end, becomes a line feed and a line
  // feed, the record start, disappears. The pair thus gives one line end and not two.
  out.chars.put('a').put(13).put(10).put('b');
  EXPECT_EQ(out.text(), "a\nb");
}

TEST(Utf8OutputCharStream, WriteOrdinaryStopsAtWhatTheMaskEscapes)
{
  Utf8Output out(false);
  const OpenSP::Char s[] = { 'x', '"', 'y', '<' };
  // The return value is the number of characters written, which is also the index of the one that
  // stopped it. With escMarkup the quote passes and "<" stops at 3; with escQuot added the quote
  // stops at 1. The stopping character is not written, so the output of the three calls is x"y, x
  // and z.
  EXPECT_EQ(out.chars.writeOrdinary(s, 4, OpenSP::escMarkup), 3u);
  EXPECT_EQ(out.chars.writeOrdinary(s, 4, OpenSP::escMarkup | OpenSP::escQuot), 1u);
  const OpenSP::Char invalid[] = { 'z', 0xFFFE };
  EXPECT_EQ(out.chars.writeOrdinary(invalid, 2, OpenSP::escInvalid), 1u);
  EXPECT_EQ(out.text(), "x\"yxz");
}

TEST(Utf8OutputCharStream, LongRunsCrossTheByteBuffer)
{
  for (bool unbuffered : { false, true }) {
    Utf8Output out(false, unbuffered);
    // All 100000 characters take two bytes, except that every seventh, from index 0, becomes an
    // "a" of one byte. There are (100000 + 6) / 7 = 14286 of those, the division rounded up, so
    // 200000 - 14286 = 185714 bytes are expected.
    std::u32string big(100000, U'\u00e9');
    for (size_t i = 0; i < big.size(); i += 7)
      big[i] = 'a';
    std::vector<OpenSP::Char> chars(big.begin(), big.end());
    EXPECT_EQ(out.chars.writeOrdinary(chars.data(), chars.size(), OpenSP::escMarkup),
              chars.size());
    EXPECT_EQ(out.text().size(), 200000u - (100000u + 6) / 7);
  }
}

// What writeOrdinary must do, one character at a time: stop at the first
// character that `mask` escapes, translate record ends under `records`.
static std::string referenceOrdinary(const std::vector<OpenSP::Char> &s, unsigned mask,
                                     bool records, size_t &written)
{
  std::string out;
  // The caller's counter is the loop variable itself, so it ends at the stopping character or at
  // the length. A line feed dropped under records still counts as written, although nothing comes
  // out for it.
  for (written = 0; written < s.size(); written++) {
    OpenSP::Char c = s[written];
    // ASCII characters are looked up in a table of class bits. Above 127 there is one question,
    // whether XML forbids the character, and it is asked for any mask but 0; with 0 nothing stops
    // the writer. This test comes before the record translation, so a record end that the mask
    // escapes is a stop and not a line feed.
    if (c < 128 ? (OpenSP::xmlAsciiClasses.of[c] & mask) != 0
                : mask != 0 && OpenSP::isNonXmlAbove127(c))
      break;
    if (records && c == 13)
      out += '\n';
    else if (records && c == 10)
      continue;
    else
      OpenSP::appendUtf8(out, c);
  }
  return out;
}

// The encoder takes sixteen ASCII characters a step: whatever the mix and
// wherever a stop falls in a step, it writes what one at a time would.
TEST(Utf8OutputCharStream, SixteenAtATimeWritesWhatOneAtATimeWould)
{
  const OpenSP::Char alphabet[] = {
    'a', 'Z', ' ', '&', '<', '>', '"', '\'', '%', 9, 10, 13, 1, 0x1F, 0x7F,
    0x80, 0xE9, 0xFF, 0x100, 0x20AC, 0xD800, 0xFFFE, 0x1F600, 0x10FFFF, 0x110000, 0x80000000u,
  };
  const unsigned masks[] = {
    0, OpenSP::escInvalid, OpenSP::escMarkup | OpenSP::escInvalid | OpenSP::escLf,
    OpenSP::escMarkup | OpenSP::escInvalid | OpenSP::escQuot | OpenSP::escWhite,
    OpenSP::escInvalid | OpenSP::escPercent | OpenSP::escBareAmp | OpenSP::escAposRef,
    OpenSP::escApos | OpenSP::escPercent,
  };
  unsigned seed = 1;
  for (int round = 0; round < 3000; round++) {
    // Lengths run from 0 to 69, so there are inputs with no full step of sixteen and with up to
    // four and a tail of five. 3000 rounds meet each length at least 42 times.
    std::vector<OpenSP::Char> s(round % 70);
    // Mostly letters, as text is, so that whole steps happen.
    for (OpenSP::Char &c : s) {
      // A small generator written out here gives the same sequence in every run and on every
      // platform, so a failing round can be repeated. Its upper bits are used because the low bits
      // of such a generator repeat quickly. Of the 64 values, 26 pick from the alphabet and 38
      // give plain letters.
      seed = seed * 1103515245 + 12345;
      unsigned r = (seed >> 16) % 64;
      c = r < sizeof(alphabet) / sizeof(alphabet[0]) ? alphabet[r] : 'a' + r % 26;
    }
    for (unsigned mask : masks)
      for (int kind = 0; kind < 4; kind++) {
        // The two bits of kind give the four combinations: the lowest turns record translation on,
        // the next selects the byte stream without a buffer.
        bool records = kind & 1;
        size_t expected;
        std::string want = referenceOrdinary(s, mask, records, expected);
        Utf8Output out(records, kind & 2);
        EXPECT_EQ(out.chars.writeOrdinary(s.data(), s.size(), mask), expected)
          << "round " << round << " mask " << mask;
        EXPECT_EQ(out.text(), want) << "round " << round << " mask " << mask;
      }
  }
}

TEST(Utf8OutputCharStream, BytesFollowTheCharactersPutBeforeThem)
{
  Utf8Output out(true);
  std::string all;
  for (size_t n = 0; n <= 40; n++) {
    std::string bytes(n, char('a' + n % 26));
    // Each round puts two characters, which make three bytes, before a block of n raw bytes. If
    // the blocks overtook characters that are still waiting to be encoded, the order would differ
    // from the expected string. The lengths from 0 to 40 cover blocks shorter and longer than a
    // step of sixteen.
    out.chars.put(0xE9).put(13);
    out.chars.writeBytes(bytes.data(), bytes.size());
    all += "\xC3\xA9\n" + bytes;
  }
  EXPECT_EQ(out.text(), all);
}

static std::string utf8Of(const OpenSP::StringC *chars)
{
  if (!chars)
    return "(none)";
  std::string out;
  for (size_t i = 0; i < chars->size(); i++) {
    // Characters above 127 are shown by their number in decimal, not in the usual hexadecimal:
    // "U+8212" is the em dash, 0x2014.
    unsigned long c = (*chars)[i];
    if (c < 0x80)
      out += char(c);
    else
      out += "U+" + std::to_string(c);
  }
  return out;
}

static std::string lookup(const OpenSP::SdataCharTable &table, const char *text)
{
  OpenSP::StringC s;
  for (const char *p = text; *p; p++)
    s += OpenSP::Char((unsigned char)*p);
  // The table answers with a pointer, and null, shown as "(none)", means that it does not know the
  // text as a placeholder.
  return utf8Of(table.characters(s.data(), s.size()));
}

TEST(SdataCharTable, OnlyPlaceholdersOfKnownNames)
{
  OpenSP::SdataCharTable table;
  // A placeholder is a name in square brackets that blanks may follow, so "[mdash ]" and "[mdash]"
  // are the same. A blank before or inside the name, a missing bracket or a different case gives
  // nothing.
  const struct { const char *text, *chars; } cases[] = {
    { "[mdash ]", "U+8212" }, { "[mdash]", "U+8212" }, { "[b.alpha ]", "U+945" },
    { "[lt    ]", "<" }, { "[circ  ]", "^" }, { "[AElig ]", "U+198" }, { "[aacute]", "U+225" },
    { "[ mdash]", "(none)" }, { "[md ash]", "(none)" }, { "mdash", "(none)" },
    { "[]", "(none)" }, { "[ ]", "(none)" }, { "[mdash ", "(none)" },
    { "[gnap  ]", "(none)" }, { "[MDASH ]", "(none)" }, { "[zzz]", "(none)" },
  };
  // Twice, and each name again at once: the last few are remembered.
  for (int pass = 0; pass < 2; pass++)
    for (const auto &c : cases) {
      EXPECT_EQ(lookup(table, c.text), c.chars) << c.text;
      EXPECT_EQ(lookup(table, c.text), c.chars) << c.text;
    }
}

TEST_F(InScratchDir, SdataCharTableFileAddsAndOverrides)
{
  FILE *f = fopen("set.ent", "w");
  // Covers in one file a comment to skip, both kinds of quote, a tab as separator, and a value
  // made of a hexadecimal reference, a decimal one and a UTF-8 character, which give A, B and
  // U+233.
  fputs("<!-- c --><!ENTITY mdash '-'>\n<!ENTITY\tnew \"&#x41;&#66;\xc3\xa9\" >", f);
  fclose(f);
  OpenSP::SdataCharTable table;
  // Looked up before the file is added, so the old answer may have been remembered. The lookup
  // after addFile must give the hyphen all the same.
  EXPECT_EQ(lookup(table, "[mdash ]"), "U+8212");
  std::string error;
  ASSERT_TRUE(table.addFile("set.ent", error)) << error;
  EXPECT_EQ(lookup(table, "[mdash ]"), "-");
  EXPECT_EQ(lookup(table, "[new   ]"), "ABU+233");
  // A name that the file does not mention keeps its built-in character.
  EXPECT_EQ(lookup(table, "[ndash ]"), "U+8211");
  EXPECT_FALSE(table.addFile("no-such.ent", error));
}

} // namespace


// XML 1.0's NameStartChar and NameChar, as its fifth edition lists them:
// every bound of every range, and the characters just outside it.
TEST(XmlChars, EveryBoundOfNameStartCharAndNameChar)
{
  // Both bounds belong to the range.
  struct Range { OpenSP::Char lo, hi; };
  const Range start[] = {
    { ':', ':' }, { 'A', 'Z' }, { '_', '_' }, { 'a', 'z' }, { 0xC0, 0xD6 }, { 0xD8, 0xF6 },
    { 0xF8, 0x2FF }, { 0x370, 0x37D }, { 0x37F, 0x1FFF }, { 0x200C, 0x200D },
    { 0x2070, 0x218F }, { 0x2C00, 0x2FEF }, { 0x3001, 0xD7FF }, { 0xF900, 0xFDCF },
    { 0xFDF0, 0xFFFD }, { 0x10000, 0xEFFFF },
  };
  const Range more[] = {
    { '-', '.' }, { '0', '9' }, { 0xB7, 0xB7 }, { 0x300, 0x36F }, { 0x203F, 0x2040 },
  };
  auto in = [](const Range *ranges, size_t n, OpenSP::Char c) {
    for (size_t i = 0; i < n; i++)
      if (c >= ranges[i].lo && c <= ranges[i].hi)
        return true;
    return false;
  };
  const size_t nStart = sizeof(start) / sizeof(start[0]), nMore = sizeof(more) / sizeof(more[0]);
  auto isStart = [&](OpenSP::Char c) { return in(start, nStart, c); };
  // Every start character is a name character as well, so the second list holds only the
  // additional ones.
  auto isName = [&](OpenSP::Char c) { return isStart(c) || in(more, nMore, c); };
  std::vector<OpenSP::Char> probes;
  // The loop variable is a plain pointer without a length, so comparing it with start tells which
  // count applies. Each range is probed at both bounds and one step outside them. A value just
  // outside can belong to another range: 0x300, one past 0x2FF, is no start character but is a
  // name character. That is why the expected answer is computed from the lists for each probe and
  // not taken to be false.
  for (const Range *set : { start, more })
    for (size_t i = 0; i < (set == start ? nStart : nMore); i++)
      for (OpenSP::Char c : { set[i].lo - 1, set[i].lo, set[i].hi, set[i].hi + 1 })
        probes.push_back(c);
  for (OpenSP::Char c : probes) {
    EXPECT_EQ(OpenSP::isXmlNameStartChar(c), isStart(c)) << std::hex << c;
    EXPECT_EQ(OpenSP::isXmlNameChar(c), isName(c)) << std::hex << c;
  }
}

// The five names XML predefines, and nothing near them.
TEST(InternalEntities, PredefinedNames)
{
  auto s = [](const char *ascii) {
    OpenSP::StringC name;
    for (const char *p = ascii; *p; p++)
      name += OpenSP::Char(*p);
    return name;
  };
  for (const char *name : { "lt", "gt", "amp", "quot", "apos" })
    EXPECT_TRUE(OpenSP::InternalEntities::isPredefinedName(s(name))) << name;
  // Prefixes, longer words and other cases of the five names. Comparing just the beginning or the
  // length, or ignoring case, would let one of them through.
  for (const char *name : { "", "l", "LT", "Amp", "ampx", "quo", "apo", "aposx", "nbsp" })
    EXPECT_FALSE(OpenSP::InternalEntities::isPredefinedName(s(name))) << name;
}

// UTF-16 around the surrogates, in both orders a byte order mark gives:
// the code units just outside them alone, each bound of the high and low
// surrogates alone, paired, and in the wrong order.
TEST(Decoders, Utf16SurrogateBoundsInBothByteOrders)
{
  OpenSP::TrexlApp app;
  // A pair gives 0x10000 plus ten bits from each unit: D800 DFFF is 0x10000 + 0x3FF = 0x103FF, and
  // DBFF DC00 is 0x10000 + 0xFFC00 = 0x10FC00. D7FF and E000 lie just outside the surrogates and
  // stand alone, and neither may complete a pair after D800.
  const struct { std::vector<unsigned> units; std::u32string chars; } cases[] = {
    { { 0xD7FF }, U"\uD7FF" }, { { 0xE000 }, U"\uE000" },
    { { 0xD800 }, U"error: " }, { { 0xDBFF }, U"error: " },
    { { 0xDC00 }, U"error: " }, { { 0xDFFF }, U"error: " },
    { { 0xD800, 0xDC00 }, U"\U00010000" }, { { 0xDBFF, 0xDFFF }, U"\U0010FFFF" },
    { { 0xD800, 0xDFFF }, U"\U000103FF" }, { { 0xDBFF, 0xDC00 }, U"\U0010FC00" },
    { { 0xD800, 0xDBFF }, U"error: " }, { { 0xD800, 0xE000 }, U"error: " },
    { { 0xD800, 0xD7FF }, U"error: " }, { { 0xDC00, 0xD800 }, U"error: " },
    { { 'a', 0xDBFF, 0xDFFF, 'b' }, U"a\U0010FFFFb" },
  };
  for (bool big : { true, false })
    for (const auto &c : cases) {
      std::string bytes = big ? "\xfe\xff" : "\xff\xfe";
      for (unsigned unit : c.units) {
        // Each unit is cut into its two bytes, which are then added in the order that the mark at
        // the front announces.
        char high = char(unit >> 8), low = char(unit & 0xFF);
        bytes += big ? high : low;
        bytes += big ? low : high;
      }
      trexl::FatalLatch fatal;
      OpenSP::InputEncodings encodings;
      OpenSP::Ptr<OpenSP::CodingSystemKit> kit(encodings.makeKit(
        OpenSP::Ptr<OpenSP::CodingSystemKit>(OpenSP::CodingSystemKit::make(0)), app, fatal));
      const char *staticName;
      // The split lies at the end, so all bytes come in one read and the empty second piece is not
      // delivered. A high surrogate that ends the input is therefore found only when the input
      // ends.
      std::u32string got = decodeStored(encodings.lookup("UTF-16", staticName),
                                        encodings.reporter(), bytes, bytes.size());
      EXPECT_EQ(c.chars == U"error: " ? got.substr(0, 7) : got, c.chars)
        << (big ? "big" : "little") << " endian, units " << std::hex << c.units[0];
    }
}

// The text the content writer gathers from data events, by its quick path
// (gatherQuick, the hot path of the program) and without it: the same,
// whatever the events' lengths around its bound, record ends, characters
// to escape, CDATA mode and what closes the quick path (an entity's start).
TEST(ContentWriter, QuickGatheringWritesWhatGatheringWould)
{
  OpenSP::TrexlApp app;
  auto run = [&](unsigned seed, bool quick) {
    OpenSP::MemoryOutputByteStream bytes;
    std::string out;
    {
      // The writer lives in an inner block, so it is finished and destroyed before the bytes are
      // flushed and read below.
      OpenSP::ContentWriter content(new OpenSP::Utf8OutputCharStream(&bytes, true), 0, app);
      std::mt19937 random(seed);
      std::vector<OpenSP::Char> text;
      for (int step = 0; step < 400; step++) {
        // The random numbers of a step are drawn before quick is looked at, and nothing on the
        // quick path draws more. Both runs of a seed therefore see the same events and calls, and
        // any difference in the output comes from the gathering.
        unsigned what = random() % 20;
        if (what == 0)
          content.stopQuickGather();
        else if (what == 1)
          content.writeAscii("<e/>");
        else if (what == 2)
          content.startCdataMode();
        else if (what == 3)
          content.closeCdataSection();
        else {
          // Lengths around the quick path's bound of 16, and short words.
          static const size_t lengths[] = { 1, 1, 2, 7, 8, 15, 16, 17, 31, 33 };
          size_t n = lengths[random() % 10];
          text.assign(n, 0);
          // Brackets and ">" occur often enough to form "]]>", which needs care in text and in
          // CDATA sections. The size minus one leaves out the NUL that ends the literal.
          for (size_t i = 0; i < n; i++) {
            static const char chars[] = "abc <&>]]\r\"x";
            text[i] = OpenSP::Char(chars[random() % (sizeof(chars) - 1)]);
          }
          OpenSP::ImmediateDataEvent event(OpenSP::Event::characterData, text.data(), n,
                                           OpenSP::Location(), false);
          // gatherQuick returns true when it has taken the event. Otherwise the event goes the
          // ordinary way below, as all events do in the run without it: straight out in CDATA
          // mode, and through gather elsewhere.
          if (quick && content.gatherQuick(event))
            continue;
          if (content.cdataMode())
            content.outputCdata(event.data(), event.dataLength());
          else
            content.gather(event, quick);
        }
      }
      content.finish();
    }
    bytes.flush();
    return bytes.bytes();
  };
  for (unsigned seed = 1; seed <= 50; seed++)
    EXPECT_EQ(run(seed, true), run(seed, false)) << "seed " << seed;
}

TEST(EncodingNames, EverySpellingComesToTheRegistrysName)
{
  // The number of a Latin alphabet is not the part number of ISO 8859: latin5 is part 9, latin9
  // part 15 and latin10 part 16. Case, hyphens and underscores do not matter for the names that
  // are known. An unknown name keeps its spelling exactly, and a known one with a letter added, as
  // "CP1258x", is unknown.
  struct { const char *given, *canonical; } cases[] = {
    { "latin-1", "ISO-8859-1" }, { "Latin1", "ISO-8859-1" }, { "L1", "ISO-8859-1" },
    { "latin9", "ISO-8859-15" }, { "LATIN-10", "ISO-8859-16" }, { "latin5", "ISO-8859-9" },
    { "IS8859-15", "ISO-8859-15" }, { "iso885915", "ISO-8859-15" },
    { "ISO_8859-2", "ISO-8859-2" }, { "ISO-8859-12", "ISO-8859-12" },
    { "cp1252", "windows-1252" }, { "Windows-1250", "windows-1250" },
    { "utf8", "UTF-8" }, { "ucs2", "ISO-10646-UCS-2" }, { "sjis", "Shift_JIS" },
    { "euc-jp", "EUC-JP" }, { "koi8r", "KOI8-R" }, { "tis620", "TIS-620" },
    // Names the table does not know stay as given, for iconv and the library.
    { "TSCII", "TSCII" }, { "CP1258x", "CP1258x" }, { "latin", "latin" }, { "L99", "L99" },
    { "unicode", "unicode" },
  };
  for (const auto &c : cases)
    EXPECT_EQ(trexl::canonicalEncodingName(c.given), c.canonical) << c.given;
  EXPECT_TRUE(trexl::isXmlDetection("xml"));
  EXPECT_FALSE(trexl::isXmlDetection("XML1"));
}

TEST(TextScan, TextAloneDecodedWhereverTheTextIsSplit)
{
  // Text here means characters, the predefined entities, character references and CDATA sections,
  // and nothing else. In the second case "]]" before a blank does not end the section, and of
  // "]]]>" the first bracket is still content, which leaves "<x> ]] ]" and then y. References to
  // line feed and carriage return are refused, as is a reference or a section that the input
  // leaves open.
  const struct {
    std::string xml;
    bool text;
    std::string decoded;  // where it is text
  } cases[] = {
    { "a &lt;b&gt; &amp; &quot;&apos; &#65;&#x42; ]]] x", true, "a <b> & \"' AB ]]] x" },
    { "<![CDATA[<x> ]] ]]]>y<![CDATA[]]>", true, "<x> ]] ]y" },
    { "", true, "" },
    { "a<b/>", false, "" },
    { "a<!-- c -->", false, "" },
    { "a&ent;", false, "" },
    { "a&#10;b", false, "" },
    { "a&#13;b", false, "" },
    { "a&#x110000;", false, "" },
    { "a&lt", false, "" },
    { "<![CDATA[open", false, "" },
  };
  for (const auto &c : cases) {
    OpenSP::StringC xml;
    for (char ch : c.xml)
      xml += OpenSP::Char((unsigned char)ch);
    for (size_t first = 0; first <= xml.size(); first++) {
      std::string decoded;
      // The scan passes on decoded characters piece by piece, so part of a text may have arrived
      // before it turns out not to be text. That is why decoded is compared only where text is
      // expected.
      OpenSP::TextScan scan([&](const OpenSP::Char *p, size_t n) {
        for (size_t i = 0; i < n; i++)
          decoded += char(p[i]);
      });
      scan.scan(OpenSP::StringC(xml.data(), first));
      scan.scan(OpenSP::StringC(xml.data() + first, xml.size() - first));
      EXPECT_EQ(scan.isText(false), c.text) << c.xml << " split at " << first;
      if (c.text)
        EXPECT_EQ(decoded, c.decoded) << c.xml << " split at " << first;
    }
  }
  // A scan can also be made without a receiver, just for the verdict. The argument of isText
  // matters for a character above 127: this one is accepted with false and refused with true.
  OpenSP::TextScan latin;
  OpenSP::StringC e;
  e += OpenSP::Char(0xE9);
  latin.scan(e);
  EXPECT_TRUE(latin.isText(false));
  EXPECT_FALSE(latin.isText(true));
}

TEST(InternalEntities, SgmlReferencesEndedAsXmlWantsThem)
{
  // SGML lets a reference end without a semicolon, and XML does not, so one is added. A record end
  // that closed the reference is used up by it, while a blank stays: "&a\rx" gives "&a;x" but "&a
  // b" gives "&a; b". The named functions become numbers or, for RS, nothing, in either case of
  // letters. An ampersand that starts no reference, and a function name that is not known, are
  // left alone.
  const struct { const char *sgml, *xml; } cases[] = {
    { "&a/;", "&a;/;" }, { "&a;&b;", "&a;&b;" }, { "&a\rx", "&a;x" }, { "&a b", "&a; b" },
    { "&#38x", "&#38;x" }, { "&#x26;", "&#x26;" }, { "&#RE;a", "&#10;a" }, { "&#rs;a", "a" },
    { "&#SPACE b", "&#32; b" }, { "a & b", "a & b" }, { "&#", "&#" }, { "&", "&" },
    { "&#NOSUCH;", "&#NOSUCH;" },
  };
  for (const auto &c : cases) {
    OpenSP::StringC sgml, want;
    for (const char *p = c.sgml; *p; p++)
      sgml += OpenSP::Char(*p == '\r' ? 13 : (unsigned char)*p);
    for (const char *p = c.xml; *p; p++)
      want += OpenSP::Char((unsigned char)*p);
    OpenSP::StringC got = OpenSP::InternalEntities::withXmlReferences(sgml);
    // Kept as a plain string for the failure message, since the comparison itself is made on the
    // library's strings with ==.
    std::string shown;
    for (size_t i = 0; i < got.size(); i++)
      shown += char(got[i]);
    EXPECT_TRUE(got == want) << c.sgml << " gave " << shown;
  }
}
