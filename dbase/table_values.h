// SPDX-License-Identifier: MIT
// Purpose: field values as the table layer reads and stores them: table names, numbers as text, text between code pages.
#pragma once

#include "dbase/dbf_format.h"
#include "text/codepage.h"

#include <optional>
#include <string>
#include <string_view>

namespace enlazio::table_values {

// "ASIGNOMT" and "ASIGNOMT.DBF" both name the table ASIGNOMT.
std::string baseName(std::string_view name);

// Text of a table in its own code page, in the tool's working code page.
std::string fromTableText(std::string text, CodePage cp);

// A field's value as the tables give it as text: a text in the working code page; a number,
// a date or a logical as its canonical text; "" for none.
std::string textOfValue(dbf::Value value, CodePage cp);

std::string_view trimLeadingBlanks(std::string_view s);

// The platform's text-to-float conversion: blanks around, '.' or ',' as the separator.
std::optional<double> parseFloatText(std::string_view ansi);

// Throws Error(InvalidInteger) "'<text>' no es un valor de coma flotante válido".
[[noreturn]] void throwNotFloat(std::string_view ansi);

// The double of a number field's canonical text (dbf::parseNumberText).
double numberToDouble(const std::string& canonical);

// A number field as our writer leaves it, "  -12.5000": blanks, an optional minus, digits
// and an optional fraction. Read directly, it gives the double its canonical text would
// (a zero without its sign, as that text has none); anything else gives nullopt.
std::optional<double> plainDecimal(std::string_view raw);

} // namespace enlazio::table_values
