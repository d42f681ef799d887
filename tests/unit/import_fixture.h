// SPDX-License-Identifier: MIT
// Purpose: helpers of the import tests: a fresh folder, exchange tables, and a result read back as an outline.
#pragma once

#include "tables/table_model.h"
#include "exchange/exchange_tables.h"
#include "dbase/table_writer.h"
#include "platform/utf8_path.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace import_test {

namespace fs = std::filesystem;
using enlazio::FieldDef;
using enlazio::FieldType;
using enlazio::TableLayout;
using Rows = std::vector<std::vector<std::string>>;

using TempFolder = enlazio::testutil::TempFolder;

// Binary mode writes the bytes with no newline translation, and trunc replaces any earlier
// content.
inline void writeFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const fs::path& path)
{
    // If the file cannot be opened, the iterators meet at once and the result is an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Rebuilds NAME.DBF with the layout and appends the rows; each row gives the texts of
// `columns` in order (Windows-1252). A number field gets its text as a number; an empty
// text leaves any field empty.
inline void writeTable(const fs::path& folder, std::string_view name, const TableLayout& layout,
                       const std::vector<std::string>& columns, const Rows& rows)
{
    enlazio::createTable(folder, name, layout);
    enlazio::TableWriter writer(folder, std::string(name));
    writer.open();
    for (const auto& row : rows) {
        writer.append();
        // Texts beyond `columns` are ignored. A short row leaves its later columns unset.
        for (std::size_t i = 0; i < columns.size() && i < row.size(); ++i) {
            if (row[i].empty())
                continue;
            FieldType type = FieldType::Text;
            // A column missing from the layout is written as text. The loop has no break, so the
            // last field with that name decides the type.
            for (const auto& field : layout)
                if (field.name == columns[i])
                    type = field.type;
            if (type == FieldType::Text)
                writer.setText(columns[i], row[i]);
            else if (type == FieldType::Integer)
                writer.setInteger(columns[i], std::stoi(row[i]));
            else
                writer.setFloat(columns[i], std::stod(row[i]));
        }
        // Each row is posted before the next append, and close ends the table after the last row.
        writer.post();
    }
    writer.close();
}

// SOLUC as Aularis may keep it: DIA and HORA as numbers, or as text.
enum class SolucKind { Numeric, Text };

// `without` names a column to drop from the six, for building a SOLUC that lacks that field.
inline TableLayout solucLayout(SolucKind kind, std::string_view without = {})
{
    const FieldDef day = kind == SolucKind::Numeric ? FieldDef{"DIA", FieldType::Integer, 0} : FieldDef{"DIA", FieldType::Text, 2};
    const FieldDef hour
        = kind == SolucKind::Numeric ? FieldDef{"HORA", FieldType::Integer, 0} : FieldDef{"HORA", FieldType::Text, 2};
    TableLayout layout = {{"PROF", FieldType::Text, 4}, day, hour, {"ASIG", FieldType::Text, 4},
                          {"AULA", FieldType::Text, 4}, {"CODGRUPO", FieldType::Text, 4}};
    std::erase_if(layout, [&](const FieldDef& field) { return field.name == without; });
    return layout;
}

// Same order as solucLayout, so row texts line up with their fields.
inline const std::vector<std::string> kSolucColumns = {"PROF", "DIA", "HORA", "ASIG", "AULA", "CODGRUPO"};

// The result read back: one line per element, "name attr=value: text", two blanks of
// indent per level; text only for elements without element children.
inline void outlineElement(xmlNode* element, int depth, std::string& out)
{
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
    out += reinterpret_cast<const char*>(element->name);
    for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        // xmlNodeGetContent returns an allocated copy of the attribute's value, which is freed
        // right after it is appended.
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute));
        out += std::string(" ") + reinterpret_cast<const char*>(attribute->name) + "="
            + reinterpret_cast<const char*>(value);
        xmlFree(value);
    }
    bool hasElements = false;
    std::string text;
    // Only text and CDATA children are gathered. Comments and processing instructions add nothing
    // to the line.
    for (xmlNode* child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            hasElements = true;
        else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            text += reinterpret_cast<const char*>(child->content);
    }
    if (hasElements) {
        // Blank text between child elements counts as indentation. Only other text shows, marked
        // as #mixed-text.
        if (text.find_first_not_of(" \t\r\n") != std::string::npos)
            out += " #mixed-text: " + text;
    } else if (!text.empty()) {
        // Leaf text is kept as it is, surrounding blanks included. Empty text gets no ": ".
        out += ": " + text;
    }
    out += "\n";
    // Children are outlined after the element's own line, so lines follow document order.
    for (xmlNode* child = element->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            outlineElement(child, depth + 1, out);
}

// Owns the parsed libxml2 tree and frees it in the destructor. Copying is deleted so the tree is
// freed only once. XML_PARSE_NONET keeps the parser off the network.
struct ParsedDocument {
    explicit ParsedDocument(const fs::path& file)
        : doc(xmlReadFile(enlazio::utf8Path(file).c_str(), nullptr, XML_PARSE_NONET))
    {
    }
    ~ParsedDocument() { xmlFreeDoc(doc); }
    ParsedDocument(const ParsedDocument&) = delete;
    ParsedDocument& operator=(const ParsedDocument&) = delete;
    xmlDoc* doc;
};

// Whole document from the root down.
inline std::string outline(const fs::path& file)
{
    ParsedDocument parsed(file);
    // A parse failure yields a marker string, so a comparison fails with readable text.
    if (!parsed.doc)
        return "<not well-formed>";
    std::string out;
    outlineElement(xmlDocGetRootElement(parsed.doc), 0, out);
    return out;
}

// What the first SALIDAS child of the root holds, its children at depth 0.
inline std::string outputOutline(const fs::path& file)
{
    ParsedDocument parsed(file);
    if (!parsed.doc)
        return "<not well-formed>";
    // Only direct children of the root are searched, and the first SALIDAS wins. A SALIDAS nested
    // deeper is not found.
    for (xmlNode* child = xmlDocGetRootElement(parsed.doc)->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && std::string_view(reinterpret_cast<const char*>(child->name)) == "SALIDAS") {
            std::string out;
            // The SALIDAS element's own line is left out. Its element children start at depth 0.
            for (xmlNode* item = child->children; item; item = item->next)
                if (item->type == XML_ELEMENT_NODE)
                    outlineElement(item, 0, out);
            return out;
        }
    }
    return "<no SALIDAS>";
}

// Expected outline pieces, at the depth outputOutline gives them.
inline std::string value(int depth, std::string_view dato, std::string_view text)
{
    // For example, value(1, "CN_ERROR", "0") gives "  salida dato=CN_ERROR: 0\n". Empty text drops
    // the colon, as outlineElement does.
    std::string line = std::string(static_cast<std::size_t>(depth) * 2, ' ') + "salida dato=" + std::string(dato);
    if (!text.empty())
        line += ": " + std::string(text);
    return line + "\n";
}

inline std::string status()
{
    // The ERROR element at depth 0, with its two values at depth 1.
    return "ERROR\n" + value(1, "CN_ERROR", "0") + value(1, "TE_ERROR", "Servicio finalizado Correctamente");
}

inline std::string teacher(int number, std::string_view employee, std::string_view takingOffice)
{
    // For example, teacher(1, "E1", "F1") gives a "listasal seq=EMPLEADO_1" line followed by its
    // X_EMPLEADO and F_TOMAPOS values at depth 1.
    return "listasal seq=EMPLEADO_" + std::to_string(number) + "\n" + value(1, "X_EMPLEADO", employee)
        + value(1, "F_TOMAPOS", takingOffice);
}

// The fields are views, so the texts they point at must outlive the call to activity. Their order
// is the order of the values in the outline.
struct Activity {
    std::string_view actividad, diaSemana, tramo, depCentro, unidad, materiaOmc;
};

inline std::string activity(int number, const Activity& a)
{
    // The activity line sits at depth 1 and its values at depth 2, which nests it under a teacher
    // line from teacher().
    return "  listasal seq=ACTIVIDAD_" + std::to_string(number) + "\n" + value(2, "X_ACTIVIDAD", a.actividad)
        + value(2, "N_DIASEMANA", a.diaSemana) + value(2, "X_TRAMO", a.tramo) + value(2, "X_DEPCENTRO", a.depCentro)
        + value(2, "X_UNIDAD", a.unidad) + value(2, "X_MATERIAOMC", a.materiaOmc);
}

} // namespace import_test
