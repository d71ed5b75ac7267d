// Loading a 5,000-row string table against reading the same bytes with a
// plain std::string scan, and against a TinyXML parse of them.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <tinyxml.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench_main.h"
#include "bench_scratch.h"
#include "core/file/file.h"
#include "core/stringtable.h"
#include "core/xml.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
    "a string table of 5,000 rows loaded plain and packed, against a bare scan and a TinyXML tree; a look-up with a "
    "substitution; a TinyXML document through the file system");

// Also the row count that LoadOurs and LoadScanRef check after loading, and the cycle length of
// the look-ups.
constexpr int kRows = 5000;

const bool kGoals = jxbench::Goal("Load5000", 3.0) && jxbench::Goal("Load5000Zxml", 3.0) &&
                    jxbench::AtMost("Load5000", "ms/load", 50) && jxbench::AtMost("Load5000Zxml", "ms/load", 50) &&
                    jxbench::Goal("Load5000VsTinyXml", 1.0, "a text scan, not a tree") &&
                    jxbench::Goal("Lookup", 3.0) &&
                    jxbench::Goal("XmlDocumentLoad", 2.0, "the depth walk and line ends on top of the parse");

// Builds a spreadsheet workbook in XML with one Row per string, holding two Data cells: first the
// id, then the text. ScanRows depends on this order.
std::string Sheet() {
  std::string s =
      "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
      " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n <Worksheet ss:Name=\"Strings\">\n"
      "  <Table ss:ExpandedColumnCount=\"2\">\n";
  for (int i = 0; i < kRows; ++i) {
    const std::string id = "str_" + std::to_string(i);
    // The &amp; and &quot; references give a real loader decoding to do, which ScanRows skips. %1%
    // is the place for the substitution in LookupOurs.
    std::string text = "Collect " + std::to_string(i) + " roses for the %1% &amp; press the &quot;Go&quot; button";
    // Every seventh row also names the row after it: row 0 holds %str_1%. The last such row is
    // 4998, which names str_4999, so each name refers to a row that exists.
    if (i % 7 == 0) text += " before %str_" + std::to_string(i + 1) + "% ends";
    s += "   <Row ss:AutoFitHeight=\"0\">\n    <Cell><Data ss:Type=\"String\">" + id +
         "</Data></Cell>\n    <Cell><Data ss:Type=\"String\">" + text + "</Data></Cell>\n   </Row>\n";
  }
  return s + "  </Table>\n </Worksheet>\n</Workbook>\n";
}

// One scratch folder for the run, holding the table plain and packed.
struct TTree {
  std::string root;
  std::string sheet;
  // Enters the scratch folder before writing, since the files are written and read by relative
  // paths.
  TTree() {
    root = jxbench::EnterScratchFolder("jxbench-st");
    sheet = Sheet();
    Write("strings.xml", sheet);
    // compressBound gives the largest size the packed data can need. compress2 then replaces
    // packedSize with the size really used, and the resize cuts off the unused tail.
    uLongf packedSize = compressBound(sheet.size());
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(sheet.data()),
              sheet.size(), 9);
    packed.resize(packedSize);
    std::string zxml = "ZXML";
    // The header is the four letters, then the packed size and the plain size, each as four bytes
    // with the lowest first: 0x00012345 is stored as 45 23 01 00. That makes 12 bytes, the number
    // LoadZxmlScanRef skips.
    for (uint32_t v : {static_cast<uint32_t>(packed.size()), static_cast<uint32_t>(sheet.size())})
      for (int i = 0; i < 4; ++i) zxml.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    Write("strings.zxml", zxml + packed);
  }
  ~TTree() { jxbench::RemoveTree(root); }
  static void Write(const std::string& path, const std::string& bytes) { jxbench::WriteFile(path, bytes); }
};

// The tree is built on the first call and removed when the program exits. Each benchmark calls
// this before its timed loop, so the building is never measured.
TTree& Tree() {
  static TTree sTree;
  return sTree;
}

std::string ReadAll(const char* path) {
  std::string bytes;
  FILE* f = std::fopen(path, "rb");
  char buf[1 << 16];
  // Appends by the count read, not up to a terminator, so the zero bytes in packed data are kept.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

void LoadOurs(benchmark::State& state, const char* name) {
  Tree();
  for (auto _ : state) {
    // A new table each time, so every iteration is a complete load from the file, with the table's
    // destruction included.
    TStringTable table;
    if (!table.LoadStringTable(name) || table.Size() != kRows) state.SkipWithError("table did not load");
    benchmark::DoNotOptimize(table.Size());
  }
  // The counter's name must be the one the 50 ms limits in kGoals refer to.
  jxbench::TimePerItem(state, "ms/load", 1, 1e-3);
}

// The same rows found with std::string searches into a std::map, no
// reference decoding: the least a loader can do.
// The reference reader: rows found by plain string searches, without
// decoding, into a map.
std::map<std::string, std::string> ScanRows(const std::string& bytes) {
  std::map<std::string, std::string> table;
  for (size_t row = bytes.find("<Row"); row != std::string::npos;) {
    // Starts four characters on, past this "<Row", or it would find the same row again. After the
    // last row it gives npos, which ends the loop.
    const size_t next = bytes.find("<Row", row + 4);
    const size_t d1 = bytes.find("<Data", row);
    // The cell's text lies between the end of its opening tag and the next '<'. In row 3, t1
    // points at the s of "str_3" and e1 at the "</Data>" behind it.
    const size_t t1 = bytes.find('>', d1) + 1;
    const size_t e1 = bytes.find('<', t1);
    // Searching on from e1 cannot match the closing tag, because "</Data" does not contain
    // "<Data". Each row must have both cells, or this would run on into the next row.
    const size_t d2 = bytes.find("<Data", e1);
    const size_t t2 = bytes.find('>', d2) + 1;
    table[bytes.substr(t1, e1 - t1)] = bytes.substr(t2, bytes.find('<', t2) - t2);
    row = next;
  }
  return table;
}

void LoadScanRef(benchmark::State& state) {
  Tree();
  for (auto _ : state) {
    const std::string bytes = ReadAll("strings.xml");
    const std::map<std::string, std::string> table = ScanRows(bytes);
    // The ids are all different, so a map smaller than kRows means that rows were missed.
    if (table.size() != kRows) state.SkipWithError("scan missed rows");
    benchmark::DoNotOptimize(table.size());
  }
}

void LoadZxmlScanRef(benchmark::State& state) {
  Tree();
  for (auto _ : state) {
    const std::string packed = ReadAll("strings.zxml");
    // The plain size comes from the sheet kept in memory, not from the file's header. uncompress
    // needs it as the room available in bytes.
    uLongf size = Tree().sheet.size();
    std::string bytes(size, '\0');
    uncompress(reinterpret_cast<Bytef*>(bytes.data()), &size, reinterpret_cast<const Bytef*>(packed.data() + 12),
               packed.size() - 12);
    const std::map<std::string, std::string> table = ScanRows(bytes);
    benchmark::DoNotOptimize(table.size());
  }
}

// The reference for two benchmarks, Load5000VsTinyXml and XmlDocumentLoad. Reading the file is
// part of the time, as it is on the other side.
void LoadTinyXmlRef(benchmark::State& state) {
  Tree();
  for (auto _ : state) {
    const std::string bytes = ReadAll("strings.xml");
    TiXmlDocument doc;
    doc.Parse(bytes.c_str());
    if (doc.Error()) state.SkipWithError("TinyXML failed");
    benchmark::DoNotOptimize(doc.FirstChild());
  }
}

// The same 5,000-row file as a TinyXML document through the file system
// (with the nesting walk), against the library parsing the bytes directly.
void XmlDocumentOurs(benchmark::State& state) {
  Tree();
  for (auto _ : state) {
    TXmlDocument doc;
    if (!doc.LoadFile("::strings.xml")) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(doc.FirstChild());
  }
}

void LookupOurs(benchmark::State& state) {
  Tree();
  TStringTable table;
  table.LoadStringTable("::strings.xml");
  int i = 0;
  for (auto _ : state) {
    // Walks the rows in order and starts again after 5,000. Building the key is timed here and in
    // LookupRef alike, so it weighs on both sides.
    const str s = table.GetString(str(("str_" + std::to_string(i++ % kRows)).c_str()), "Queen");
    benchmark::DoNotOptimize(s.GetData());
  }
}

void LookupRef(benchmark::State& state) {
  Tree();
  std::map<std::string, std::string> table;
  // Every row gets the same text with one %1%, so the search below always finds it, and there are
  // no references to other rows.
  for (int i = 0; i < kRows; ++i) table["str_" + std::to_string(i)] = "Collect some roses for the %1% today";
  int i = 0;
  for (auto _ : state) {
    std::string s = table.find("str_" + std::to_string(i++ % kRows))->second;
    const size_t at = s.find("%1%");
    // Replaces the three characters of "%1%" in a copy, so the table's own text keeps its
    // placeholder for the next round.
    s.replace(at, 3, "Queen");
    benchmark::DoNotOptimize(s.data());
  }
}

// LoadOurs serves three benchmarks: the last argument picks the plain or the packed file, and only
// the reference differs between Load5000 and Load5000VsTinyXml.
const bool kRegistered = [] {
  benchmark::RegisterBenchmark("Load5000/ours", LoadOurs, "::strings.xml")->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Load5000/ref", LoadScanRef)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Load5000Zxml/ours", LoadOurs, "::strings.zxml")->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Load5000Zxml/ref", LoadZxmlScanRef)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Load5000VsTinyXml/ours", LoadOurs, "::strings.xml")->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Load5000VsTinyXml/ref", LoadTinyXmlRef)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("XmlDocumentLoad/ours", XmlDocumentOurs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("XmlDocumentLoad/ref", LoadTinyXmlRef)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Lookup/ours", LookupOurs);
  benchmark::RegisterBenchmark("Lookup/ref", LookupRef);
  return kGoals;
}();

}  // namespace
