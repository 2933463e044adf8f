// `chipdb html` run as a subprocess; the site it writes is opened in
// headless Chromium, and what its pages show is read back through the DOM.
#include <map>
#include <nlohmann/json.hpp>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using tool_process::ReadFile;
using tool_process::Result;
using tool_process::WriteFile;

// The index test compares this list with the table rows as an ordered JSON array, so the order
// here counts as much as the names do.
const char* const kSampleItems[] = {
    "VX1005", "VX1010", "VX1020",     "VX1040",  "VX1020B", "VX1080", "VX2000A",
    "VX2008", "VX2010", "VX2020",     "VX2040",  "VX2080",  "AM5110", "AM5120",
    "AM5140", "AM5160", "AM5160_EXT", "AM5180E", "AM3010",  "AM3020", "AM3040"};

// An item name and a series name that try every way out of their place: markup,
// a script end, quotes, path separators and parent folders.
const char kHostileItem[] = "<img src=x onerror=window.pwned=1>\"'../../x:y\\z";
// (A ";" would start a comment in the INI file.)
const char kHostileSeries[] = "</script><script>window.pwned=2</script>\"'&amp";

// Turns "%3C" back into "<" and copies other characters unchanged. The bound i + 2 < size() lets
// an escape at the very end through, but leaves a "%" with fewer than two characters after it as
// plain text. Two characters that are not hex make std::stoi throw, so the input must come from a
// proper encoder such as encodeURIComponent.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Gives paths relative to `root`, so the lists of two sites can be compared with ==. Folders
// themselves are left out, so an empty folder does not show.
std::vector<fs::path> FilesBelow(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root));
  }
  // Directory iteration has no defined order; without the sort, equal trees could give different
  // lists.
  std::sort(files.begin(), files.end());
  return files;
}

// Fixture for runs of `html` below the scratch folder dir_. Tests build a site with Site(), then
// either read its files directly or load a page through Browse(). Those that need Chromium check
// browser_ first and skip themselves when it is false.
class HtmlTest : public tool_process::ScratchTest {
 protected:
  // Puts `extra` after the output folder on the command line and hands `out` back, so a call can
  // stand where a path is wanted. A failed run is recorded but does not end the test.
  fs::path Site(const fs::path& out, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"html", out.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    Result result = Chipdb(args);
    EXPECT_EQ(result.status, 0) << result.err;
    return out;
  }

  // The sample with one chip item and one series renamed to hostile texts,
  // and a series name in Windows-1252 (0xE9 is e acute).
  fs::path HostileDb() {
    fs::path db = CopySample("hostile");
    fs::path main = db / "ChipInfo.ini";
    // The name stands both in the item list and as the heading of the item's section, so the two
    // edits must use the same text.
    Edit(main, "ChipItem1=VX1005", std::string("ChipItem1=") + kHostileItem);
    Edit(main, "[VX1005]", std::string("[") + kHostileItem + "]");
    Edit(main, "Name=VX1000\n", std::string("Name=") + kHostileSeries + "\n");
    // The hex escape ends at "r", which is not a hex digit, so this is the single byte E9 followed
    // by "ries".
    Edit(main, "Name=VX2000\n", "Name=S\xE9ries 2000\n");
    return main;
  }

  // The page at `relative` below `site`, copied with `script` added at its
  // end and opened in Chromium; the script hands its findings to report().
  // Returns what it reported, or null when the page gave nothing.
  Json Browse(const fs::path& site, const std::string& relative, const std::string& script,
              const std::string& fragment = "") {
    fs::path page = site / relative;
    // The copy stays in the page's own folder so that its relative links to styles, scripts and
    // data still resolve.
    fs::path copy = page.parent_path() / ("test-" + page.filename().string());
    std::string html = ReadFile(page);
    size_t end = html.rfind("</body>");
    EXPECT_NE(end, std::string::npos);
    // `script` is pasted into a function body, so its variables stay local, and it must not
    // contain a script end tag. It runs 50 ms after the load event, when the page's own load
    // handlers have had their turn. The result is percent-encoded because that leaves no "<", "&"
    // or double quote for the DOM dump to escape or for the search below to trip over.
    html.insert(end,
                "<script>function report(r) { var p = document.createElement('pre');"
                " p.id = 'test-result'; p.textContent = encodeURIComponent(JSON.stringify(r));"
                " document.body.appendChild(p); }\n"
                "window.addEventListener('load', function () { setTimeout(function () {\n" +
                    script + "\n}, 50); });</script>\n");
    WriteFile(copy, html);
    // Virtual time lets the page's timers run without real waiting, up to ten seconds of page
    // time; a script that polls must report within that. `fragment` is appended to the URL as it
    // is, so the caller encodes it.
    Result result = tool_process::RunProgram(
        dir_, "chromium",
        {"--headless", "--disable-gpu", "--no-sandbox",
         "--user-data-dir=" + (dir_ / "profile").string(), "--virtual-time-budget=10000",
         "--dump-dom", "file://" + copy.string() + fragment});
    // Removed at once, so a later listing of the site does not include the copy.
    fs::remove(copy);
    // The injected script names "pre" and the id in separate statements, so this exact text comes
    // from the element it creates and not from its source in the dump.
    const std::string marker = "<pre id=\"test-result\">";
    size_t at = result.out.find(marker);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no result from the page; chromium said:\n" << result.err;
      return nullptr;
    }
    at += marker.size();
    // With exceptions turned off, malformed JSON gives a discarded value instead of throwing here.
    return Json::parse(PercentDecode(result.out.substr(at, result.out.find("</pre>", at) - at)),
                       nullptr, false);
  }

  void SetUp() override {
    tool_process::ScratchTest::SetUp();
    // `command -v` exits with 0 when the shell finds the program, so this starts no browser.
    browser_ = tool_process::RunProgram(dir_, "sh", {"-c", "command -v chromium"}).status == 0;
  }

  bool browser_ = false;
};

TEST_F(HtmlTest, SiteIsTheSameBytesEveryRunAndNamesNoMachinePath) {
  fs::path first = Site(dir_ / "nested" / "first");  // missing parents are made
  fs::path second = Site(dir_ / "second");
  // An encrypted copy elsewhere answers the same, so it gives the same site.
  fs::path db = CopySample("encrypted");
  ASSERT_EQ(Chipdb({"encrypt", (db / "ChipInfo.ini").string(), (db / "enc").string()}).status, 0);
  // The encrypted file replaces the plain copy under the same name, so the third run differs in
  // the folder and the encoding of its input, not in the file name.
  fs::rename(db / "enc", db / "ChipInfo.ini");
  fs::path third = Site(dir_ / "third", {"--db", (db / "ChipInfo.ini").string()});
  std::vector<fs::path> files = FilesBelow(first);
  // These two checks stop the test on a mismatch, because the loop further down opens each path of
  // the first site in the other two as well.
  ASSERT_EQ(files, FilesBelow(second));
  ASSERT_EQ(files, FilesBelow(third));
  for (const char* item : kSampleItems) {
    bool has_page = false;
    for (const fs::path& file : files) {
      // rfind(..., 0) == 0 means "starts with". The added "-" matters: without it the page of
      // AM5160_EXT would also count as the page of AM5160.
      has_page = has_page || (file.parent_path() == "items" &&
                              file.filename().string().rfind(std::string(item) + "-", 0) == 0);
    }
    EXPECT_TRUE(has_page) << item;
  }
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::string text = ReadFile(first / file);
    EXPECT_EQ(text, ReadFile(second / file));
    EXPECT_EQ(text, ReadFile(third / file));
    EXPECT_EQ(text.find(MALVIREX_SAMPLE_DB), std::string::npos);
    EXPECT_EQ(text.find(dir_.string()), std::string::npos);
    // "//" catches addresses that take over the page's scheme. "url(" is refused even for a local
    // target, so styles cannot pull in files at all.
    for (const char* remote : {"src=\"http", "href=\"http", "src=\"//", "href=\"//", "url("}) {
      EXPECT_EQ(text.find(remote), std::string::npos) << remote;
    }
  }
}

TEST_F(HtmlTest, WritesOnlyIntoEmptyOrItsOwnFolders) {
  fs::path foreign = dir_ / "foreign";
  fs::create_directories(foreign);
  WriteFile(foreign / "notes.txt", "mine");
  Result refused = Chipdb({"html", foreign.string()});
  EXPECT_EQ(refused.status, 4);
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  // The refusal must come before anything is written: the folder still holds just the one file.
  EXPECT_EQ(FilesBelow(foreign), std::vector<fs::path>{"notes.txt"});

  Site(foreign, {"--force"});
  EXPECT_EQ(ReadFile(foreign / "notes.txt"), "mine");
  EXPECT_TRUE(fs::exists(foreign / "index.html"));

  // A folder of an earlier run is regenerated: pages of items that are gone
  // go too; other files stay.
  fs::path own = Site(dir_ / "own");
  WriteFile(own / "items" / "Gone-00000000.html", "stale");
  WriteFile(own / "README.txt", "kept");
  // No --force this time: the folder already holds a site from the run above, and that is enough
  // for it to be accepted.
  Site(own);
  EXPECT_FALSE(fs::exists(own / "items" / "Gone-00000000.html"));
  EXPECT_EQ(ReadFile(own / "README.txt"), "kept");

  // A regular file in the place of the output folder ends with the same status as a foreign
  // folder.
  WriteFile(dir_ / "file", "x");
  EXPECT_EQ(Chipdb({"html", (dir_ / "file").string()}).status, 4);
}

TEST_F(HtmlTest, HostileNamesCannotLeaveTheFolderOrOpenMarkup) {
  fs::path db = HostileDb();
  // The extra level "deep" gives an escape somewhere to be seen: from deep/site/items, "../../x"
  // would land in deep, and one more step up would land in dir_.
  fs::path out = dir_ / "deep" / "site";
  Site(out, {"--db", db.string()});
  // Nothing was written beside the site or above it.
  EXPECT_EQ(FilesBelow(dir_ / "deep").front().begin()->string(), "site");
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_TRUE(entry.path().filename() == "deep" || entry.path().filename() == "hostile")
        << entry.path();
  }
  for (const fs::path& file : FilesBelow(out)) {
    SCOPED_TRACE(file.string());
    // Iterating over a path yields its components, so folder names are held to the same character
    // set as file names.
    for (const auto& part : file) {
      EXPECT_EQ(part.string().find_first_not_of(
                    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-."),
                std::string::npos);
    }
    std::string text = ReadFile(out / file);
    EXPECT_EQ(text.find("<img src=x"), std::string::npos);
    EXPECT_EQ(text.find("<script>window.pwned"), std::string::npos);
    // In UTF-8 the e acute is C3 A9 and the Cyrillic letter used below is D0 B9, so a correctly
    // converted name contains no E9 byte.
    EXPECT_EQ(text.find('\xE9'), std::string::npos) << "a byte of the code page left undecoded";
  }
  EXPECT_NE(ReadFile(out / "index.html").find("S\u00e9ries 2000"), std::string::npos);
  // The same byte in another code page.
  fs::path cyrillic = Site(dir_ / "deep" / "cp1251", {"--db", db.string(), "--encoding", "CP1251"});
  // E9 is U+0439 in Windows-1251, so the same database must give a different letter when the
  // encoding is named.
  EXPECT_NE(ReadFile(cyrillic / "index.html").find("S\u0439ries 2000"), std::string::npos);
  EXPECT_EQ(Chipdb({"html", (dir_ / "deep" / "x").string(), "--encoding", "NO-SUCH"}).status, 3);
}

// Two item names whose file names would be the same: same letters and
// digits, same hash.
std::pair<std::string, std::string> CollidingNames() {
  // The names go into a section heading and a key's value, so brackets and ";" must stay out of
  // this set.
  const std::string chars = "<>=\"'/:!$&()*+-.?@^_{|}~";
  std::map<uint32_t, std::string> seen;
  for (size_t n = 0;; ++n) {
    std::string name = "X";
    // Writes n as five digits in base 24, lowest digit first: n = 0 gives "X<<<<<", n = 1 gives
    // "X><<<<" and n = 25 gives "X>><<<". Names stay distinct up to 24^5 = 7,962,624, while a
    // 32-bit hash can be expected to repeat after some tens of thousands.
    for (size_t rest = n, i = 0; i < 5; ++i, rest /= chars.size())
      name += chars[rest % chars.size()];
    // 32-bit FNV-1a: xor with the byte, then multiply, wrapping modulo 2^32. The collision is of
    // use only while the tool hashes item names in the same way.
    uint32_t hash = 2166136261u;
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    // emplace keeps an existing entry, so on a repeated hash `at` still holds the earlier name,
    // which makes up the pair with the current one.
    auto [at, fresh] = seen.emplace(hash, name);
    if (!fresh) return {at->second, name};
  }
}

TEST_F(HtmlTest, ItemsWhoseFileNamesMeetGetPagesOfTheirOwn) {
  auto [first, second] = CollidingNames();
  fs::path db = CopySample("colliding");
  fs::path main = db / "ChipInfo.ini";
  Edit(main, "ChipItem1=VX1005", "ChipItem1=" + first);
  Edit(main, "[VX1005]", "[" + first + "]");
  Edit(main, "ChipItem2=VX1010", "ChipItem2=" + second);
  Edit(main, "[VX1010]", "[" + second + "]");
  fs::path site = Site(dir_ / "site", {"--db", main.string()});
  std::vector<std::string> titles;
  for (const fs::path& file : FilesBelow(site)) {
    // The made-up names start with "X" and the sample's own with "VX" or "AM", so this picks out
    // the two pages in question.
    if (file.parent_path() != "items" || file.filename().string()[0] != 'X') continue;
    std::string page = ReadFile(site / file);
    size_t at = page.find("<h1>") + 4;
    titles.push_back(page.substr(at, page.find("</h1>") - at));
  }
  std::sort(titles.begin(), titles.end());
  std::vector<std::string> expected = {first, second};
  // The titles were cut from raw HTML, so the expected names need the same escaping before they
  // can be compared.
  for (std::string& name : expected) {
    std::string escaped;
    for (char c : name) {
      escaped += c == '<'    ? "&lt;"
                 : c == '>'  ? "&gt;"
                 : c == '&'  ? "&amp;"
                 : c == '"'  ? "&quot;"
                 : c == '\'' ? "&#39;"
                             : std::string(1, c);
    }
    name = escaped;
  }
  // Sorted after escaping, since that changes the order: "<" sorts after "+", but "&lt;" sorts
  // before it. Had one page overwritten the other, `titles` would hold a single entry.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(titles, expected);
}

TEST_F(HtmlTest, BrowserShowsIndexFilterChipPageAndCompare) {
  if (!browser_) GTEST_SKIP() << "chromium is not installed";
  fs::path site = Site(dir_ / "site");

  // Setting a value from script fires no event, so each change is followed by the event a user
  // would cause. The text filter is emptied before the facet is set, so the last list shows the
  // effect of the facet alone.
  Json index = Browse(site, "index.html", R"js(
    var rows = Array.prototype.slice.call(document.querySelectorAll('#items tbody tr'));
    var visible = function () {
      return rows.filter(function (r) { return !r.hidden; })
                 .map(function (r) { return r.getAttribute('data-name'); });
    };
    var result = { all: visible() };
    var filter = document.getElementById('filter');
    filter.value = 'am51';
    filter.dispatchEvent(new Event('input'));
    result.filtered = visible();
    result.shown = document.getElementById('shown').textContent;
    filter.value = '';
    filter.dispatchEvent(new Event('input'));
    var ext = document.querySelector('select[data-facet=ext]');
    ext.value = 'yes';
    ext.dispatchEvent(new Event('change'));
    result.external = visible();
    report(result);)js");
  std::vector<std::string> all(std::begin(kSampleItems), std::end(kSampleItems));
  EXPECT_EQ(index["all"], Json(all));
  EXPECT_EQ(index["filtered"],
            Json::parse(R"(["AM5110","AM5120","AM5140","AM5160","AM5160_EXT","AM5180E"])"));
  EXPECT_EQ(index["shown"], "6");
  EXPECT_EQ(index["external"], Json::parse(R"(["AM5160_EXT","AM5180E"])"));

  // The file name ends in a part this test does not compute, so the page is found by its prefix.
  std::string page;
  for (const fs::path& file : FilesBelow(site)) {
    if (file.filename().string().rfind("AM5180E-", 0) == 0 && file.parent_path() == "items")
      page = file;
  }
  ASSERT_NE(page, "");
  Json chip = Browse(site, page, R"js(
    var cells = function (selector) {
      return Array.prototype.slice.call(document.querySelectorAll(selector))
          .map(function (c) { return c.textContent; });
    };
    report({ banks: cells('#banks tbody tr td:first-child'),
             last_end: cells('#banks tbody tr:last-child td')[3],
             pins: cells('#pin-counts tbody td'),
             svg: document.querySelectorAll('.map svg rect').length,
             keys: document.querySelectorAll('#key-grid td').length });)js");
  // 17 internal banks (0 to 16) and external banks 32 to 35, the last one
  // ending at BFFFh.
  std::vector<std::string> banks;
  for (int bank = 0; bank <= 16; ++bank) banks.push_back(std::to_string(bank));
  for (int bank = 32; bank <= 35; ++bank) banks.push_back(std::to_string(bank));
  EXPECT_EQ(chip["banks"], Json(banks));
  EXPECT_EQ(chip["last_end"], "0xBFFF");
  EXPECT_EQ(chip["pins"][0], "input");
  EXPECT_GT(chip["svg"].get<int>(), 10);
  EXPECT_GT(chip["keys"].get<int>(), 0);

  // The answers may appear after loading, so the script looks again every 20 ms, at most 100
  // times. That is two seconds, well inside the ten of virtual time, and it then reports even
  // without rows, so a failure shows as wrong values.
  Json compare = Browse(site, "compare.html", R"js(
    var waited = 0;
    (function check() {
      var rows = document.querySelectorAll('#answers tbody tr');
      if (!rows.length && waited++ < 100) { setTimeout(check, 20); return; }
      var differs = Array.prototype.slice.call(document.querySelectorAll('#answers tr.differs'))
          .map(function (r) { return r.getAttribute('data-path'); });
      var heads = Array.prototype.slice.call(document.querySelectorAll('#answers thead th'))
          .map(function (c) { return c.textContent; });
      report({ differs: differs, heads: heads, rows: rows.length });
    })();)js",
                        "#items=VX1005,VX1010");
  EXPECT_EQ(compare["heads"], Json::parse(R"(["Answer","VX1005","VX1010"])"));
  std::vector<std::string> differs = compare["differs"];
  // One answer known to differ and one known to be equal: marking all rows, or none, would fail
  // one of the two checks.
  EXPECT_NE(std::find(differs.begin(), differs.end(), "banks.internal.rom_size"), differs.end());
  EXPECT_EQ(std::find(differs.begin(), differs.end(), "banks.bank_type"), differs.end());
  // Equal answers must be listed too, not just the ones that differ.
  EXPECT_GT(compare["rows"].get<size_t>(), differs.size());
}

TEST_F(HtmlTest, BrowserScreenshotOfAChipPageIsNotBlank) {
  if (!browser_) GTEST_SKIP() << "chromium is not installed";
  fs::path site = Site(dir_ / "site");
  fs::path page;
  for (const fs::path& file : FilesBelow(site)) {
    if (file.filename().string().rfind("AM5160_EXT-", 0) == 0) page = site / file;
  }
  fs::path png = dir_ / "page.png";
  Result shot = tool_process::RunProgram(
      dir_, "chromium",
      {"--headless", "--disable-gpu", "--no-sandbox", "--hide-scrollbars",
       "--user-data-dir=" + (dir_ / "profile").string(), "--window-size=900,700",
       "--screenshot=" + png.string(), "file://" + page.string()});
  ASSERT_TRUE(fs::exists(png)) << shot.err;
  // The helper script lies beside this source file and prints width, height and number of colours,
  // in the order they are read below.
  Result colours = tool_process::RunProgram(
      dir_, "python3",
      {(fs::path(__FILE__).parent_path() / "png_colours.py").string(), png.string()});
  ASSERT_EQ(colours.status, 0) << colours.err;
  // Output that cannot be read leaves zeros, which the checks below reject.
  int width = 0, height = 0, count = 0;
  std::istringstream(colours.out) >> width >> height >> count;
  EXPECT_EQ(width, 900);
  EXPECT_EQ(height, 700);
  // Text, tables, the header band and the map: far more than a blank page.
  EXPECT_GT(count, 50) << colours.out;
}

TEST_F(HtmlTest, BrowserRunsNoScriptFromHostileNames) {
  if (!browser_) GTEST_SKIP() << "chromium is not installed";
  fs::path site = Site(dir_ / "site", {"--db", HostileDb().string()});
  // The item name would set window.pwned to 1 and the series name to 2, so 0 means that neither
  // ran. textContent gives the text after the browser has decoded it, so it must equal the raw
  // name.
  std::string script = R"js(
    var names = Array.prototype.slice.call(document.querySelectorAll('#items tbody tr'))
        .map(function (r) { return r.getAttribute('data-name'); });
    report({ pwned: window.pwned || 0, first: names[0],
             series: document.querySelector('#series-table tbody td:nth-child(2)').textContent,
             images: document.querySelectorAll('main img').length });)js";
  Json index = Browse(site, "index.html", script);
  EXPECT_EQ(index["pwned"], 0);
  EXPECT_EQ(index["first"], kHostileItem);
  // The name ends in a literal "&amp"; if the page left its "&" unescaped, the browser would show
  // a bare "&" here.
  EXPECT_EQ(index["series"], kHostileSeries);
  EXPECT_EQ(index["images"], 0);

  std::string page;
  for (const fs::path& file : FilesBelow(site)) {
    // The leading "<" of the hostile name appears as "_" in the file name.
    if (file.parent_path() == "items" && file.filename().string().rfind("_img", 0) == 0)
      page = file;
  }
  ASSERT_NE(page, "");
  Json chip = Browse(site, page, R"js(
    report({ pwned: window.pwned || 0, title: document.querySelector('h1').textContent,
             series: document.querySelector('.sub a').textContent });)js");
  EXPECT_EQ(chip["pwned"], 0);
  EXPECT_EQ(chip["title"], kHostileItem);

  // Here the name arrives through the URL, percent-encoded, and is put into the page by script.
  // The wait is for three headings: "Answer" and the two items.
  Json compare = Browse(
      site, "compare.html", R"js(
    var waited = 0;
    (function check() {
      var head = document.querySelectorAll('#answers thead th');
      if (head.length < 3 && waited++ < 100) { setTimeout(check, 20); return; }
      report({ pwned: window.pwned || 0, first: head[1] ? head[1].textContent : null });
    })();)js",
      "#items=" +
          std::string("%3Cimg%20src%3Dx%20onerror%3Dwindow.pwned%3D1%3E%22'..%2F..%2Fx%3Ay%5Cz") +
          ",VX1010");
  EXPECT_EQ(compare["pwned"], 0);
  EXPECT_EQ(compare["first"], kHostileItem);
}

}  // namespace
