// SPDX-License-Identifier: MIT
// Purpose: the service document's tree as the import rewrites it: find, remove, create, set texts and attributes, append.
#include "xml/service_document.h"

#include "text/codepage.h"
#include "outcome/error.h"
#include "xml/result_names.h"
#include "xml/service_document_internal.h"
#include "xml/xml_support.h"

#include <libxml/tree.h>

#include <array>
#include <string>

namespace enlazio {

namespace service_document_internal {

xmlNodePtr requireElement(XmlNode* node, const char* operation)
{
    xmlNodePtr element = toXml(node);
    if (element == nullptr || element->type != XML_ELEMENT_NODE) {
        throw Error(ErrorCode::XmlStructure,
                    std::string("Documento de servicio: ") + operation + " necesita un elemento y no lo tiene");
    }
    return element;
}

} // namespace service_document_internal

using namespace service_document_internal;

namespace {

// Appends rather than "<" + name: GCC 12 warns falsely (-Wrestrict) on that form.
std::string tagOf(const xmlNode* node)
{
    std::string tag("<");
    tag += nodeName(node);
    tag += '>';
    return tag;
}

void requireValidName(std::string_view name, const char* what)
{
    // The import names the same few elements and attributes over and over: the last
    // names found valid are not checked again.
    thread_local std::array<std::string, 4> known;
    thread_local std::size_t nextKnown = 0;
    for (const std::string& valid : known)
        if (!valid.empty() && valid == name)
            return;
    const std::string text(name);
    if (text.empty() || text.find('\0') != std::string::npos || xmlValidateName(xmlText(text), 0) != 0) {
        throw Error(ErrorCode::Internal, std::string("Nombre de ") + what + " no válido en XML: \"" + text + "\"");
    }
    known[nextKnown++ % known.size()] = text;
}

// 8-bit text to UTF-8 for the tree, refused when XML cannot hold it (see isSavableText).
// `where` names the place for the message, and is only asked when there is one to give.
template <typename Where>
std::string ansiToXmlText(std::string_view ansi, Where where)
{
    if (!xml::isSavableText(ansi))
        xml::throwUnsavableText(ansi, where());
    return codePageToUtf8(ansi);
}

} // namespace

XmlNode* ServiceDocument::documentElement() const
{
    return fromXml(xmlDocGetRootElement(m_impl->doc));
}

XmlNode* ServiceDocument::selectSingleChild(XmlNode* parent, std::string_view name) const
{
    xmlNodePtr element = toXml(parent);
    if (element == nullptr)
        return nullptr;
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
        // Like the XPath step "SALIDAS": an element of exactly that name, in no namespace.
        if (child->type == XML_ELEMENT_NODE && child->ns == nullptr && nodeName(child) == name)
            return fromXml(child);
    }
    return nullptr;
}

std::string ServiceDocument::inputValue(std::string_view dato) const
{
    XmlNode* inputs = selectSingleChild(documentElement(), result_names::kInputPart);
    if (inputs == nullptr)
        return {};
    for (xmlNodePtr child = toXml(inputs)->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || child->ns != nullptr || nodeName(child) != result_names::kInput)
            continue;
        xmlChar* name = xmlGetNoNsProp(child, reinterpret_cast<const xmlChar*>(result_names::kDato));
        const bool named = name != nullptr && std::string_view(reinterpret_cast<const char*>(name)) == dato;
        xmlFree(name);
        if (!named)
            continue;
        xmlChar* content = xmlNodeGetContent(child);
        std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    }
    return {};
}

void ServiceDocument::removeChild(XmlNode* parent, XmlNode* child)
{
    xmlNodePtr element = requireElement(parent, "quitar un nodo");
    xmlNodePtr node = toXml(child);
    if (node == nullptr || node->parent != element) {
        throw Error(ErrorCode::XmlStructure,
                    "Documento de servicio: el nodo que se quiere quitar no es hijo de <" + nodeName(element) + ">");
    }
    xmlUnlinkNode(node);
    m_impl->detached.insert(node);
}

XmlNode* ServiceDocument::createElement(std::string_view name)
{
    requireValidName(name, "elemento");
    const std::string text(name);
    xmlNodePtr node = xmlNewDocNode(m_impl->doc, nullptr, xmlText(text), nullptr);
    if (node == nullptr)
        throw Error(ErrorCode::Internal, "Sin memoria para crear el elemento <" + text + ">");
    m_impl->detached.insert(node);
    return fromXml(node);
}

void ServiceDocument::setAttribute(XmlNode* element, std::string_view name, std::string_view ansiValue)
{
    xmlNodePtr node = requireElement(element, "poner un atributo");
    requireValidName(name, "atributo");
    const std::string attributeName(name);
    const std::string value =
        ansiToXmlText(ansiValue, [&] { return "el atributo " + attributeName + " de <" + nodeName(node) + ">"; });
    // xmlSetProp stores the value as literal text; the writer escapes it.
    if (xmlSetProp(node, xmlText(attributeName), xmlText(value)) == nullptr)
        throw Error(ErrorCode::Internal, "Sin memoria para el atributo " + attributeName);
}

void ServiceDocument::setText(XmlNode* element, std::string_view ansiText)
{
    xmlNodePtr node = requireElement(element, "poner un texto");
    const std::string text = ansiToXmlText(ansiText, [&] { return tagOf(node); });
    // Not xmlNodeSetContent with the text: it would read '&' as the start of an entity reference.
    xmlNodeSetContent(node, nullptr);
    if (text.empty())
        return;
    xmlNodePtr textNode = xmlNewDocTextLen(node->doc, xmlText(text), static_cast<int>(text.size()));
    if (textNode == nullptr || xmlAddChild(node, textNode) == nullptr) {
        xmlFreeNode(textNode);
        throw Error(ErrorCode::Internal, "Sin memoria para el texto de <" + nodeName(node) + ">");
    }
}

void ServiceDocument::appendChild(XmlNode* parent, XmlNode* child)
{
    xmlNodePtr element = requireElement(parent, "añadir un nodo");
    xmlNodePtr node = requireElement(child, "añadir un nodo");
    for (xmlNodePtr ancestor = element; ancestor != nullptr; ancestor = ancestor->parent) {
        if (ancestor == node) {
            throw Error(ErrorCode::XmlStructure,
                        "Documento de servicio: <" + nodeName(node) + "> no puede ir dentro de sí mismo");
        }
    }
    if (node->doc != element->doc)
        throw Error(ErrorCode::XmlStructure, "Documento de servicio: el nodo es de otro documento");
    xmlUnlinkNode(node);
    if (xmlAddChild(element, node) == nullptr)
        throw Error(ErrorCode::Internal, "No se pudo añadir <" + nodeName(node) + "> a <" + nodeName(element) + ">");
    m_impl->detached.erase(node);
}

} // namespace enlazio
