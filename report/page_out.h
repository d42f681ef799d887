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
    explicit PageOut(const std::function<void(std::string_view)>& write) : m_write(write) { m_buffer.reserve(kPiece + 4096); }
    ~PageOut() = default;
    PageOut(const PageOut&) = delete;
    PageOut& operator=(const PageOut&) = delete;

    // Markup, as it stands.
    PageOut& operator<<(std::string_view markup)
    {
        m_buffer += markup;
        handOnIfFull();
        return *this;
    }
    PageOut& number(std::size_t n)
    {
        char digits[24];
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
        (void)ec;
        m_buffer.append(digits, end);
        return *this;
    }
    // Text from outside: a document, a table, a file name.
    PageOut& text(std::string_view utf8)
    {
        appendHtmlText(m_buffer, utf8);
        handOnIfFull();
        return *this;
    }
    void finish()
    {
        if (!m_buffer.empty())
            m_write(m_buffer);
        m_buffer.clear();
    }

private:
    static constexpr std::size_t kPiece = 256 * 1024;
    void handOnIfFull()
    {
        if (m_buffer.size() >= kPiece)
            finish();
    }

    const std::function<void(std::string_view)>& m_write;
    std::string m_buffer;
};

} // namespace enlazio
