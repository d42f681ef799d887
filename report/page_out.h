// SPDX-License-Identifier: MIT
// Purpose: the report's page as it is written: markup, escaped text and numbers into a buffer handed on in pieces.
#pragma once

#include "report/html_text.h"

#include <charconv>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace enlazio {

class PageOut {
public:
    // Hands the page on to `write` a few hundred kB at a time.
    explicit PageOut(const std::function<void(std::string_view)>& write) : m_write(&write), m_buffer(&m_own)
    {
        m_own.reserve(kPiece + 4096);
    }
    // Keeps all of it in `into`, for a part of the page made apart from the rest.
    explicit PageOut(std::string& into) : m_buffer(&into) {}
    PageOut(const PageOut&) = delete;
    PageOut& operator=(const PageOut&) = delete;

    // Markup, as it stands.
    PageOut& operator<<(std::string_view markup)
    {
        *m_buffer += markup;
        handOnIfFull();
        return *this;
    }
    PageOut& number(std::size_t n)
    {
        char digits[24];
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
        (void)ec;
        m_buffer->append(digits, end);
        return *this;
    }
    // Text from outside: a document, a table, a file name.
    PageOut& text(std::string_view utf8)
    {
        appendHtmlText(*m_buffer, utf8);
        handOnIfFull();
        return *this;
    }
    // A part made apart (a PageOut of its own), handed on as it is, without a copy here.
    void passOn(std::string_view part)
    {
        if (m_write == nullptr) {
            *m_buffer += part;
            return;
        }
        finish();
        (*m_write)(part);
    }
    void finish()
    {
        if (m_write != nullptr && !m_buffer->empty()) {
            (*m_write)(*m_buffer);
            m_buffer->clear();
        }
    }

private:
    static constexpr std::size_t kPiece = 256 * 1024;
    void handOnIfFull()
    {
        if (m_buffer->size() >= kPiece)
            finish();
    }

    const std::function<void(std::string_view)>* m_write = nullptr;
    std::string m_own;
    std::string* m_buffer;
};

} // namespace enlazio
