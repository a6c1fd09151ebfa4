#pragma once
// The one exception type of the game: it carries the text of an error. Routines that would have
// thrown a bare character string throw it as well, so no handler lets them escape.
#include <exception>
#include <string>
#include <utility>

class CStringError : public std::exception {
public:
    explicit CStringError(std::string text) : m_text(std::move(text)) {}
    const std::string& text() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};
