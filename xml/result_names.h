// SPDX-License-Identifier: MIT
// Purpose: the names a result document is written and read with, said once: its envelope, sections, values and status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace enlazio {

// The envelope of a service document, which a result keeps: the names are matched exactly,
// case included, in no namespace.
namespace result_names {

inline constexpr char kRoot[] = "SERVICIO";
inline constexpr char kInputPart[] = "ENTRADAS";
inline constexpr char kInput[] = "entrada"; // a value of ENTRADAS, named by its dato
inline constexpr char kOutputPart[] = "SALIDAS";
inline constexpr char kStatus[] = "ERROR";
inline constexpr char kSection[] = "listasal"; // a section, and an entry within one
inline constexpr char kValue[] = "salida";
inline constexpr char kSeq[] = "seq";   // a section's or entry's name
inline constexpr char kDato[] = "dato"; // a value's name

// A teacher section is "EMPLEADO_" followed by its number from 1, an activity entry
// "ACTIVIDAD_" followed by its number within its section.
inline constexpr std::string_view kTeacherPrefix = "EMPLEADO_";
inline constexpr std::string_view kActivityPrefix = "ACTIVIDAD_";

// The status every result carries, whatever its content.
inline constexpr char kStatusCode[] = "0";
inline constexpr char kStatusText[] = "Servicio finalizado Correctamente";

// The values of ENTRADAS that say whose document it is: the centre, its name and the school year.
inline constexpr char kCentre[] = "X_CENTRO";
inline constexpr char kSchoolName[] = "D_CENTRO";
inline constexpr char kYear[] = "C_ANNO";

} // namespace result_names

// The values of the output part, in the order they are written.
enum class Dato : std::uint8_t {
    CnError, TeError, XEmpleado, FTomapos, XActividad, NDiasemana, XTramo, XDepcentro, XUnidad, XMateriaomc
};
inline constexpr std::string_view kDatoNames[] = {"CN_ERROR",    "TE_ERROR", "X_EMPLEADO", "F_TOMAPOS",
                                                  "X_ACTIVIDAD", "N_DIASEMANA", "X_TRAMO", "X_DEPCENTRO",
                                                  "X_UNIDAD",    "X_MATERIAOMC"};

inline constexpr std::string_view datoName(Dato dato)
{
    return kDatoNames[static_cast<std::size_t>(dato)];
}

// An activity entry's six values, in their order.
inline constexpr Dato kActivityValues[] = {Dato::XActividad, Dato::NDiasemana, Dato::XTramo,
                                           Dato::XDepcentro, Dato::XUnidad,    Dato::XMateriaomc};

} // namespace enlazio
