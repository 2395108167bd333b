/*
 * Builds an xlsx workbook. Each XlsxSheet streams its worksheet XML into its own DeflatedPart: the
 * constructor writes the opening through SheetStart, rows are buffered in row_ and appended when
 * the next row starts, and Finish closes sheetData and adds the autofilter. WriteXlsxWorkbook then
 * deflates the package parts (content types, relationships, core and optional custom properties,
 * workbook, styles) and hands them, with the sheets' parts, to WriteZipArchive. Sheet numbers tie
 * the worksheet file names to the rIdN relationships and the content-type overrides, so sheets
 * must be numbered 1..N in vector order. A cell's style index is the position of its format in
 * kStyles.
 */
#include "report/xlsx_workbook.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "report/zip_archive.h"

namespace report {

namespace {

// Prepended to every part, both through Part and in the XlsxSheet constructor.
constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Bijective base-26 letters: column 0 gives "A" and 25 gives "Z". For 27, c starts at 28: (27 %
// 26) = 1 gives 'B', then c = 27 / 26 = 1 and (0 % 26) gives 'A', so the result is "AB".
std::string ColumnName(int column) {
  std::string name;
  for (int c = column + 1; c > 0; c = (c - 1) / 26) {
    name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return name;
}

// Zero-based row and column to an A1-style name: (0, 0) gives "A1" and (4, 27) gives "AB5".
std::string CellName(int row, int column) { return ColumnName(column) + std::to_string(row + 1); }

// `text` as XML character data. Control characters XML cannot carry are written the way
// spreadsheet programs read them back (_xHHHH_).
void AppendEscaped(std::string* out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        *out += "&amp;";
        break;
      case '<':
        *out += "&lt;";
        break;
      case '>':
        *out += "&gt;";
        break;
      case '"':
        *out += "&quot;";
        break;
      default:
        // Tab, newline and carriage return are legal in XML and pass through, while other bytes
        // below 0x20 become, for example, "_x0001_". Bytes of 0x80 and above are copied unchanged,
        // so multibyte UTF-8 stays intact.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          char code[8];
          std::snprintf(code, sizeof code, "_x%04X_", static_cast<unsigned char>(c));
          *out += code;
        } else {
          out->push_back(c);
        }
    }
  }
}

std::string Escaped(std::string_view text) {
  std::string out;
  AppendEscaped(&out, text);
  return out;
}

// Fixed parts are deflated in one go and finished at once. A compression failure is not checked
// here; it is left to WriteZipArchive, which refuses any failed part.
DeflatedPart Part(const std::string& name, std::string_view xml) {
  DeflatedPart part(name);
  part.Append(kDeclaration);
  part.Append(xml);
  part.Finish();
  return part;
}

// The dimension spans A1 to the layout's last cell, only sheet 1 carries tabSelected, and the
// column widths come before sheetData, which is left open for the rows.
std::string SheetStart(int number, const SheetLayout& layout) {
  std::string xml = "<worksheet xmlns=\"" + std::string(kMain) + "\" xmlns:r=\"" +
                    std::string(kRelationships) +
                    "\"><dimension ref=\"A1:" + CellName(layout.last_row, layout.last_column) +
                    "\"/><sheetViews><sheetView " + (number == 1 ? "tabSelected=\"1\" " : "") +
                    "workbookViewId=\"0\">";
  // The split falls below row 1, so the header row stays in view while the rows under it scroll.
  if (layout.first_row_frozen) {
    xml +=
        "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
        "<selection pane=\"bottomLeft\"/>";
  }
  xml += "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
  if (!layout.widths.empty()) {
    xml += "<cols>";
    for (const SheetLayout::Width& w : layout.widths) {
      char width[32];
      // %.7g keeps widths short (12.5 is written as "12.5"); min and max are 1-based, so columns
      // 0..2 are written as 1..3.
      std::snprintf(width, sizeof width, "%.7g", w.characters);
      xml += "<col min=\"" + std::to_string(w.first + 1) + "\" max=\"" +
             std::to_string(w.last + 1) + "\" width=\"" + width + "\" customWidth=\"1\"/>";
    }
    xml += "</cols>";
  }
  return xml + "<sheetData>";
}

// For filtered_rows 10 and last_column 3 this gives "A1:D11".
std::string FilterRange(const SheetLayout& layout) {
  return "A1:" + CellName(layout.filtered_rows, layout.last_column);
}

// Splits at the first digit, so "D11" becomes "$D$11"; CellName always ends in digits.
std::string Absolute(const std::string& cell) {
  size_t digits = cell.find_first_of("0123456789");
  return "$" + cell.substr(0, digits) + "$" + cell.substr(digits);
}

// sheetId and rId use i + 1 to match the relationships and the sheet file names, while
// localSheetId is the 0-based position. Each sheet's hidden filter name repeats, in absolute form,
// the range that Finish writes into that sheet's autoFilter.
std::string WorkbookXml(const std::vector<XlsxSheet>& sheets) {
  std::string xml = "<workbook xmlns=\"" + std::string(kMain) + "\" xmlns:r=\"" +
                    std::string(kRelationships) +
                    "\"><bookViews><workbookView/></bookViews><sheets>";
  std::string filters;
  for (size_t i = 0; i < sheets.size(); ++i) {
    const SheetLayout& layout = sheets[i].layout();
    const std::string number = std::to_string(i + 1);
    xml += "<sheet name=\"" + Escaped(layout.name) + "\" sheetId=\"" + number + "\" r:id=\"rId" +
           number + "\"/>";
    std::string quoted;  // a sheet name in a reference, between apostrophes (doubled inside)
    // A name such as O'Neil becomes 'O''Neil'! before the range, and the whole prefix is then
    // escaped for XML.
    for (char c : layout.name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    filters += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(i) +
               "\" hidden=\"1\">" + Escaped("'" + quoted + "'!") +
               "$A$1:" + Absolute(CellName(layout.filtered_rows, layout.last_column)) +
               "</definedName>";
  }
  return xml + "</sheets><definedNames>" + filters + "</definedNames></workbook>";
}

// Sheets take rId1..rIdN, so styles gets rId(N+1); with 3 sheets it is rId4.
std::string WorkbookRelationships(size_t sheets) {
  std::string xml =
      "<Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (size_t i = 1; i <= sheets; ++i) {
    xml += "<Relationship Id=\"rId" + std::to_string(i) + "\" Type=\"" +
           std::string(kRelationships) + "/worksheet\" Target=\"worksheets/sheet" +
           std::to_string(i) + ".xml\"/>";
  }
  return xml + "<Relationship Id=\"rId" + std::to_string(sheets + 1) + "\" Type=\"" +
         std::string(kRelationships) + "/styles\" Target=\"styles.xml\"/></Relationships>";
}

// Default entries cover every .rels and .xml part. The overrides name each sheet, and they name
// custom.xml only under the same flag that decides whether WriteXlsxWorkbook writes it.
std::string ContentTypes(size_t sheets, bool custom_properties) {
  const std::string office = "application/vnd.openxmlformats-officedocument.";
  std::string xml =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/docProps/core.xml\" "
      "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
      office +
      "spreadsheetml.sheet.main+xml\"/><Override PartName=\"/xl/styles.xml\" ContentType=\"" +
      office + "spreadsheetml.styles+xml\"/>";
  for (size_t i = 1; i <= sheets; ++i) {
    xml += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
           ".xml\" ContentType=\"" + office + "spreadsheetml.worksheet+xml\"/>";
  }
  if (custom_properties) {
    xml += "<Override PartName=\"/docProps/custom.xml\" ContentType=\"" + office +
           "custom-properties+xml\"/>";
  }
  return xml + "</Types>";
}

// rId3 for the custom properties appears only with `custom_properties`, matching ContentTypes.
std::string PackageRelationships(bool custom_properties) {
  std::string xml =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"" +
      std::string(kRelationships) +
      "/officeDocument\" Target=\"xl/workbook.xml\"/><Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
      "core-properties\" Target=\"docProps/core.xml\"/>";
  if (custom_properties) {
    xml += "<Relationship Id=\"rId3\" Type=\"" + std::string(kRelationships) +
           "/custom-properties\" Target=\"docProps/custom.xml\"/>";
  }
  return xml + "</Relationships>";
}

// The creation time is the moment of writing, in UTC; gmtime_r fills the local `utc` rather than
// shared static storage.
std::string CoreProperties() {
  char now[32];
  const std::time_t t = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&t, &utc);
  std::strftime(now, sizeof now, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(
             "<cp:coreProperties "
             "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
             "core-properties\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
             "<dcterms:created xsi:type=\"dcterms:W3CDTF\">") +
         now + "</dcterms:created></cp:coreProperties>";
}

std::string CustomProperties(const std::vector<std::pair<std::string, std::string>>& properties) {
  std::string xml =
      "<Properties "
      "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
      "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">";
  // Each property takes the next pid. All of them share one fixed fmtid and are written as
  // strings.
  int id = 2;  // identifiers of custom properties start at 2
  for (const auto& [name, value] : properties) {
    xml += "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"" +
           std::to_string(id++) + "\" name=\"" + Escaped(name) + "\"><vt:lpwstr>" + Escaped(value) +
           "</vt:lpwstr></property>";
  }
  return xml + "</Properties>";
}

// The formats of CellStyle, in its order.
constexpr std::string_view kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.####\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"#,##0.##\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFDDEBF7\"/><bgColor indexed=\"64\"/>"
    "</patternFill></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "</cellStyleXfs><cellXfs count=\"5\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" "
    "applyFill=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\" applyFont=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

}  // namespace

// The part's file name uses `number`, which WorkbookXml and WorkbookRelationships assume is the
// sheet's 1-based position in the vector.
XlsxSheet::XlsxSheet(int number, SheetLayout layout)
    : number_(number),
      layout_(std::move(layout)),
      part_("xl/worksheets/sheet" + std::to_string(number) + ".xml") {
  part_.Append(kDeclaration);
  part_.Append(SheetStart(number_, layout_));
}

// A row is closed and handed to the part only when the next row starts, so row_ holds a single
// row; row_number_ -1 means no row has started yet. The caller must give rows in increasing order.
void XlsxSheet::StartRow(int row) {
  if (row_number_ >= 0) {
    row_ += "</row>";
    part_.Append(row_);
  }
  row_number_ = row;
  row_ = "<row r=\"" + std::to_string(row + 1) + "\">";
}

void XlsxSheet::OpenCell(int column, CellStyle style, const char* type) {
  row_ += "<c r=\"";
  row_ += ColumnName(column);
  row_ += std::to_string(row_number_ + 1);
  row_ += '"';
  if (style != CellStyle::kPlain) {
    row_ += " s=\"";
    // The enum value is the cellXfs index in kStyles: kHeader is written as s="1" and kTotal as
    // s="4". kPlain is index 0, the default, so it takes no attribute, and one digit is enough for
    // five styles.
    row_ += static_cast<char>('0' + static_cast<int>(style));
    row_ += '"';
  }
  row_ += type;
  row_ += '>';
}

void XlsxSheet::Text(int column, std::string_view text, CellStyle style) {
  // An empty plain cell writes nothing, but an empty styled cell is kept so its format, such as
  // the header fill, still shows.
  if (text.empty() && style == CellStyle::kPlain) return;  // an empty cell is no cell
  OpenCell(column, style, " t=\"inlineStr\"");
  // Without xml:space="preserve", readers may drop leading or trailing spaces.
  const bool spaced = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  row_ += spaced ? "<is><t xml:space=\"preserve\">" : "<is><t>";
  AppendEscaped(&row_, text);
  row_ += "</t></is></c>";
}

void XlsxSheet::Number(int column, double value, CellStyle style) {
  OpenCell(column, style, "");
  char digits[32];
  // The shortest text that reads back as the same double.
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  row_ += "<v>";
  // If to_chars fails nothing is appended, so the cell gets an empty value; 0.1 is written as
  // "0.1".
  row_.append(digits, ec == std::errc() ? end : digits);
  row_ += "</v></c>";
}

// Call this once, after the last row: it closes the open row, puts autoFilter and pageMargins
// after sheetData, and returns whether the part compressed.
bool XlsxSheet::Finish() {
  if (row_number_ >= 0) row_ += "</row>";
  row_ += "</sheetData>";
  row_ += "<autoFilter ref=\"" + FilterRange(layout_) + "\"/>";
  row_ +=
      "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
      "footer=\"0.3\"/></worksheet>";
  part_.Append(row_);
  row_.clear();
  return part_.Finish();
}

// The fixed parts go first and the sheets' parts are moved in last. WorkbookXml reads only
// layouts, which the moves leave untouched.
bool WriteXlsxWorkbook(const std::string& path, std::vector<XlsxSheet> sheets,
                       const std::vector<std::pair<std::string, std::string>>& properties) {
  // A single flag, set only when there are properties, decides custom.xml, its content type and
  // its package relationship together.
  const bool custom = !properties.empty();
  std::vector<DeflatedPart> parts;
  parts.push_back(Part("[Content_Types].xml", ContentTypes(sheets.size(), custom)));
  parts.push_back(Part("_rels/.rels", PackageRelationships(custom)));
  parts.push_back(Part("docProps/core.xml", CoreProperties()));
  if (custom) parts.push_back(Part("docProps/custom.xml", CustomProperties(properties)));
  parts.push_back(Part("xl/workbook.xml", WorkbookXml(sheets)));
  parts.push_back(Part("xl/_rels/workbook.xml.rels", WorkbookRelationships(sheets.size())));
  parts.push_back(Part("xl/styles.xml", kStyles));
  for (XlsxSheet& sheet : sheets) parts.push_back(std::move(sheet.part()));
  return WriteZipArchive(path, parts);
}

}  // namespace report
